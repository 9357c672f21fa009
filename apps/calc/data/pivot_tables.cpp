// PivotTables: one value column summarised by the display texts of a row field and an optional
// column field, written into the active sheet as plain cells. The window keeps one definition in
// memory (PivotSpec); refresh recomputes it over the same range and delete clears its block.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "criteria.hpp"
#include "data_dialogs.hpp"
#include "data_routines.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Collects sum, count, maximum and minimum in one pass, so the same fill loop serves every
// aggregation and only result() has to choose.
struct Accumulator {
    double sum = 0, max = 0, min = 0;
    int64_t count = 0;
    bool has_value = false;

    void add(double v) {
        sum += v;
        ++count;
        // The first value seeds both extremes. Starting from the initial 0 would give -5 and -3 a
        // maximum of 0 instead of -3.
        if (!has_value) {
            max = min = v;
            has_value = true;
        } else {
            max = std::max(max, v);
            min = std::min(min, v);
        }
    }
    double result(int32_t aggregation) const {
        // The codes are the positions in kAggregationLabels: 0 sum, 1 count, 2 average, 3 maximum,
        // 4 minimum. With nothing added each of them gives 0, so a row and column pair without
        // data shows as 0 in the table.
        switch (aggregation) {
            case 1: return static_cast<double>(count);
            case 2: return count > 0 ? sum / static_cast<double>(count) : 0;
            case 3: return has_value ? max : 0;
            case 4: return has_value ? min : 0;
            default: return sum;
        }
    }
};

struct PivotLabel {
    const char* english;
    const char* spanish;
};
// The order is fixed by the codes in Accumulator::result, and the dialog's choice index is used as
// that code too.
const PivotLabel kAggregationLabels[] = {{"Sum", "Suma"}, {"Count", "Cuenta"}, {"Average", "Promedio"}, {"Max", "Máx"}, {"Min", "Mín"}};

std::string aggregation_name(int32_t aggregation, bool spanish) {
    const PivotLabel& l = kAggregationLabels[std::clamp(aggregation, 0, 4)];
    return spanish ? l.spanish : l.english;
}

// Gives for example "Sum of Sales", or "Suma de Sales" in Spanish.
std::string caption_of(int32_t aggregation, const std::string& value_name, bool spanish) {
    return aggregation_name(aggregation, spanish) + (spanish ? " de " : " of ") + value_name;
}

std::string pivot_number_text(double v) { return number_input_text(v); }

// The block a result needs: R + 2 rows by C + 2 columns, or 2 columns without a column field.
void block_size(const PivotResult& r, int64_t* rows, int64_t* cols) {
    *rows = static_cast<int64_t>(r.row_keys.size()) + 2;
    *cols = r.has_col_field ? static_cast<int64_t>(r.col_keys.size()) + 2 : 2;
}

// The sums are made in 64 bits, so a large key count cannot overflow before it is compared with
// the sheet's last column and row.
bool block_fits(const PivotResult& r, int32_t dest_col, int32_t dest_row) {
    int64_t rows = 0, cols = 0;
    block_size(r, &rows, &cols);
    return dest_col + cols - 1 <= kMaxCol && dest_row + rows - 1 <= kMaxRow;
}

// Blanks every cell of the rectangle, whatever it holds now, including anything typed over the
// pivot since it was written.
void clear_block(CellGrid& g, int32_t col, int32_t row, int32_t rows, int32_t cols) {
    kstv_sheet_begin_bulk(g.sheet);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            kstv_sheet_set_cell(g.sheet, col + c, row + r, "", nullptr);
    kstv_sheet_end_bulk(g.sheet);
}

}  // namespace

// Row and column keys are display texts and may look like input: a key "-5" is written as "'-5" so
// that it stays a label.
std::string escape_formula_text(const std::string& text) {
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) return "'" + text;
    return text;
}

// Makes one pass over the data rows, growing a grid of accumulators as new keys turn up, then
// turns the grid and the totals into numbers. Row first_row is the header and is not summarised.
// Keys stand in the order of their first appearance and are compared as exact display texts, so
// "1" and "1.00" are separate. Returns false without a sheet or when no row contributed; out is
// then not a usable result.
bool CellGrid::build_pivot(int32_t first_col, int32_t first_row, int32_t last_col, int32_t last_row, int32_t row_field,
                           int32_t col_field, int32_t value_field, int32_t aggregation, PivotResult& out) const {
    // The fields name the columns; the range's edges bound only its rows.
    (void)first_col;
    (void)last_col;
    out = PivotResult{};
    if (sheet == nullptr) return false;
    out.has_col_field = col_field >= 0;
    std::vector<std::vector<Accumulator>> cells;
    std::vector<Accumulator> row_acc, col_acc;
    Accumulator grand;
    std::unordered_map<std::string, size_t> row_index, col_index;
    // Without a column field a single column with an empty key takes all values, so the loops
    // below need no second form and emit_pivot can read index 0 of each row.
    if (!out.has_col_field) {
        out.col_keys.emplace_back();
        col_acc.emplace_back();
        col_index.emplace(std::string(), 0);
    }
    // The index is the key's position in row_keys, cells and row_acc, which must grow together. A
    // new row starts with one accumulator for each column known so far.
    const auto intern_pivot_key = [&](const std::string& key) {
        const auto [it, fresh] = row_index.emplace(key, out.row_keys.size());
        if (fresh) {
            out.row_keys.push_back(key);
            cells.emplace_back(out.col_keys.size());
            row_acc.emplace_back();
        }
        return it->second;
    };
    // A new column adds one accumulator to each existing row. Together with the sizing of new rows
    // this keeps the grid rectangular whichever key appears first.
    const auto intern_column_key = [&](const std::string& key) {
        const auto [it, fresh] = col_index.emplace(key, out.col_keys.size());
        if (fresh) {
            out.col_keys.push_back(key);
            for (auto& row : cells) row.emplace_back();
            col_acc.emplace_back();
        }
        return it->second;
    };
    // Rows past the used range hold no value: they contribute nothing.
    const int32_t scan_last = std::min(last_row, used_rect().last_row);
    for (int32_t i = first_row + 1; i <= scan_last; ++i) {
        const bool numeric = cell_is_numeric(value_field, i);
        // Count takes any cell that displays something, while the others take numeric cells only:
        // "n/a" counts as 1 under Count and is passed over under Sum. A skipped row is dropped
        // before its keys are interned, so a key with only skipped rows gets no line.
        if (aggregation == 1 ? !numeric && cell_display_text(value_field, i).empty() : !numeric) continue;
        // Count may meet text cells, which have no number to read, so a plain 0 is added and only
        // the count matters.
        const double value = aggregation == 1 ? 0.0 : kstv_sheet_cell_number(sheet, value_field, i);
        const size_t cj = out.has_col_field ? intern_column_key(cell_display_text(col_field, i)) : 0;
        const size_t ri = intern_pivot_key(cell_display_text(row_field, i));
        cells[ri][cj].add(value);
        // Totals are gathered from the values themselves, not from finished cells. For averages
        // this matters: 10 and 20 in one column and 60 in another average 15 and 60, and the row
        // total is 30, not 37.5.
        row_acc[ri].add(value);
        col_acc[cj].add(value);
        grand.add(value);
    }
    if (grand.count == 0) return false;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::vector<double>& row = out.values.emplace_back();
        for (const Accumulator& a : cells[i]) row.push_back(a.result(aggregation));
        out.row_totals.push_back(row_acc[i].result(aggregation));
    }
    for (const Accumulator& a : col_acc) out.col_totals.push_back(a.result(aggregation));
    out.grand_total = grand.result(aggregation);
    // An empty header cell falls back to the column's letters, as the field lists of the dialog
    // do.
    out.row_label = cell_display_text(row_field, first_row);
    if (out.row_label.empty()) out.row_label = column_letters(row_field);
    return true;
}

// Writes the block with its corner at column a, row b: keys down the first column, headings along
// the first row, totals in the last row and, with a column field, in the last column. Three row
// keys and two column keys take 5 rows by 4 columns. The caption is written only without a column
// field.
void CellGrid::emit_pivot(int32_t a, int32_t b, const PivotResult& p, bool in_spanish, int32_t* rows_written,
                          int32_t* cols_written) {
    // Coordinates stay 64-bit until they have passed the bounds test, so the narrowing casts
    // cannot wrap; a cell past the edge is skipped.
    const auto set = [this](int64_t c, int64_t r, const std::string& text) {
        if (c <= kMaxCol && r <= kMaxRow)
            kstv_sheet_set_cell(sheet, static_cast<int32_t>(c), static_cast<int32_t>(r), text.c_str(), nullptr);
    };
    const std::string grand_label = in_spanish ? "Total general" : "Grand Total";
    const auto R = static_cast<int64_t>(p.row_keys.size());
    const auto C = static_cast<int64_t>(p.col_keys.size());
    kstv_sheet_begin_bulk(sheet);
    set(a, b, escape_formula_text(p.row_label));
    for (int64_t i = 0; i < R; ++i) set(a, b + 1 + i, escape_formula_text(p.row_keys[static_cast<size_t>(i)]));
    set(a, b + R + 1, grand_label);
    if (p.has_col_field) {
        for (int64_t j = 0; j < C; ++j) {
            set(a + 1 + j, b, escape_formula_text(p.col_keys[static_cast<size_t>(j)]));
            set(a + 1 + j, b + R + 1, pivot_number_text(p.col_totals[static_cast<size_t>(j)]));
        }
        set(a + C + 1, b, grand_label);
        for (int64_t i = 0; i < R; ++i) {
            for (int64_t j = 0; j < C; ++j)
                set(a + 1 + j, b + 1 + i, pivot_number_text(p.values[static_cast<size_t>(i)][static_cast<size_t>(j)]));
            set(a + C + 1, b + 1 + i, pivot_number_text(p.row_totals[static_cast<size_t>(i)]));
        }
        set(a + C + 1, b + R + 1, pivot_number_text(p.grand_total));
    } else {
        set(a + 1, b, escape_formula_text(p.caption));
        for (int64_t i = 0; i < R; ++i) set(a + 1, b + 1 + i, pivot_number_text(p.values[static_cast<size_t>(i)][0]));
        set(a + 1, b + R + 1, pivot_number_text(p.grand_total));
    }
    kstv_sheet_end_bulk(sheet);
    int64_t rows = 0, cols = 0;
    block_size(p, &rows, &cols);
    // The caller keeps these sizes so that a later refresh or delete can clear exactly this block.
    if (rows_written != nullptr) *rows_written = static_cast<int32_t>(std::min<int64_t>(rows, kMaxRow + 1));
    if (cols_written != nullptr) *cols_written = static_cast<int32_t>(std::min<int64_t>(cols, kMaxCol + 1));
}

// Asks for the range and then for the fields. Everything that can fail is checked before
// record_undo, so a refused or cancelled dialog leaves neither a changed cell nor an empty undo
// step.
void CellGrid::show_pivot_dialog() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    DialogForm source_form;
    source_form.text(ui_text_c(spanish, "source_range"), rect_reference(selection_rect()), 64);
    if (!source_form.run(window, ui_text_c(spanish, "pivottable"), &data_form_dialog)) return;
    CellRect src;
    if (!parse_range(source_form.text_of(0), &src.first_col, &src.first_row, &src.last_col, &src.last_row)) {
        set_status(ui_text(spanish, "invalid_range"));
        request_repaint();
        return;
    }
    // A header row and at least one row below it are required.
    if (src.first_row >= src.last_row) {
        set_status(ui_text(spanish, "pivottable_select_header_plus"));
        request_repaint();
        return;
    }
    std::vector<std::string> headers;
    for (int32_t c = src.first_col; c <= src.last_col; ++c) {
        std::string h = cell_display_text(c, src.first_row);
        headers.push_back(h.empty() ? column_letters(c) : h);
    }
    // The choice list uses ";" as its separator, so a header containing one would split into two
    // entries and shift every index after it. Only the offered copy is altered; the caption uses
    // the real header.
    std::vector<std::string> offered = headers;
    for (std::string& h : offered) std::replace(h.begin(), h.end(), ';', ' ');
    const std::string list = join_choices(offered);
    const auto n = static_cast<int32_t>(headers.size());
    DialogForm fields;
    fields.choice(ui_text_c(spanish, "rows_label"), list, 0);
    // "None" stands in front of the headers, so the indexes of this list are one higher than those
    // of the other two field lists.
    fields.choice(ui_text_c(spanish, "columns_label"), std::string(ui_text_c(spanish, "none")) + ";" + list, 0);
    fields.choice(ui_text_c(spanish, "values"), list, n > 1 ? 1 : 0);
    fields.choice(ui_text_c(spanish, "summarize_by"), ui_text_c(spanish, "sum_count_average_max"), 0);
    // last_row counts from 0 and the reference from 1, so adding 3 leaves one blank row: for
    // A1:C10 last_row is 9 and the proposal is A12.
    fields.text(ui_text_c(spanish, "place_at"),
                column_letters(src.first_col) + std::to_string(static_cast<int64_t>(src.last_row) + 3), 32);
    if (!fields.run(window, ui_text_c(spanish, "pivottable_fields"), &data_form_dialog)) return;
    const int32_t row_index = std::clamp(fields.selected(0), 0, n - 1);
    const int32_t col_choice = fields.selected(1);
    // Choice 0 becomes -1, which build_pivot reads as no column field. With a source starting at
    // column 3, choice 2 gives column 4.
    const int32_t col_field = col_choice <= 0 ? -1 : src.first_col + std::min(col_choice - 1, n - 1);
    const int32_t value_index = std::clamp(fields.selected(2), 0, n - 1);
    const int32_t aggregation = std::clamp(fields.selected(3), 0, 4);
    int32_t dest_col = 0, dest_row = 0;
    if (kstv_compute_parse_ref(trim_criterion(fields.text_of(4)).c_str(), &dest_col, &dest_row) != KSTV_OK) {
        set_status(ui_text(spanish, "invalid_destination"));
        request_repaint();
        return;
    }
    PivotResult result;
    if (!build_pivot(src.first_col, src.first_row, src.last_col, src.last_row, src.first_col + row_index, col_field,
                     src.first_col + value_index, aggregation, result)) {
        set_status(ui_text(spanish, "no_data_to_summarize"));
        request_repaint();
        return;
    }
    const std::string& value_name = headers[static_cast<size_t>(value_index)];
    // Set after build_pivot, which resets the whole result at its start.
    result.caption = caption_of(aggregation, value_name, spanish);
    // A block no sheet can hold is refused before anything is written.
    if (!block_fits(result, dest_col, dest_row)) {
        set_status(ui_text(spanish, "pivottable_result_does_not"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    record_undo();
    int32_t rows = 0, cols = 0;
    emit_pivot(dest_col, dest_row, result, spanish, &rows, &cols);
    // The initialiser is positional and has to follow the member order of PivotSpec. It stores the
    // block's real size next to the source and the fields.
    pivot = PivotSpec{true,          src.first_col, src.first_row, src.last_col, src.last_row, src.first_col + row_index,
                      col_field,     src.first_col + value_index,  aggregation,  dest_col,     dest_row,
                      rows,          cols,          result.caption, value_name};
    set_active_cell(dest_col, dest_row);
    ensure_cursor_visible();
    set_status(ui_text(spanish, "pivottable_created"));
    request_repaint();
}

// Recomputes from the stored definition without asking anything. When there is no data or the new
// block does not fit, the old block stays on the sheet as it was.
void CellGrid::refresh_pivot() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    if (!pivot.active) {
        set_status(ui_text(spanish, "no_pivottable_to_refresh"));
        request_repaint();
        return;
    }
    PivotResult result;
    if (!build_pivot(pivot.src_col0, pivot.src_row0, pivot.src_col1, pivot.src_row1, pivot.row_field, pivot.col_field,
                     pivot.value_field, pivot.aggregation, result)) {
        set_status(ui_text(spanish, "no_data_to_summarize"));
        request_repaint();
        return;
    }
    result.caption = caption_of(pivot.aggregation, pivot.value_name, spanish);
    if (!block_fits(result, pivot.dest_col, pivot.dest_row)) {
        set_status(ui_text(spanish, "pivottable_result_does_not"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    record_undo();
    // The old block is cleared with its old size, before emit_pivot overwrites out_rows and
    // out_cols through the pointers. A result that has shrunk from 8 rows to 5 would otherwise
    // leave three old rows below it.
    if (pivot.out_rows > 0 && pivot.out_cols > 0) clear_block(*this, pivot.dest_col, pivot.dest_row, pivot.out_rows, pivot.out_cols);
    emit_pivot(pivot.dest_col, pivot.dest_row, result, spanish, &pivot.out_rows, &pivot.out_cols);
    pivot.caption = result.caption;
    set_active_cell(pivot.dest_col, pivot.dest_row);
    set_status(ui_text(spanish, "pivottable_refreshed"));
    request_repaint();
}

void CellGrid::delete_pivot() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    if (!pivot.active || pivot.out_rows <= 0 || pivot.out_cols <= 0) {
        set_status(ui_text(spanish, "no_pivottable_to_delete"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    record_undo();
    clear_block(*this, pivot.dest_col, pivot.dest_row, pivot.out_rows, pivot.out_cols);
    // The corner is copied out because the next line resets the definition, and the cursor still
    // has to move there.
    const int32_t col = pivot.dest_col, row = pivot.dest_row;
    pivot = PivotSpec{};
    set_active_cell(col, row);
    set_status(ui_text(spanish, "pivottable_deleted"));
    request_repaint();
}

}  // namespace kestova::calc
