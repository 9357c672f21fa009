// The expression language through kstv_query_add_computed: results per expression over one row,
// and the parser's messages.
#include <gtest/gtest.h>

#include <string>

#include "query_fixture.hpp"

namespace kestova::query::testing {
namespace {

// The expressions run against this one row, whose six columns put the new column at index 6.
// check_results takes the cases that must succeed and compares both the cell's text and whether it
// is a number; ParseErrors takes those that must fail and checks that no column or step was added.
// A Query is built per case, so the index stays 6 and the name "out" stays free. The last field is
// a two-byte letter followed by x, which shows that lengths count bytes.
const char* const kRow = "A,B,Empty,Price,Qty,u\nabc,2,,10,3,\xC3\xA9x\n";

struct Case {
    std::string expression;
    // Not owned. A case may point into a temporary string because that temporary lives until the
    // whole check_results call has finished.
    const char* result;  // the new cell's text
    bool number;
};

void check_results(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Query q(kRow);
        // A failed assertion returns from this helper only, so the remaining cases of that list
        // are skipped.
        ASSERT_EQ(kstv_query_add_computed(q, "out", c.expression.c_str()), 1) << c.expression << ": " << q.error();
        EXPECT_EQ(q.cell(0, 6), c.result) << c.expression;
        EXPECT_EQ(q.number(0, 6), c.number) << c.expression;
    }
}

// Builds n operands with n - 1 operators between them: chain("-", 300) is 1 minus 299 ones, or
// -298.
std::string chain(const char* op, int n) {
    std::string text = "1";
    for (int i = 1; i < n; ++i) text += std::string(op) + "1";
    return text;
}

TEST(Expressions, Results) {
    // '+' binds tighter than '&', so 1+2&3 joins 3 and 3 to 33, which becomes a number cell. Text
    // and empty cells count as 0, and dividing by 0 gives 0. A negative digit count in round acts
    // as 0, so 1234.5678 gives 1235. round(1.005, 2) gives 1 because the nearest double lies just
    // below 1.005. len(1/3) is 18: "0." and sixteen digits.
    check_results({
        {"[A] + [B]", "2", true},
        {"[A] & [B]", "abc2", false},
        {"10 / 0", "0", true},
        {"10 / [Empty]", "0", true},
        {"0 / 0", "0", true},
        {"1+2&3", "33", true},
        {"1+(2&3)", "24", true},
        {"-2*3", "-6", true},
        {"- -2", "2", true},
        {"+\"x y\"", "x y", false},
        {"\"a\"\"b\"", "a\"b", false},
        {"\"a\\nb\"", "a\\nb", false},
        {"[ Price ] * 1.21", "12.1", true},
        {"UPPER([A])", "ABC", false},
        {"Length([u])", "3", true},
        {"upper([u])", "\xC3\xA9X", false},
        {"Round([Price]/3,2)", "3.33", true},
        {"round(1234.5678, -1)", "1235", true},
        {"round(2.5)", "3", true},
        {"round(-2.5)", "-3", true},
        {"round(1.005, 2)", "1", true},
        {"round(1234.5678, 20)", "1234.5678", true},
        {"upper ( [A] )", "ABC", false},
        {"1e3", "1000", true},
        {".5", "0.5", true},
        {"5.", "5", true},
        {"1e", "1", true},
        {"1/3", "0.3333333333333333", true},
        {"9007199254740992", "9007199254740992", true},
        {"1e19", "1e+19", true},
        {"-0", "0", true},
        {"[Empty]", "", false},
        {"[A]*[Qty]/[Empty]*2", "0", true},
        {"2*3/[B]", "3", true},
        {"len(1/3)", "18", true},
        {"lower(\"MiXeD\") & len(\"\")", "mixed0", false},
    });
}

TEST(Expressions, LongChainsKeepEveryOperand) {
    // Long operator chains and runs of signs are not nesting, so they may far exceed the limit on
    // parentheses, where 255 levels pass and 256 fail. An even number of minus signs cancels out;
    // 5001 leave one.
    check_results({
        {chain("+", 300), "300", true},
        {chain("+", 20000), "20000", true},
        {chain("*", 20000), "1", true},
        {chain("-", 300), "-298", true},
        {chain("&", 300), std::string(300, '1').c_str(), true},
        {"(" + chain("+", 300) + ")/3", "100", true},
        {std::string(255, '(') + "7" + std::string(255, ')'), "7", true},
        {std::string(5000, '-') + "4", "4", true},
        {std::string(5001, '-') + "4", "-4", true},
    });
}

TEST(Expressions, ParseErrors) {
    // Messages starting with "expr:" come from parsing the expression, those with "add_computed:"
    // from the checks around it. Column names match by exact case, so [A] is found and [a] is not.
    // A function call uses up one nesting level: round( with 255 parentheses inside fails,
    // although 255 alone pass.
    const struct {
        std::string expression;
        const char* message;
    } cases[] = {
        {"1 +", "expr: unexpected end"},
        {"(1", "expr: expected ')'"},
        {"()", "expr: unexpected character ')'"},
        {"1 # 2", "add_computed: unexpected trailing characters"},
        {"[a] extra", "expr: unknown column [a]"},
        {"[A] extra", "add_computed: unexpected trailing characters"},
        {"[price]", "expr: unknown column [price]"},
        {"[A", "expr: unterminated [column]"},
        {"\"abc", "expr: unterminated string literal"},
        {"foo(1)", "expr: unknown function 'foo'"},
        {"upper [A]", "expr: 'upper' must be called with (...)"},
        {"upper()", "expr: function takes 1 argument"},
        {"len(1,2)", "expr: function takes 1 argument"},
        {"round(1,2,3)", "expr: ROUND takes 1 or 2 arguments"},
        {"round(1,)", "expr: unexpected character ')'"},
        {"upper(1", "expr: expected ')' after arguments"},
        {"   ", "expr: unexpected end"},
        {std::string(256, '(') + "1" + std::string(256, ')'), "expr: nesting too deep"},
        {"round(" + std::string(255, '(') + "1" + std::string(255, ')') + ")", "expr: nesting too deep"},
        {"", "add_computed: empty expression"},
        {std::string(65537, ' '), "add_computed: expression too long"},
    };
    for (const auto& c : cases) {
        Query q(kRow);
        EXPECT_EQ(kstv_query_add_computed(q, "out", c.expression.c_str()), 0) << c.expression;
        // Only the first 40 characters are printed, since some cases are tens of thousands long.
        EXPECT_EQ(q.error(), c.message) << c.expression.substr(0, 40);
        EXPECT_EQ(q.cols(), 6);
        EXPECT_EQ(q.steps(), 0);
    }
    Query q(kRow);
    EXPECT_EQ(kstv_query_add_computed(q, "", "1"), 0);
    EXPECT_EQ(q.error(), "add_computed: empty name");
    // A null name or expression gives the same message as an empty one.
    EXPECT_EQ(kstv_query_add_computed(q, nullptr, "1"), 0);
    EXPECT_EQ(q.error(), "add_computed: empty name");
    EXPECT_EQ(kstv_query_add_computed(q, "x", nullptr), 0);
    EXPECT_EQ(q.error(), "add_computed: empty expression");
}

}  // namespace
}  // namespace kestova::query::testing
