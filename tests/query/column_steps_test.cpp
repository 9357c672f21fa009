// Column-adding steps, column types and rounding, and text transforms.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "query_fixture.hpp"

namespace kestova::query::testing {
namespace {


// A case gives the CSV, the step and the expected table, with "|" between rows and "," between
// cells; the optional last string has one letter per data cell, such as n for number, t for text
// and e for empty. When the delimiter is absent, "before" yields the whole text and "after" yields
// an empty cell. Op names ignore case.
TEST(ColumnSteps, AddColumn) {
    // Rounding takes halves away from zero, so -2.5 becomes -3, and a null argument means no
    // decimals. Asking for 20 decimals yields 15. 1e308 rounded to 2 places gives an empty cell.
    // "length" counts bytes: "héllo" is 6 because é takes two. A new column named like an existing
    // one gets a suffix, so a second "t" becomes "t_2".
    check_steps({
        {"t\na-b-c\nabc\n", [](kstv_query* q) { return kstv_query_add_column(q, "b", 0, "before", "-"); }, "t,b|a-b-c,a|abc,abc"},
        {"t\na-b-c\nabc\n", [](kstv_query* q) { return kstv_query_add_column(q, "a", 0, "AFTER", "-"); }, "t,a|a-b-c,b-c|abc,"},
        {"n\n2.5\n-2.5\nx\n", [](kstv_query* q) { return kstv_query_add_column(q, "r", 0, "round", "2"); }, "n,r|2.5,2.50|-2.5,-2.50|x,",
         "nn|nn|te"},
        {"n\n-2.5\n1.23456789012345678\n", [](kstv_query* q) { return kstv_query_add_column(q, "r", 0, "round", nullptr); },
         "n,r|-2.5,-3|1.23456789012345678,1"},
        {"n\n1.5\n", [](kstv_query* q) { return kstv_query_add_column(q, "r", 0, "round", "20"); }, "n,r|1.5,1.500000000000000"},
        {"n\n1e308\n", [](kstv_query* q) { return kstv_query_add_column(q, "r", 0, "round", "2"); }, "n,r|1e308,", "ne"},
        {"t\nh\xC3\xA9llo\n", [](kstv_query* q) { return kstv_query_add_column(q, "n", 0, "length", nullptr); }, "t,n|h\xC3\xA9llo,6",
         "tn"},
        {"t\n42\n", [](kstv_query* q) { return kstv_query_add_column(q, "s", 0, "totext", nullptr); }, "t,s|42,42", "nt"},
        {"t\n007\nx\n", [](kstv_query* q) { return kstv_query_add_column(q, "n", 0, "ToNumber", nullptr); }, "t,n|007,7|x,"},
        {"t\nMiX\n", [](kstv_query* q) { return kstv_query_add_column(q, "t", 0, "upper", nullptr); }, "t,t_2|MiX,MIX"},
    });
    // An unknown op is quoted as the caller typed it, 'Foo', while a known op with a missing
    // argument is named in lower case, 'before' for "BEFORE".
    check_failures({
        {"t\nx\n", [](kstv_query* q) { return kstv_query_add_column(q, "", 0, "upper", nullptr); }, "add_column: empty name"},
        {"t\nx\n", [](kstv_query* q) { return kstv_query_add_column(q, "n", 1, "upper", nullptr); }, "add_column: bad source column"},
        {"t\nx\n", [](kstv_query* q) { return kstv_query_add_column(q, "n", 0, nullptr, nullptr); }, "add_column: empty op"},
        {"t\nx\n", [](kstv_query* q) { return kstv_query_add_column(q, "n", 0, "Foo", nullptr); }, "add_column: unknown op 'Foo'"},
        {"t\nx\n", [](kstv_query* q) { return kstv_query_add_column(q, "n", 0, "BEFORE", ""); },
         "add_column: 'before' needs a delimiter argument"},
    });
    // The label records the op in lower case and the source column by its zero-based index,
    // whatever case the caller used.
    Query q("t\nx\n");
    kstv_query_add_column(q, "u", 0, "UPPER", nullptr);
    EXPECT_EQ(q.label(0), "add col \"u\" = upper(col 0)");
}

// The index column takes start, step and position in that order. A position outside the table is
// clamped: -5 puts the column first and 99 puts it last. Column names are made unique here too, so
// a second "a" becomes "a_2".
TEST(ColumnSteps, IndexCombineDatePartsExtract) {
    check_steps({
        {"a\nx\ny\nz\n", [](kstv_query* q) { return kstv_query_add_index_column(q, "i", 1, 1, 0); }, "i,a|1,x|2,y|3,z"},
        {"a\nx\n", [](kstv_query* q) { return kstv_query_add_index_column(q, "i", 0, 1, -5); }, "i,a|0,x"},
        {"a,b\nx,y\n", [](kstv_query* q) { return kstv_query_add_index_column(q, "a", 0.5, 1, 99); }, "a,b,a_2|x,y,0.5"},
        {"a,b,c\na,b,c\n", [](kstv_query* q) {
             // The parts are joined in the order of this array, not in table order, so {2, 0}
             // gives "c-a".
             const int32_t cols[] = {2, 0};
             return kstv_query_combine_columns(q, "j", cols, 2, "-");
         }, "a,b,c,j|a,b,c,c-a"},
        {"a,b\n1,2\n", [](kstv_query* q) {
             // A null delimiter joins the parts with nothing between them, and the joined "12" is
             // then typed as a number.
             const int32_t cols[] = {0, 1};
             return kstv_query_combine_columns(q, "j", cols, 2, nullptr);
         }, "a,b,j|1,2,12", "nnn"},
        {"d\n2024-03-15\n2021-01-01\n2024-12-31\n2024-02-30\n", [](kstv_query* q) {
             // Weeks follow ISO 8601, so 2021-01-01 still belongs to week 53 and 2024-12-31
             // already to week 1. Weekdays count from Monday as 1, which makes Friday 5. 15 March
             // 2024 is day 31 + 29 + 15 = 75. 30 February does not exist, so its parts are empty.
             return kstv_query_date_part(q, 0, "month", "m", 0) & kstv_query_date_part(q, 0, "weekday", "w", 0) &
                    kstv_query_date_part(q, 0, "Week", "k", 0) & kstv_query_date_part(q, 0, "dayofyear", "y", 0);
         }, "d,m,w,k,y|2024-03-15,3,5,11,75|2021-01-01,1,5,53,1|2024-12-31,12,2,1,366|2024-02-30,,,,"},
        {"d\n2024-03-15\n2024-03-15T08:30\n03/04/2024\n", [](kstv_query* q) {
             // The last argument chooses day-first reading: 03/04/2024 has day 4 without it and
             // day 3 with it. Without it the month is March, hence quarter 1. A date with no time
             // has an empty hour, not 0.
             return kstv_query_date_part(q, 0, "hour", "h", 0) & kstv_query_date_part(q, 0, "day", "d0", 0) &
                    kstv_query_date_part(q, 0, "day", "d1", 1) & kstv_query_date_part(q, 0, "quarter", "q", 0);
         }, "d,h,d0,d1,q|2024-03-15,,15,15,1|2024-03-15T08:30,8,15,15,1|03/04/2024,,4,3,1"},
        {"t\nabcdef\n", [](kstv_query* q) {
             // "range" takes a zero-based start and a length: 2 and 3 select "cde" from "abcdef".
             // A length of -1 runs to the end, while a missing length gives an empty cell. Asking
             // "last" for 10 of 6 characters returns the whole text.
             return kstv_query_extract(q, "f", 0, "first", "3", nullptr) & kstv_query_extract(q, "l", 0, "last", "10", nullptr) &
                    kstv_query_extract(q, "r", 0, "range", "2", "3") & kstv_query_extract(q, "s", 0, "range", "2", "-1") &
                    kstv_query_extract(q, "z", 0, "RANGE", "2", nullptr);
         }, "t,f,l,r,s,z|abcdef,abc,abcdef,cde,cdef,"},
        {"t\nf(x)\n\"a,b,c\"\n", [](kstv_query* q) {
             // For "a,b,c" the text after the second comma is "c", and there is no fifth comma, so
             // that cell is empty. A count of "0" acts as the first delimiter and gives "a".
             // Unlike the "before" op of add_column, beforedelim_nth gives an empty cell when the
             // delimiter is absent, as for "f(x)".
             return kstv_query_extract(q, "b", 0, "between", "(", ")") & kstv_query_extract(q, "n", 0, "afterdelim_nth", ",", "2") &
                    kstv_query_extract(q, "m", 0, "afterdelim_nth", ",", "5") & kstv_query_extract(q, "p", 0, "beforedelim_nth", ",", "0");
         }, "t,b,n,m,p|f(x),x,,,|a,b,c,,c,,a"},
    });
    Query q("a\nx\ny\n");
    // Inserting at position 0 moves "a" to column 1, which the next two calls use as their source.
    // The label keeps enough digits of the step to show a third as 0.3333333333333333, yet still
    // shows 0.1 plainly.
    ASSERT_EQ(kstv_query_add_index_column(q, "i", 0.1, 1.0 / 3, 0), 1);
    EXPECT_EQ(q.label(0), "add index col \"i\" (start 0.1 step 0.3333333333333333)");
    ASSERT_EQ(kstv_query_date_part(q, 1, "year", "y", 0), 1);
    ASSERT_EQ(kstv_query_extract(q, "e", 1, "first", "1", nullptr), 1);
    EXPECT_EQ(q.steps(), 1);  // date parts and extracts record nothing
    // These tables have a header and no data rows, so the arguments must be checked even when
    // there is no cell to work on.
    check_failures({
        {"a\n", [](kstv_query* q) { return kstv_query_add_index_column(q, "", 0, 1, 0); }, "add_index_column: empty name"},
        {"a\n", [](kstv_query* q) { return kstv_query_combine_columns(q, "j", nullptr, 1, nullptr); }, "combine_columns: no columns"},
        {"a\n", [](kstv_query* q) {
             // Column 0 exists and column 1 does not: one bad index fails the whole call.
             const int32_t bad[] = {0, 1};
             return kstv_query_combine_columns(q, "j", bad, 2, nullptr);
         }, "combine_columns: bad column"},
        {"a\n", [](kstv_query* q) { return kstv_query_date_part(q, 0, "era", "e", 0); }, "date_part: unknown part 'era'"},
        {"a\n", [](kstv_query* q) { return kstv_query_date_part(q, 1, "year", "e", 0); }, "date_part: bad column"},
        {"a\n", [](kstv_query* q) { return kstv_query_date_part(q, 0, "", "e", 0); }, "date_part: empty part"},
        {"a\n", [](kstv_query* q) { return kstv_query_date_part(q, 0, "year", nullptr, 0); }, "date_part: empty name"},
        {"a\n", [](kstv_query* q) { return kstv_query_extract(q, "e", 0, "between", "(", ""); },
         "extract: 'between' needs open and close delimiters"},
        {"a\n", [](kstv_query* q) { return kstv_query_extract(q, "e", 0, "AfterDelim_Nth", nullptr, "1"); },
         "extract: 'afterdelim_nth' needs a delimiter argument"},
        {"a\n", [](kstv_query* q) { return kstv_query_extract(q, "e", 0, "middle", "1", "1"); }, "extract: unknown op 'middle'"},
    });
}

// A comma before three digits groups thousands, so "1,250" is 1250, but in "3,5" it is the decimal
// point. Unreadable cells keep their text unless the strict flag is 1, when "$" alone becomes an
// error; empty cells stay empty. Only values with a percent sign are divided by 100: "50%" gives
// 0.5 and "50" stays 50. Integers drop the fraction toward zero, so -2.7 becomes -2. Durations
// count days: 1.5 is one day and 12 hours.
TEST(ColumnSteps, TypesAndRounding) {
    // Whole results show no decimals, so at 2 places 2.5 becomes "2.50" but 3 stays "3". 1.005
    // gives 1, because the nearest double lies just below it. Negative places round left of the
    // point: -2 turns 1234 into 1200. Where add_column leaves an empty cell for 1e308,
    // round_column keeps the value.
    check_steps({
        {"v\n\"1,250\"\n\"1.234,5\"\n\"3,5\"\n1 234\nabc\n1.50\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 0, "NUMBER"); },
         "v|1250|1234.5|3.5|1234|abc|1.5", "n|n|n|n|t|n"},
        {"v\n1\n2\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 0, "str"); }, "v|1|2", "t|t"},
        {"v\n\"$1,234.50\"\n\"1.234,50\xE2\x82\xAC\"\nUSD 100\n$\n\"\"\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "currency", 1); },
         "v|1234.5|1234.5|100|<err>|", "n|n|n|x|e"},
        {"v\n50%\n50\n\"12,5 %\"\n" + kNull + "\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "Percent", 0); },
         "v|0.5|50|0.125|<null>"},
        {"v\n-2.7\n2.7\nabc\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "int", 0); }, "v|-2|2|abc"},
        {"v\n2024-01-05 13:00\n5/1/2024\nx\n", [](kstv_query* q) { return kstv_query_set_column_datetime(q, 0, "Date/Time", 1); },
         "v|2024-01-05 13:00:00|2024-01-05 00:00:00|x", "n|n|t"},
        {"v\n1.5\n-0.5\n26:00\n", [](kstv_query* q) { return kstv_query_set_column_datetime(q, 0, "duration", 0); },
         "v|1.12:00:00|-0.12:00:00|26:00"},
        {"v\n2.5\n-2.5\n1234\n0.125\n3\n1.005\nx\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, 0, nullptr); },
         "v|3|-3|1234|0|3|1|x"},
        {"v\n1234\n0.125\n2.5\n3\n1.005\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, 2, "round"); },
         "v|1234|0.13|2.50|3|1"},
        {"v\n1234\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, -2, nullptr); }, "v|1200"},
        {"v\n-1.25\n", [](kstv_query* q) {
             // Floor goes toward minus infinity, so -1.25 becomes -1.3, where ceiling and trunc
             // both give -1.2.
             return kstv_query_round_column(q, 0, 1, "floor");
         }, "v|-1.3"},
        {"v\n-1.25\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, 1, "Ceiling"); }, "v|-1.2"},
        {"v\n-1.25\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, 1, "trunc"); }, "v|-1.2"},
        {"v\n1e308\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, 2, nullptr); }, "v|1e308", "n"},
        {"v\n a \n\x01x\x1F\n", [](kstv_query* q) { return kstv_query_transform_text(q, -1, "clean"); }, "v| a |x"},
        {"v,w\n 7 ,o'neil jONES\n", [](kstv_query* q) {
             // Trimmed text is typed afresh, so " 7 " becomes a number. Title case lowers the
             // other letters and does not start a new word after an apostrophe: "o'neil jONES"
             // becomes "O'neil Jones".
             return kstv_query_trim(q, 0) & kstv_query_transform_text(q, 1, "Title");
         }, "v,w|7,O'neil Jones", "nt"},
        {"v\n1e5\n", [](kstv_query* q) { return kstv_query_transform_text(q, 0, "UPPERCASE"); }, "v|1E5", "n"},
        {"v\n\"1,5\"\n\"1.234,5\"\n\"1,234\"\n" + kNull + "\nx\n", [](kstv_query* q) {
             // Cells that read as numbers keep their original text, even "1.234,5". The null
             // marker is replaced just like the unreadable "x".
             return kstv_query_try_otherwise_number(q, 0, "none");
         }, "v|1,5|1.234,5|1,234|none|none", "n|n|n|t|t"},
    });
    // Labels use the canonical type name, so "numeric" is recorded as "number". The strict flag is
    // shown for decimal but not for number, though both calls pass 1.
    Query q("v\n1.5\n");
    kstv_query_set_column_type_ex(q, 0, "numeric", 1);
    EXPECT_EQ(q.label(0), "set col 0 type number");
    kstv_query_set_column_type_ex(q, 0, "decimal", 1);
    EXPECT_EQ(q.label(1), "set col 0 type decimal (strict)");
    // The label keeps the requested 20 places, and the stored value is still exactly 1.5.
    kstv_query_round_column(q, 0, 20, "ROUND");
    EXPECT_EQ(q.label(2), "round col 0 to 20 dp (round)");
    EXPECT_EQ(q.value(0, 0), 1.5);
    // The plain set_column_type accepts fewer types than the _ex form: "date" is refused. For
    // round_column an empty mode is an error, whereas a null one means the default. Column -1
    // selects the whole table in transform_text but is a bad column for try_otherwise_number.
    check_failures({
        {"v\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 0, "date"); }, "set_column_type: type must be 'number' or 'text'"},
        {"v\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 0, ""); }, "set_column_type: empty type"},
        {"v\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 1, "number"); }, "set_column_type: bad column"},
        {"v\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "Money2", 0); }, "set_column_type_ex: unknown type 'Money2'"},
        {"v\n", [](kstv_query* q) { return kstv_query_set_column_datetime(q, 0, "timestamp", 0); },
         "set_column_datetime: kind must be date/time/datetime/duration"},
        {"v\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, 2, ""); }, "round_column: unknown mode ''"},
        {"v\n", [](kstv_query* q) { return kstv_query_transform_text(q, 0, "Reverse"); }, "transform_text: unknown op 'Reverse'"},
        {"v\n", [](kstv_query* q) { return kstv_query_transform_text(q, 1, "trim"); }, "transform_text: bad column"},
        {"v\n", [](kstv_query* q) { return kstv_query_trim(q, 1); }, "trim: bad column"},
        {"v\n", [](kstv_query* q) { return kstv_query_try_otherwise_number(q, -1, nullptr); }, "try_otherwise: bad column"},
    });
}

// The column type comes from the converted cells, so a column of durations reports "duration"
// although its source held plain decimals.
TEST(ColumnSteps, ColumnTypesOfConvertedCells) {
    const struct {
        const char* csv;
        const char* kind;
        const char* type;
    } cases[] = {
        {"v\n2024-01-05\n2024-02-01\n", "date", "date"},
        {"v\n7:30\n23:59:59\n", "time", "time"},
        {"v\n2024-01-05 7:30\n", "datetime", "datetime"},
        {"v\n1.5\n-0.25\n", "duration", "duration"},
    };
    for (const auto& c : cases) {
        Query q(c.csv);
        ASSERT_EQ(kstv_query_set_column_datetime(q, 0, c.kind, 0), 1);
        EXPECT_STREQ(kstv_query_column_type(q, 0), c.type) << c.csv;
    }
    // One plain 3 beside a date is enough for the column to report "number" instead of "date".
    Query mixed("v\n2024-01-05\n3\n");
    kstv_query_set_column_datetime(mixed, 0, "date", 0);
    EXPECT_STREQ(kstv_query_column_type(mixed, 0), "number");
}

// A type step that succeeds tells, in the notice, how many values it could not read and the first
// of them; empty cells and markers are no values, and a column read fully leaves no notice.
TEST(ColumnSteps, TypeStepsTellWhatTheyCouldNotRead) {
    // The total leaves out empty cells and markers, but the row number counts them: in the time
    // case "late" is in row 4, yet the notice says 1 of 2. Types are named canonically, "money" as
    // currency and "whole" as integer. In the long value, 39 letters plus a two-byte character
    // make 41 bytes, so the cut falls at 39 and an ellipsis follows. A strict step still counts
    // the cells it turned into errors.
    const struct {
        std::string csv;
        std::function<int32_t(kstv_query*)> step;
        const char* notice;
    } cases[] = {
        {"d\n2024-01-05\n2024-02-30\n31/12/2023\n", [](kstv_query* q) { return kstv_query_set_column_datetime(q, 0, "date", 0); },
         "set_column_datetime: 2 of 3 values could not be read as date (first: row 2, 2024-02-30)"},
        {"d\n2024-01-05\n31/12/2023\n", [](kstv_query* q) { return kstv_query_set_column_datetime(q, 0, "date", 1); }, ""},
        {"t,u\n7:30,1\n,2\n" + kNull + ",3\nlate,4\n", [](kstv_query* q) { return kstv_query_set_column_datetime(q, 0, "TIME", 0); },
         "set_column_datetime: 1 of 2 values could not be read as time (first: row 4, late)"},
        {"d\n2024-01-05 7:30\nx\n", [](kstv_query* q) { return kstv_query_set_column_datetime(q, 0, "date time", 0); },
         "set_column_datetime: 1 of 2 values could not be read as datetime (first: row 2, x)"},
        {"v\n1\nabc\n\"1,5\"\nn/a\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 0, "number"); },
         "set_column_type: 2 of 4 values could not be read as number (first: row 2, abc)"},
        {"v\nabc\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 0, "text"); }, ""},
        {"v\n$5\nfive\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "money", 1); },
         "set_column_type_ex: 1 of 2 values could not be read as currency (first: row 2, five)"},
        {"v\n5\n\"5,5,5%\"\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "pct", 0); }, ""},
        {"v\n5\nx\n" + kErr + "\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "whole", 0); },
         "set_column_type_ex: 1 of 2 values could not be read as integer (first: row 2, x)"},
        {"v\n5\nx\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "Real", 0); },
         "set_column_type_ex: 1 of 2 values could not be read as decimal (first: row 2, x)"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 0, "numeric", 0); },
         "set_column_type_ex: 1 of 1 values could not be read as number (first: row 1, x)"},
        // A long value shows its first 40 bytes, cut between characters.
        {"v\n" + std::string(39, 'a') + "\xC3\xA9zzz\n", [](kstv_query* q) { return kstv_query_set_column_type(q, 0, "number"); },
         "set_column_type: 1 of 1 values could not be read as number (first: row 1, aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xE2\x80\xA6)"},
    };
    for (const auto& c : cases) {
        Query q(c.csv);
        // Unread values do not fail the step: it returns 1 and the error text stays empty, so
        // callers must look at the notice to learn of them.
        ASSERT_EQ(c.step(q), 1) << q.error();
        EXPECT_STREQ(kstv_query_notice(q), c.notice) << c.csv;
        EXPECT_EQ(q.error(), "");
    }

    // The next export replaces the notice, a failing one too; a replay keeps the notes of its steps.
    Query q("d,e\nx,1\ny,z\n");
    // Both columns hold something unreadable, so each of the two steps has a note of its own to
    // keep or replace.
    ASSERT_EQ(kstv_query_set_column_datetime(q, 0, "date", 0), 1);
    ASSERT_EQ(kstv_query_set_column_type(q, 1, "number"), 1);
    EXPECT_STREQ(kstv_query_notice(q), "set_column_type: 1 of 2 values could not be read as number (first: row 2, z)");
    // Refreshing runs both recorded steps again, and their notes come back one per line in step
    // order.
    ASSERT_EQ(kstv_query_refresh(q, nullptr), 1);
    EXPECT_STREQ(kstv_query_notice(q),
                 "set_column_datetime: 2 of 2 values could not be read as date (first: row 1, x)\n"
                 "set_column_type: 1 of 2 values could not be read as number (first: row 2, z)");
    // Column 9 does not exist, so the sort fails, and the notice is emptied all the same.
    EXPECT_EQ(kstv_query_sort(q, 9, 0), 0);
    EXPECT_STREQ(kstv_query_notice(q), "");
    // This puts a fresh notice in place, so that the load below has something to clear.
    ASSERT_EQ(kstv_query_set_column_type(q, 1, "number"), 1);
    EXPECT_EQ(kstv_query_load_delimited(q, "a\n1\n", 0, 1), 1);
    EXPECT_STREQ(kstv_query_notice(q), "");
    // A null query gives a null pointer, not the empty string that means no notice.
    EXPECT_EQ(kstv_query_notice(nullptr), nullptr);
}

}  // namespace
}  // namespace kestova::query::testing
