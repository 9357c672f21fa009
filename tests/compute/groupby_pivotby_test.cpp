// GROUPBY and PIVOTBY: grouping, sorting, the aggregations, PIVOTBY's layout and the failures.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"
#include "groupby_pivotby.hpp"
#include "kernels/array_keys.hpp"
#include "stand_in_functions.hpp"

namespace kestova::compute::internal {
namespace groupby_pivotby_cases {

using testing::outcome;

// Runs GROUPBY and PIVOTBY as formula text and compares the resulting arrays, described on one
// line with rows parted by semicolons. The tables cover key order, the aggregations over mixed and
// number-free groups, the pivot layout and the failures. Other tests call group_rows directly to
// fix which keys count as equal, using a plain scan as the model where NaN makes equality
// irregular. The rest bound the size of a pivot, count cell reads, run large inputs and check
// which references formula analysis records.
struct Case {
    std::string formula;
    std::string expected;
};

class Grouping : public ::testing::Test {
protected:
    void SetUp() override { testing::install_stand_in_functions(); }
    testing::TestSheet sheet;
};

TEST_F(Grouping, GroupByKeysAndSortOrders) {
    const std::string keys = "{\"x\";\"y\";\"x\";\"y\"},{1;2;3;4}";
    // The sixth argument sets the order: left out, keys ascend; negative, they descend, even at
    // -0.5; 0 keeps the order of appearance. Left empty after its comma it acts as 0, which is why
    // b comes before A in that case. Numbers sort before texts, and a group shows the first
    // spelling met, so "A" and "a" give A 2.
    const Case cases[] = {
        {"GROUPBY(" + keys + ",SUM)", "ok array 2x2: x 4; y 6"},
        {"GROUPBY(" + keys + ",SUM,,,-1)", "ok array 2x2: y 6; x 4"},
        {"GROUPBY(" + keys + ",SUM,,,-0.5)", "ok array 2x2: y 6; x 4"},
        {"GROUPBY({\"y\";\"x\";\"y\"},{1;2;3},SUM,,,0)", "ok array 2x2: y 4; x 2"},
        {"GROUPBY({\"b\";\"A\";\"a\"},{1;2;3},COUNT)", "ok array 2x2: A 2; b 1"},
        {"GROUPBY({\"b\";\"A\";\"a\"},{1;2;3},COUNT,,,)", "ok array 2x2: b 1; A 2"},
        {"GROUPBY({\"b\";2;\"a\";1},{1;1;1;1},COUNT)", "ok array 4x2: 1 1; 2 1; a 1; b 1"},
        {"GROUPBY({1,\"p\";1,\"q\";1,\"p\"},{10;20;30},SUM)", "ok array 2x3: 1 p 40; 1 q 20"},
        {"GROUPBY({\"k\";\"k\"},{1,5;2,6},SUM)", "ok array 1x3: k 3 11"},
        {"GROUPBY({2;1;2},{5;6;7},MAX,0,0,1,0,0)", "ok array 2x2: 1 6; 2 7"},  // 4, 5, 7, 8 ignored
        {"GROUPBY({\"x\";\"y\";\"x\"},{1;2;3},LAMBDA(v,TEST.ROWS(v)))", "ok array 2x2: x 2; y 1"},
        {"LET(SUM,LAMBDA(v,99),GROUPBY({1},{4},SUM))", "ok array 1x2: 1 4"},  // a bare name aggregates
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST_F(Grouping, AggregationsOverAMixedGroup) {
    // One group holding 1, the text x and a blank; then errors, logicals and numeric text.
    sheet.set("A1", Value::text("k"));
    sheet.set("A2", Value::text("k"));
    sheet.set("A3", Value::text("k"));
    // B3 is left unset and serves as the blank of the group.
    sheet.set("B1", Value::number(1));
    sheet.set("B2", Value::text("x"));
    sheet.set("C1", Value::error("#N/A"));
    sheet.set("C2", Value::boolean(true));
    sheet.set("C3", Value::text("5"));
    // COUNTA gives 2 because it counts the text but not the blank, and MAX gives x because texts
    // rank above numbers. With a single number the sample forms divide by 1 - 1 = 0, while the
    // population forms divide by 1 and give 0.
    const Case cases[] = {
        {"SUM", "1"}, {"COUNT", "1"}, {"COUNTA", "2"}, {"MAX", "x"}, {"MIN", "1"}, {"CONCAT", "1x"},
        {"ARRAYTOTEXT", "1x"}, {"PRODUCT", "1"}, {"AVERAGE", "1"}, {"MEDIAN", "1"},
        {"COUNTUNIQUE", "2"}, {"STDEV", "#DIV/0!"}, {"STDEV.S", "#DIV/0!"}, {"VAR", "#DIV/0!"},
        {"STDEVP", "0"}, {"VAR.P", "0"},
    };
    for (const Case& c : cases) {
        const EvalResult r = sheet.eval("GROUPBY(A1:A3,B1:B3," + c.formula + ")");
        // Stops the test before the next line reads through the array of a result that has none.
        ASSERT_TRUE(r.ok && r.value.is_array()) << c.formula << " " << outcome(r);
        // The key k is in all three rows, so the result is one row: the key at index 0 and the
        // aggregate at index 1.
        EXPECT_EQ(r.value.arr->values[1].to_text(), c.expected) << c.formula;
    }
    // An error takes part in MAX and MIN with the place of the text "0".
    const Case others[] = {
        {"SUM", "1"}, {"COUNT", "1"}, {"COUNTA", "3"}, {"AVERAGE", "1"}, {"MAX", "5"}, {"MIN", "#N/A"},
    };
    // SUM and COUNT both give 1 from the logical alone: the text "5" is not turned into a number,
    // and the error does not spread to the result.
    for (const Case& c : others) {
        const EvalResult r = sheet.eval("GROUPBY(A1:A3,C1:C3," + c.formula + ")");
        ASSERT_TRUE(r.ok && r.value.is_array()) << c.formula << " " << outcome(r);
        EXPECT_EQ(r.value.arr->values[1].to_text(), c.expected) << c.formula;
    }
    // Groups without numbers: only texts (D1:D2), only blanks (E1:E2).
    sheet.set("D1", Value::text("b"));
    sheet.set("D2", Value::text("a"));
    struct Empty { std::string name, texts, blanks; };
    // Averages and spreads have no numbers to divide by and give #DIV/0!, while SUM and PRODUCT
    // give 0. MAX and MIN pick among the texts in column D but give 0 for the blanks of column E,
    // which is never set.
    const Empty empty_groups[] = {
        {"AVERAGE", "#DIV/0!", "#DIV/0!"}, {"MEDIAN", "#DIV/0!", "#DIV/0!"}, {"STDEVP", "#DIV/0!", "#DIV/0!"},
        {"VARP", "#DIV/0!", "#DIV/0!"}, {"SUM", "0", "0"}, {"PRODUCT", "0", "0"}, {"COUNT", "0", "0"},
        {"MAX", "b", "0"}, {"MIN", "a", "0"}, {"CONCAT", "ba", ""}, {"COUNTUNIQUE", "2", "0"},
        {"COUNTA", "2", "0"},
    };
    for (const Empty& c : empty_groups) {
        for (const char* column : {"D", "E"}) {
            const EvalResult r = sheet.eval("GROUPBY(A1:A2," + std::string(column) + "1:" + column + "2," + c.name + ")");
            ASSERT_TRUE(r.ok && r.value.is_array()) << c.name << " " << outcome(r);
            EXPECT_EQ(r.value.arr->values[1].to_text(), column[0] == 'D' ? c.texts : c.blanks) << c.name << column;
        }
    }
    // Sorted, the values are 1, 2, 4 and the middle one is 2; the even-sized group on the next
    // line takes the mean of 2 and 4.
    EXPECT_EQ(outcome(sheet.eval("GROUPBY({\"k\";\"k\";\"k\"},{4;1;2},MEDIAN)")), "ok array 1x2: k 2");
    EXPECT_EQ(outcome(sheet.eval("GROUPBY({\"k\";\"k\";\"k\";\"k\"},{4;1;2;8},MEDIAN)")), "ok array 1x2: k 3");
    // The mean is 3, the squared deviations add up to 2, and the sample form divides by 2 - 1.
    EXPECT_EQ(outcome(sheet.eval("GROUPBY({\"k\";\"k\"},{2;4},VAR.S)")), "ok array 1x2: k 2");
}

TEST_F(Grouping, PivotByLayout) {
    // Column keys form the header rows and the corner stays blank. In the first case y has 3 and 4
    // under p, giving 7, and nothing under q, so that cell is empty. Two-part column keys take two
    // header rows, which makes the last result four rows high. Its second value column, the 100s,
    // does not appear.
    const Case cases[] = {
        {"PIVOTBY({\"x\";\"x\";\"y\";\"y\"},{\"p\";\"q\";\"p\";\"p\"},{1;2;3;4},SUM)",
         "ok array 3x3:  p q; x 1 2; y 7 "},
        {"PIVOTBY({\"x\";\"x\";\"y\";\"y\"},{\"p\";\"q\";\"p\";\"p\"},{1;2;3;4},SUM,,,-1,,-1)",
         "ok array 3x3:  q p; y  7; x 2 1"},
        {"PIVOTBY({\"x\";\"y\"},{1,\"a\";2,\"b\"},{5,100;6,100},SUM)", "ok array 4x3:  1 2;  a b; x 5 ; y  6"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
    // An empty cell calls nothing: the lambda would give 99 anywhere it ran.
    const EvalResult r = sheet.eval("PIVOTBY({\"x\";\"y\"},{\"p\";\"q\"},{1;2},LAMBDA(v,99))");
    ASSERT_TRUE(r.ok && r.value.is_array()) << outcome(r);
    EXPECT_EQ(testing::describe(r.value), "array 3x3:  p q; x 99 ; y  99");
    // Index 5 is row 1, column 2 of the 3 x 3 array, x under q. The description prints a blank and
    // an empty text alike, so the kind is checked here.
    EXPECT_TRUE(r.value.arr->values[5].is_empty());
}

TEST_F(Grouping, Failures) {
    // Too few arguments fail the whole formula, whereas a bad argument evaluates to an error
    // value. The function must be a bare name or a lambda that can be called with one argument: a
    // quoted "SUM" and a lambda with two required parameters give #VALUE!, but one optional
    // parameter is accepted.
    const Case cases[] = {
        {"GROUPBY({1},{1})", "fail GROUPBY needs more arguments | error #ERROR!"},
        {"PIVOTBY({1},{1},{1})", "fail PIVOTBY needs more arguments | error #ERROR!"},
        {"GROUPBY({1},{1},\"SUM\")", "ok error #VALUE!"},
        {"GROUPBY({1},{1},TOTAL)", "ok error #NAME?"},
        {"GROUPBY(ZZ1:ZZ2*FOO(),{1},TOTAL)", "ok error #NAME?"},  // before any range is read
        {"GROUPBY({1},{1},1/0)", "ok error #DIV/0!"},
        {"GROUPBY({1},{1},LAMBDA(a,b,a))", "ok error #VALUE!"},
        {"GROUPBY({1},{1},LAMBDA([a],1))", "ok array 1x2: 1 1"},
        {"GROUPBY({1;2},{1},SUM)", "ok error #VALUE!"},
        {"PIVOTBY({1;2},{1},{1;2},SUM)", "ok error #VALUE!"},
        {"GROUPBY({1},{1},SUM,,,\"up\")", "ok error #VALUE!"},
        {"GROUPBY({1},{1},SUM,,,1/0)", "ok error #DIV/0!"},
        {"GROUPBY(1/0,{1},SUM)", "ok array 1x2: #DIV/0! 1"},  // an error value is a 1 x 1 key
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST_F(Grouping, PivotTooLargeIsRefused) {
    // 3000 distinct row keys by 3000 distinct column keys would be nine million cells.
    for (int i = 1; i <= 3000; ++i) {
        sheet.set("A" + std::to_string(i), Value::number(i));
        sheet.set("B" + std::to_string(i), Value::number(i));
        sheet.set("C" + std::to_string(i), Value::number(1));
    }
    // Per-cell counts would add a map entry for each address read, and this test does not look at
    // them.
    sheet.track_cells = false;
    EXPECT_EQ(outcome(sheet.eval("PIVOTBY(A1:A3000,B1:B3000,C1:C3000,SUM)")), "ok error #NUM!");
    // The same number of keys passes in GROUPBY, so the refusal above comes from the size of the
    // pivot and not from the input.
    EXPECT_EQ(outcome(sheet.eval("TEST.ROWS(GROUPBY(A1:A3000,C1:C3000,SUM))")), "ok number 3000");
}

TEST_F(Grouping, KeysAreEqualUnderTheComparisonOrder) {
    // Returns the group number of each row of a one-column array, numbered from 0 in order of
    // first appearance.
    auto groups_of = [](std::vector<Value> column) {
        ArrayData a;
        a.rows = static_cast<int32_t>(column.size());
        a.cols = 1;
        a.values = std::move(column);
        return group_rows(a).group_of_row;
    };
    // Texts fold case, a logical is its number, -0 is 0, errors match by code only.
    EXPECT_EQ(groups_of({Value::text("A"), Value::text("a"), Value::number(1), Value::boolean(true),
                         Value::number(-0.0), Value::number(0), Value::error("#N/A"),
                         Value::error("#N/A"), Value::text("0"), Value::error("#NUM!")}),
              (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 5}));
    // A blank equals 0 and the empty text: the first group met takes both.
    EXPECT_EQ(groups_of({Value(), Value::number(0), Value::text(""), Value::text("b")}),
              (std::vector<int32_t>{0, 0, 0, 1}));
    // 0 and "" differ; a later blank joins the first of them.
    EXPECT_EQ(groups_of({Value::number(0), Value::text(""), Value(), Value::number(-0.0)}),
              (std::vector<int32_t>{0, 1, 0, 0}));
    // The same three values in another order: the blank equals both others and joins the empty
    // text, because that now comes first.
    EXPECT_EQ(groups_of({Value::text(""), Value::number(0), Value()}), (std::vector<int32_t>{0, 1, 0}));
    // NaN equals every number: the first number's group takes it.
    EXPECT_EQ(groups_of({Value::text("t"), Value::number(3), Value::number(std::nan("")), Value::number(4)}),
              (std::vector<int32_t>{0, 1, 1, 2}));
}

// Keys holding NaN (equal to every number and blank, so equality is not transitive) still join
// the first equal key in order of appearance, as a scan over all keys gives, wherever they come.
TEST_F(Grouping, NaNKeysJoinTheFirstEqualKeyWherever) {
    const double nan = std::nan("");
    // The reference result: each row is compared with the keys found so far, oldest first, and
    // opens a new group if none is equal. It is slow for many keys but needs no assumption that
    // equality is transitive.
    auto scan = [](const ArrayData& a) {
        std::vector<std::vector<Value>> keys;
        std::vector<int32_t> out;
        for (int32_t r = 0; r < a.rows; ++r) {
            // Values are stored row by row, so row r covers the indexes from r * cols up to, but
            // not including, (r + 1) * cols.
            std::vector<Value> row(a.values.begin() + r * a.cols, a.values.begin() + (r + 1) * a.cols);
            int32_t found = -1;
            // The test on found ends the loop at the earliest equal key, which matters because a
            // NaN can equal several.
            for (size_t k = 0; k < keys.size() && found < 0; ++k)
                if (rows_equal(row, keys[k])) found = static_cast<int32_t>(k);
            if (found < 0) {
                found = static_cast<int32_t>(keys.size());
                keys.push_back(row);
            }
            out.push_back(found);
        }
        return out;
    };
    const Value n = Value::number(nan);
    auto num = [](double x) { return Value::number(x); };
    auto txt = [](const char* t) { return Value::text(t); };
    struct Table {
        int32_t cols;
        std::vector<Value> values;
    };
    // In the third table 1 and 2 open groups 0 and 1, and NaN joins group 0 without becoming a key
    // itself. So 3 is compared with 1 and 2 only and opens group 2, and the later NaNs go back to
    // group 0.
    const Table tables[] = {
        {1, {n, num(1), num(2), txt("a"), num(1), Value(), txt("a")}},
        {1, {txt("a"), n, txt("b"), num(5), n, num(6), txt("")}},
        {1, {num(1), num(2), n, num(2), num(3), n, txt("x"), n}},
        {1, {txt("a"), txt("b"), n, n, Value(), num(0), txt("")}},
        {2, {n, txt("p"), num(1), txt("q"), num(2), txt("p"), num(1), txt("q"), n, txt("q")}},
        {2, {num(1), n, num(1), num(2), num(2), num(3), num(2), n, txt("k"), n}},
        {2, {txt("a"), num(1), n, n, txt("a"), num(2), num(7), num(7), Value(), txt("")}},
    };
    for (size_t t = 0; t < std::size(tables); ++t) {
        ArrayData a;
        a.cols = tables[t].cols;
        // The values are a flat list, so the row count is the list length divided by the width.
        a.rows = static_cast<int32_t>(tables[t].values.size()) / a.cols;
        a.values = tables[t].values;
        EXPECT_EQ(group_rows(a).group_of_row, scan(a)) << "table " << t;
    }
    // A NaN first key takes every number after it; texts still group among themselves.
    ArrayData big;
    big.cols = 1;
    big.rows = 200000;
    big.values.push_back(n);
    for (int32_t i = 1; i < big.rows; ++i)
        big.values.push_back(i % 3 == 0 ? Value::text(i % 2 ? "odd" : "even") : Value::number(i % 97));
    const KeyGroups g = group_rows(big);
    // The keys are the NaN, "odd" from row 3 and "even" from row 6. Row 199999 is not a multiple
    // of 3, so it holds a number and falls to the NaN's group.
    ASSERT_EQ(g.keys.size(), 3u);
    EXPECT_EQ(g.group_of_row[1], 0);
    EXPECT_EQ(g.group_of_row[3], 1);
    EXPECT_EQ(g.group_of_row[6], 2);
    EXPECT_EQ(g.group_of_row[199999], 0);
}

TEST_F(Grouping, ReferencesAreReadOnceAndBlanksStayFast) {
    for (int i = 1; i <= 4; ++i) {
        sheet.set("A" + std::to_string(i), Value::text(i % 2 ? "odd" : "even"));
        sheet.set("B" + std::to_string(i), Value::number(i));
        sheet.set("C" + std::to_string(i), Value::number(10 * i));
    }
    // Rows 2 and 4 are even: 2 + 4 = 6 and 20 + 40 = 60. Each value column is summed on its own.
    EXPECT_EQ(outcome(sheet.eval("GROUPBY(A1:A4,B1:C4,SUM)")), "ok array 2x3: even 6 60; odd 4 40");
    // This has to come before the next evaluations, which read the same cells again and would
    // raise the counts.
    for (const auto& [cell, reads] : sheet.reads_by_cell) EXPECT_EQ(reads, 1) << cell;
    EXPECT_EQ(outcome(sheet.eval("GROUPBY(A1:A3,B1:B4,SUM)")), "ok error #VALUE!");
    EXPECT_EQ(outcome(sheet.eval("GROUPBY(A1:A4,D1:D4,COUNTA)")), "ok array 2x2: even 0; odd 0");
    // Two thousand keys, then a long run of blank rows: the blanks join one group at once.
    testing::TestSheet big;
    big.track_cells = false;
    for (int i = 1; i <= 2000; ++i) big.set("A" + std::to_string(i), Value::number(i));
    // The sort order 0 keeps the order of appearance, so the blank rows, which start at row 2001,
    // form the last group.
    const EvalResult r = big.eval("GROUPBY(A1:A100000,A1:A100000,COUNTA,,,0)");
    ASSERT_TRUE(r.ok && r.value.is_array()) << outcome(r);
    // 2000 numbers and one group of blanks. A blank equals 0, but the keys start at 1, so the
    // blanks join none of them.
    EXPECT_EQ(r.value.arr->rows, 2001);
    EXPECT_EQ(r.value.arr->values.back().to_text(), "0");
    // Distinct counting of a large group does not compare every pair.
    for (int i = 1; i <= 50000; ++i) big.set("B" + std::to_string(i), Value::number(i % 20000));
    // i % 20000 takes the values 0 to 19999 over the 50000 rows. Column C is unset, so there is a
    // single blank key, which prints as nothing and leaves two spaces in the expected text.
    // Comparing all pairs would take over a billion steps.
    EXPECT_EQ(outcome(big.eval("GROUPBY(C1:C50000,B1:B50000,COUNTUNIQUE)")), "ok array 1x2:  20000");
}

TEST_F(Grouping, AnalysisRecordsAllButTheFunction) {
    FormulaRefs refs;
    std::string error;
    ASSERT_TRUE(analyze_formula("GROUPBY(A1:A3,B1:B3,SUM,,,C1)", refs, error)) << error;
    // The keys and the values are the two ranges, and the sort order C1 is the one cell. SUM must
    // not be recorded as a name.
    EXPECT_EQ(refs.ranges.size(), 2u);
    ASSERT_EQ(refs.cells.size(), 1u);
    EXPECT_TRUE(refs.names.empty());
    FormulaRefs pivot;
    ASSERT_TRUE(analyze_formula("PIVOTBY(A1:A3,B1:B3,C1:C3,LAMBDA(v,D9),,,,,E1)", pivot, error)) << error;
    EXPECT_EQ(pivot.ranges.size(), 3u);
    ASSERT_EQ(pivot.cells.size(), 1u);
    // The D9 in the lambda's body is not recorded, which leaves E1 from the last argument as the
    // single cell.
    EXPECT_EQ(cell_address_text(pivot.cells[0].col, pivot.cells[0].row), "E1");
}

}  // namespace groupby_pivotby_cases
}  // namespace kestova::compute::internal
