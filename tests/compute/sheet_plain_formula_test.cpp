// Plain arithmetic formulas re-evaluated from their compiled form: the same answers as the
// general evaluator, and never a stale reading after cells, rows, columns or readers change.
#include <cmath>

#include "sheet.hpp"
#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_plain_formula_cases {

namespace ci = kestova::compute::internal;

// The formula's result on the sheet against the general evaluator over the same cells.
void expect_same_as_evaluator(TestSheet& s, const std::string& a1, const std::string& formula) {
    ci::SheetPtr sheet = ci::find_sheet(ci::handle_id(s.h));
    ASSERT_TRUE(sheet);
    int32_t col = 0, row = 0;
    at(a1, col, row);
    const ci::CellGetter cells = [&](int32_t c, int32_t r) { return ci::read_cell_value(*sheet, c, r); };
    const ci::EvalResult expected = ci::evaluate_formula(formula.substr(1), cells, ci::SheetCellGetter(),
                                                         ci::NameGetter(), col, row, ci::CellInfoGetter(),
                                                         ci::ModelResolver(), ci::HostServiceFn());
    const ci::Value got = ci::read_cell_value(*sheet, col, row);
    // A cell keeps an empty result as the number 0.
    const ci::Value want = expected.value.is_empty() ? ci::Value::number(0) : expected.value;
    ASSERT_EQ(got.kind, want.kind) << formula;
    if (want.is_number()) {
        EXPECT_EQ(got.num, want.num) << formula;
        EXPECT_EQ(std::signbit(got.num), std::signbit(want.num)) << formula;
        EXPECT_EQ(got.is_logical, want.is_logical) << formula;
    } else {
        EXPECT_EQ(got.str, want.str) << formula;
    }
}

TEST(SheetPlainFormula, AnswersAsTheGeneralEvaluatorDoes) {
    TestSheet s;
    s.set("A1", "3");
    s.set("A2", "'5");  // text holding a number
    s.set("A3", "=TRUE");
    // A4 stays empty.
    s.set("A5", "=1/0");
    s.set("A6", "={7;8}");  // A7 is a spill member
    s.set("A8", "1e308");
    s.set("A9", "0");
    s.set("A10", "abc");
    s.set("A11", "-2.5");
    const char* formulas[] = {
        "=A1+1",        "=A2+1",         "=-A3",          "=A3",           "=+A3",        "=(A3)",
        "=A3+0",        "=A4",           "=-A4",          "=A4*-1",        "=A5+1",       "=1+A5",
        "=A7*2",        "=A6+A7",        "=A8*10",        "=A8*10-A8*10",  "=1/(A8*10)",  "=1/A9",
        "=A1/A4",       "=A10+1",        "=-(A1-2)*3/4",  "=1--A1",        "=A1%",        "=A1^2",
        "=A1&1",        "=A1>2",         "=2*A11-A1/7",   "=((((A1))))",   "=A1*A11*A1",  "=0*-1",
        "=A9*-A11",     "=A1+A2+A3",     "=7",            "=-0",           "=A1-A1*1e-20",
    };
    int row = 1;
    for (const char* f : formulas) {
        const std::string a1 = "C" + std::to_string(row++);
        s.set(a1, f);
        expect_same_as_evaluator(s, a1, f);
    }
    // Once more after the operands changed kind, so that every formula is re-evaluated.
    s.set("A1", "x");
    s.set("A4", "4");
    s.set("A9", "=FALSE");
    s.set("A11", "'");
    row = 1;
    for (const char* f : formulas) expect_same_as_evaluator(s, "C" + std::to_string(row++), f);
}

TEST(SheetPlainFormula, ReadsCellsMadeAfterTheFormula) {
    TestSheet s;
    s.set("B1", "=A1*2+A2");
    EXPECT_EQ(s.display("B1"), "0");
    s.set("A1", "4");
    EXPECT_EQ(s.display("B1"), "8");
    s.set("A2", "1");
    EXPECT_EQ(s.display("B1"), "9");
    s.set("A1", "");
    EXPECT_EQ(s.display("B1"), "1");
}

TEST(SheetPlainFormula, RowAndColumnEditsLeaveNoStaleReading) {
    TestSheet s;
    s.set("A1", "1");
    s.set("A2", "2");
    s.set("B1", "=A1+A2");
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 1, 1), KSTV_OK);  // A2 moves to A3
    EXPECT_EQ(s.input("B1"), "=A1+A3");
    s.set("A3", "10");
    EXPECT_EQ(s.display("B1"), "11");
    s.set("A2", "100");  // the new, unread row
    EXPECT_EQ(s.display("B1"), "11");

    ASSERT_EQ(kstv_sheet_insert_cols(s.h, 0, 1), KSTV_OK);  // every cell moves one column right
    EXPECT_EQ(s.input("C1"), "=B1+B3");
    s.set("B1", "5");
    EXPECT_EQ(s.display("C1"), "15");
    s.set("A1", "1000");
    EXPECT_EQ(s.display("C1"), "15");

    ASSERT_EQ(kstv_sheet_delete_rows(s.h, 2, 1), KSTV_OK);  // B3 is gone
    EXPECT_EQ(s.display("C1"), "#REF!");
    s.set("B3", "7");
    EXPECT_EQ(s.display("C1"), "#REF!");
    s.set("C1", "=B1*2");
    EXPECT_EQ(s.display("C1"), "10");
}

TEST(SheetPlainFormula, NamesAndOtherSheetsStayWithTheGeneralEvaluator) {
    TestSheet s("PlainOne");
    TestSheet other;
    s.set("A1", "2");
    s.set("A2", "3");
    kstv_sheet_define_name(s.h, "PlainPick", "A1");
    s.set("B1", "=PlainPick+1");
    EXPECT_EQ(s.display("B1"), "3");
    kstv_sheet_define_name(s.h, "PlainPick", "A2");
    EXPECT_EQ(s.display("B1"), "4");
    other.set("A1", "=PlainTwo!A1+1");
    EXPECT_EQ(other.display("A1"), "#REF!");
    kstv_sheet_set_name(s.h, "PlainTwo");
    EXPECT_EQ(other.display("A1"), "3");
    s.set("A1", "9");
    EXPECT_EQ(other.display("A1"), "10");
    kstv_sheet_define_name(s.h, "PlainPick", "");
}

TEST(SheetPlainFormula, ManyReadersOfOneCellComeAndGo) {
    TestSheet s;
    s.set("A1", "1");
    const int readers = 40;  // past the length where a reader list keeps an index
    for (int r = 1; r <= readers; ++r) s.set("B" + std::to_string(r), "=A1+" + std::to_string(r));
    for (int r = 1; r <= readers; r += 2) s.set("B" + std::to_string(r), "0");  // every other one stops reading
    s.set("A1", "100");
    for (int r = 1; r <= readers; ++r)
        EXPECT_EQ(s.number("B" + std::to_string(r)), r % 2 ? 0 : 100 + r) << r;
    for (int r = 2; r <= readers; r += 2) s.set("B" + std::to_string(r), "");  // none left
    for (int r = 1; r <= 3; ++r) s.set("B" + std::to_string(r), "=A1*" + std::to_string(r));  // a short list again
    s.set("A1", "5");
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(s.number("B" + std::to_string(r)), 5 * r) << r;
    EXPECT_EQ(s.kind("B4"), 0);
}

}  // namespace sheet_plain_formula_cases
}  // namespace kestova::compute::testing
