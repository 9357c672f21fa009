// Sheet handles, names of sheets, bulk updates, the data revision, bounds and the getter rule.
#include <thread>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace {

TEST(SheetRegistry, VersionAndParseRef) {
    EXPECT_EQ(kstv_compute_abi_version(), 5);
    int32_t c = -7, r = -7;
    EXPECT_EQ(kstv_compute_parse_ref("xfd1048576", &c, &r), KSTV_OK);
    EXPECT_EQ(c, 16383);
    EXPECT_EQ(r, 1048575);
    for (const char* bad : {"XFE1", "A1048577", "A0", "$A$1", " A1", "A"}) {
        c = r = -7;
        EXPECT_EQ(kstv_compute_parse_ref(bad, &c, &r), KSTV_ERR_INVALID_ARG) << bad;
        EXPECT_EQ(c, -7);
    }
    EXPECT_EQ(kstv_compute_parse_ref(nullptr, &c, &r), KSTV_ERR_INVALID_ARG);
}

TEST(SheetRegistry, DestroyedHandleStaysUnknownAfterNewSheets) {
    kstv_sheet* old = kstv_sheet_create();
    kstv_sheet_set_cell(old, 0, 0, "5", nullptr);
    kstv_sheet_define_name(old, "OnOld", "A1");
    kstv_sheet_destroy(old);
    TestSheet fresh;  // never reuses the destroyed handle
    EXPECT_NE(fresh.h, old);
    size_t len = 0;
    kstv_error err{};
    EXPECT_EQ(kstv_sheet_cell_display(old, 0, 0, nullptr, &len, &err), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(err.code, KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(err.message, "no sheet");
    EXPECT_EQ(kstv_sheet_set_cell(old, 0, 0, "1", &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "bad sheet/coords");
    EXPECT_EQ(kstv_sheet_end_bulk(old), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_recalc_all(old), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_data_revision(old), 0u);
    EXPECT_EQ(kstv_sheet_cell_kind(old, 0, 0), 0);
    // The name still points at the destroyed sheet and reads "#REF!" from the new one.
    fresh.set("A1", "=OnOld");
    EXPECT_EQ(fresh.display("A1"), "#REF!");
    kstv_sheet_destroy(reinterpret_cast<kstv_sheet*>(uintptr_t{0xdeadbeef}));  // made-up: nothing
    kstv_sheet_define_name(fresh.h, "OnOld", "");
}

TEST(SheetRegistry, SheetNamesAndReferences) {
    TestSheet data, other, user;
    kstv_sheet_set_name(data.h, "Data");
    data.set("A1", "1");
    other.set("A1", "2");
    user.set("A1", "=data!A1*10");
    EXPECT_EQ(user.display("A1"), "10");
    kstv_sheet_set_name(other.h, "DATA");  // takes the name in any case
    EXPECT_EQ(user.display("A1"), "20");
    kstv_sheet_set_name(data.h, "Renamed");  // does not take it back
    EXPECT_EQ(user.display("A1"), "20");
    other.set("A1", "3");
    EXPECT_EQ(user.display("A1"), "30");
    kstv_sheet_set_name(other.h, "");
    EXPECT_EQ(user.display("A1"), "#REF!");
    user.set("B1", "=Nowhere!A1");
    EXPECT_EQ(user.display("B1"), "#REF!");
}

TEST(SheetRegistry, FormulaEnteredBeforeItsSheetWasNamedFollowsEdits) {
    TestSheet a, b;
    b.set("A1", "=Later!B1+1");
    EXPECT_EQ(b.display("A1"), "#REF!");
    a.set("B1", "4");
    kstv_sheet_set_name(a.h, "Later");
    EXPECT_EQ(b.display("A1"), "5");
    a.set("B1", "9");
    EXPECT_EQ(b.display("A1"), "10");
}

TEST(SheetRegistry, BulkUpdatesNestAndRecalculateAtTheEnd) {
    TestSheet s;
    kstv_sheet_begin_bulk(s.h);
    kstv_sheet_begin_bulk(s.h);
    s.set("A1", "2");
    s.set("B1", "=A1*3");
    EXPECT_EQ(s.display("B1"), "0");
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
    EXPECT_EQ(s.display("B1"), "0");
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
    EXPECT_EQ(s.display("B1"), "6");
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);  // none open: recalculates at once
}

TEST(SheetRegistry, DataRevisionRisesOnlyForEditsAndRecalculations) {
    TestSheet s;
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 0u);
    EXPECT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);  // no formulas
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 0u);
    kstv_sheet_begin_bulk(s.h);
    s.set("A1", "1");
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 1u);
    s.format("A1", "0.00");
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 1u);
    s.set("B1", "=A1");
    kstv_sheet_end_bulk(s.h);  // recalc_all with a formula
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 3u);
    kstv_sheet_recalc_volatiles(s.h);  // none volatile
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 3u);
    kstv_sheet_insert_rows(s.h, 5, 1);
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 4u);
}

TEST(SheetRegistry, UsedBoundsIgnoreFormatOnlyCells) {
    TestSheet s;
    int32_t c = 0, r = 0, n = 0;
    kstv_sheet_used_bounds(s.h, &c, &r, &n);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(n, 0);
    s.set("C5", "x");
    s.format("H20", "0.00");
    kstv_sheet_used_bounds(s.h, &c, &r, &n);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(s.kind("H20"), 0);
    kstv_sheet_used_bounds(nullptr, &c, nullptr, &n);
    EXPECT_EQ(c, -1);
}

// The bounds are kept as cells change, so each step is read between edits: growing, spills
// growing and shrinking, clearing the edge cell, and row and column edits.
TEST(SheetRegistry, UsedBoundsFollowEveryKindOfChange) {
    TestSheet s;
    struct Step {
        const char* ref;
        const char* text;  // nullptr: delete the first row; "": empty the cell
        int32_t col, row, count;
    } steps[] = {
        {"B2", "1", 1, 1, 1},
        {"A1", "=SEQUENCE(4)", 1, 3, 5},    // three spilled members below A1
        {"B2", "", 0, 3, 4},                // the edge cell emptied: the bounds move in
        {"A1", "=SEQUENCE(2,3)", 2, 1, 6},  // the spill changes shape
        {"C2", "'t", 2, 1, 2},              // typing into the spill blocks it
        {"A1", "", 2, 1, 1},
        {"C2", "", -1, -1, 0},
        {"D9", "9", 3, 8, 1},
        {nullptr, nullptr, 3, 7, 1},
    };
    for (const Step& st : steps) {
        if (st.ref == nullptr) kstv_sheet_delete_rows(s.h, 0, 1);
        else s.set(st.ref, st.text);
        int32_t c = 0, r = 0, n = 0;
        kstv_sheet_used_bounds(s.h, &c, &r, &n);
        const std::string at = st.ref ? std::string(st.ref) + " = " + st.text : "delete row 1";
        EXPECT_EQ(c, st.col) << at;
        EXPECT_EQ(r, st.row) << at;
        EXPECT_EQ(n, st.count) << at;
    }
}

TEST(SheetRegistry, TextGetterBufferRule) {
    TestSheet s;
    s.set("A1", "hello");
    size_t len = 0;
    EXPECT_EQ(kstv_sheet_cell_display(s.h, 0, 0, nullptr, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 6u);
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    len = sizeof small;
    EXPECT_EQ(kstv_sheet_cell_display(s.h, 0, 0, small, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 6u);
    EXPECT_EQ(small[0], 'x');
    char big[6];
    len = sizeof big;
    EXPECT_EQ(kstv_sheet_cell_display(s.h, 0, 0, big, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 5u);
    EXPECT_STREQ(big, "hello");
    kstv_error err{};
    EXPECT_EQ(kstv_sheet_cell_input(s.h, 0, 0, big, nullptr, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "null size");
    len = sizeof big;
    EXPECT_EQ(kstv_sheet_cell_num_fmt(s.h, -3, 9, big, &len, nullptr), KSTV_OK);  // any coordinates
    EXPECT_EQ(len, 0u);
}

}  // namespace
}  // namespace kestova::compute::testing
