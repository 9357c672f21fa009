// Three range tools of the Data ribbon: Consolidate (the numbers of up to three ranges reduced to
// one value in the active cell), Remove Duplicates (rows whose selected columns repeat an earlier
// row dropped, whole rows of the table packed upward) and Text to Columns (the first column's
// texts split across the next ones, after asking before contents are replaced).
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "data_dialogs.hpp"
#include "data_messages.hpp"
#include "data_support.hpp"
#include "data_texts.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

void CellGrid::consolidate() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    DialogForm form;
    form.text(ui_text_c(spanish, "range_1"), "", 48);
    form.text(ui_text_c(spanish, "range_2_optional"), "", 48);
    form.text(ui_text_c(spanish, "range_3_optional"), "", 48);
    form.choice(ui_text_c(spanish, "function"), ui_text_c(spanish, "sum_count_average_max"), 0);
    if (!form.run(window, ui_text_c(spanish, "consolidate"), &data_form_dialog)) return;
    double sum = 0, max = 0, min = 0;
    int64_t count = 0;
    for (size_t i = 0; i < 3; ++i) {
        CellRect r;
        const std::string text = form.text_of(i);
        if (text.empty() || !parse_range(text, &r.first_col, &r.first_row, &r.last_col, &r.last_row)) continue;
        // Cells past the used range hold no number.
        const CellRect cells = clip_to_used(*this, r);
        for (int32_t row = cells.first_row; row <= cells.last_row; ++row)
            for (int32_t col = cells.first_col; col <= cells.last_col; ++col) {
                if (!cell_is_numeric(col, row)) continue;
                const double v = kstv_sheet_cell_number(sheet, col, row);
                if (!std::isfinite(v)) continue;
                max = count == 0 ? v : std::max(max, v);
                min = count == 0 ? v : std::min(min, v);
                sum += v;
                ++count;
            }
    }
    const int32_t function = form.selected(3);
    if (function != 1 && count == 0) {
        set_status(ui_text(spanish, "no_numeric_data_in"));
        request_repaint();
        return;
    }
    double result = sum;
    if (function == 1) result = static_cast<double>(count);
    else if (function == 2) result = sum / static_cast<double>(count);
    else if (function == 3) result = max;
    else if (function == 4) result = min;
    if (blocked_by_protection()) return;
    record_undo();
    kstv_sheet_set_cell(sheet, cursor_col, cursor_row, number_input_text(result).c_str(), nullptr);
    set_status(ui_text(spanish, "data_consolidated"));
    request_repaint();
}

namespace {

// The rectangle widened left and right while the next column holds an input in its first row,
// as the current region grows: the rows of the table the selection lies in.
CellRect widen_over_first_row(const CellGrid& g, CellRect r) {
    while (r.first_col > 0 && !g.cell_input(r.first_col - 1, r.first_row).empty()) --r.first_col;
    while (r.last_col < kMaxCol && !g.cell_input(r.last_col + 1, r.first_row).empty()) ++r.last_col;
    return r;
}

std::string column_span(int32_t first, int32_t last) { return column_letters(first) + ":" + column_letters(last); }

}  // namespace

void CellGrid::remove_duplicates() {
    if (sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    // The selection's columns are the keys; whole rows of its table move, so that no row of a
    // wider table gets another row's cells.
    const CellRect keys = selection_rect();
    if (keys.last_row <= keys.first_row) return;
    const CellRect table = widen_over_first_row(*this, keys);
    // Rows and columns past the used range are empty: the first of those empty rows is kept once
    // (if no row with empty keys came before) and all of them are already as packing would leave
    // them, and empty columns need no reading.
    const CellRect read = clip_to_used(*this, table);
    const bool empty_tail = read.empty() || read.last_row < keys.last_row;
    const int32_t scan_last = read.empty() ? keys.first_row - 1 : read.last_row;
    const auto scanned = static_cast<size_t>(std::max(0, scan_last - keys.first_row + 1));
    const auto w = static_cast<size_t>(read.empty() ? 0 : read.last_col - table.first_col + 1);
    // The key columns among the read ones; columns past the used range would add the same
    // separators to every key, so the keys leave them out.
    const auto key_first = static_cast<size_t>(keys.first_col - table.first_col);
    const size_t key_width =
        read.empty() ? 0 : static_cast<size_t>(std::max(0, std::min(keys.last_col, read.last_col) - keys.first_col + 1));
    std::vector<std::string> cells;  // every scanned row's inputs, row by row
    std::vector<size_t> kept;        // the rows that stay, in order
    std::unordered_set<std::string> seen_keys;
    cells.reserve(scanned * w);
    seen_keys.reserve(scanned + 1);
    int64_t duplicates = 0;
    std::string key;
    for (size_t i = 0; i < scanned; ++i) {
        for (size_t c = 0; c < w; ++c)
            cells.push_back(cell_input(table.first_col + static_cast<int32_t>(c), keys.first_row + static_cast<int32_t>(i)));
        key.clear();
        for (size_t c = key_first; c < key_first + key_width; ++c) {
            key += cells[i * w + c];
            key += '\x1F';
        }
        if (seen_keys.insert(key).second) kept.push_back(i);
        else ++duplicates;
    }
    if (empty_tail) {
        const int64_t empties = static_cast<int64_t>(keys.last_row) - scan_last;
        const bool fresh = seen_keys.insert(std::string(key_width, '\x1F')).second;
        duplicates += fresh ? empties - 1 : empties;
    }
    if (duplicates == 0) {
        set_status(ui_text(spanish, "no_duplicates"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    record_undo();
    // Row k of the table gets the k-th kept row; a cell that already holds that text is left
    // alone, and the rows below the kept ones are emptied where they hold something.
    static const std::string kEmpty;
    kstv_sheet_begin_bulk(sheet);
    for (size_t k = 0; k < scanned; ++k) {
        if (k < kept.size() && kept[k] == k) continue;
        for (size_t c = 0; c < w; ++c) {
            const std::string& now = cells[k * w + c];
            const std::string& want = k < kept.size() ? cells[kept[k] * w + c] : kEmpty;
            if (now != want)
                kstv_sheet_set_cell(sheet, table.first_col + static_cast<int32_t>(c), keys.first_row + static_cast<int32_t>(k),
                                    want.c_str(), nullptr);
        }
    }
    kstv_sheet_end_bulk(sheet);
    set_status(fill_text(data_text(*this, "duplicates_removed"),
                         {{"count", std::to_string(duplicates)},
                          {"keys", column_span(keys.first_col, keys.last_col)},
                          {"rows", column_span(table.first_col, table.last_col)}}));
    request_repaint();
}

void CellGrid::text_to_columns() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    DialogForm form;
    form.choice(ui_text_c(spanish, "type"), ui_text_c(spanish, "delimited_fixed_width"), 0);
    form.check(ui_text_c(spanish, "tab"), false);
    form.check(ui_text_c(spanish, "comma"), true);
    form.check(ui_text_c(spanish, "semicolon"), false);
    form.check(ui_text_c(spanish, "space"), false);
    form.text(ui_text_c(spanish, "other_1_char"), "", 8);
    // Off: an empty field between two commas is data; runs of spaces can still be taken as one.
    form.check(ui_text_c(spanish, "consecutive_delimiters_as_one"), false);
    form.text(ui_text_c(spanish, "fixed_width_positions_5"), "", 128);
    if (!form.run(window, ui_text_c(spanish, "text_to_columns"), &data_form_dialog)) return;
    DelimiterSet delimiters{};
    delimiters['\t'] = form.checked(1);
    delimiters[','] = form.checked(2);
    delimiters[';'] = form.checked(3);
    delimiters[' '] = form.checked(4);
    const std::string other = form.text_of(5);
    // One byte of 1..127; the first byte of a longer character adds nothing.
    if (!other.empty() && static_cast<unsigned char>(other[0]) >= 1 && static_cast<unsigned char>(other[0]) <= 127)
        delimiters[static_cast<unsigned char>(other[0])] = true;
    run_text_to_columns(form.selected(0) == 1, delimiters, form.checked(6), parse_break_positions(form.text_of(7)));
}

void CellGrid::run_text_to_columns(bool fixed_width, const DelimiterSet& delimiters, bool consecutive_as_one,
                                   const std::vector<int64_t>& positions) {
    if (sheet == nullptr) return;
    if (fixed_width && positions.empty()) {
        set_status(ui_text(spanish, "no_break_positions"));
        request_repaint();
        return;
    }
    if (!fixed_width && std::none_of(delimiters.begin(), delimiters.end(), [](bool on) { return on; })) {
        set_status(ui_text(spanish, "no_delimiters"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    const CellRect sel = selection_rect();
    // Source cells past the used range are empty: each would write one empty piece into itself.
    const int32_t last = std::min(sel.last_row, used_rect().last_row);
    // Every row is split before anything is written: the pieces tell which neighbours with
    // contents would be replaced, and the user decides about them first.
    std::vector<std::vector<std::string>> split;
    CellRect replaced;
    for (int32_t r = sel.first_row; r <= last; ++r) {
        const std::string text = cell_input(sel.first_col, r);
        split.push_back(fixed_width ? split_fixed_width(text, positions) : split_delimited(text, delimiters, consecutive_as_one));
        // Pieces past the last column are dropped.
        std::vector<std::string>& pieces = split.back();
        pieces.resize(std::min(pieces.size(), static_cast<size_t>(kMaxCol - sel.first_col + 1)));
        for (size_t k = 1; k < pieces.size(); ++k) {
            const int32_t col = sel.first_col + static_cast<int32_t>(k);
            if (cell_input(col, r).empty()) continue;
            replaced = replaced.empty() ? CellRect{col, r, col, r}
                                        : CellRect{std::min(replaced.first_col, col), replaced.first_row,
                                                   std::max(replaced.last_col, col), r};
        }
    }
    if (!replaced.empty() &&
        !ask_data_question(*this, fill_text(data_text(*this, "replace_contents"), {{"range", rect_reference(replaced)}})))
        return;
    record_undo();
    kstv_error err{};
    for (size_t i = 0; i < split.size(); ++i) {
        const int32_t r = sel.first_row + static_cast<int32_t>(i);
        const std::vector<std::string>& pieces = split[i];
        for (size_t k = 0; k < pieces.size(); ++k)
            kstv_sheet_set_cell(sheet, sel.first_col + static_cast<int32_t>(k), r, pieces[k].c_str(), &err);
    }
    request_repaint();
}

}  // namespace kestova::calc
