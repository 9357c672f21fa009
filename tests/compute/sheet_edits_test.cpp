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

TEST(SheetEdits, InsertingRowsMovesCellsAndTheirFormulasOnly) {
    TestSheet s("EditOne"), other;
    s.set("A1", "1");
    s.set("A2", "2");
    s.set("A3", "=SUM(A1:A2)");
    s.set("C3", "7");
    kstv_sheet_define_name(s.h, "Block", "A1:A10");
    kstv_sheet_add_cf_rule(s.h, 2, 2, 2, 2, 0, 5, 0, nullptr, 9);
    kstv_sheet_set_validation(s.h, 2, 2, 2, 1, 10, nullptr);
    other.set("A1", "=EditOne!A5");
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 1, 2), KSTV_OK);
    EXPECT_EQ(s.display("A4"), "2");
    EXPECT_EQ(s.input("A5"), "=SUM(A1:A4)");
    EXPECT_EQ(s.display("A5"), "3");
    kstv_sheet* sheet = nullptr;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    EXPECT_EQ(kstv_sheet_lookup_name("block", &sheet, &c1, &r1, &c2, &r2), KSTV_OK);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 9);
    EXPECT_EQ(kstv_sheet_cf_match(s.h, 2, 2), 0);  // C3 is empty now; the rule stays on C3
    s.set("C3", "6");
    EXPECT_EQ(kstv_sheet_cf_match(s.h, 2, 2), 9);
    EXPECT_EQ(kstv_sheet_has_validation(s.h, 2, 2), 1);
    EXPECT_EQ(kstv_sheet_has_validation(s.h, 2, 4), 0);
    EXPECT_EQ(other.input("A1"), "=EditOne!A5");
    EXPECT_EQ(other.display("A1"), "3");  // reads what moved under it
    kstv_sheet_define_name(s.h, "Block", "");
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
    TestSheet s;
    s.set("A1", "=IF(\"A2\"=\"x\",Sheet2!A5+'My Sheet'!A5:B6,Sales[Amount])+LOG10(A2)+SUM(A:A)+SUM(2:3)");
    kstv_sheet_insert_rows(s.h, 0, 1);
    EXPECT_EQ(s.input("A2"),
              "=IF(\"A2\"=\"x\",Sheet2!A5+'My Sheet'!A5:B6,Sales[Amount])+LOG10(A3)+SUM(A:A)+SUM(2:3)");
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
