// The column function library and kstv_query_add_function_column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "column_functions.hpp"
#include "query_fixture.hpp"

namespace kestova::query {
namespace {

using testing::Query;

// A function over literal arguments only; "@col0" stands for column 0 of the row.
struct Case {
    const char* function;
    // A null entry is passed on as a null literal, which the text functions treat as empty text
    // and abs as 0.
    std::vector<const char*> args;
    const char* result;
    bool number;
};

// Runs each case on a new one-row table whose only cell is 2, so the result is always in column 1.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Query q("v\n2\n");
        std::vector<int32_t> flags, columns;
        for (const char* a : c.args) {
            // The null test must come first, because building a std::string from a null pointer is
            // undefined.
            const bool column = a && std::string(a) == "@col0";
            flags.push_back(column ? 1 : 0);
            // The index is 0 for literals as well; it is only used where the flag is 1.
            columns.push_back(0);
        }
        ASSERT_EQ(kstv_query_add_function_column(q, "f", c.function, flags.data(), columns.data(), c.args.data(),
                                                 static_cast<int32_t>(c.args.size())),
                  1)
            << c.function << ": " << q.error();
        EXPECT_EQ(q.cell(0, 1), c.result) << c.function;
        EXPECT_EQ(q.number(0, 1), c.number) << c.function;
    }
}

TEST(FunctionLibrary, Lookup) {
    // The name may be given in full or by the part after the dot, in either case, but the
    // separator must be a dot. A name that is not found gives a null pointer, so only names that
    // exist may be dereferenced here.
    EXPECT_EQ(lookup_column_function("TEXT.UPPER")->id, 0);
    EXPECT_EQ(lookup_column_function("Upper")->id, 0);
    EXPECT_EQ(lookup_column_function("upper")->id, 0);
    EXPECT_EQ(lookup_column_function("text_upper"), nullptr);
    EXPECT_EQ(lookup_column_function("count")->id, 31);
    EXPECT_EQ(lookup_column_function("number.integerdivide")->id, 18);
}

TEST(FunctionLibrary, TextFunctions) {
    // Counts are cut to whole numbers, so 2.9 takes two characters. In middle a negative offset
    // acts as 0 and a negative length takes the rest. replace works from the left without overlap:
    // "aaa" with "aa" to "b" gives "ba". The third argument of combine is the separator. clean
    // drops the bytes 0x01 and 0x1F but keeps 0x7F.
    check({
        {"text.contains", {"Hello", "LL"}, "1", true},
        {"contains", {"Hi", ""}, "1", true},
        {"contains", {"", "a"}, "0", true},
        {"text.start", {"abc", "5"}, "abc", false},
        {"start", {"abc", "0"}, "", false},
        {"start", {"abc", "2.9"}, "ab", false},
        {"end", {"abc", "2"}, "bc", false},
        {"end", {"abc", "1e10"}, "", false},
        {"middle", {"abcdef", "2"}, "cdef", false},
        {"middle", {"abcdef", "2", "3"}, "cde", false},
        {"middle", {"abcdef", "2", "-1"}, "cdef", false},
        {"middle", {"abcdef", "-4", "2"}, "ab", false},
        {"middle", {"abcdef", "6"}, "", false},
        {"replace", {"aaa", "aa", "b"}, "ba", false},
        {"replace", {"aaa", "", "b"}, "aaa", false},
        {"upper", {"1e3"}, "1E3", true},
        {"proper", {"o'neil-smith jONES"}, "O'neil-smith Jones", false},
        {"trim", {" \t x \n"}, "x", false},
        {"clean", {"a\x01\x1F" "b\x7F"}, "ab\x7F", false},
        {"length", {"h\xC3\xA9llo"}, "6", true},
        {"TEXT.COMBINE", {"a", "b", "-"}, "a-b", false},
        {"combine", {"a", "b"}, "ab", false},
        {"upper", {nullptr}, "", false},
        {"combine", {"@col0", "@col0", "+"}, "2+2", false},
    });
}

TEST(FunctionLibrary, NumberAndDateFunctions) {
    // rounddown and roundup go towards minus and plus infinity: -1.25 gives -1.3 and -1.2. Integer
    // division cuts towards zero, so -7 by 2 gives -3 with remainder -1. Results that are not
    // finite numbers become empty. Weekdays run from Monday as 1 to Sunday as 7. Dates need a
    // four-digit year and the same separator twice. The day 4294967301 is 2^32 + 5 and would pass
    // as 5 if it wrapped to 32 bits.
    check({
        {"round", {"2.5"}, "3", true},
        {"round", {"-2.5"}, "-3", true},
        {"round", {"1234.5", "-2"}, "1200", true},
        {"round", {"1.5", "99"}, "1.5", true},
        {"rounddown", {"-1.25", "1"}, "-1.3", true},
        {"roundup", {"-1.25", "1"}, "-1.2", true},
        {"integerdivide", {"-7", "2"}, "-3", true},
        {"mod", {"-7", "2"}, "-1", true},
        {"mod", {"7", "0"}, "", false},
        {"power", {"10", "400"}, "", false},
        {"power", {"-8", "0.5"}, "", false},
        {"power", {"2", "10"}, "1024", true},
        {"sign", {"-3"}, "-1", true},
        {"abs", {"@col0"}, "2", true},
        {"from", {" 7 "}, "7", true},
        {"from", {"x"}, "", false},
        {"abs", {nullptr}, "0", true},
        {"date.year", {"2024-02-29T10:00"}, "2024", true},
        {"month", {"2024-02-29T10:00"}, "2", true},
        {"day", {"2024-02-29T10:00"}, "29", true},
        {"quarter", {"2024-02-29T10:00"}, "1", true},
        {"dayofweek", {"2024-02-29T10:00"}, "4", true},
        {"dayofyear", {"2024-02-29T10:00"}, "60", true},
        {"year", {"2023-02-29"}, "", false},
        {"year", {"2024-13-01"}, "", false},
        {"month", {" 2024/03/01 "}, "3", true},
        {"year", {"2024-03/01"}, "", false},
        {"dayofweek", {"2024-01-01"}, "1", true},
        {"dayofweek", {"2024-01-07"}, "7", true},
        {"year", {"24-01-05"}, "", false},
        {"year", {"02024-01-05"}, "", false},
        {"day", {"2024-1-5"}, "5", true},
        {"day", {"2024-001-05"}, "5", true},
        {"day", {"2024-01-4294967301"}, "", false},
    });
}

TEST(FunctionColumns, ListFunctionsAndSteps) {
    Query q("n,t,e\n2,x,\n");
    const int32_t columns[] = {0, 1, 2};
    // List functions take columns only, so flags and literals may be null. The sum skips the text
    // x and the empty cell; the count skips only the empty one.
    ASSERT_EQ(kstv_query_add_function_column(q, "s", "list.sum", nullptr, columns, nullptr, 3), 1);
    ASSERT_EQ(kstv_query_add_function_column(q, "c", "list.count", nullptr, columns, nullptr, 3), 1);
    // Starts at column t and covers t and e. Neither holds a number, so the maximum is empty.
    ASSERT_EQ(kstv_query_add_function_column(q, "m", "list.max", nullptr, columns + 1, nullptr, 2), 1);
    EXPECT_EQ(q.table(), "n,t,e,s,c,m|2,x,,2,2,");
    EXPECT_EQ(q.label(0), "add func col \"s\" = list.sum(3 arg)");
    // Forty arguments, all column 0, check that a long argument list is accepted.
    std::vector<int32_t> forty(40, 0);
    ASSERT_EQ(kstv_query_add_function_column(q, "s", "list.sum", nullptr, forty.data(), nullptr, 40), 1);
    EXPECT_EQ(q.headers().back(), "s_2");
    // Literals with backslashes and 0x1F survive the step text and its replay.
    const int32_t flags[] = {0, 0, 0};
    const char* literals[] = {"a\\b", ("c\x1F" "d"), "\\u"};
    // No flag is set, so the column array may be null.
    ASSERT_EQ(kstv_query_add_function_column(q, "k", "combine", flags, nullptr, literals, 3), 1);
    // The third literal is the separator and lands between the first two.
    EXPECT_EQ(q.cell(0, 7), "a\\b\\uc\x1F" "d");
    // The spec carries the source text as well as the steps, so an empty handle can replay it.
    Query copy;
    ASSERT_EQ(kstv_query_apply_spec(copy, q.spec().c_str()), 1) << copy.error();
    EXPECT_EQ(copy.table(), q.table());
}

TEST(FunctionColumns, Failures) {
    Query q("a\n1\n");
    // The same arrays serve as flags or as column indexes. The table has one column, so index 5 is
    // out of range.
    const int32_t zero[] = {0}, one[] = {1}, bad[] = {5};
    const char* lit[] = {"x"};
    const struct {
        const char* name;
        const char* function;
        const int32_t* flags;
        const int32_t* columns;
        int32_t count;
        // A wrong-count message repeats the function name as the caller typed it.
        const char* message;
    } cases[] = {
        {"", "upper", zero, zero, 1, "add_function_column: empty name"},
        {"f", "", zero, zero, 1, "add_function_column: empty function"},
        {"f", "reverse", zero, zero, 1, "add_function_column: unknown function 'reverse'"},
        {"f", "text.start", zero, zero, 1, "add_function_column: wrong argument count for 'text.start'"},
        {"f", "Upper", zero, zero, -1, "add_function_column: wrong argument count for 'Upper'"},
        {"f", "list.sum", nullptr, nullptr, 1, "add_function_column: null column args"},
        {"f", "upper", one, nullptr, 1, "add_function_column: null column args"},
        {"f", "upper", one, bad, 1, "add_function_column: bad column"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kstv_query_add_function_column(q, c.name, c.function, c.flags, c.columns, lit, c.count), 0);
        EXPECT_EQ(q.error(), c.message);
    }
    // A literal argument's index is not checked.
    EXPECT_EQ(kstv_query_add_function_column(q, "f", "upper", zero, bad, lit, 1), 1);
    EXPECT_EQ(q.cell(0, 1), "X");
    // Only the last call succeeded, so none of the failures left a step behind.
    EXPECT_EQ(q.steps(), 1);
}

}  // namespace
}  // namespace kestova::query
