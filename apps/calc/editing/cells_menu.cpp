// The Cells menu and the commands that hide, show, group and size whole rows and columns.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cell_grid.hpp"
#include "data_routines.hpp"
#include "edit_routines.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The largest band one hide command accepts, inclusive. Both axes are tested against it, but only
// rows can exceed it, since a sheet has 16384 columns.
constexpr int32_t kMaxHideRows = 100000;

// The size prompt: the number typed when confirmed and above 0, clamped and rounded; 0 otherwise.
float prompt_size(CellGrid& g, const char* title, const char* label, float current, float low, float high) {
    // The current size is offered without decimals: 20.6 appears as 21, and confirming it
    // untouched returns 21.
    char initial[32];
    std::snprintf(initial, sizeof initial, "%.0f", current);
    char answer[24] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(g.window, title, label, initial, answer, static_cast<int32_t>(sizeof answer), &length) !=
            KSTV_OK ||
        length == 0)
        return 0;
    const double value = leading_number(answer);
    // Written as a negated test so that a NaN would be refused along with zero and negative
    // numbers.
    if (!(value > 0)) return 0;
    // Both callers pass whole-number bounds, so rounding after the clamp cannot leave the range.
    // With 12 to 2000, 5 gives 12, 12.6 gives 13 and 9000 gives 2000.
    return std::round(std::clamp(static_cast<float>(value), low, high));
}

}  // namespace

void CellGrid::cells_menu() {
    if (window == nullptr) return;
    // The number in each entry is the id the switch below acts on, not a position: 13 stands
    // before 12. Entries can be reordered freely, but a new one needs an unused id and its own
    // case. Unhide is disabled only when nothing on that axis is hidden anywhere, so an enabled
    // entry can still find nothing to unhide in the selection.
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "insert_row"), 1, 0},
        {ui_text_c(spanish, "insert_column"), 2, 0},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "delete_row"), 3, 0},
        {ui_text_c(spanish, "delete_column"), 4, 0},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "hide_rows"), 7, 0},
        {ui_text_c(spanish, "unhide_rows"), 8, hidden_rows.empty() ? KSTV_MENU_DISABLED : 0u},
        {ui_text_c(spanish, "hide_columns"), 9, 0},
        {ui_text_c(spanish, "unhide_columns"), 10, hidden_cols.empty() ? KSTV_MENU_DISABLED : 0u},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "column_width_title"), 11, 0},
        {ui_text_c(spanish, "autofit_column_width"), 13, 0},
        {ui_text_c(spanish, "row_height_title"), 12, 0},
        {ui_text_c(spanish, "optimal_width_height"), 14, 0},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "clear_contents"), 5, 0},
        {ui_text_c(spanish, "format_cells"), 6, 0},
    };
    // Separators carry id 0, which has no case, so that and any other unlisted answer do nothing.
    switch (show_command_menu(items, static_cast<int32_t>(std::size(items)))) {
        case 1: insert_rows(); break;
        case 2: insert_columns(); break;
        case 3: delete_rows(); break;
        case 4: delete_columns(); break;
        case 5: clear_contents(); break;
        case 6: run_command_action("format.cells"); break;
        case 7: hide_rows(); break;
        case 8: unhide_rows(); break;
        case 9: hide_columns(); break;
        case 10: unhide_columns(); break;
        case 11: set_column_width(); break;
        case 12: set_row_height(); break;
        case 13: autofit_columns(); break;
        case 14: optimal_size(); break;
        default: break;
    }
}

namespace {

// Shared body of hiding rows (axis 0) and columns (any other axis). The open edit is committed
// first, then three refusals are tested; each sets a status text and leaves the hidden set as it
// was. Undo is recorded only after them, so a refused command adds no step.
void hide_lines(CellGrid& g, uint8_t axis) {
    g.commit_edit();
    const CellRect band = g.selection_rect();
    const int32_t first = axis == 0 ? band.first_row : band.first_col;
    const int32_t last = axis == 0 ? band.last_row : band.last_col;
    const int32_t frozen = axis == 0 ? g.frozen_rows : g.frozen_cols;
    LineRuns& hidden = axis == 0 ? g.hidden_rows : g.hidden_cols;
    const int32_t limit = axis_limit(axis);
    // `first` is the lowest line of the band, so this one comparison catches any overlap with the
    // frozen lines. With 2 frozen rows, a band starting at index 1 is refused and one starting at
    // 2 passes.
    if (frozen > 0 && first < frozen) {
        if (axis == 0) g.set_status(ui_text(g.spanish, "cannot_hide_frozen_rows"));
        else g.set_status(ui_text(g.spanish, "cannot_hide_frozen_columns"));
        return;
    }
    // Some line outside the band must stay shown: fewer hidden lines outside it than lines.
    const int64_t hidden_outside = hidden.size() - hidden.count_in(first, last);
    // On 16384 columns, a band of 0 to 16382 leaves one column outside; if that one is already
    // hidden, 1 < 1 fails and the command is refused. The sum needs size() to count lines, not
    // runs.
    const bool other_shown = hidden_outside < static_cast<int64_t>(limit) - (static_cast<int64_t>(last) - first + 1);
    if (!other_shown) {
        if (axis == 0) g.set_status(ui_text(g.spanish, "cannot_hide_all_rows"));
        else g.set_status(ui_text(g.spanish, "cannot_hide_all_columns"));
        return;
    }
    // The full length of the band, so the status text also counts lines in it that were hidden
    // before.
    const int64_t count = static_cast<int64_t>(last) - first + 1;
    if (count > kMaxHideRows) {
        g.set_status(ui_text(g.spanish, "selection_too_large_hide"));
        return;
    }
    g.record_undo();
    hidden.insert(first, last);
    const std::string n = std::to_string(count);
    if (axis == 0) g.set_status(n + ui_text_c(g.spanish, "row_s_hidden"));
    else g.set_status(n + ui_text_c(g.spanish, "column_s_hidden"));
    g.row_slots.clear();
    g.col_slots.clear();
    g.request_repaint();
}

// Counterpart of hide_lines, without its limits on frozen lines or band length. The number
// reported is that of lines really hidden in the band: for rows 2 to 5 with only row 3 hidden it
// is 1, where hiding the same band reports 4.
void unhide_lines(CellGrid& g, uint8_t axis) {
    g.commit_edit();
    const CellRect band = g.selection_rect();
    const int32_t first = axis == 0 ? band.first_row : band.first_col;
    const int32_t last = axis == 0 ? band.last_row : band.last_col;
    LineRuns& hidden = axis == 0 ? g.hidden_rows : g.hidden_cols;
    const int64_t count = hidden.count_in(first, last);
    if (count == 0) {
        if (axis == 0) g.set_status(ui_text(g.spanish, "no_hidden_rows_in"));
        else g.set_status(ui_text(g.spanish, "no_hidden_columns_in"));
        return;
    }
    g.record_undo();
    hidden.erase(first, last);
    const std::string n = std::to_string(count);
    if (axis == 0) g.set_status(n + ui_text_c(g.spanish, "row_s_unhidden"));
    else g.set_status(n + ui_text_c(g.spanish, "column_s_unhidden"));
    g.row_slots.clear();
    g.col_slots.clear();
    g.request_repaint();
}

}  // namespace

void CellGrid::hide_rows() { hide_lines(*this, 0); }
void CellGrid::hide_columns() { hide_lines(*this, 1); }
void CellGrid::unhide_rows() { unhide_lines(*this, 0); }
void CellGrid::unhide_columns() { unhide_lines(*this, 1); }

// The prompt starts from the width of the cursor's column, but the answer goes to every column of
// the selection, hidden ones included. A cancelled or unusable answer comes back as 0 and returns
// before undo is recorded.
void CellGrid::set_column_width() {
    if (window == nullptr) return;
    const CellRect band = selection_rect();
    const float width = prompt_size(*this, ui_text_c(spanish, "column_width"),
                                    ui_text_c(spanish, "width_px"), col_width(cursor_col), 12, 2000);
    if (width <= 0) return;
    record_undo();
    for (int32_t c = band.first_col; c <= band.last_col; ++c) col_widths[c] = width;
    col_slots.clear();
    char text[48];
    std::snprintf(text, sizeof text, "%s%.0f px", ui_text_c(spanish, "width"), width);
    set_status(text);
    request_repaint();
}

// Follows the same steps as set_column_width, with bounds of 8 to 600, and empties row_slots in
// place of col_slots.
void CellGrid::set_row_height() {
    if (window == nullptr) return;
    const CellRect band = selection_rect();
    const float height = prompt_size(*this, ui_text_c(spanish, "row_height"),
                                     ui_text_c(spanish, "height_px"), row_height(cursor_row), 8, 600);
    if (height <= 0) return;
    record_undo();
    for (int32_t r = band.first_row; r <= band.last_row; ++r) row_heights[r] = height;
    row_slots.clear();
    char text[48];
    std::snprintf(text, sizeof text, "%s%.0f px", ui_text_c(spanish, "height"), height);
    set_status(text);
    request_repaint();
}

// Measures nothing itself: it replaces the queue with the selected columns and asks for a repaint.
// Columns still queued from an earlier call are dropped.
void CellGrid::autofit_columns() {
    commit_edit();
    const CellRect band = selection_rect();
    autofit_queue.clear();
    for (int32_t c = std::max(band.first_col, 0); c <= std::min(band.last_col, kMaxCol); ++c) autofit_queue.push_back(c);
    request_repaint();
}

void CellGrid::optimal_size() {
    commit_edit();
    // Recorded after the typed text is committed and before any size changes; autofit_columns
    // records no step of its own.
    record_undo();
    autofit_rows();
    autofit_columns();
    set_status(ui_text(spanish, "optimal_width_height_applied"));
}

// The longer side of the selection decides the axis, and a tie goes to rows: 3 columns by 2 rows
// groups columns, while a single cell groups its row.
void CellGrid::group_selection() {
    const CellRect band = selection_rect();
    const bool columns = band.last_col - band.first_col > band.last_row - band.first_row;
    std::vector<OutlineGroup>& groups = columns ? col_groups : row_groups;
    const int32_t first = columns ? band.first_col : band.first_row;
    const int32_t last = columns ? band.last_col : band.last_row;
    // The level is computed before the new group joins the list, so it depends on the earlier
    // groups alone. Equal ranges are not merged; grouping twice adds two entries.
    groups.push_back({first, last, outline_level(groups, first, last), false});
    if (columns) set_status(ui_text(spanish, "columns_grouped_visual_only"));
    else set_status(ui_text(spanish, "rows_grouped_click_in"));
    request_repaint();
}

// Picks the axis by the same test as group_selection, so the same selection finds the group it
// made. The two tests must stay alike.
void CellGrid::ungroup_selection() {
    const CellRect band = selection_rect();
    const bool columns = band.last_col - band.first_col > band.last_row - band.first_row;
    std::vector<OutlineGroup>& groups = columns ? col_groups : row_groups;
    const int32_t first = columns ? band.first_col : band.first_row;
    const int32_t last = columns ? band.last_col : band.last_row;
    const size_t before = groups.size();
    // Only groups lying wholly inside the selection go. Ungrouping rows 3 to 10 removes a group of
    // 4 to 6 but keeps one of 2 to 5.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [&](const OutlineGroup& g) { return g.first >= first && g.last <= last; }),
                 groups.end());
    if (groups.size() == before) set_status(ui_text(spanish, "no_groups_to_ungroup"));
    else if (columns) set_status(ui_text(spanish, "columns_ungrouped"));
    else set_status(ui_text(spanish, "rows_ungrouped"));
    row_slots.clear();
    request_repaint();
}

}  // namespace kestova::calc
