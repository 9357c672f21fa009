// Number formats over whole rows, whole columns and the sheet: the lookup through the layers, the
// field-by-field writing of a cell's own entries, and the selection-wide change that keeps a
// whole-column or whole-sheet selection to one record per line.
#include <algorithm>
#include <vector>

#include "formatting.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

bool block_too_large(const CellRect& rect) {
    const bool all_cols = rect.first_col == 0 && rect.last_col == kMaxCol;
    const bool all_rows = rect.first_row == 0 && rect.last_row == kMaxRow;
    if (all_cols || all_rows) return false;
    return rect_cells(rect.first_col, rect.first_row, rect.last_col, rect.last_row) > kMaxFormattedCells;
}

bool CellGrid::selection_too_large() {
    if (!block_too_large(selection_rect())) return false;
    set_status(ui_text(spanish, "selection_too_large_select"));
    request_repaint();
    return true;
}

NumberFormat CellGrid::inherited_format(int32_t col, int32_t row) const { return format_layers.at(col, row); }

NumberFormat CellGrid::cell_number_format(int32_t col, int32_t row) const {
    NumberFormat f = format_layers.empty() ? NumberFormat{} : inherited_format(col, row);
    const uint64_t key = cell_key(col, row);
    if (const auto it = number_formats.find(key); it != number_formats.end()) f.kind = it->second;
    if (const auto it = decimals.find(key); it != decimals.end()) f.decimals = it->second;
    if (const auto it = custom_formats.find(key); it != custom_formats.end()) f.custom = it->second;
    return f;
}

void CellGrid::write_cell_format(int32_t col, int32_t row, const NumberFormat& format) {
    const NumberFormat under = format_layers.empty() ? NumberFormat{} : inherited_format(col, row);
    const uint64_t key = cell_key(col, row);
    if (format.kind == under.kind) number_formats.erase(key);
    else number_formats[key] = format.kind;
    if (format.decimals == under.decimals) decimals.erase(key);
    else decimals[key] = format.decimals;
    if (format.custom == under.custom) custom_formats.erase(key);
    else custom_formats[key] = format.custom;
}

bool CellGrid::reformat_rect(const CellRect& sel, const std::function<void(NumberFormat&)>& change) {
    if (sel.empty()) return true;
    if (block_too_large(sel)) return false;
    const bool all_cols = sel.first_col == 0 && sel.last_col == kMaxCol;
    const bool all_rows = sel.first_row == 0 && sel.last_row == kMaxRow;
    auto changed = [&](NumberFormat f) {
        change(f);
        return f;
    };
    if (!all_cols && !all_rows) {
        for (int32_t r = sel.first_row; r <= sel.last_row; ++r)
            for (int32_t c = sel.first_col; c <= sel.last_col; ++c) write_cell_format(c, r, changed(cell_number_format(c, r)));
        return true;
    }

    // The cells inside with entries of their own, as they show now, changed; written once the
    // layers are in place.
    auto inside = [&](int32_t c, int32_t r) {
        return c >= sel.first_col && c <= sel.last_col && r >= sel.first_row && r <= sel.last_row;
    };
    std::vector<uint64_t> keys;
    for (const auto& entry : number_formats) keys.push_back(entry.first);
    for (const auto& entry : decimals) keys.push_back(entry.first);
    for (const auto& entry : custom_formats) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::pair<uint64_t, NumberFormat>> updates;
    for (uint64_t key : keys)
        if (inside(key_col(key), key_row(key))) updates.emplace_back(key, changed(cell_number_format(key_col(key), key_row(key))));
    auto has_entry = [&](int32_t c, int32_t r) {
        const uint64_t key = cell_key(c, r);
        return number_formats.count(key) > 0 || decimals.count(key) > 0 || custom_formats.count(key) > 0;
    };
    FormatLayers& layers = format_layers;
    if (all_cols && !all_rows) {
        // Whole rows: a styled column's cells in a row without a layer keep the column's format,
        // changed, as entries of their own.
        for (const auto& [c, cf] : layers.cols)
            for (int32_t r = sel.first_row; r <= sel.last_row; ++r)
                if (layers.rows.count(r) == 0 && !has_entry(c, r)) updates.emplace_back(cell_key(c, r), changed(cf));
        layers.change_rows(sel.first_row, sel.last_row, changed);
    } else if (all_rows && !all_cols) {
        for (const auto& [r, rf] : layers.rows)
            for (int32_t c = sel.first_col; c <= sel.last_col; ++c)
                if (!has_entry(c, r)) updates.emplace_back(cell_key(c, r), changed(rf));
        layers.change_cols(sel.first_col, sel.last_col, changed);
    } else {
        layers.change_all(change);
    }
    // A row equal to the sheet goes only while no column layer lies under it.
    layers.drop_cols_like_sheet();
    if (layers.cols.empty())
        for (auto it = layers.rows.begin(); it != layers.rows.end();)
            it = it->second == layers.sheet ? layers.rows.erase(it) : std::next(it);
    for (const auto& [key, f] : updates) write_cell_format(key_col(key), key_row(key), f);
    return true;
}

}  // namespace kestova::calc
