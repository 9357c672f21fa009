// In-cell editing and undo snapshots, as far as the workbook model needs them: an edit buffer that
// is committed into the engine, and whole-sheet snapshots before each change.
#include "cell_grid.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {
// Counts whole-sheet snapshots: pushing the 65th drops the oldest.
constexpr size_t kUndoLimit = 64;
}

// Only the buffer changes here; the sheet is untouched until commit_edit writes it, and
// cancel_edit discards it.
void CellGrid::begin_edit(const std::string& initial) {
    editing = true;
    edit_text = initial;
    point_ref_len = 0;
}

// Does nothing unless an edit is open, so a repeated call is harmless. On a protected sheet the
// typed text is dropped and edit_rejected is left true for the caller to read.
void CellGrid::commit_edit() {
    if (!editing) return;
    editing = false;
    point_ref_len = 0;
    edit_rejected = false;
    if (sheet == nullptr) return;
    if (sheet_protected) {
        edit_rejected = true;
        set_status("The sheet is protected", "La hoja está protegida");
        edit_text.clear();
        return;
    }
    // Must precede the write, so that the snapshot still holds the cell's previous input.
    record_undo();
    kstv_sheet_set_cell(sheet, cursor_col, cursor_row, edit_text.c_str(), nullptr);
    edit_text.clear();
}

void CellGrid::cancel_edit() {
    editing = false;
    edit_text.clear();
    point_ref_len = 0;
}

// Copies the inputs, formats, layout, charts and cursor into one snapshot. Its cost grows with the
// used range, as every cell from column 0 and row 0 to the last used one is visited, but only
// non-empty inputs are stored.
void CellGrid::record_undo() {
    if (undo_suspended || sheet == nullptr) return;
    UndoState snap;
    const CellRect used = used_rect();
    for (int32_t col = 0; col <= used.last_col; ++col)
        for (int32_t row = 0; row <= used.last_row; ++row) {
            if (kstv_sheet_cell_kind(sheet, col, row) == 0) continue;
            std::string input = cell_input(col, row);
            if (!input.empty()) snap.inputs.emplace(cell_key(col, row), std::move(input));
        }
    snap.number_formats = number_formats;
    snap.decimals = decimals;
    snap.custom_formats = custom_formats;
    snap.cell_styles = cell_styles;
    snap.style_layers = style_layers;
    snap.cf_rules = cf_rules;
    snap.hyperlinks = hyperlinks;
    snap.notes = notes;
    snap.merges = merges;
    snap.col_widths = col_widths;
    snap.row_heights = row_heights;
    snap.hidden_rows = hidden_rows;
    snap.hidden_cols = hidden_cols;
    snap.charts = charts;
    snap.selected_chart = selected_chart;
    snap.selected_object = selected_object;
    snap.cursor_col = cursor_col;
    snap.cursor_row = cursor_row;
    snap.anchor_col = anchor_col;
    snap.anchor_row = anchor_row;
    undo_stack.push_back(std::move(snap));
    if (undo_stack.size() > kUndoLimit) undo_stack.erase(undo_stack.begin());
    // A new change starts a new branch, so the states undone earlier can no longer be redone.
    redo_stack.clear();
}

}  // namespace kestova::calc
