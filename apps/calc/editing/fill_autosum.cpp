// AutoSum and its menu, Fill Down and Fill Right (Ctrl+D, Ctrl+R), the Fill popup and the Editing
// menu. Fill copies input texts only, moving the relative references of formulas.
#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Writes totals and fills into the sheet, working from the current selection. The writing commands
// check protection first, commit the open cell edit before they read any cell, and take the undo
// record before the first write. A fill reads each source text once per column or row and hands it
// to fill_copy_cell, which moves the formula and writes it. The AutoSum and Editing menus write
// nothing themselves: they turn the chosen id into a call of another command, while the Fill popup
// does its own copying.
std::string input_at(const CellGrid& g, int32_t col, int32_t row) {
    return read_api_string(&kstv_sheet_cell_input, g.sheet, col, row);
}

}  // namespace

// The source text written at the target, its formula moved by the offsets.
void fill_copy_cell(kstv_sheet* sheet, const std::string& source, int32_t col, int32_t row, int64_t dcols, int64_t drows) {
    // The offsets are target minus source, so =A1 copied one row down comes with drows 1 and is
    // written as =A2.
    const std::string text = shifted_input(source, dcols, drows);
    kstv_sheet_set_cell(sheet, col, row, text.c_str(), nullptr);
}

// A single selected cell receives the total itself, over the filled cells directly above it or,
// failing that, to its left. A larger selection is totalled as a whole and the result goes into
// the next cell outside it.
void CellGrid::autosum(const char* function) {
    if (sheet == nullptr || function == nullptr) return;
    if (blocked_by_protection()) return;
    commit_edit();
    record_undo();
    const CellRect band = selection_rect();
    // Each form below appends its range and the closing parenthesis to this start, for example
    // "=SUM(".
    const std::string head = std::string("=") + function + "(";
    if (band.first_col == band.last_col && band.first_row == band.last_row) {
        const int32_t col = band.first_col, row = band.first_row;
        // Walks up until an empty input or row 0 and leaves top on the first row of the run. With
        // row 5 selected and rows 2 to 4 filled, top ends at 2 and the range is rows 2 to 4. Any
        // input counts, so a text heading touching the numbers is in the range too.
        int32_t top = row;
        while (top > 0 && !input_at(*this, col, top - 1).empty()) --top;
        // top still equal to row means there is nothing directly above. The range stops at row -
        // 1, so the total never includes its own cell.
        if (top < row) {
            kstv_sheet_set_cell(sheet, col, row, (head + autosum_ref(col, top) + ":" + autosum_ref(col, row - 1) + ")").c_str(),
                                nullptr);
        } else {
            // The row is searched only when the column gave nothing; a run above wins over one to
            // the left.
            int32_t left = col;
            while (left > 0 && !input_at(*this, left - 1, row).empty()) --left;
            // With no neighbour on either side the cell keeps its input.
            if (left < col)
                kstv_sheet_set_cell(sheet, col, row,
                                    (head + autosum_ref(left, row) + ":" + autosum_ref(col - 1, row) + ")").c_str(), nullptr);
        }
    } else {
        const std::string formula =
            head + autosum_ref(band.first_col, band.first_row) + ":" + autosum_ref(band.last_col, band.last_row) + ")";
        // A band wider than tall gets its total on the right, in its first row; others get it
        // below, in the first column. One row by four columns compares 3 > 0 and goes right, while
        // a two by two band compares 1 > 1 and goes below.
        const bool right = band.last_col - band.first_col > band.last_row - band.first_row;
        // Held in 64 bits so that adding 1 cannot overflow before the edge test.
        const int64_t col = right ? static_cast<int64_t>(band.last_col) + 1 : band.first_col;
        const int64_t row = right ? band.first_row : static_cast<int64_t>(band.last_row) + 1;
        // A band at the grid's edge has no cell for its total: nothing is written.
        if (col <= kMaxCol && row <= kMaxRow) {
            kstv_sheet_set_cell(sheet, static_cast<int32_t>(col), static_cast<int32_t>(row), formula.c_str(), nullptr);
            // The cursor follows the total here, because it lies outside the selection.
            set_active_cell(static_cast<int32_t>(col), static_cast<int32_t>(row));
        }
    }
    request_repaint();
}

void CellGrid::autosum_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "sum"), 1, 0},
        {ui_text_c(spanish, "average"), 2, 0},
        {ui_text_c(spanish, "count_numbers"), 3, 0},
        {ui_text_c(spanish, "max"), 4, 0},
        {ui_text_c(spanish, "min"), 5, 0},
    };
    // Indexed by menu id, so its order must match the items above; ids start at 1, which leaves
    // slot 0 unused.
    static const char* const kFunctions[] = {nullptr, "SUM", "AVERAGE", "COUNT", "MAX", "MIN"};
    const int32_t chosen = show_command_menu(items, 5);
    if (chosen >= 1 && chosen <= 5) autosum(kFunctions[chosen]);
}

namespace {

// Ctrl+D (down) and Ctrl+R: the line before the block is copied into every block cell beside it.
void fill_from_outside(CellGrid& g, bool down) {
    if (g.sheet == nullptr) return;
    if (g.blocked_by_protection()) return;
    // What was typed is written first, so the fill neither loses it nor copies around it.
    g.commit_edit();
    // A rejected edit stops the fill before an undo record is taken or a cell is written.
    if (g.edit_rejected) return;
    const CellRect b = g.selection_rect();
    // A block starting at row 0, or at column 0 for a fill to the right, has no line before it to
    // copy.
    if ((down ? b.first_row : b.first_col) == 0) return;
    g.record_undo();
    if (down) {
        // For a block on rows 2 to 4 the source is row 1, and the copies are moved by 1, 2 and 3
        // rows.
        for (int32_t c = b.first_col; c <= b.last_col; ++c) {
            const std::string source = input_at(g, c, b.first_row - 1);
            // An empty source leaves this column of the block as it was.
            if (source.empty()) continue;
            for (int32_t t = b.first_row; t <= b.last_row; ++t)
                fill_copy_cell(g.sheet, source, c, t, 0, static_cast<int64_t>(t) - (b.first_row - 1));
        }
    } else {
        for (int32_t r = b.first_row; r <= b.last_row; ++r) {
            const std::string source = input_at(g, b.first_col - 1, r);
            if (source.empty()) continue;
            for (int32_t t = b.first_col; t <= b.last_col; ++t)
                fill_copy_cell(g.sheet, source, t, r, static_cast<int64_t>(t) - (b.first_col - 1), 0);
        }
    }
}

}  // namespace

void CellGrid::fill_down() { fill_from_outside(*this, true); }
void CellGrid::fill_right() { fill_from_outside(*this, false); }

// The source is an edge line inside the selection, not the line before it, so a selection one line
// thick in the chosen direction has no target.
void CellGrid::fill_menu() {
    if (window == nullptr || sheet == nullptr) return;
    if (blocked_by_protection()) return;
    commit_edit();
    if (edit_rejected) return;
    const CellRect b = selection_rect();
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "fill_down"), 1, 0},
        {ui_text_c(spanish, "fill_right"), 2, 0},
        {ui_text_c(spanish, "fill_up"), 3, 0},
        {ui_text_c(spanish, "fill_left"), 4, 0},
    };
    const int32_t chosen = show_command_menu(items, 4);
    // Dismissing the menu returns before record_undo, so it leaves no undo step.
    if (chosen < 1 || chosen > 4) return;
    record_undo();
    // Unlike Ctrl+D and Ctrl+R, an empty source is copied too: it clears the targets.
    switch (chosen) {
        case 1:
        case 3: {
            // Down copies from the top row, up from the bottom one. Filling rows 2 to 4 upwards
            // reads row 4 and moves the copies by -2 and -1.
            const int32_t from = chosen == 1 ? b.first_row : b.last_row;
            for (int32_t c = b.first_col; c <= b.last_col; ++c) {
                const std::string source = input_at(*this, c, from);
                for (int32_t t = b.first_row; t <= b.last_row; ++t)
                    if (t != from) fill_copy_cell(sheet, source, c, t, 0, static_cast<int64_t>(t) - from);
            }
            break;
        }
        // Only ids 2 and 4 can arrive here, since the range was checked above.
        default: {
            const int32_t from = chosen == 2 ? b.first_col : b.last_col;
            for (int32_t r = b.first_row; r <= b.last_row; ++r) {
                const std::string source = input_at(*this, from, r);
                for (int32_t t = b.first_col; t <= b.last_col; ++t)
                    if (t != from) fill_copy_cell(sheet, source, t, r, static_cast<int64_t>(t) - from, 0);
            }
            break;
        }
    }
    request_repaint();
}

void CellGrid::editing_menu() {
    if (window == nullptr) return;
    // The ids are not in display order; the switch below goes by id, so an entry can move without
    // touching it. Separators carry id 0, which falls to the default case.
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "autosum"), 1, 0},
        {ui_text_c(spanish, "fill"), 2, 0},
        {ui_text_c(spanish, "paste_special"), 7, 0},
        {ui_text_c(spanish, "clear"), 3, 0},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "select_all_title"), 8, 0},
        {ui_text_c(spanish, "autocomplete"), 9, autocomplete_enabled ? KSTV_MENU_CHECKED : 0u},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "sort_filter"), 4, 0},
        {ui_text_c(spanish, "find_select"), 5, 0},
        {ui_text_c(spanish, "replace"), 6, 0},
    };
    switch (show_command_menu(items, static_cast<int32_t>(std::size(items)))) {
        case 1: autosum("SUM"); break;
        case 2: fill_menu(); break;
        case 3: clear_contents(); break;
        case 4: run_command_action("dat.sort"); break;
        case 5: find_select(); break;
        case 6: find_replace(); break;
        case 7: paste_special(); break;
        case 8: select_all(); break;
        case 9: toggle_autocomplete(); break;
        default: break;
    }
}

}  // namespace kestova::calc
