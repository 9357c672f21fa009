// INDIRECT and OFFSET: reference texts in both notations, sheets, rectangles, sizes and the
// guards on huge offsets; every cell read is recorded.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"
#include "stand_in_functions.hpp"

namespace kestova::compute::internal {
namespace reference_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Evaluates formulas that build a reference at run time and checks which cells they reach. fill()
// gives the sheet a small block of distinct values, so a wrong row, column or sheet shows up as a
// wrong result; the error in B3 and the blank C1 show that rectangles carry both through. Most
// cases go through the whole evaluator and compare text, while the last test drives an Engine
// directly to see the recorded cells. Functions such as SUM are installed before the formulas that
// use them are evaluated.
void fill(TestSheet& s) {
    s.set("A1", Value::number(1));
    s.set("B1", Value::number(2));
    s.set("A2", Value::number(3));
    s.set("B2", Value::number(4));
    s.set("A3", Value::number(5));
    s.set("B3", Value::error("#DIV/0!"));
    s.set("C2", Value::text("c2"));
    s.set("C4", Value::text("c4"));
    s.set_other("My Sheet", "C3", Value::text("mine"));
    s.set_other("a!b", "C3", Value::text("bang"));
    s.set_other("Sheet2", "B1", Value::text("second"));
}

// Evaluated in B5, for the relative R1C1 forms.
EvalResult eval_in_b5(TestSheet& s, const std::string& text) {
    const CellGetter cg = s.getter();
    const SheetCellGetter sg = s.sheet_getter();
    // Column 1 and row 4, both counted from 0, are B5. The remaining hooks are left empty.
    return evaluate_formula(text, cg, sg, NameGetter(), 1, 4, CellInfoGetter(), ModelResolver(), HostServiceFn());
}

TEST(ReferenceFunctions, Indirect) {
    TestSheet s;
    fill(s);
    struct Case { const char* formula; const char* expected; };
    // The sheet name ends at the last exclamation mark, so a!b!C3 means C3 on sheet a!b. Of an
    // array argument the first element is used. A1:Z40400 covers 26 * 40400 = 1050400 cells and is
    // refused with #NUM! for its size, while a cell beyond the last row is #REF!.
    const Case cases[] = {
        {"INDIRECT(\"B2\")", "ok number 4"},
        {"INDIRECT(\"$B$2\")", "ok number 4"},
        {"INDIRECT(\"b2\")", "ok number 4"},
        {"INDIRECT(\" B2\")", "ok error #REF!"},
        {"INDIRECT(\"A1:B2\")", "ok array 2x2: 1 2; 3 4"},
        {"INDIRECT(\"B2:A1\")", "ok array 2x2: 1 2; 3 4"},
        {"INDIRECT(\"A1:B2:C3\")", "ok error #REF!"},
        {"INDIRECT(\"A:A\")", "ok error #REF!"},
        {"INDIRECT(\"1:1\")", "ok error #REF!"},
        {"INDIRECT(\"A3:B3\")", "ok array 1x2: 5 #DIV/0!"},
        {"INDIRECT(\"B3\")", "ok error #DIV/0!"},
        {"INDIRECT(\"D9\")", "ok empty"},
        {"INDIRECT(\"'My Sheet'!C3\")", "ok text mine"},
        {"INDIRECT(\"My Sheet!C3\")", "ok text mine"},
        {"INDIRECT(\"a!b!C3\")", "ok text bang"},
        {"INDIRECT(\"R2C3\",FALSE)", "ok text c2"},
        {"INDIRECT(\"R2C3\")", "ok error #REF!"},
        {"INDIRECT(\"B2\",0)", "ok error #REF!"},
        {"INDIRECT(\"R1C1:R2C2\",0)", "ok array 2x2: 1 2; 3 4"},
        {"INDIRECT(1/0)", "ok error #DIV/0!"},
        {"INDIRECT(\"B2\",1/0)", "ok error #DIV/0!"},
        {"INDIRECT(\"B2\",\"x\")", "ok error #VALUE!"},
        {"INDIRECT({\"A2\",\"B2\"})", "ok number 3"},
        {"INDIRECT(\"A1:Z40400\")", "ok error #NUM!"},
        {"INDIRECT(\"A1:XFD1048576\")", "ok error #NUM!"},
        {"INDIRECT(\"XFD1048577\")", "ok error #REF!"},
        {"INDIRECT()", "fail INDIRECT needs a ref text | error #ERROR!"},
        {"SUM(INDIRECT(\"A1:B2\"))", "ok number 10"},
        {"COUNTIF(INDIRECT(\"A1:B2\"),\">1\")", "ok error #REF!"},
    };
    testing::install_stand_in_functions();
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;

    // One row up and one column right of B5 is C4.
    EXPECT_EQ(outcome(eval_in_b5(s, "INDIRECT(\"R[-1]C[1]\",0)")), "ok text c4");
    EXPECT_EQ(outcome(eval_in_b5(s, "INDIRECT(\"R[-5]C\",0)")), "ok error #REF!");
    // Row 5 + 1048575 lies past the last row, 1048576, just as five rows up lies before the first.
    EXPECT_EQ(outcome(eval_in_b5(s, "INDIRECT(\"R[1048575]C\",0)")), "ok error #REF!");
}

TEST(ReferenceFunctions, IndirectReadsAMillionCells) {
    TestSheet s;
    s.track_cells = false;
    // The only value sits in the last corner of the rectangle, so a sum of 7 proves that reading
    // went all the way.
    s.set("J100000", Value::number(7));
    testing::install_stand_in_functions();
    EXPECT_EQ(outcome(s.eval("SUM(INDIRECT(\"A1:J100000\"))")), "ok number 7");
    // 10 columns by 100000 rows: one read per cell, blanks included.
    EXPECT_EQ(s.reads.load(), 1000000);
}

TEST(ReferenceFunctions, Offset) {
    TestSheet s;
    fill(s);
    testing::install_stand_in_functions();
    struct Case { const char* formula; const char* expected; };
    // Offsets and sizes are cut toward zero: 1.9 moves one row, -0.5 none, and a height of 0.5
    // becomes 0 and fails. An empty size argument fails as well and does not fall back to the size
    // of the reference. The 9e18 rows add up to more than a 64-bit integer can hold, so the bounds
    // have to be checked without letting a sum wrap into a valid row.
    const Case cases[] = {
        {"OFFSET(A1,1,1)", "ok number 4"},
        {"OFFSET(A1:B2,1,0)", "ok array 2x2: 3 4; 5 #DIV/0!"},
        {"OFFSET(A1,0,0,2,3)", "ok array 2x3: 1 2 ; 3 4 c2"},
        {"OFFSET(B2,-1,-1)", "ok number 1"},
        {"OFFSET(B2,-2,0)", "ok error #REF!"},
        {"OFFSET(A1,1.9,0)", "ok number 3"},
        {"OFFSET(A1,-0.5,0)", "ok number 1"},
        {"OFFSET(A1,0,0,0.5)", "ok error #REF!"},
        {"OFFSET(A1,0,0,,2)", "ok error #REF!"},
        {"OFFSET(A1,0,0,2,)", "ok error #REF!"},
        {"OFFSET(INDIRECT(\"A1\"),1,1)", "ok error #REF!"},
        {"OFFSET(5,1,1)", "ok error #REF!"},
        {"SUM(OFFSET(A1,0,0,3))", "ok number 9"},
        {"SUM(OFFSET(A1,0,0,3))=SUM(A1:A3)", "ok logical TRUE"},
        {"OFFSET(Sheet2!A1,0,1)", "ok text second"},
        {"OFFSET(A1,1048575,16383)", "ok empty"},
        {"OFFSET(A1,1048576,0)", "ok error #REF!"},
        {"OFFSET(A1,0,0,1048577)", "ok error #REF!"},
        {"OFFSET(A1,0,0,1025,1024)", "ok error #NUM!"},
        {"OFFSET(A1,9e18,0,9e18)", "ok error #REF!"},
        {"OFFSET(A1,-9e18,0,9e18)", "ok error #REF!"},
        {"OFFSET(A1,0,9.2e18,1,9.2e18)", "ok error #REF!"},
        {"OFFSET(A1,1e300,0)", "ok error #REF!"},
        {"OFFSET(A1,\"x\",0)", "ok error #VALUE!"},
        {"OFFSET(A1,0,1/0)", "ok error #DIV/0!"},
        {"OFFSET(A1,0)", "fail OFFSET needs >=3 args | error #ERROR!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

// The cells of the rectangle go through the analysis record one by one, with their sheet.
TEST(ReferenceFunctions, EveryCellReadIsRecorded) {
    TestSheet s;
    fill(s);
    const CellGetter cg = s.getter();
    const SheetCellGetter sg = s.sheet_getter();
    for (const char* text : {"INDIRECT(\"'My Sheet'!B2:C3\")", "OFFSET(Sheet2!A1,1,1,2,2)"}) {
        Engine e;
        // The engine keeps pointers to the getters and to refs, so these locals have to outlive
        // its use.
        e.cell_getter = &cg;
        e.sheet_cell_getter = &sg;
        // A fresh record for each formula, or the cells of the first would appear in the second.
        FormulaRefs refs;
        e.refs = &refs;
        e.own_tokens = tokenize(text);
        const Value v = e.parse_comparison();
        // Stops the test here, since the record is only meaningful if a rectangle was read.
        ASSERT_TRUE(v.is_array()) << text;
        std::string seen;
        for (const CellRef& c : refs.cells) seen += " " + c.sheet + "!" + cell_address_text(c.col, c.row);
        const std::string sheet = text[0] == 'I' ? "My Sheet" : "Sheet2";
        // Comparing the whole string fixes the order, row by row, and the count. For OFFSET it
        // also shows that the anchor A1 is not recorded, only the four cells reached from it.
        EXPECT_EQ(seen, " " + sheet + "!B2 " + sheet + "!C2 " + sheet + "!B3 " + sheet + "!C3") << text;
    }
}

}  // namespace reference_functions_cases
}  // namespace kestova::compute::internal
