// The what-if data table: the corner formula's result for every value of a column input, a row
// input or both, written as constant numbers. Each input value is written on its own, so the
// sheet recalculates before the corner is read; the inputs get their own texts back at the end.
#include <cstdio>

#include "criteria.hpp"
#include "data_dialogs.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

double value_at(const CellGrid& g, int32_t col, int32_t row) {
    return g.cell_is_numeric(col, row) ? kstv_sheet_cell_number(g.sheet, col, row) : 0.0;
}

struct InputCell {
    bool used = false;
    int32_t col = 0, row = 0;
    std::string saved;
};

InputCell read_input(const CellGrid& g, const std::string& text) {
    InputCell in;
    const std::string ref = trim_criterion(text);
    in.used = !ref.empty() && kstv_compute_parse_ref(ref.c_str(), &in.col, &in.row) == KSTV_OK;
    if (in.used) in.saved = g.cell_input(in.col, in.row);
    return in;
}

}  // namespace

void CellGrid::data_table() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    const int32_t c0 = std::min(anchor_col, cursor_col), r0 = std::min(anchor_row, cursor_row);
    // Values past the used range are empty cells: a whole-column selection ends at the last
    // used row (and column), instead of a recalculation for every empty row of the sheet.
    const CellRect used = used_rect();
    const int32_t c1 = std::min(std::max(anchor_col, cursor_col), std::max(used.last_col, c0 + 1));
    const int32_t r1 = std::min(std::max(anchor_row, cursor_row), std::max(used.last_row, r0 + 1));
    if (!(c0 < c1 && r0 < r1)) {
        set_status(ui_text(spanish, "select_table_first_corner"));
        request_repaint();
        return;
    }
    DialogForm form;
    form.text(ui_text_c(spanish, "row_input_cell_optional"), "", 32);
    form.text(ui_text_c(spanish, "column_input_cell_optional"), "", 32);
    if (!form.run(window, ui_text_c(spanish, "data_table"), &data_form_dialog)) return;
    InputCell row_in = read_input(*this, form.text_of(0));
    InputCell col_in = read_input(*this, form.text_of(1));
    if (!row_in.used && !col_in.used) {
        set_status(ui_text(spanish, "provide_at_least_one"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    record_undo();
    const auto put = [this](int32_t col, int32_t row, double v) {
        kstv_sheet_set_cell(sheet, col, row, number_input_text(v).c_str(), nullptr);
    };
    int64_t computed = 0;
    if (col_in.used && !row_in.used) {
        for (int32_t i = r0 + 1; i <= r1; ++i) {
            put(col_in.col, col_in.row, value_at(*this, c0, i));
            put(c0 + 1, i, value_at(*this, c0, r0));
            ++computed;
        }
    } else if (row_in.used && !col_in.used) {
        for (int32_t j = c0 + 1; j <= c1; ++j) {
            put(row_in.col, row_in.row, value_at(*this, j, r0));
            put(j, r0 + 1, value_at(*this, c0, r0));
            ++computed;
        }
    } else {
        for (int32_t i = r0 + 1; i <= r1; ++i) {
            put(col_in.col, col_in.row, value_at(*this, c0, i));
            for (int32_t k = c0 + 1; k <= c1; ++k) {
                put(row_in.col, row_in.row, value_at(*this, k, r0));
                put(k, i, value_at(*this, c0, r0));
                ++computed;
            }
        }
    }
    for (const InputCell* in : {&row_in, &col_in})
        if (in->used) kstv_sheet_set_cell(sheet, in->col, in->row, in->saved.c_str(), nullptr);
    char status[128];
    std::snprintf(status, sizeof status, ui_text_c(spanish, "data_table_filled"),
                  static_cast<long long>(computed));
    set_status(status);
    request_repaint();
}

}  // namespace kestova::calc
