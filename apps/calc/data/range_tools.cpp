// Three range tools of the Data ribbon: Consolidate (the numbers of up to three ranges reduced to
// one value in the active cell), Remove Duplicates (repeated rows of the selection dropped, the
// rest packed upward) and Text to Columns (the first column's texts split across the next ones).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "data_dialogs.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"

namespace kestova::calc {

void CellGrid::consolidate() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    DialogForm form;
    form.text(spanish_text("Range 1 (e.g. A1:A10)", "Rango 1 (p. ej. A1:A10)"), "", 48);
    form.text(spanish_text("Range 2 (optional)", "Rango 2 (opcional)"), "", 48);
    form.text(spanish_text("Range 3 (optional)", "Rango 3 (opcional)"), "", 48);
    form.choice(spanish_text("Function", "Función"), spanish_text("Sum;Count;Average;Max;Min", "Suma;Cuenta;Promedio;Máx;Mín"), 0);
    if (!form.run(window, spanish_text("Consolidate", "Consolidar"), &data_form_dialog)) return;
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
        set_status("No numeric data in the ranges", "No hay datos numéricos en los rangos");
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
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", result);
    kstv_sheet_set_cell(sheet, cursor_col, cursor_row, text, nullptr);
    set_status("Data consolidated", "Datos consolidados");
    request_repaint();
}

void CellGrid::remove_duplicates() {
    if (sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    // Rows and columns past the used range are empty: the first of those empty rows is kept once
    // (if no empty row came before) and all of them are already as packing would leave them.
    const CellRect sel = selection_rect();
    if (sel.last_row <= sel.first_row) return;
    const CellRect range = clip_to_used(*this, sel);
    const bool empty_tail = range.empty() || range.last_row < sel.last_row;
    const int32_t read_width = range.empty() ? 0 : range.last_col - range.first_col + 1;
    const int32_t scan_last = range.empty() ? sel.first_row - 1 : range.last_row;
    const auto scanned = static_cast<size_t>(std::max(0, scan_last - sel.first_row + 1));
    const auto w = static_cast<size_t>(read_width);
    std::vector<std::string> cells;  // every scanned row's inputs, row by row
    std::vector<size_t> kept;        // the rows that stay, in order
    std::unordered_set<std::string> keys;
    cells.reserve(scanned * w);
    keys.reserve(scanned + 1);
    int64_t duplicates = 0;
    // Columns past the used range are empty in every row: they would add the same separators to
    // every key, so the keys leave them out.
    std::string key;
    for (size_t i = 0; i < scanned; ++i) {
        key.clear();
        for (size_t c = 0; c < w; ++c) {
            cells.push_back(cell_input(sel.first_col + static_cast<int32_t>(c), sel.first_row + static_cast<int32_t>(i)));
            key += cells.back();
            key += '\x1F';
        }
        if (keys.insert(key).second) kept.push_back(i);
        else ++duplicates;
    }
    if (empty_tail) {
        const int64_t empties = static_cast<int64_t>(sel.last_row) - scan_last;
        const bool fresh = keys.insert(std::string(static_cast<size_t>(read_width), '\x1F')).second;
        duplicates += fresh ? empties - 1 : empties;
    }
    if (duplicates == 0) {
        set_status("No duplicates", "Sin duplicados");
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    record_undo();
    // Row k of the range gets the k-th kept row; a cell that already holds that text is left
    // alone, and the rows below the kept ones are emptied where they hold something.
    static const std::string kEmpty;
    kstv_sheet_begin_bulk(sheet);
    for (size_t k = 0; k < scanned; ++k) {
        if (k < kept.size() && kept[k] == k) continue;
        for (size_t c = 0; c < w; ++c) {
            const std::string& now = cells[k * w + c];
            const std::string& want = k < kept.size() ? cells[kept[k] * w + c] : kEmpty;
            if (now != want)
                kstv_sheet_set_cell(sheet, sel.first_col + static_cast<int32_t>(c), sel.first_row + static_cast<int32_t>(k),
                                    want.c_str(), nullptr);
        }
    }
    kstv_sheet_end_bulk(sheet);
    set_status(std::string(spanish_text("Duplicates removed: ", "Duplicados quitados: ")) + std::to_string(duplicates));
    request_repaint();
}

void CellGrid::text_to_columns() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    DialogForm form;
    form.choice(spanish_text("Type", "Tipo"), spanish_text("Delimited;Fixed width", "Delimitado;Ancho fijo"), 0);
    form.check(spanish_text("Tab", "Tabulación"), false);
    form.check(spanish_text("Comma", "Coma"), true);
    form.check(spanish_text("Semicolon", "Punto y coma"), false);
    form.check(spanish_text("Space", "Espacio"), false);
    form.text(spanish_text("Other (1 char)", "Otro (1 car.)"), "", 8);
    form.check(spanish_text("Consecutive delimiters as one", "Delimitadores consecutivos como uno"), true);
    form.text(spanish_text("Fixed width: positions (5,10)", "Ancho fijo: posiciones (5,10)"), "", 128);
    if (!form.run(window, spanish_text("Text to Columns", "Texto en columnas"), &data_form_dialog)) return;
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
        set_status("No break positions", "Sin posiciones de corte");
        request_repaint();
        return;
    }
    if (!fixed_width && std::none_of(delimiters.begin(), delimiters.end(), [](bool on) { return on; })) {
        set_status("No delimiters", "Sin delimitadores");
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    const CellRect sel = selection_rect();
    record_undo();
    // Source cells past the used range are empty: each would write one empty piece into itself.
    const int32_t last = std::min(sel.last_row, used_rect().last_row);
    kstv_error err{};
    for (int32_t r = sel.first_row; r <= last; ++r) {
        const std::string text = cell_input(sel.first_col, r);
        const std::vector<std::string> pieces =
            fixed_width ? split_fixed_width(text, positions) : split_delimited(text, delimiters, consecutive_as_one);
        for (size_t k = 0; k < pieces.size() && static_cast<int64_t>(sel.first_col) + static_cast<int64_t>(k) <= kMaxCol; ++k)
            kstv_sheet_set_cell(sheet, sel.first_col + static_cast<int32_t>(k), r, pieces[k].c_str(), &err);
    }
    request_repaint();
}

}  // namespace kestova::calc
