// The selection, arrow keys with hidden rows and point mode, Ctrl+arrow, select all, the current
// region, and walks of the selection that stay inside the used range.
#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

using Selection = GridTest;

// A single active cell inside a merge already counts as the whole merge, so B2 alone gives A1:C3.
// The second part needs repeated widening, because D3:E7 does not touch B2:D2 itself.
TEST_F(Selection, SelectionWidensOverMerges) {
    grid.merges[cell_key(0, 0)] = {0, 0, 2, 2};     // A1:C3
    grid.merges[cell_key(3, 2)] = {3, 2, 4, 6};     // D3:E7, reached only once A1:C3 is taken
    go("B2");
    int32_t c0, r0, c1, r1;
    grid.selection_bounds(&c0, &r0, &c1, &r1);
    EXPECT_EQ((std::vector<int32_t>{c0, r0, c1, r1}), (std::vector<int32_t>{0, 0, 2, 2}));
    grid.extend_selection_to(3, 1);  // B2:D2 touches A1:C3, which touches D3:E7
    grid.selection_bounds(&c0, &r0, &c1, &r1);
    EXPECT_EQ((std::vector<int32_t>{c0, r0, c1, r1}), (std::vector<int32_t>{0, 0, 4, 6}));
}

TEST_F(Selection, ArrowsSkipHiddenRowsAndColumns) {
    // Zero-based rows 4 to 8 are sheet rows 5 to 9, so Down from A4 lands on A10, and Up has to
    // cross the same gap back.
    for (int32_t r = 4; r <= 8; ++r) grid.hidden_rows.insert(r);
    grid.hidden_cols.insert(2);
    go("A4");
    grid.arrow_key(0, 1, false);
    EXPECT_EQ(at(), "A10");
    grid.arrow_key(0, -1, false);
    EXPECT_EQ(at(), "A4");
    go("B1");
    grid.arrow_key(1, 0, false);
    EXPECT_EQ(at(), "D1");
    grid.arrow_key(0, 1, true);  // Shift+Down extends, keeping the anchor
    EXPECT_EQ(at(), "D2");
    EXPECT_EQ(grid.anchor_row, 0);
    go("A1");
    grid.arrow_key(-1, -1, false);  // at the corner nothing moves
    EXPECT_EQ(at(), "A1");
}

TEST_F(Selection, PointModeTypesReferences) {
    go("B2");
    grid.begin_edit("=A1+");
    // The text ends in an operator, so the arrow writes a reference instead of moving the cursor.
    // A second arrow replaces that reference, stepping on from C2 to D2, and the active cell stays
    // at B2 throughout.
    grid.arrow_key(1, 0, false);
    EXPECT_EQ(grid.edit_text, "=A1+C2");
    grid.arrow_key(1, 0, false);
    EXPECT_EQ(grid.edit_text, "=A1+D2");
    EXPECT_EQ(at(), "B2");
    EXPECT_TRUE(grid.editing);
    // Typing ends the pointing: the reference becomes ordinary text, and the entry now ends in a
    // digit.
    grid.on_char('1');
    EXPECT_EQ(grid.edit_text, "=A1+D21");
    grid.arrow_key(0, 1, false);  // no operator at the end: the entry is committed
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(at(), "B3");
    EXPECT_EQ(grid.cell_input(1, 1), "=A1+D21");

    go("C3");
    // The blank after the bracket is skipped when looking for an operator and is kept in the text.
    grid.begin_edit("=SUM( ");
    grid.arrow_key(0, 1, false);
    EXPECT_EQ(grid.edit_text, "=SUM( C4");
    // Nine rows up from C4 would be above the sheet, so the reference stops at row 1.
    grid.arrow_key(0, -9, false);  // clamped into the sheet
    EXPECT_EQ(grid.edit_text, "=SUM( C1");
}

TEST(FormulaAwaitsReference, LastCharacter) {
    const struct { const char* text; bool awaits; } cases[] = {
        {"=A1+", true}, {"=SUM(", true}, {"=1*\t ", true}, {"=a^", true}, {"=x:", true},  {"=", true},
        {"=A1", false}, {"A1+", false},  {"", false},      {"=SUM(A1)", false}, {"= ", true},
    };
    // Two conditions must hold: the text starts with an equals sign, and its last character other
    // than blanks and tabs is an operator, an opening bracket, a colon or that equals sign. "A1+"
    // fails the first, "=A1" the second.
    for (const auto& c : cases) EXPECT_EQ(CellGrid::formula_awaits_reference(c.text), c.awaits) << c.text;
}

TEST_F(Selection, CtrlArrowToTheEdgeOfData) {
    set("F1", "1");
    go("A1");
    // From an empty cell the jump stops at the first filled one; with nothing further on it runs
    // to the edge of the sheet.
    grid.jump_to_data_edge(1, 0, false);
    EXPECT_EQ(at(), "F1");
    grid.jump_to_data_edge(1, 0, false);
    EXPECT_EQ(at(), "XFD1");
    grid.jump_to_data_edge(-1, 0, false);
    EXPECT_EQ(at(), "F1");
    set("G1", "2");
    set("H1", "3");
    go("A1");
    grid.jump_to_data_edge(1, 0, false);
    // The first jump lands on F1, where the block starts, and the second runs through G1 to its
    // end at H1.
    grid.jump_to_data_edge(1, 0, false);
    EXPECT_EQ(at(), "H1");
    grid.jump_to_data_edge(0, 1, true);  // with Shift the anchor stays
    EXPECT_EQ(at(), "H1048576");
    EXPECT_EQ(grid.anchor_row, 0);
    go("A5");
    grid.jump_to_data_edge(0, -1, false);
    EXPECT_EQ(at(), "A1");
    go("Z9");  // outside the used range in both directions
    grid.jump_to_data_edge(-1, 0, false);
    EXPECT_EQ(at(), "A9");
    go("Z9");
    grid.jump_to_data_edge(0, -1, false);
    EXPECT_EQ(at(), "Z1");
}

TEST_F(Selection, CtrlArrowOnEmptySheetGoesToEdges) {
    go("C3");
    grid.jump_to_data_edge(0, -1, false);
    EXPECT_EQ(at(), "C1");
    grid.jump_to_data_edge(-1, 0, false);
    EXPECT_EQ(at(), "A1");
    // Both directions can be given at once, and each is taken to its own edge.
    grid.jump_to_data_edge(1, 1, false);
    EXPECT_EQ(at(), "XFD1048576");
}

TEST_F(Selection, SelectAllTwiceThenWalksStayInUsedCells) {
    set("A1", "1");
    set("C3", "x");
    set("B2", "=A1*2");
    go("B2");
    grid.select_all();
    EXPECT_EQ(grid.selection_rect(), (CellRect{0, 0, 2, 2}));
    EXPECT_EQ(at(), "C3");
    grid.select_all();
    EXPECT_EQ(grid.selection_rect(), (CellRect{0, 0, 16383, 1048575}));
    // The selection covers the whole sheet, but the walk is cut to the used range A1:C3. Of its
    // nine cells only the three that exist are visited, as the count below shows.
    EXPECT_EQ(grid.selection_walk_rect(), (CellRect{0, 0, 2, 2}));
    int64_t visits = 0;
    EXPECT_EQ(grid.for_each_selected_cell([&](int32_t, int32_t) { ++visits; }), 3);
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(grid.assist_context(), "1\n2\nx");
    grid.on_key(0x2E, false, false);  // Delete clears the cells that exist
    // An empty rectangle is written with its end before its start, here -1 against 0.
    EXPECT_EQ(grid.used_rect(), (CellRect{0, 0, -1, -1}));
    grid.select_all();  // an empty sheet selects the whole sheet at once
    EXPECT_EQ(grid.selection_rect(), (CellRect{0, 0, 16383, 1048575}));
    EXPECT_TRUE(grid.selection_walk_rect().empty());
}

TEST_F(Selection, CurrentRegionFromTheActiveColumnAndTopRow) {
    set("B2", "a");
    set("B3", "b");
    set("B4", "c");
    set("C2", "d");
    set("D2", "e");
    set("A3", "not in the top row");
    go("B3");
    int32_t c0, r0, c1, r1;
    grid.selection_or_region(&c0, &r0, &c1, &r1);
    // Column B is filled from row 2 to 4, and the top row B2:D2 reaches column D, which gives
    // B2:D4. A3 touches the region but lies below the top row, so it does not pull in column A.
    EXPECT_EQ((std::vector<int32_t>{c0, r0, c1, r1}), (std::vector<int32_t>{1, 1, 3, 3}));
    grid.extend_selection_to(2, 3);  // more than one cell: the selection itself
    grid.selection_or_region(&c0, &r0, &c1, &r1);
    EXPECT_EQ((std::vector<int32_t>{c0, r0, c1, r1}), (std::vector<int32_t>{1, 2, 2, 3}));
}

TEST_F(Selection, ParseRangeNormalises) {
    // Corners may come in any order, and case and outer blanks do not matter. Row 0, dollar signs,
    // a missing or third corner and XFE, one past the last column XFD, are refused.
    const struct { const char* text; bool ok; int32_t c0, r0, c1, r1; } cases[] = {
        {"B5:A1", true, 0, 0, 1, 4}, {" C3 ", true, 2, 2, 2, 2}, {"a1:xfd1048576", true, 0, 0, 16383, 1048575},
        {"", false, 0, 0, 0, 0},     {"A0", false, 0, 0, 0, 0},  {"A1:", false, 0, 0, 0, 0},
        {"$A$1", false, 0, 0, 0, 0}, {"XFE1", false, 0, 0, 0, 0}, {"A1:B2:C3", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t c0 = -1, r0 = -1, c1 = -1, r1 = -1;
        EXPECT_EQ(grid.parse_range(c.text, &c0, &r0, &c1, &r1), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ((std::vector<int32_t>{c0, r0, c1, r1}), (std::vector<int32_t>{c.c0, c.r0, c.c1, c.r1})) << c.text;
        }
    }
}

TEST_F(Selection, ManualCalculationEndsAndReopensEveryBulkUpdate) {
    set("A1", "2");
    set("A2", "=A1*10");
    // The test sets up manual calculation by hand, so the flags and the open bulk update must go
    // together: recalculate ends that update to get the new values, then begins another.
    grid.auto_calc = false;
    grid.recalc_pending = true;
    kstv_sheet_begin_bulk(grid.sheet);  // manual calculation holds the sheet in a bulk update
    set("A1", "3");
    EXPECT_EQ(grid.cell_display_text(0, 1), "20");
    grid.recalculate();
    EXPECT_EQ(grid.cell_display_text(0, 1), "30");
    set("A1", "4");  // the bulk update was opened again
    EXPECT_EQ(grid.cell_display_text(0, 1), "30");
    // Closes the update that recalculate opened, which lets the last change to A1 reach A2.
    kstv_sheet_end_bulk(grid.sheet);
    EXPECT_EQ(grid.cell_display_text(0, 1), "40");
}

TEST_F(Selection, RefusedCommitKeepsTheActiveCell) {
    grid.sheet_protected = true;
    go("B2");
    grid.begin_edit("5");
    // Moving commits the open entry first. The protected sheet refuses it, so the move is dropped
    // and B2 stays empty.
    grid.move_cursor(0, 1);
    EXPECT_TRUE(grid.edit_rejected);
    EXPECT_EQ(at(), "B2");
    EXPECT_EQ(grid.cell_input(1, 1), "");
}

}  // namespace
}  // namespace kestova::calc::test
