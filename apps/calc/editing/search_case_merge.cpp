// Find & Replace over input texts, Find & Select over shown texts, change case of text cells, and
// merging and splitting the selection.
#include <algorithm>
#include <cstring>

#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

// Works on the text each cell stores, whereas find_select reads the text it displays. The pending
// edit is committed before the dialog opens, so what the user was typing takes part in the search.
void CellGrid::find_replace() {
    if (window == nullptr || sheet == nullptr) return;
    if (blocked_by_protection()) return;
    commit_edit();
    char find_text[256] = {}, replace_text[256] = {};
    kstv_ui_form_field fields[4] = {};
    fields[0].kind = 0;
    fields[0].label = ui_text_c(spanish, "find_what");
    fields[0].text = find_text;
    fields[0].text_capacity = sizeof find_text;
    fields[1].kind = 0;
    fields[1].label = ui_text_c(spanish, "replace_with");
    fields[1].text = replace_text;
    fields[1].text_capacity = sizeof replace_text;
    fields[2].kind = 1;
    fields[2].label = ui_text_c(spanish, "match_case");
    fields[3].kind = 1;
    fields[3].label = ui_text_c(spanish, "within_selection_only");
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "find_replace"), fields, 4) != 1) return;
    const std::string find(find_text, strnlen(find_text, sizeof find_text));
    const std::string replacement(replace_text, strnlen(replace_text, sizeof replace_text));
    if (find.empty()) return;
    const bool match_case = fields[2].checked != 0;
    // The scope is inclusive at both ends: either the selection or everything from A1 to the last
    // used column and row. Negative bounds mean that the sheet holds nothing to search.
    CellRect scope;
    if (fields[3].checked != 0) {
        scope = selection_rect();
    } else {
        int32_t max_col = -1, max_row = -1;
        kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
        if (max_col < 0 || max_row < 0) {
            set_status(ui_text(spanish, "no_matches"));
            request_repaint();
            return;
        }
        scope = CellRect{0, 0, max_col, max_row};
    }
    // Without case matching only the pattern is lowered here. The input goes to
    // replace_all_occurrences unchanged, together with match_case, because its result is written
    // back and must keep the case of the text around each match.
    const std::string pattern = match_case ? find : ascii_lower(find);
    int64_t total = 0, changed_cells = 0;
    bool undo_taken = false;
    // Only filled cells can hold the text: the walk visits those of the scope, row by row.
    int32_t col = -1, row = -1;
    // The position lives in col and row, which each call advances from the last cell returned, so
    // rewriting the current cell does not lose the place of the walk.
    while (kstv_sheet_next_cell(sheet, scope.first_col, scope.first_row, scope.last_col, scope.last_row, &col, &row) == 1) {
        const std::string input = read_api_string(&kstv_sheet_cell_input, sheet, col, row);
        if (input.empty()) continue;
        int64_t found = 0;
        const std::string result = replace_all_occurrences(input, pattern, replacement, match_case, &found);
        // A replacement can reproduce the text it replaced, such as "a" by "a" with case matched.
        // Such a cell is neither written nor counted.
        if (found == 0 || result == input) continue;
        // The undo step is taken just before the first write, so a search without matches adds
        // none, and one step covers all the cells of the run.
        if (!undo_taken) {
            record_undo();
            undo_taken = true;
        }
        kstv_error err{};
        // A text the engine refuses keeps the cell as it was and is not counted.
        if (kstv_sheet_set_cell(sheet, col, row, result.c_str(), &err) != KSTV_OK) {
            kstv_log_warn("calc", err.message);
            continue;
        }
        // Both counters move only after the engine has accepted the text. Two cells with 2 and 1
        // occurrences report 3 replacements in 2 cells.
        ++changed_cells;
        total += found;
    }
    if (changed_cells > 0)
        set_status(std::string(ui_text_c(spanish, "replacements")) + std::to_string(total) +
                   ui_text_c(spanish, "in_word") + std::to_string(changed_cells) + ui_text_c(spanish, "cells_suffix"));
    else
        set_status(ui_text(spanish, "no_matches"));
    request_repaint();
}

// Selects the next cell whose displayed text contains the needle, ignoring ASCII case. Only the
// active cell moves and no cell is written, so neither an undo step nor the protection check is
// involved.
void CellGrid::find_select() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    char answer[256] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(window, ui_text_c(spanish, "find_select_title"),
                            ui_text_c(spanish, "find_what"), "", answer, static_cast<int32_t>(sizeof answer),
                            &length) != KSTV_OK ||
        length <= 0)
        return;
    const std::string needle = ascii_lower(std::string(answer, strnlen(answer, sizeof answer)));
    if (needle.empty()) return;
    int32_t max_col = -1, max_row = -1;
    kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
    if (max_col < 0 || max_row < 0) {
        set_status(ui_text(spanish, "no_matches"));
        request_repaint();
        return;
    }
    // The cells are numbered row by row from the one after the start, wrapping to A1 and ending
    // with the start itself (64-bit numbers: the used rectangle may hold 1.7e10 cells). Empty
    // cells show nothing, so only filled ones are read.
    const int32_t start_col = std::min(max_col, cursor_col), start_row = std::min(max_row, cursor_row);
    const auto matches = [&](int32_t c, int32_t r) {
        const std::string shown = ascii_lower(cell_display_text(c, r));
        return !shown.empty() && shown.find(needle) != std::string::npos;
    };
    int32_t found_col = -1, found_row = -1;
    int32_t c = start_col, r = start_row;
    // First pass: the walk resumes after the start cell and runs to the end of the used rectangle,
    // so a repeated search moves on from the match it selected last.
    while (kstv_sheet_next_cell(sheet, 0, start_row, max_col, max_row, &c, &r) == 1)
        if (matches(c, r)) {
            found_col = c;
            found_row = r;
            break;
        }
    if (found_col < 0) {
        c = r = -1;
        while (kstv_sheet_next_cell(sheet, 0, 0, max_col, start_row, &c, &r) == 1) {
            // The second pass covers whole rows down to start_row, so it must stop once it is past
            // the start cell. With max_col 3 and the start at B2, B2 has number 1 * 4 + 1 = 5 and
            // is still tested, while C2 has number 6 and ends the walk.
            if (static_cast<int64_t>(r) * (max_col + 1) + c > static_cast<int64_t>(start_row) * (max_col + 1) + start_col)
                break;
            if (matches(c, r)) {
                found_col = c;
                found_row = r;
                break;
            }
        }
    }
    if (found_col < 0) {
        set_status(ui_text(spanish, "no_matches"));
        request_repaint();
        return;
    }
    set_active_cell(found_col, found_row);
    ensure_cursor_visible();
    set_status(std::string(ui_text_c(spanish, "found")) + a1_reference(found_col, found_row));
    request_repaint();
}

void CellGrid::change_case() {
    if (window == nullptr) return;
    commit_edit();
    // The position in this list is the mode handed to change_case_to and on to convert_case, so
    // the order of the items must not change on its own. A result outside 0 to 4 does nothing.
    const char* const items[] = {
        ui_text_c(spanish, "uppercase"),     ui_text_c(spanish, "lowercase"),
        ui_text_c(spanish, "title_case"),    ui_text_c(spanish, "sentence_case"), ui_text_c(spanish, "toggle_case"),
    };
    const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "change_case"),
                                               items, 5, 0, nullptr);
    if (chosen >= 0 && chosen <= 4) change_case_to(chosen);
}

void CellGrid::change_case_to(int32_t mode) {
    if (sheet == nullptr || mode < 0 || mode > 4) return;
    if (blocked_by_protection()) return;
    record_undo();
    // The cells are collected before any is written, so the walk over the selection is finished
    // when the contents start to change.
    std::vector<std::pair<int32_t, int32_t>> texts;
    for_each_selected_cell([&](int32_t c, int32_t r) {
        if (kstv_sheet_cell_kind(sheet, c, r) == 2) texts.emplace_back(c, r);
    });
    bool changed = false;
    for (const auto& [c, r] : texts) {
        const std::string input = read_api_string(&kstv_sheet_cell_input, sheet, c, r);
        if (input.empty()) continue;
        const std::string converted = convert_case(input, mode);
        // Text already in the wanted case is not written again, and if no cell changes the status
        // says there was nothing to change.
        if (converted == input) continue;
        kstv_error err{};
        if (kstv_sheet_set_cell(sheet, c, r, converted.c_str(), &err) != KSTV_OK) kstv_log_warn("calc", err.message);
        else changed = true;
    }
    if (changed) set_status(ui_text(spanish, "case_changed"));
    else set_status(ui_text(spanish, "no_text_to_change"));
    request_repaint();
}

namespace {

// Both rectangles include their last column and row, so sharing a single cell counts. B2:C3 and
// C3:D4 meet in C3, while B2:C3 and D2:E3 are only neighbours and give false.
bool intersects(const MergeRange& m, const CellRect& r) {
    return !(m.last_col < r.first_col || m.first_col > r.last_col || m.last_row < r.first_row || m.first_row > r.last_row);
}

}  // namespace

void CellGrid::merge_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "merge_center"), 1, 0},
        {ui_text_c(spanish, "merge_across"), 2, 0},
        {ui_text_c(spanish, "merge_cells"), 3, 0},
        {"", 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "unmerge_cells"), 4, 0},
    };
    // The menu answers with the id given in the item, not its position. The flags passed to merge
    // are across, then center.
    switch (show_command_menu(items, 5)) {
        case 1: merge(false, true); break;
        case 2: merge(true, false); break;
        case 3: merge(false, false); break;
        case 4: unmerge(); break;
        default: break;
    }
}

// Records merged ranges under the key of their top-left cell. The contents of the covered cells
// are not touched here. Merging across needs at least two columns, the other forms at least two
// cells; a smaller selection returns before an undo step is taken.
void CellGrid::merge(bool across, bool center) {
    const CellRect r = selection_rect();
    if (across ? r.first_col == r.last_col : (r.first_col == r.last_col && r.first_row == r.last_row)) return;
    record_undo();
    // Every old range that touches the selection is dropped whole, even where it reaches outside,
    // so the new ranges never overlap an existing one.
    for (auto it = merges.begin(); it != merges.end();) {
        if (intersects(it->second, r)) it = merges.erase(it);
        else ++it;
    }
    if (across) {
        // One range per row: A1:C3 becomes A1:C1, A2:C2 and A3:C3.
        for (int32_t row = r.first_row; row <= r.last_row; ++row)
            merges[cell_key(r.first_col, row)] = MergeRange{r.first_col, row, r.last_col, row};
    } else {
        merges[cell_key(r.first_col, r.first_row)] = MergeRange{r.first_col, r.first_row, r.last_col, r.last_row};
    }
    if (center) {
        // center_merged_cell: the top-left cell's own style, centred.
        CellStyle style = cell_style(r.first_col, r.first_row);
        style.h_align = 2;
        cell_styles[cell_key(r.first_col, r.first_row)] = style;
    }
    set_active_cell(r.first_col, r.first_row);
    request_repaint();
}

void CellGrid::unmerge() {
    if (merges.empty()) return;
    const CellRect r = selection_rect();
    // Checked ahead of record_undo so that a selection touching no merged range leaves no empty
    // undo step.
    if (std::none_of(merges.begin(), merges.end(), [&](const auto& entry) { return intersects(entry.second, r); })) return;
    record_undo();
    for (auto it = merges.begin(); it != merges.end();) {
        if (intersects(it->second, r)) it = merges.erase(it);
        else ++it;
    }
    request_repaint();
}

}  // namespace kestova::calc
