// The view commands and toggles: view modes, zoom, frozen panes and split, full screen, display
// flags, the calculation mode, AutoComplete, the AutoFilter switch, a new window of the program
// and the tiling of the program's windows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cell_grid.hpp"
#include "window_system.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Zoom is a factor, not a percent: 0.1 is 10% and 4.0 is 400%. set_zoom clamps to these bounds, so
// menu choices and typed percents need no range check of their own.
constexpr float kMinZoom = 0.1f, kMaxZoom = 4.0f;
// Menu ids of the presets are the percents themselves, so this id has to differ from every preset
// offered in zoom_menu.
constexpr int32_t kCustomZoomId = 999;
constexpr int32_t kZoomAnswerBytes = 16;

// Rounds instead of truncating because a float factor can sit just below its percent: 1.15f is
// about 1.14999998, which truncation would show as 114 and rounding shows as 115.
std::string percent_text(float zoom) {
    return std::to_string(static_cast<long>(std::lround(static_cast<double>(zoom) * 100.0)));
}

}  // namespace

void CellGrid::set_view_mode(int32_t mode) {
    // The mode indexes both name tables below, which have three entries each, so anything outside
    // 0 to 2 is dropped before it is stored.
    if (mode < 0 || mode > 2) return;
    view_mode = mode;
    static const char* const kEnglish[] = {"Normal", "Page Break", "Page Layout"};
    static const char* const kSpanish[] = {"Normal", "Salto de página", "Diseño"};
    set_status(std::string(ui_text_c(spanish, "view")) + spanish_text(kEnglish[mode], kSpanish[mode]));
    request_repaint();
}

// Leaving mode 1 goes to mode 0, not back to the mode before it: from 2 the first call gives 1 and
// the second gives 0.
void CellGrid::toggle_page_break_preview() { set_view_mode(view_mode == 1 ? 0 : 1); }

void CellGrid::set_zoom(float factor) {
    // NaN is tested first because std::clamp compares with it, finds nothing out of range and
    // would hand the NaN back; it becomes 100% instead.
    zoom = std::isnan(factor) ? 1.0f : std::clamp(factor, kMinZoom, kMaxZoom);
    set_status("Zoom: " + percent_text(zoom) + "%");
    ensure_cursor_visible();
    request_repaint();
}

void CellGrid::zoom_menu() {
    if (window == nullptr) return;
    const char* custom = ui_text_c(spanish, "custom_title");
    const kstv_ui_menu_item items[] = {{"50%", 50, 0},   {"75%", 75, 0},   {"100%", 100, 0},
                                       {"150%", 150, 0}, {"200%", 200, 0}, {custom, kCustomZoomId, 0}};
    const int32_t id = show_command_menu(items, static_cast<int32_t>(std::size(items)));
    // Zero or a negative id picks no entry and leaves the zoom as it is.
    if (id <= 0) return;
    if (id != kCustomZoomId) {
        set_zoom(static_cast<float>(id) / 100.0f);
        return;
    }
    char answer[kZoomAnswerBytes] = {};
    int32_t length = 0;
    const std::string current = percent_text(zoom);
    if (kstv_ui_prompt_text(window, ui_text_c(spanish, "custom_zoom"),
                            ui_text_c(spanish, "percent_10_400"), current.c_str(), answer,
                            kZoomAnswerBytes, &length) != KSTV_OK ||
        length <= 0)
        return;
    char* end = nullptr;
    // Reading stops at the first character that is no digit, so "150%" gives 150. The upper and
    // lower limits are left to set_zoom: 5 becomes 0.05 and is raised to 10%, 1000 becomes 10.0
    // and is cut to 400%.
    const long value = std::strtol(answer, &end, 10);
    if (end == answer || value <= 0) return;  // no digits, or nothing to zoom to
    set_zoom(static_cast<float>(static_cast<double>(value) / 100.0));
}

namespace {

// A freeze replaces a split: the split ends with its own message.
void end_split_for_freeze(CellGrid& g) {
    // Comes before the split test, so an edit in progress is committed ahead of every freeze
    // command, with or without a split.
    g.commit_edit();
    if (!g.split_view) return;
    g.split_view = false;
    g.set_status(ui_text(g.spanish, "split_removed_freeze_replaces"));
}

// Sets the frozen area from counts, not indexes: with the cursor at column 2 and row 3, columns 0
// and 1 and rows 0 to 2 are frozen, so the cursor's cell is the first one that scrolls. Splits go
// through here too and share the same counts.
void freeze_at(CellGrid& g, int32_t cols, int32_t rows) {
    g.frozen_cols = std::clamp(cols, 0, kMaxCol);
    g.frozen_rows = std::clamp(rows, 0, kMaxRow);
    // The scroll position is only ever raised, so the scrolling part starts no earlier than the
    // first unfrozen cell: with 2 frozen columns, 0 becomes 2 and 10 stays 10.
    g.scroll_col = std::max(g.scroll_col, g.frozen_cols);
    g.scroll_row = std::max(g.scroll_row, g.frozen_rows);
}

}  // namespace

void CellGrid::freeze_panes() {
    end_split_for_freeze(*this);
    freeze_at(*this, cursor_col, cursor_row);
    request_repaint();
}

void CellGrid::freeze_top_row() {
    end_split_for_freeze(*this);
    // Replaces the row count and keeps the column count: 2 columns and 5 rows frozen become 2
    // columns and 1 row. freeze_first_column does the reverse.
    freeze_at(*this, frozen_cols, 1);
    request_repaint();
}

void CellGrid::freeze_first_column() {
    end_split_for_freeze(*this);
    freeze_at(*this, 1, frozen_rows);
    request_repaint();
}

// Clears both directions at once. An active split ends as well, because its panes are held in the
// same frozen counts.
void CellGrid::unfreeze_panes() {
    if (split_view) {
        split_view = false;
        set_status(ui_text(spanish, "split_removed"));
    }
    frozen_cols = frozen_rows = 0;
    request_repaint();
}

void CellGrid::toggle_freeze() {
    if (has_frozen_panes()) unfreeze_panes();
    else freeze_panes();
}

void CellGrid::freeze_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "freeze_panes"), 1, has_frozen_panes() ? KSTV_MENU_CHECKED : 0u},
        {ui_text_c(spanish, "freeze_top_row"), 2, 0},
        {ui_text_c(spanish, "freeze_first_column"), 3, 0},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "unfreeze_panes"), 4, 0},
    };
    switch (show_command_menu(items, static_cast<int32_t>(std::size(items)))) {
        // The checked entry is a toggle, so choosing it while panes are frozen releases them;
        // entry 4 releases them in any state.
        case 1: toggle_freeze(); break;
        case 2: freeze_top_row(); break;
        case 3: freeze_first_column(); break;
        case 4: unfreeze_panes(); break;
        default: break;
    }
}

// A split is a freeze at the cursor plus the split_view flag. Starting one overwrites the counts
// of an earlier freeze, and ending it sets them to zero instead of bringing that freeze back.
void CellGrid::toggle_split() {
    if (split_view) {
        split_view = false;
        frozen_cols = frozen_rows = 0;
        set_status(ui_text(spanish, "split_removed"));
    } else {
        commit_edit();
        split_view = true;
        split_col = cursor_col;
        split_row = cursor_row;
        freeze_at(*this, cursor_col, cursor_row);
        set_status(ui_text(spanish, "split_active"));
    }
    request_repaint();
}

void CellGrid::toggle_fullscreen() {
    if (window == nullptr) return;
    full_screen = !full_screen;
    // Each toolkit call needs a minimum interface level: 4 for full screen, 5 for hiding the
    // window chrome. A toolkit that reports no level counts as 0, and both calls are skipped.
    const int32_t abi = window_system().toolkit_abi != nullptr ? window_system().toolkit_abi() : 0;
    if (abi > 3) kstv_ui_set_fullscreen(window, full_screen ? 1 : 0);
    if (abi > 4) kstv_ui_set_chrome_visible(window, full_screen ? 0 : 1);
    if (full_screen) set_status(ui_text(spanish, "full_screen_on"));
    else set_status(ui_text(spanish, "full_screen_off"));
    request_repaint();
}

void CellGrid::toggle_gridlines() {
    show_gridlines = !show_gridlines;
    request_repaint();
}

void CellGrid::toggle_headings() {
    show_headings = !show_headings;
    request_repaint();
}

void CellGrid::toggle_show_formulas() {
    show_formulas = !show_formulas;
    request_repaint();
}

void CellGrid::toggle_value_highlight() {
    value_highlight = !value_highlight;
    if (value_highlight) set_status(ui_text(spanish, "value_highlighting_on"));
    else set_status(ui_text(spanish, "value_highlighting_off"));
    request_repaint();
}

void CellGrid::toggle_status_bar() {
    show_status_bar = !show_status_bar;
    if (show_status_bar) set_status(ui_text(spanish, "status_bar_shown"));
    else set_status(ui_text(spanish, "status_bar_hidden"));
    request_repaint();
}

void CellGrid::toggle_assist_panel() {
    assist_panel_visible = !assist_panel_visible;
    request_repaint();
}

void CellGrid::toggle_auto_spell() {
    auto_spellcheck = !auto_spellcheck;
    if (auto_spellcheck) set_status(ui_text(spanish, "autospellcheck_on"));
    else set_status(ui_text(spanish, "autospellcheck_off"));
    request_repaint();
}

// held_sheets lists the sheets whose bulk update this grid has opened. Each begin must be matched
// by one end, so the list is filled only when empty and cleared once its sheets are closed.
void CellGrid::toggle_auto_calc() {
    if (sheet == nullptr) return;
    // Committed before the flag flips, so a pending edit goes in under the calculation mode it was
    // typed in.
    commit_edit();
    auto_calc = !auto_calc;
    if (!auto_calc) {
        // Manual: every sheet stays in an open bulk update, so no edit recalculates it.
        if (held_sheets.empty())
            for (const auto& state : sheets)
                if (state->sheet != nullptr) {
                    kstv_sheet_begin_bulk(state->sheet);
                    held_sheets.push_back(state->sheet);
                }
        recalc_pending = !held_sheets.empty();
        set_status(ui_text(spanish, "manual_calculation_press_f9"));
    } else {
        for (kstv_sheet* held : held_sheets) kstv_sheet_end_bulk(held);
        held_sheets.clear();
        recalc_pending = false;
        kstv_sheet_recalc_all(sheet);
        set_status(ui_text(spanish, "automatic_calculation_on"));
    }
    request_repaint();
}

void CellGrid::recalculate() {
    if (sheet == nullptr) return;
    commit_edit();
    // Manual mode with no held sheets has no bulk update to close, so it takes the direct
    // recalculation too.
    if (auto_calc || held_sheets.empty()) {
        kstv_sheet_recalc_all(sheet);
    } else {
        // Closing the bulk update recalculates each held sheet; reopening keeps manual mode.
        for (kstv_sheet* held : held_sheets) kstv_sheet_end_bulk(held);
        // A second pass, so all held sheets are closed before the first is reopened. The list
        // itself stays unchanged, which keeps the later closing in toggle_auto_calc matched.
        for (kstv_sheet* held : held_sheets) kstv_sheet_begin_bulk(held);
    }
    request_repaint();
}

void CellGrid::toggle_autocomplete() {
    autocomplete_enabled = !autocomplete_enabled;
    // Drops the current completion text, which would otherwise outlast the switch.
    if (!autocomplete_enabled) autocomplete_text.clear();
    if (autocomplete_enabled) set_status(ui_text(spanish, "autocomplete_on"));
    else set_status(ui_text(spanish, "autocomplete_off"));
    request_repaint();
}

void CellGrid::toggle_autofilter() {
    // Either flag counts as on, so one call clears the switch, the criteria and the filtered rows
    // together.
    if (autofilter_on || filter_active) {
        autofilter_on = false;
        autofilter_criteria.clear();
        filter_active = false;
        filtered_rows.clear();
        request_repaint();
        return;
    }
    commit_edit();
    CellRect range = selection_rect();  // widened to the merged ranges it touches
    if (range.first_col == range.last_col && range.first_row == range.last_row) {
        // A single cell grows to its current region of filled cells.
        const auto filled = [this](int32_t c, int32_t r) { return !cell_input(c, r).empty(); };
        const int32_t col = range.first_col;
        // The cell's own column fixes top and bottom first, then the top row fixes left and right.
        // From B3, with B1:B5 and A1:D1 filled, the range becomes A1:D5. Gaps elsewhere are not
        // looked at, and the starting cell itself may be empty.
        int32_t top = range.first_row, bottom = range.first_row, left = col, right = col;
        while (top > 0 && filled(col, top - 1)) --top;
        while (bottom < kMaxRow && filled(col, bottom + 1)) ++bottom;
        while (left > 0 && filled(left - 1, top)) --left;
        while (right < kMaxCol && filled(right + 1, top)) ++right;
        range = CellRect{left, top, right, bottom};
    }
    // FilterRange takes both columns and then both rows, unlike CellRect, which takes one corner
    // and then the other.
    autofilter_range = FilterRange{range.first_col, range.last_col, range.first_row, range.last_row};
    autofilter_criteria.clear();
    autofilter_on = true;
    request_repaint();
}

void CellGrid::open_new_window() {
    const WindowSystem& system = window_system();
    // Without a way to find the executable the name stays empty, which leads to the failure
    // message below and starts nothing.
    const std::string program = system.own_executable != nullptr ? system.own_executable() : std::string();
    // The new process gets the external-data source, never this workbook's path; one argument,
    // passed as it is.
    std::vector<std::string> args;
    if (!ext_data_path.empty()) args.push_back(ext_data_path);
    if (!program.empty() && start_program(program, args) >= 0)
        set_status(ui_text(spanish, "new_window_opened"));
    else
        set_status(ui_text(spanish, "could_not_open_new"));
    request_repaint();
}

void CellGrid::arrange_windows() {
    const WindowSystem& system = window_system();
    const std::vector<kstv_ui_window*> windows =
        system.top_windows != nullptr ? system.top_windows(*this) : std::vector<kstv_ui_window*>{};
    // A system that cannot list its windows yields an empty list and ends here as well.
    if (windows.size() < 2) {
        set_status(ui_text(spanish, "only_one_window_open"));
        request_repaint();
        return;
    }
    ScreenRect area;
    if (system.work_area == nullptr || !system.work_area(&area)) return;  // nowhere to tile
    // Tiles and windows are paired by index, so tile_windows must return at least one tile per
    // window.
    const std::vector<ScreenRect> tiles = tile_windows(static_cast<int32_t>(windows.size()), area);
    for (size_t i = 0; i < windows.size(); ++i)
        if (system.place_window != nullptr) system.place_window(windows[i], tiles[i]);
    set_status(ui_text(spanish, "windows_arranged"));
    request_repaint();
}

}  // namespace kestova::calc
