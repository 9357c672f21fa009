// Undo and redo by sheet snapshots: the 64-step limit, redo emptied by a new change, sheets too
// large to snapshot, everything a snapshot restores, undo after a sheet switch or a deleted
// sheet, and the tracked-change log.
#include "calc_support.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

// Drives the grid's undo and redo through real edits and checks what each step brings back. Edits
// go through the cell editor, which records a snapshot of the sheet before the change; undo and
// redo swap such snapshots between two stacks. A step belongs to the sheet it was made on, so undo
// returns to that sheet, and steps of a removed sheet are skipped. The tracked-change log is
// tested last and holds one entry per sheet and cell.
class Undo : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // The tests compare status messages in English.
        grid.spanish = false;
    }
    // The cell is made active first because the edit applies to the active cell. Unlike set(),
    // this records an undo step and, with tracking on, a log entry.
    void type(const char* a1, const std::string& text) {
        go(a1);
        grid.begin_edit(text);
        grid.commit_edit();
    }
    // Reads what was entered, not the computed result, from the active sheet. "B1" becomes column
    // 1, row 0.
    std::string input(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
    // A second sheet with its own A1, made the way the workbook makes sheets.
    void add_second_sheet() {
        auto second = grid.make_sheet("Sheet2", false);
        ASSERT_TRUE(second);
        kstv_sheet_set_cell(second->sheet, 0, 0, "other", nullptr);
        // Comes last because the move leaves second null.
        grid.sheets.push_back(std::move(second));
    }
};

TEST_F(Undo, SixtyFiveEditsKeepSixtyFourSteps) {
    // Step i holds the state before edit i. The 65th edit pushes out step 1, the empty sheet, so
    // 64 undos end at "1".
    for (int i = 1; i <= 65; ++i) type("A1", std::to_string(i));
    EXPECT_EQ(grid.undo_stack.size(), 64u);
    for (int i = 0; i < 64; ++i) grid.undo();
    EXPECT_EQ(input("A1"), "1") << "the state before the second change";
    EXPECT_EQ(grid.status_text, "Undone");
    // Cleared so that an undo that does nothing can be told from one that reports "Undone" again.
    grid.status_text.clear();
    grid.undo();  // the sixty-fifth does nothing
    EXPECT_EQ(input("A1"), "1");
    EXPECT_EQ(grid.status_text, "");
    EXPECT_EQ(grid.redo_stack.size(), 64u);
    grid.redo();
    EXPECT_EQ(input("A1"), "2");
    EXPECT_EQ(grid.status_text, "Redone");
    // A change after undos empties the redo stack.
    type("B1", "x");
    EXPECT_TRUE(grid.redo_stack.empty());
    grid.redo();
    EXPECT_EQ(input("A1"), "2");
    EXPECT_EQ(input("B1"), "x");
}

TEST_F(Undo, SheetsTooLargeToSnapshotDropTheHistory) {
    type("A1", "before");
    ASSERT_EQ(grid.undo_stack.size(), 1u);
    kstv_sheet_begin_bulk(grid.sheet);
    for (int32_t r = 0; r < 100001; ++r) kstv_sheet_set_cell(grid.sheet, 1, r, "1", nullptr);
    kstv_sheet_end_bulk(grid.sheet);
    // This edit cannot be snapshotted, so the older step goes too. Were it kept, undo would jump
    // past this edit to the state before "before".
    type("A1", "after");
    EXPECT_TRUE(grid.undo_stack.empty());
    grid.undo();
    EXPECT_EQ(input("A1"), "after");

    // Few cells far apart snapshot: only the used cells count, not their rectangle.
    CellGrid small;
    ASSERT_TRUE(small.init(false));
    UndoState snap;
    // The last column and row: the rectangle from A1 would span 16384 x 1048576 cells, yet only
    // two are stored.
    kstv_sheet_set_cell(small.sheet, 16383, 1048575, "far", nullptr);
    kstv_sheet_set_cell(small.sheet, 0, 0, "near", nullptr);
    EXPECT_TRUE(small.capture_undo_state(snap));
    EXPECT_EQ(snap.inputs.size(), 2u);
}

TEST_F(Undo, RestoresTheWholeSheetState) {
    set("A1", "=B1+1");
    set("B1", "1");
    go("A1");
    // Recorded once before all the changes below, so a single undo must revert them together.
    grid.record_undo();
    set("B1", "10");
    set("C3", "new");
    grid.number_formats[cell_key(1, 0)] = kFormatCurrency;
    grid.cell_styles[cell_key(0, 0)].bold = true;
    grid.merges[cell_key(0, 5)] = MergeRange{0, 5, 1, 6};
    grid.col_widths[2] = 200;
    grid.row_heights[3] = 50;
    grid.hidden_rows.insert(7);
    grid.hidden_cols.insert(4);
    grid.validations[cell_key(0, 0)] = ValidationRule{};
    grid.notes[cell_key(0, 0)] = "note";
    grid.charts.push_back(Chart{});
    grid.selected_chart = 0;
    go("D9");
    // The anchor stays at D9 (column 3) while the active cell moves to column 5, row 10, which is
    // F11. Redo must bring back both.
    grid.extend_selection_to(5, 10);
    // Left uncommitted on purpose: undo must close the editor without turning this text into a
    // step of its own, or B1 would still read "10".
    grid.begin_edit("typing");
    grid.undo();
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(input("B1"), "1");
    EXPECT_EQ(input("C3"), "");
    // A1 holds =B1+1, so 2 shows that the formula was recalculated from the restored B1; before
    // the undo it gave 11.
    EXPECT_EQ(grid.cell_display_text(0, 0), "2");
    EXPECT_TRUE(grid.number_formats.empty());
    EXPECT_TRUE(grid.cell_styles.empty());
    EXPECT_TRUE(grid.merges.empty());
    EXPECT_TRUE(grid.col_widths.empty());
    EXPECT_TRUE(grid.row_heights.empty());
    EXPECT_TRUE(grid.hidden_rows.empty());
    EXPECT_TRUE(grid.hidden_cols.empty());
    EXPECT_TRUE(grid.validations.empty());
    EXPECT_TRUE(grid.notes.empty());
    EXPECT_TRUE(grid.charts.empty());
    EXPECT_EQ(grid.selected_chart, -1);
    EXPECT_EQ(at(), "A1");
    EXPECT_EQ(grid.anchor_col, 0);
    grid.redo();
    EXPECT_EQ(input("B1"), "10");
    EXPECT_EQ(input("C3"), "new");
    EXPECT_EQ(grid.col_widths.at(2), 200);
    EXPECT_EQ(grid.charts.size(), 1u);
    EXPECT_EQ(grid.selected_chart, 0);
    EXPECT_EQ(at(), "F11");
    EXPECT_EQ(grid.anchor_col, 3);
    // Writing the snapshot does not record steps of its own.
    EXPECT_EQ(grid.undo_stack.size(), 1u);
    EXPECT_TRUE(grid.redo_stack.empty());
}

TEST_F(Undo, UndoAfterASheetSwitchChangesOnlyTheEditedSheet) {
    add_second_sheet();
    type("A1", "first");
    grid.switch_sheet(1);
    ASSERT_EQ(grid.active_sheet, 1);
    grid.undo();
    EXPECT_EQ(grid.active_sheet, 0) << "undo goes back to the sheet of the edit";
    EXPECT_EQ(input("A1"), "");
    // Read through the sheet API because input() sees only the active sheet.
    EXPECT_EQ(read_api_string(&kstv_sheet_cell_input, grid.sheets[1]->sheet, 0, 0), "other");

    grid.switch_sheet(1);
    grid.redo();
    EXPECT_EQ(grid.active_sheet, 0);
    EXPECT_EQ(input("A1"), "first");
    EXPECT_EQ(read_api_string(&kstv_sheet_cell_input, grid.sheets[1]->sheet, 0, 0), "other");
}

TEST_F(Undo, SnapshotsOfARemovedSheetAreDropped) {
    add_second_sheet();
    type("A1", "kept");
    grid.switch_sheet(1);
    type("B1", "gone");
    ASSERT_EQ(grid.undo_stack.size(), 2u);
    // Leaves the second sheet before it is destroyed, so the grid is not working on a dead handle.
    grid.switch_sheet(0);
    kstv_sheet_destroy(grid.sheets[1]->sheet);
    grid.sheets.pop_back();
    grid.undo();  // the newest step was on the removed sheet; the one below it is undone
    EXPECT_EQ(grid.active_sheet, 0);
    EXPECT_EQ(input("A1"), "");
    EXPECT_TRUE(grid.undo_stack.empty());
}

TEST_F(Undo, TrackedChangesKeepTheFirstAndLatestText) {
    add_second_sheet();
    grid.track_changes = true;
    set("A1", "1");
    type("A1", "2");
    type("A1", "3");
    ASSERT_EQ(grid.change_log.size(), 1u);
    // The second edit updates the existing entry: before stays "1" and only after moves on to "3".
    EXPECT_EQ(grid.change_log[0].before, "1");
    EXPECT_EQ(grid.change_log[0].after, "3");
    EXPECT_EQ(grid.change_log[0].seq, 1);
    EXPECT_EQ(grid.change_log[0].sheet_uid, grid.sheets[0]->uid);
    type("B2", "x");
    type("A1", "1");
    ASSERT_EQ(grid.change_log.size(), 1u) << "back to its first text: the entry goes";
    EXPECT_EQ(grid.change_log[0].col, 1);
    // The remaining B2 entry keeps its number when the A1 entry is removed.
    EXPECT_EQ(grid.change_log[0].seq, 2);

    grid.switch_sheet(1);
    type("B2", "y");
    ASSERT_EQ(grid.change_log.size(), 2u) << "the same cell on two sheets";
    EXPECT_EQ(grid.change_log[1].sheet_uid, grid.sheets[1]->uid);
    // Only new entries take a number: A1, B2 and the second sheet's B2 make three, while repeated
    // edits of A1 take none.
    EXPECT_EQ(grid.change_seq, 3);
    grid.track_changes = false;
    type("C3", "z");
    EXPECT_EQ(grid.change_log.size(), 2u);
}

}  // namespace
}  // namespace kestova::calc::test
