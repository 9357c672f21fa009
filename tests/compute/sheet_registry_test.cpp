// Sheet handles, names of sheets, bulk updates, the data revision, bounds and the getter rule.
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_registry_cases {

// Both outputs start at -7, a value no parse yields, so a refused reference can be shown to leave
// them alone.
TEST(SheetRegistry, VersionAndParseRef) {
    EXPECT_EQ(kstv_compute_abi_version(), 5);
    int32_t c = -7, r = -7;
    // Letters are read in either case and both results count from zero: XFD is 24*676 + 6*26 + 4 =
    // 16384, so column 16383, and row 1048576 becomes 1048575, the last cell of the grid.
    EXPECT_EQ(kstv_compute_parse_ref("xfd1048576", &c, &r), KSTV_OK);
    EXPECT_EQ(c, 16383);
    EXPECT_EQ(r, 1048575);
    // The first two lie one column and one row past the grid. The others break the form: row zero,
    // dollar signs, a leading space, and a column with no row.
    for (const char* bad : {"XFE1", "A1048577", "A0", "$A$1", " A1", "A"}) {
        c = r = -7;
        EXPECT_EQ(kstv_compute_parse_ref(bad, &c, &r), KSTV_ERR_INVALID_ARG) << bad;
        EXPECT_EQ(c, -7);
    }
    EXPECT_EQ(kstv_compute_parse_ref(nullptr, &c, &r), KSTV_ERR_INVALID_ARG);
}

TEST(SheetRegistry, DestroyedHandleStaysUnknownAfterNewSheets) {
    // A raw handle rather than a TestSheet, because the test destroys the sheet itself and goes on
    // using the pointer as a key that must no longer be found.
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
    // A text getter reports a dead handle as not found, while calls that change or recalculate
    // report a bad argument. The two getters without a status, revision and kind, answer 0
    // instead.
    EXPECT_EQ(kstv_sheet_set_cell(old, 0, 0, "1", &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "bad sheet/coords");
    EXPECT_EQ(kstv_sheet_end_bulk(old), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_recalc_all(old), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_data_revision(old), 0u);
    EXPECT_EQ(kstv_sheet_cell_kind(old, 0, 0), 0);
    // The name still points at the destroyed sheet and reads "#REF!" from the new one.
    fresh.set("A1", "=OnOld");
    EXPECT_EQ(fresh.display("A1"), "#REF!");
    // The listing never hands out the destroyed sheet's handle: the name's place reads "#REF!".
    bool listed = false;
    // The list of names is counted without a sheet, so it may hold other entries; the test
    // searches for its own name instead of relying on an index.
    for (int32_t i = 0; i < kstv_sheet_name_count(); ++i) {
        char name[64] = "", ref[64] = "";
        size_t name_len = sizeof name, ref_len = sizeof ref;
        // Preset to a live handle, so the null expected below can only come from the call having
        // written it.
        kstv_sheet* at = fresh.h;
        ASSERT_EQ(kstv_sheet_name_at(i, name, &name_len, &at, ref, &ref_len), KSTV_OK);
        EXPECT_NE(at, old) << name;
        // The name was defined as "OnOld" but is listed in lower case, so the comparison must use
        // that form.
        if (std::string(name) == "onold") {
            listed = true;
            EXPECT_EQ(at, nullptr);
            EXPECT_STREQ(ref, "#REF!");
        }
    }
    EXPECT_TRUE(listed);
    kstv_sheet_destroy(reinterpret_cast<kstv_sheet*>(uintptr_t{0xdeadbeef}));  // made-up: nothing
    kstv_sheet_define_name(fresh.h, "OnOld", "");
}

TEST(SheetRegistry, SheetNamesAndReferences) {
    TestSheet data, other, user;
    kstv_sheet_set_name(data.h, "Data");
    data.set("A1", "1");
    other.set("A1", "2");
    // The formula spells the sheet's name in lower case although it was set as "Data"; lookup
    // ignores case.
    user.set("A1", "=data!A1*10");
    EXPECT_EQ(user.display("A1"), "10");
    kstv_sheet_set_name(other.h, "DATA");  // takes the name in any case
    EXPECT_EQ(user.display("A1"), "20");
    // The first sheet already lost the name when the other one took it, so renaming it must not
    // disturb the entry the other sheet now holds.
    kstv_sheet_set_name(data.h, "Renamed");  // does not take it back
    EXPECT_EQ(user.display("A1"), "20");
    // Shows that the dependency moved along with the name: an edit on the new holder reaches the
    // formula, 3*10 = 30.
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
    // Naming the sheet is enough to evaluate the waiting formula again, 4+1 = 5. The edit that
    // follows checks that the formula is now also registered as a reader of B1, and was not merely
    // evaluated once.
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
    // Formulas wait while a bulk update is open, so B1 still shows 0 and not 6. The first end
    // closes just the inner update; the second, which balances the outer begin, triggers the
    // calculation.
    EXPECT_EQ(s.display("B1"), "0");
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
    EXPECT_EQ(s.display("B1"), "0");
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
    EXPECT_EQ(s.display("B1"), "6");
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);  // none open: recalculates at once
}

// Inputs given inside one bulk update, in order, and what the cells hold once it ends.
TEST(SheetRegistry, BulkUpdateKeepsTheLastInputOfEachCell) {
    struct Expect {
        const char* ref;
        // In the cases below, 0 is an empty cell, 1 a number and 3 a formula.
        int32_t kind;
        const char* display;
    };
    // Each case checks that an overwritten input leaves nothing behind. In the formula set twice,
    // A1 ends as =C1*3 with C1 last set to 6, giving 18, and the earlier =B1 plays no part. In the
    // cleared formula, SEQUENCE(3) must not leave values in A2.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> sets;
        std::vector<Expect> cells;
        int32_t used;  // kstv_sheet_used_bounds' count
    } cases[] = {
        {"a number set twice", {{"A1", "1"}, {"B1", "=A1*10"}, {"A1", "2"}}, {{"A1", 1, "2"}, {"B1", 3, "20"}}, 2},
        {"a number, then a formula in the same cell",
         {{"A2", "7"}, {"A1", "5"}, {"B1", "=A1*2"}, {"A1", "=A2+1"}},
         {{"A1", 3, "8"}, {"B1", 3, "16"}},
         3},
        {"a formula, then a number in the same cell",
         {{"A1", "=B1*100"}, {"B1", "3"}, {"C1", "=A1+B1"}, {"A1", "4"}},
         {{"A1", 1, "4"}, {"C1", 3, "7"}},
         3},
        {"a formula set twice reading other cells",
         {{"A1", "=B1"}, {"B1", "2"}, {"C1", "5"}, {"A1", "=C1*3"}, {"C1", "6"}},
         {{"A1", 3, "18"}},
         3},
        {"a number cleared", {{"A1", "9"}, {"B1", "=A1+1"}, {"A1", ""}}, {{"A1", 0, ""}, {"B1", 3, "1"}}, 1},
        {"a formula cleared", {{"A1", "=SEQUENCE(3)"}, {"B1", "=A1"}, {"A1", ""}}, {{"A1", 0, ""}, {"A2", 0, ""}, {"B1", 3, "0"}}, 1},
        {"a text, then a number", {{"A1", "'12"}, {"A1", "12"}, {"B1", "=A1+1"}}, {{"A1", 1, "12"}, {"B1", 3, "13"}}, 2},
        // Cells on both sides of 16-row steps and at the grid's far corners.
        {"cells far apart",
         {{"A16", "1"}, {"A17", "2"}, {"B16", "3"}, {"XFD1048576", "4"}, {"A1048576", "5"}, {"XFD1", "6"},
          {"C1", "=A16+A17+B16+XFD1048576+A1048576+XFD1"}},
         {{"C1", 3, "21"}, {"A15", 0, ""}, {"A18", 0, ""}, {"B17", 0, ""}, {"XFC1048576", 0, ""}},
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSheet s;
        kstv_sheet_begin_bulk(s.h);
        for (const auto& [ref, text] : c.sets) ASSERT_EQ(s.set(ref, text), KSTV_OK);
        ASSERT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
        for (const Expect& e : c.cells) {
            EXPECT_EQ(s.kind(e.ref), e.kind) << e.ref;
            EXPECT_EQ(s.display(e.ref), e.display) << e.ref;
        }
        int32_t n = 0;
        kstv_sheet_used_bounds(s.h, nullptr, nullptr, &n);
        EXPECT_EQ(n, c.used);
        // The last input must read back exactly as given, which is the empty string for the cases
        // that end by clearing a cell.
        EXPECT_EQ(s.input(c.sets.back().first), c.sets.back().second);
    }
}

TEST(SheetRegistry, BulkUpdatesOfTwoSheetsAtOnce) {
    TestSheet a("Left"), b("Right");
    kstv_sheet_begin_bulk(a.h);
    kstv_sheet_begin_bulk(b.h);
    // Interleaved, as a reader of two sheets of one file gives them.
    for (int32_t r = 0; r < 2000; ++r) {
        const std::string n = std::to_string(r + 1);
        ASSERT_EQ(kstv_sheet_set_cell(a.h, 0, r, n.c_str(), nullptr), KSTV_OK);
        ASSERT_EQ(kstv_sheet_set_cell(b.h, 1, r, ("=Left!A" + n + "*2").c_str(), nullptr), KSTV_OK);
    }
    a.set("B1", "=SUM(A1:A2000)");
    // No value is read between the two ends: the formulas on Right depend on Left, and their
    // results are expected once both updates are closed.
    ASSERT_EQ(kstv_sheet_end_bulk(a.h), KSTV_OK);
    ASSERT_EQ(kstv_sheet_end_bulk(b.h), KSTV_OK);
    EXPECT_EQ(a.number("B1"), 2001000);
    EXPECT_EQ(b.number("B1"), 2);
    EXPECT_EQ(b.number("B2000"), 4000);
    a.set("A2000", "1");  // outside a bulk: the other sheet follows
    EXPECT_EQ(b.number("B2000"), 2);
    // The numbers 1 to 2000 add up to 2000*2001/2 = 2001000; replacing 2000 by 1 takes 1999 off.
    EXPECT_EQ(a.number("B1"), 2001000 - 1999);
}

TEST(SheetRegistry, BulkUpdateWithNoCells) {
    TestSheet s;
    const uint64_t before = kstv_sheet_data_revision(s.h);
    kstv_sheet_begin_bulk(s.h);
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
    EXPECT_EQ(kstv_sheet_data_revision(s.h), before);
    // The count starts at 5 so that the zero expected below has to be written by the call.
    int32_t c = 0, r = 0, n = 5;
    kstv_sheet_used_bounds(s.h, &c, &r, &n);
    EXPECT_EQ(n, 0);
    int32_t col = -1, row = -1;
    EXPECT_EQ(kstv_sheet_next_cell(s.h, 0, 0, 100, 100, &col, &row), 0);
    // On a sheet with formulas, an empty bulk still ends in a recalculation.
    s.set("A1", "=RAND()");
    const double first = s.number("A1");
    kstv_sheet_begin_bulk(s.h);
    EXPECT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
    // RAND draws a new number on recalculation, so a changed value is the evidence that one took
    // place; the check relies on the two draws differing.
    EXPECT_NE(s.number("A1"), first);
}

// Many cells of one bulk update, scattered over the grid, each read back, walked in row order and
// moved by a row insert.
TEST(SheetRegistry, BulkUpdateOfScatteredCells) {
    TestSheet s;
    std::vector<std::pair<int32_t, int32_t>> placed;
    kstv_sheet_begin_bulk(s.h);
    for (int64_t i = 1; i <= 3000; ++i) {
        // 37 shares no factor with 16384, so the 3000 columns all differ and no cell is
        // overwritten, which the later count of 3000 needs. Taking rows modulo 1048575 keeps the
        // last row of the grid free, so the row insert below pushes no value off the end.
        const auto col = static_cast<int32_t>(i * 37 % 16384), row = static_cast<int32_t>(i * 7919 % 1048575);
        placed.emplace_back(col, row);
        ASSERT_EQ(kstv_sheet_set_cell(s.h, col, row, std::to_string(i).c_str(), nullptr), KSTV_OK);
    }
    ASSERT_EQ(kstv_sheet_end_bulk(s.h), KSTV_OK);
    for (size_t i = 0; i < placed.size(); ++i)
        ASSERT_EQ(kstv_sheet_cell_number(s.h, placed[i].first, placed[i].second), static_cast<double>(i + 1));
    // The column and row serve as both cursor and result: -1 starts the walk, and each call
    // continues from the cell last returned.
    int32_t col = -1, row = -1, walked = 0, last_row = -1, last_col = -1;
    while (kstv_sheet_next_cell(s.h, 0, 0, 16383, 1048575, &col, &row)) {
        EXPECT_TRUE(row > last_row || (row == last_row && col > last_col));
        last_row = row;
        last_col = col;
        ++walked;
    }
    EXPECT_EQ(walked, 3000);
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 0, 1), KSTV_OK);
    for (size_t i = 0; i < placed.size(); ++i)
        ASSERT_EQ(kstv_sheet_cell_number(s.h, placed[i].first, placed[i].second + 1), static_cast<double>(i + 1));
}

TEST(SheetRegistry, DataRevisionRisesOnlyForEditsAndRecalculations) {
    TestSheet s;
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 0u);
    EXPECT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);  // no formulas
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 0u);
    kstv_sheet_begin_bulk(s.h);
    s.set("A1", "1");
    // The revision rises with the edit itself, even while the bulk update is still open.
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 1u);
    s.format("A1", "0.00");
    EXPECT_EQ(kstv_sheet_data_revision(s.h), 1u);
    s.set("B1", "=A1");
    kstv_sheet_end_bulk(s.h);  // recalc_all with a formula
    // Setting B1 raised the revision from 1 to 2, and the recalculation ending the bulk update
    // raised it to 3. The format change in between counted for nothing.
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
    // With a null sheet the call still writes the empty answer, replacing the 2 left in the
    // column, and it accepts a null pointer for an output that is not wanted.
    kstv_sheet_used_bounds(nullptr, &c, nullptr, &n);
    EXPECT_EQ(c, -1);
}

// The bounds are kept as cells change, so each step is read between edits: growing, spills
// growing and shrinking, clearing the edge cell, and row and column edits.
TEST(SheetRegistry, UsedBoundsFollowEveryKindOfChange) {
    TestSheet s;
    // The steps share one sheet and build on each other, so their order matters. After text enters
    // C2, for example, the 2-by-3 spill is gone and two cells count: A1, whose formula is blocked,
    // and C2 itself.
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
        // The step that deletes a row has a null text, which must not reach the string
        // concatenation.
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
    // Room for the five letters but not for the terminator. The call still succeeds, leaves the
    // buffer untouched and reports the 6 bytes needed.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    len = sizeof small;
    EXPECT_EQ(kstv_sheet_cell_display(s.h, 0, 0, small, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 6u);
    EXPECT_EQ(small[0], 'x');
    char big[6];
    len = sizeof big;
    EXPECT_EQ(kstv_sheet_cell_display(s.h, 0, 0, big, &len, nullptr), KSTV_OK);
    // When the text fits, the length excludes the terminator. A caller can therefore tell the
    // outcomes apart: a length below the size passed in means the text was written, here 5 against
    // 6, while 6 against 5 means it was not.
    EXPECT_EQ(len, 5u);
    EXPECT_STREQ(big, "hello");
    kstv_error err{};
    EXPECT_EQ(kstv_sheet_cell_input(s.h, 0, 0, big, nullptr, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "null size");
    // The length is input as well as output, so it has to be set to the buffer's size again before
    // each call.
    len = sizeof big;
    EXPECT_EQ(kstv_sheet_cell_num_fmt(s.h, -3, 9, big, &len, nullptr), KSTV_OK);  // any coordinates
    EXPECT_EQ(len, 0u);
}

}  // namespace sheet_registry_cases
}  // namespace kestova::compute::testing
