// Copy, Cut and Paste through the system clipboard as tab-separated text headed by the source tag
// "[KSTV-SRC:c,r]" CR LF; a tagged paste moves the relative references of copied formulas. A
// clipboard without text but with a PNG picture (another program copied a picture) pastes it as
// a picture object at the active cell.
#include <algorithm>

#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kBulkPaste = 64;  // more cells than this are pasted in one bulk update
constexpr int64_t kMaxCopyCells = 1000000;

std::string clipboard_get_text() {
    int32_t length = 0;
    if (kstv_ui_clipboard_get_text(nullptr, 0, &length) != KSTV_OK || length <= 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int32_t got = 0;
    if (kstv_ui_clipboard_get_text(text.data(), length + 1, &got) != KSTV_OK) return {};
    text.resize(std::min(static_cast<size_t>(std::max(got, 0)), static_cast<size_t>(length)));
    return text;
}

void clipboard_set_text(const std::string& text) {
    kstv_ui_clipboard_set_text(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
}

}  // namespace

void CellGrid::copy_selection() {
    if (editing && cursor_col == anchor_col && cursor_row == anchor_row) {
        clipboard_set_text(edit_text);
        return;
    }
    CellRect block = selection_rect();
    // A huge block (whole columns, the whole sheet) stops at the used range's edge, past which
    // every cell is empty, so the text stays small.
    const int64_t area = (static_cast<int64_t>(block.last_col) - block.first_col + 1) *
                         (static_cast<int64_t>(block.last_row) - block.first_row + 1);
    if (area > kMaxCopyCells) {
        const CellRect used = used_rect();
        block.last_col = std::max(block.first_col, std::min(block.last_col, used.last_col));
        block.last_row = std::max(block.first_row, std::min(block.last_row, used.last_row));
    }
    std::string text = "[KSTV-SRC:" + std::to_string(block.first_col) + "," + std::to_string(block.first_row) + "]\r\n";
    std::vector<std::vector<std::string>> values;
    for (int32_t r = block.first_row; r <= block.last_row; ++r) {
        std::vector<std::string>& shown = values.emplace_back();
        for (int32_t c = block.first_col; c <= block.last_col; ++c) {
            if (c > block.first_col) text += '\t';
            const bool filled = sheet != nullptr && kstv_sheet_cell_kind(sheet, c, r) != 0;
            text += tsv_quote(filled ? cell_input(c, r) : std::string());
            shown.push_back(filled ? cell_engine_display(c, r) : std::string());
        }
        text += "\r\n";
    }
    clipboard_set_text(text);
    copied_text = std::move(text);
    copied_values = std::move(values);
}

void CellGrid::cut_selection() {
    copy_selection();
    clear_contents();
}

void CellGrid::paste(int32_t mode) {
    if (blocked_by_protection()) return;
    const std::string text = clipboard_get_text();
    if (text.empty()) {
        paste_clipboard_picture();
        return;
    }
    const SourceTag tag = parse_source_tag(text);
    // What was typed is written first: the paste then comes on top of it as its own undo step.
    commit_edit();
    if (edit_rejected) {
        request_repaint();
        return;
    }
    std::vector<std::vector<std::string>> table = tsv_parse(tag.rest);
    if (table.empty() || sheet == nullptr) {
        request_repaint();
        return;
    }
    bool internal = tag.internal;
    if (mode == 1 && internal) {
        // The values shown when this very text was copied; another text pastes as formulas.
        if (text == copied_text) {
            for (size_t i = 0; i < table.size(); ++i)
                for (size_t j = 0; j < table[i].size(); ++j) {
                    std::string& cell = table[i][j];
                    if (cell.size() < 2 || cell[0] != '=') continue;
                    cell = i < copied_values.size() && j < copied_values[i].size() ? copied_values[i][j] : std::string();
                }
        }
    }
    record_undo();
    const CellRect selection = selection_rect();
    const int32_t origin_col = selection.first_col, origin_row = selection.first_row;
    int64_t max_col = origin_col, max_row = origin_row;
    size_t cells = 0;
    for (const auto& row : table) cells += row.size();
    const bool bulk = cells > kBulkPaste;
    if (bulk) kstv_sheet_begin_bulk(sheet);
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = 0; j < table[i].size(); ++j) {
            const int64_t target_col = mode == 2 ? origin_col + static_cast<int64_t>(i) : origin_col + static_cast<int64_t>(j);
            const int64_t target_row = mode == 2 ? origin_row + static_cast<int64_t>(j) : origin_row + static_cast<int64_t>(i);
            if (target_col > kMaxCol || target_row > kMaxRow) continue;
            std::string cell = table[i][j];
            if (internal) {
                const int64_t dcols = target_col - static_cast<int64_t>(j) - tag.col;
                const int64_t drows = target_row - static_cast<int64_t>(i) - tag.row;
                cell = shifted_input(cell, dcols, drows);
            }
            kstv_error err{};
            if (kstv_sheet_set_cell(sheet, static_cast<int32_t>(target_col), static_cast<int32_t>(target_row), cell.c_str(),
                                    &err) != KSTV_OK)
                kstv_log_warn("calc", err.message);
            max_col = std::max(max_col, target_col);
            max_row = std::max(max_row, target_row);
        }
    if (bulk) kstv_sheet_end_bulk(sheet);
    anchor_col = origin_col;
    anchor_row = origin_row;
    cursor_col = static_cast<int32_t>(std::min<int64_t>(max_col, kMaxCol));
    cursor_row = static_cast<int32_t>(std::min<int64_t>(max_row, kMaxRow));
    ensure_cursor_visible();
    request_repaint();
}

void CellGrid::paste_special() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "formulas_normal_paste"), 1, 0},
        {ui_text_c(spanish, "values_only"), 2, 0},
        {ui_text_c(spanish, "transpose"), 3, 0},
    };
    const int32_t chosen = show_command_menu(items, 3);
    if (chosen >= 1 && chosen <= 3) paste(chosen - 1);
}

}  // namespace kestova::calc
