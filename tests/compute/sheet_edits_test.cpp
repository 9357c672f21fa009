// Row and column insertion and deletion, and formula shifting.
#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_edits_cases {

std::string shifted(const char* formula, int32_t dc, int32_t dr) {
    size_t len = 0;
    if (kstv_formula_shift_refs(formula, dc, dr, nullptr, &len) != KSTV_OK) return "<fail>";
    std::vector<char> buf(len);
    if (kstv_formula_shift_refs(formula, dc, dr, buf.data(), &len) != KSTV_OK) return "<cut>";
    return buf.data();
}

// What a record beside the cells (a validation's list) reads once an edit moved its sheet's cells.
TEST(SheetEdits, FormulasBesideTheCellsMoveAsTheCellsDo) {
    const struct {
        const char* formula;
        int32_t on_sheet, cols, at, count;
        const char* want;
    } cases[] = {
        {"$E$4:$E$5", 1, 1, 0, 1, "$F$4:$F$5"},
        {"Data!$E$4:$E$5,Other!E4", 1, 1, 0, 1, "Data!$F$4:$F$5,Other!E4"},
        {"$E$4:$E$5", 0, 1, 0, 1, "$E$4:$E$5"},  // another sheet's own cells stay
        {"Data!$E$4:$E$5", 0, 1, 0, 1, "Data!$F$4:$F$5"},
        {"'Data'!B:B", 0, 1, 1, 2, "'Data'!D:D"},
        {"E4", 1, 1, 4, -1, "#REF!"},
        {"Data!E4:F5", 0, 1, 4, -1, "Data!E4:E5"},
        {"A10>B2", 1, 0, 3, 2, "A12>B2"},
        {"SUM(rate)+\"E4\"", 1, 1, 0, 1, "SUM(rate)+\"E4\""},
    };
    for (const auto& c : cases) {
        char out[64];
        size_t len = sizeof out;
        ASSERT_EQ(kstv_formula_shift_for_edit(c.formula, "Data", c.on_sheet, c.cols, c.at, c.count, out, &len), KSTV_OK)
            << c.formula;
        EXPECT_STREQ(out, c.want) << c.formula;
    }
    size_t len = 0;
    EXPECT_EQ(kstv_formula_shift_for_edit("A1", "Data", 1, 1, 0, 0, nullptr, &len), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_formula_shift_for_edit("A1", nullptr, 1, 1, 0, 1, nullptr, &len), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_formula_shift_for_edit("A1", "Data", 1, 1, -1, 1, nullptr, &len), KSTV_ERR_INVALID_ARG);
    ASSERT_EQ(kstv_formula_shift_for_edit("A1", "Data", 1, 1, 0, INT32_MIN, nullptr, &len), KSTV_OK);
    EXPECT_EQ(len, sizeof "#REF!");
}

// An edit moves everything that names the sheet's cells with them: its own formulas, other
// sheets' references into it, names and tables over it, its conditional-format rules and
// validations. Values therefore stay what they were.
TEST(SheetEdits, InsertingRowsMovesEverythingThatNamesTheCells) {
    TestSheet s("EditOne"), other;
    s.set("A1", "1");
    s.set("A2", "2");
    s.set("A3", "=SUM(A1:A2)");
    s.set("C3", "7");
    kstv_sheet_define_name(s.h, "Block", "A1:A10");
    kstv_sheet_add_cf_rule(s.h, 2, 2, 2, 2, 0, 5, 0, nullptr, 9);
    kstv_sheet_set_validation(s.h, 2, 2, 2, 1, 10, nullptr);
    other.set("A1", "=EditOne!A3");
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 1, 2), KSTV_OK);
    EXPECT_EQ(s.display("A4"), "2");
    EXPECT_EQ(s.input("A5"), "=SUM(A1:A4)");
    EXPECT_EQ(s.display("A5"), "3");
    kstv_sheet* sheet = nullptr;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    EXPECT_EQ(kstv_sheet_lookup_name("block", &sheet, &c1, &r1, &c2, &r2), KSTV_OK);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 11);  // stretched over the new rows
    EXPECT_EQ(kstv_sheet_cf_match(s.h, 2, 4), 9);  // the rule went with C3 to C5
    EXPECT_EQ(kstv_sheet_cf_match(s.h, 2, 2), 0);
    EXPECT_EQ(kstv_sheet_has_validation(s.h, 2, 4), 1);
    EXPECT_EQ(kstv_sheet_has_validation(s.h, 2, 2), 0);
    EXPECT_EQ(other.input("A1"), "=EditOne!A5");
    EXPECT_EQ(other.display("A1"), "3");
    kstv_sheet_define_name(s.h, "Block", "");
}

// The case users met: Insert Column before E on Sheet1 with readers of E and F on both sheets;
// then Delete Column of the same, and one more deletion that takes what they read.
TEST(SheetEdits, ColumnEditsKeepEveryFormulaOnItsData) {
    TestSheet one("EditSheet1"), two("EditSheet2"), three("Edit Sheet 3");
    one.set("E1", "5");
    one.set("F1", "6");
    one.set("B1", "=SUM(E:F)");
    one.set("B2", "=EditSheet1!E1*2");
    two.set("A1", "=EditSheet1!E1");
    two.set("A2", "=SUM(EditSheet1!E1:F1)");
    two.set("A3", "=SUM(EditSheet1!$E:$F)+'Edit Sheet 3'!E1");
    three.set("E1", "100");
    three.set("A1", "=COUNT(EditSheet1!1:1)");
    ASSERT_EQ(kstv_sheet_define_name_v2(nullptr, "pair", "EditSheet1!$E$1:$F$1", 0), KSTV_OK);
    const char* cols[] = {"Five", "Six"};
    ASSERT_EQ(kstv_sheet_define_table_v2(one.h, "EditPair", 4, 1, 2, 1, 0, cols, 2), KSTV_OK);  // E2:F3
    one.set("E3", "50");
    one.set("F3", "60");
    two.set("B1", "=SUM(pair)+SUM(EditPair[Six])");
    kstv_sheet_add_cf_rule(one.h, 4, 0, 5, 0, 0, 5.5, 0, nullptr, 3);  // E1:F1 greater than 5.5
    kstv_sheet_set_validation(one.h, 5, 0, 2, 0, 10, nullptr);      // F1: whole number

    const struct {
        const char* cell;
        TestSheet* sheet;
        const char* input;
        const char* shown;
    } after_insert[] = {
        {"C1", &one, "=SUM(F:G)", "121"},  // the table's 50 and 60 too
        {"C2", &one, "=EditSheet1!F1*2", "10"},
        {"A1", &two, "=EditSheet1!F1", "5"},
        {"A2", &two, "=SUM(EditSheet1!F1:G1)", "11"},
        {"A3", &two, "=SUM(EditSheet1!$F:$G)+'Edit Sheet 3'!E1", "221"},
        {"A1", &three, "=COUNT(EditSheet1!1:1)", "3"},  // whole rows span the columns
        {"B1", &two, "=SUM(pair)+SUM(EditPair[Six])", "71"},
    };
    ASSERT_EQ(kstv_sheet_insert_cols(one.h, 0, 1), KSTV_OK);
    for (const auto& c : after_insert) {
        EXPECT_EQ(c.sheet->input(c.cell), c.input) << c.cell;
        EXPECT_EQ(c.sheet->display(c.cell), c.shown) << c.cell;
    }
    EXPECT_EQ(kstv_sheet_cf_match(one.h, 6, 0), 3);  // G1 (was F1) holds 6
    EXPECT_EQ(kstv_sheet_cf_match(one.h, 5, 0), 0);
    EXPECT_EQ(kstv_sheet_has_validation(one.h, 6, 0), 1);

    // Deleting the inserted column puts everything back.
    ASSERT_EQ(kstv_sheet_delete_cols(one.h, 0, 1), KSTV_OK);
    EXPECT_EQ(one.input("B1"), "=SUM(E:F)");
    EXPECT_EQ(two.input("A2"), "=SUM(EditSheet1!E1:F1)");
    EXPECT_EQ(two.display("B1"), "71");
    EXPECT_EQ(kstv_sheet_cf_match(one.h, 5, 0), 3);

    // Deleting E takes Sheet1!E1: "#REF!" on the other sheets too; ranges keep what survives.
    ASSERT_EQ(kstv_sheet_delete_cols(one.h, 4, 1), KSTV_OK);
    EXPECT_EQ(two.input("A1"), "=EditSheet1!#REF!");
    EXPECT_EQ(two.display("A1"), "#REF!");
    EXPECT_EQ(two.input("A2"), "=SUM(EditSheet1!E1:E1)");
    EXPECT_EQ(two.display("A2"), "6");
    EXPECT_EQ(one.input("B2"), "=EditSheet1!#REF!*2");
    EXPECT_EQ(one.display("B2"), "#REF!");
    EXPECT_EQ(two.display("B1"), "66");  // pair is E1:E1, the table keeps Six alone
    kstv_sheet_define_name_v2(nullptr, "pair", nullptr, 0);
    kstv_sheet_define_table_v2(one.h, "EditPair", 0, 0, 0, 0, 0, nullptr, 0);
}

// Tables keep their header and totals rows: rows inserted under the header or above the totals row
// join the data; deleting every column of a table removes it.
TEST(SheetEdits, TablesGrowShrinkAndGo) {
    TestSheet s("EditTables");
    const char* cols[] = {"A", "B"};
    ASSERT_EQ(kstv_sheet_define_table_v2(s.h, "Grow", 0, 0, 4, 1, 1, cols, 2), KSTV_OK);  // A1:B5
    s.set("D1", "=ROWS(Grow[#Data])&\"/\"&ROWS(Grow[#All])");
    auto range = [&] {
        for (int32_t i = 0; i < kstv_sheet_table_count(); ++i) {
            char name[16];
            size_t len = sizeof name;
            int32_t c1, r1, c2, r2, h, t;
            if (kstv_sheet_table_at(i, name, &len, nullptr, &c1, &r1, &c2, &r2, &h, &t) == 0 && std::string(name) == "Grow")
                return std::to_string(c1) + "," + std::to_string(r1) + ":" + std::to_string(c2) + "," +
                       std::to_string(r2) + " h" + std::to_string(h) + " t" + std::to_string(t);
        }
        return std::string("gone");
    };
    kstv_sheet_insert_rows(s.h, 1, 1);  // right under the header
    EXPECT_EQ(range(), "0,0:1,5 h1 t1");
    kstv_sheet_insert_rows(s.h, 5, 2);  // right above the totals row
    EXPECT_EQ(range(), "0,0:1,7 h1 t1");
    kstv_sheet_delete_rows(s.h, 7, 1);  // the totals row
    EXPECT_EQ(range(), "0,0:1,6 h1 t0");
    kstv_sheet_insert_cols(s.h, 1, 1);  // between its columns: a new column
    EXPECT_EQ(range(), "0,0:2,6 h1 t0");
    kstv_sheet_delete_cols(s.h, 0, 3);
    EXPECT_EQ(range(), "gone");
}

TEST(SheetEdits, DeletingRowsClampsRangesAndBreaksLostReferences) {
    TestSheet s;
    s.set("A2", "1");
    s.set("A10", "4");
    s.set("B1", "=SUM(A2:A10)");
    s.set("C1", "=A2*2");
    s.set("D1", "=A4*2");
    s.set("E1", "=SUM(A2:A2)");
    ASSERT_EQ(kstv_sheet_delete_rows(s.h, 1, 1), KSTV_OK);
    EXPECT_EQ(s.input("B1"), "=SUM(A2:A9)");
    EXPECT_EQ(s.display("B1"), "4");
    EXPECT_EQ(s.input("C1"), "=#REF!*2");
    EXPECT_EQ(s.display("C1"), "#REF!");
    EXPECT_EQ(s.input("D1"), "=A3*2");
    EXPECT_EQ(s.input("E1"), "=SUM(#REF!)");
    s.set("A3", "5");
    EXPECT_EQ(s.display("C1"), "#REF!");  // no dependencies until edited
    EXPECT_EQ(s.display("D1"), "10");
    kstv_sheet_recalc_all(s.h);
    kstv_sheet_insert_rows(s.h, 0, 1);
    EXPECT_EQ(s.display("C2"), "#REF!");
    EXPECT_EQ(s.input("C2"), "=#REF!*2");
    s.set("C2", "=A4*2");
    EXPECT_EQ(s.display("C2"), "10");
}

TEST(SheetEdits, ColumnEditsAndSpills) {
    TestSheet s;
    s.set("B1", "={1,2,3}");
    s.set("A2", "=SUM(B1:D1)");
    ASSERT_EQ(kstv_sheet_insert_cols(s.h, 0, 1), KSTV_OK);
    EXPECT_EQ(s.role("C1"), 1);
    EXPECT_EQ(s.display("E1"), "3");
    EXPECT_EQ(s.input("B2"), "=SUM(C1:E1)");
    EXPECT_EQ(s.display("B2"), "6");
    ASSERT_EQ(kstv_sheet_delete_cols(s.h, 2, 1), KSTV_OK);  // the anchor goes, its spill too
    EXPECT_EQ(s.kind("C1"), 0);
    EXPECT_EQ(s.kind("D1"), 0);
    EXPECT_EQ(s.display("B2"), "0");
}

TEST(SheetEdits, RefusedEditsChangeNothing) {
    TestSheet s;
    s.set("A1048576", "1");
    s.set("B1", "=A1048576+1");
    const uint64_t rev = kstv_sheet_data_revision(s.h);
    EXPECT_EQ(kstv_sheet_insert_rows(s.h, 0, 1), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_data_revision(s.h), rev);
    EXPECT_EQ(s.display("A1048576"), "1");
    EXPECT_EQ(s.input("B1"), "=A1048576+1");
    EXPECT_EQ(kstv_sheet_insert_rows(s.h, 0, 0), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_delete_cols(s.h, -1, 1), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_insert_cols(nullptr, 0, 1), KSTV_ERR_INVALID_ARG);
    // A reference pushed past the grid breaks while no cell has to move off it.
    TestSheet t;
    t.set("A1", "=XFD1+SUM(XFC1:XFD1)");
    ASSERT_EQ(kstv_sheet_insert_cols(t.h, 16383, 1), KSTV_OK);
    EXPECT_EQ(t.input("A1"), "=#REF!+SUM(XFC1:XFD1)");
    EXPECT_EQ(kstv_sheet_insert_rows(t.h, 2147483000, 2147483000), KSTV_OK);  // no 32-bit overflow
}

TEST(SheetEdits, TextsNamesAndOtherSheetsPassThroughEdits) {
    TestSheet s("EditPass");
    s.set("A1", "=IF(\"A2\"=\"x\",Sheet2!A5+'My Sheet'!A5:B6,Sales[Amount])+LOG10(A2)+SUM(A:A)+SUM(2:3)+"
                "tax_rate2+T1[x]+A2#+EditPass!A2+#N/A");
    kstv_sheet_insert_rows(s.h, 0, 1);
    // Strings, other sheets, tables, calls and names stay; whole rows and this sheet's own move.
    EXPECT_EQ(s.input("A2"), "=IF(\"A2\"=\"x\",Sheet2!A5+'My Sheet'!A5:B6,Sales[Amount])+LOG10(A3)+SUM(A:A)+SUM(3:4)+"
                             "tax_rate2+T1[x]+A3#+EditPass!A3+#N/A");
}

TEST(SheetEdits, ShiftRefsByOffset) {
    struct Case { const char* in; int32_t dc, dr; const char* out; };
    const Case cases[] = {
        {"A1+$B$2+C$3", 1, 1, "B2+$B$2+D$3"},
        {"A1", -1, 0, "#REF!"},
        {"a1", 0, 0, "A1"},
        {"XFD1", 1, 0, "#REF!"},
        {"A1048576", 0, 1, "#REF!"},
        {"LOG10(A1)+SUM(B1)", 0, 1, "LOG10(A2)+SUM(B2)"},
        {"SUM(A1:B2)&\"A1\"", 1, 0, "SUM(B1:C2)&\"A1\""},
        {"Sheet2!A1:A3+'It''s'!B2+T[x]+A:A+1.5E3", 2, 2, "Sheet2!A1:A3+'It''s'!B2+T[x]+A:A+1.5E3"},
        {"$A1+A$1", 3, 3, "$A4+D$1"},
        {"ABCDE1+TRUE", 1, 1, "ABCDE1+TRUE"},
    };
    for (const Case& c : cases) EXPECT_EQ(shifted(c.in, c.dc, c.dr), c.out) << c.in;
}

TEST(SheetEdits, ShiftRefsOutputRule) {
    char buf[4];
    size_t len = sizeof buf;
    EXPECT_EQ(kstv_formula_shift_refs("A1+B1+C1", 0, 0, buf, &len), KSTV_ERR_INVALID_ARG);  // cut
    EXPECT_EQ(len, 3u);
    EXPECT_STREQ(buf, "A1+");
    len = 0;
    EXPECT_EQ(kstv_formula_shift_refs("A1+B1+C1", 0, 0, nullptr, &len), KSTV_OK);
    EXPECT_EQ(len, 9u);
    EXPECT_EQ(kstv_formula_shift_refs(nullptr, 0, 0, buf, &len), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_formula_shift_refs("A1", 0, 0, buf, nullptr), KSTV_ERR_INVALID_ARG);
}

}  // namespace sheet_edits_cases
}  // namespace kestova::compute::testing
