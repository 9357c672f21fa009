// Argument services: splitting calls, reference arguments and the number collectors.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"
#include "kernels/array_keys.hpp"

namespace kestova::compute::internal {
namespace arguments_cases {

using testing::describe;
using testing::TestSheet;

// Follows a call's arguments from raw tokens to values: first the splitting at commas, then the
// readers that turn each argument into numbers, arrays, bounds or text. The fixture gives an
// engine a sheet of four numbers chosen so that the reading order shows in the results. Results
// are printed as short strings, with any error after the numbers collected before it. The last
// tests check row keys and the small evaluation helpers without the fixture.
std::string join_tokens(const TokenVector& toks) {
    std::string out;
    for (const Tok& t : toks) {
        if (!out.empty()) out += ' ';
        out += t.kind == TokKind::Number ? number_to_text(t.number) : t.text.empty() ? tok_kind_name(t.kind) : t.text;
    }
    return out;
}

// Splits the text after a call's "(": "[1] [(2 , 3)] | pos Op | expected )".
std::string split(const std::string& after_paren) {
    Engine e;
    // The opening parenthesis is left out because split_args starts just after it.
    e.own_tokens = tokenize(after_paren);
    const Args args = e.split_args();
    std::string out;
    for (const TokenVector& a : args) out += "[" + join_tokens(a) + "] ";
    // The current token shows where splitting stopped: past the closing parenthesis, so for
    // \")+1\" it is the operator.
    out += "| at " + std::string(tok_kind_name(e.cur().kind));
    if (!e.ok) out += " | " + e.error;
    return out;
}

TEST(SplitArgs, ArgumentLists) {
    struct Case { const char* text; const char* expected; };
    // A comma always makes a further argument, even an empty one, while an immediate closing
    // parenthesis makes none. Commas inside parentheses or braces do not split. Without the
    // closing parenthesis the arguments read so far are kept, but the engine records an error.
    const Case cases[] = {
        {")", "| at End"},
        {")+1", "| at Op"},
        {"1)", "[1] | at End"},
        {"1,)", "[1] [] | at End"},
        {",)", "[] [] | at End"},
        {"1,,3)", "[1] [] [3] | at End"},
        {"1, (2, 3))", "[1] [LParen 2 Comma 3 RParen] | at End"},
        {"{1,2},3)", "[LBrace 1 Comma 2 RBrace] [3] | at End"},
        {"1, 2", "[1] [2] | at End | expected )"},
        {"", "| at End | expected )"},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text), c.expected) << c.text;
}

TEST(SplitArgs, InnerArguments) {
    Engine e;
    // There is no enclosing call here, so the list runs to the end of the tokens. The surplus
    // parenthesis stays in the second argument and does not stop the next comma from splitting.
    e.own_tokens = tokenize("a, f(b, c)), d");
    const Args args = e.split_inner_args();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(join_tokens(args[1]), "F LParen B Comma C RParen RParen");
    EXPECT_TRUE(e.ok);
}

// The cells hold 1 and 2 down column A, then 3 and 4 down column B. Reading by columns gives 1 2 3
// 4 and reading by rows gives 1 3 2 4, so each result reveals its order.
class ArgumentReaders : public ::testing::Test {
protected:
    void SetUp() override {
        sheet.track_cells = false;
        sheet.set("A1", Value::number(1));
        sheet.set("A2", Value::number(2));
        sheet.set("B1", Value::number(3));
        sheet.set("B2", Value::number(4));
        cells = sheet.getter();
        // The engine stores the address of the member, which therefore has to stay in place for
        // the whole test.
        e.cell_getter = &cells;
    }
    static TokenVector arg(const std::string& text) {
        TokenVector t = tokenize(expand_whole_refs(text));
        // Drops the End token, as an argument cut out of a call has none.
        t.pop_back();
        return t;
    }
    std::string numbers(const std::vector<std::string>& texts, bool a_rule = false) {
        Args args;
        for (const auto& t : texts) args.push_back(arg(t));
        std::vector<double> out;
        // The A variant also counts texts, as 0; the plain one skips them in cells and arrays.
        const Value err = a_rule ? e.collect_numbers_a(args, out) : e.collect_numbers(args, out);
        std::string s;
        for (double x : out) s += number_to_text(x) + " ";
        return s + "| " + describe(err);
    }
    TestSheet sheet;
    CellGetter cells;
    Engine e;
};

TEST_F(ArgumentReaders, CollectorsReadColumnByColumnAndArraysRowByRow) {
    EXPECT_EQ(numbers({"A1:B2"}), "1 2 3 4 | empty");
    EXPECT_EQ(numbers({"B2:A1"}), "1 2 3 4 | empty");
    // Parentheses make the argument an expression instead of a plain range, so it is evaluated to
    // an array and read row by row.
    EXPECT_EQ(numbers({"(A1:B2)"}), "1 3 2 4 | empty");
    ArrayData a;
    ASSERT_TRUE(e.eval_array_arg(arg("A1:B2"), a));
    EXPECT_EQ(describe(array_value(std::move(a))), "array 2x2: 1 3; 2 4");
    std::vector<Value> vals;
    ASSERT_TRUE(e.range_values(arg("B2:A1"), vals));
    ASSERT_EQ(vals.size(), 4u);
    // The second value is B1, so range_values goes row by row, from the top left corner even when
    // the range is written backwards.
    EXPECT_EQ(vals[1].num, 3);
    EXPECT_FALSE(e.range_values(arg("1+1"), vals));
    ArrayData scalar;
    // An error still returns true here: it travels inside the array and has to be looked for
    // there.
    ASSERT_TRUE(e.eval_array_arg(arg("1/0"), scalar));
    EXPECT_EQ(describe(array_value(std::move(scalar))), "error #DIV/0!");
}

TEST_F(ArgumentReaders, CountingRules) {
    sheet.set("C1", Value::text("abc"));
    sheet.set("C2", Value::boolean(true));
    sheet.set("D1", Value::error("#N/A"));
    sheet.set("D2", Value::error("#DIV/0!"));
    sheet.set("E2", Value::error("#REF!"));
    // The text and the empty cell are skipped and TRUE counts as 1. Under the A rule the text adds
    // a 0, but the empty cell still adds nothing.
    EXPECT_EQ(numbers({"C1:C3"}), "1 | empty");
    EXPECT_EQ(numbers({"C1:C3"}, true), "0 1 | empty");
    // Text typed as an argument must convert to a number or the call fails, unlike text found in a
    // cell.
    EXPECT_EQ(numbers({"\"abc\""}), "| error #VALUE!");
    EXPECT_EQ(numbers({"\"3\""}), "3 | empty");
    EXPECT_EQ(numbers({"\"abc\""}, true), "0 | empty");
    EXPECT_EQ(numbers({"{1,\"x\",TRUE}"}), "1 1 | empty");
    EXPECT_EQ(numbers({"{1,\"x\",TRUE}"}, true), "1 0 1 | empty");
    // The 1 from A1 was collected before the error, and B1 is no longer reached.
    EXPECT_EQ(numbers({"A1", "D1:E2", "B1"}), "1 | error #N/A");  // column D first
    EXPECT_EQ(numbers({"E1:D2"}), "| error #N/A");
    EXPECT_EQ(numbers({"Z9"}), "| empty");
    // Only the plain cell getter is set, so a reference to another sheet cannot be read.
    EXPECT_EQ(numbers({"Sheet2!A1:A2"}), "| error #REF!");
    EXPECT_EQ(numbers({"A:XFD"}), "| error #NUM!");
    // One full column is within the cap, and its empty cells add nothing.
    EXPECT_EQ(numbers({"A:A"}), "1 2 | empty");
}

TEST_F(ArgumentReaders, ReferenceHelpers) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    EXPECT_TRUE(ref_bounds(e, arg("C5:A1"), c1, r1, c2, r2));
    // Bounds count from 0 and are put in order: C5:A1 becomes columns 0 to 2 and rows 0 to 4.
    EXPECT_EQ(std::vector<int32_t>({c1, r1, c2, r2}), std::vector<int32_t>({0, 0, 2, 4}));
    EXPECT_FALSE(ref_bounds(e, arg("(A1)"), c1, r1, c2, r2));
    EXPECT_TRUE(is_single_reference(arg("Sheet2!B3")));
    EXPECT_EQ(token_sheet(arg("Sheet2!B3:C4")), "Sheet2");
    EXPECT_EQ(token_sheet({}), "");
    EXPECT_TRUE(is_simple_range(arg("A1:B2")));
    EXPECT_FALSE(is_simple_range(arg("A1:B2+1")));
    ArrayData big;
    ASSERT_TRUE(e.eval_array_arg(arg("A:XFD"), big));
    EXPECT_EQ(describe(array_value(std::move(big))), "error #NUM!");
}

TEST_F(ArgumentReaders, HostArgumentText) {
    sheet.set("C1", Value::text("a"));
    sheet.set("C3", Value::number(5));
    const Args args{arg("C1:C3"), arg("1/0"), arg("{1,\"\",2}")};
    Value first_error;
    // Non-empty values are joined with one space, so the unset C2 leaves no gap.
    EXPECT_EQ(host_arg_text(args, first_error, e, 0), "a 5");
    EXPECT_EQ(host_arg_text(args, first_error, e, 2), "1 2");
    // An index past the last argument gives empty text and records no error.
    EXPECT_EQ(host_arg_text(args, first_error, e, 7), "");
    // This call has to come after the successful ones, because the error it records makes each
    // later call return empty text.
    EXPECT_EQ(host_arg_text(args, first_error, e, 1), "");
    EXPECT_EQ(first_error.str, "#DIV/0!");
    EXPECT_EQ(host_arg_text(args, first_error, e, 0), "");  // an error was already recorded
}

TEST_F(ArgumentReaders, PushValueA) {
    std::vector<double> out;
    EXPECT_TRUE(push_value_a(out, Value::text("x")).is_empty());
    EXPECT_TRUE(push_value_a(out, Value()).is_empty());
    EXPECT_TRUE(push_value_a(out, Value::boolean(true)).is_empty());
    EXPECT_EQ(push_value_a(out, Value::error("#N/A")).str, "#N/A");
    // Text became 0 and TRUE became 1, while the empty value and the error added nothing.
    EXPECT_EQ(out, std::vector<double>({0, 1}));
}


TEST(ArrayKeys, RowsAndEquality) {
    // Values are stored row by row, so row 1 is \"B\" and 2.
    const ArrayData data{2, 2, {Value::text("a"), Value::number(1), Value::text("B"), Value::number(2)}};
    const std::vector<Value> row = array_row(2, data, 1);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].str, "B");
    // Text keys are compared without regard to case.
    EXPECT_TRUE(keys_equal(row, {Value::text("b"), Value::number(2)}));
    EXPECT_FALSE(keys_equal(row, {Value::text("b"), Value::number(3)}));
    EXPECT_TRUE(keys_equal({}, {}));
    EXPECT_FALSE(keys_equal({Value::error("#N/A")}, {Value::number(0)}));
}

TEST(SelfTestHelpers, NumbersAndElements) {
    // Columns and rows count from 0: B3 is column 1, row 2 and reads as 12, so B3+1 is 13.
    const CellGetter cells = [](int32_t col, int32_t row) { return Value::number(col * 10 + row); };
    double x = -1;
    EXPECT_TRUE(selftest_eval_number(cells, "B3+1", x));
    EXPECT_EQ(x, 13);
    EXPECT_FALSE(selftest_eval_number(cells, "\"a\"", x));
    EXPECT_FALSE(selftest_eval_number(cells, "1 2", x));
    // The row index comes before the column index: row 1, column 0 is 3.
    EXPECT_TRUE(selftest_eval_element(cells, "{1,2;3,4}", 1, 0, x));
    EXPECT_EQ(x, 3);
    EXPECT_FALSE(selftest_eval_element(cells, "{1,2;3,4}", 2, 0, x));
    // A single value acts as a 1 by 1 array, so only element 0, 0 exists.
    EXPECT_TRUE(selftest_eval_element(cells, "7", 0, 0, x));
    EXPECT_EQ(x, 7);
    EXPECT_FALSE(selftest_eval_element(cells, "7", 0, 1, x));
}

}  // namespace arguments_cases
}  // namespace kestova::compute::internal
