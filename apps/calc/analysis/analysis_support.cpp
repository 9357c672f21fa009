/*
 * Formats numbers, parses output anchors, reports outcomes and reads or writes cells on behalf of
 * the analysis tools. Settings texts pass through read_output_anchor and block_on_sheet before a
 * tool writes; range input arrives through for_each_numeric_cell, which picks one of two ways to
 * visit the cells. The functions keep no state of their own: what changes is the sheet or grid
 * handed in.
 */
#include "analysis_support.hpp"

#include <cmath>
#include <cstdio>

#include "file_support.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Above this many cells a range is walked over its stored cells instead of read cell by cell.
constexpr int64_t kCellByCellLimit = int64_t{1} << 22;

}  // namespace

std::string format_g(double value, int32_t digits) {
    // At the 10 or 12 digits asked for by the tools, a text such as -1.234567891e-308 is far
    // shorter than the buffer; snprintf cuts a longer one instead of overrunning.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", static_cast<int>(digits), value);
    return buf;
}

std::string format_g10(double value) { return format_g(value, 10); }

bool read_output_anchor(const std::string& text, int32_t default_col, int32_t default_row, int32_t* col,
                        int32_t* row) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b == e) {
        *col = default_col;
        *row = default_row;
        return true;
    }
    return kstv_compute_parse_ref(text.substr(b, e - b).c_str(), col, row) == KSTV_OK;
}

// The arguments are 64-bit so that a caller can add a block size to an anchor without int32
// overflow before the comparison. Only the far edge is tested, and the last column and row
// themselves still count as on the sheet.
bool block_on_sheet(int64_t last_col, int64_t last_row) { return last_col <= kMaxCol && last_row <= kMaxRow; }

void report(CellGrid& grid, const std::string& text) {
    grid.set_status(text);
    grid.request_repaint();
}

void report(CellGrid& grid, const char* english, const char* spanish) {
    report(grid, std::string(grid.spanish_text(english, spanish)));
}

void report_invalid_output(CellGrid& grid) { report(grid, ui_text(grid.spanish, "invalid_output_range")); }

bool cell_number_if_numeric(kstv_sheet* sheet, int32_t col, int32_t row, double* value) {
    const int32_t kind = kstv_sheet_cell_kind(sheet, col, row);
    if (kind != 1 && kind != 3) return false;
    const double v = kstv_sheet_cell_number(sheet, col, row);
    // On false *value is left untouched, so callers must test the result before using it.
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

double cell_value_or_zero(kstv_sheet* sheet, int32_t col, int32_t row) {
    const int32_t kind = kstv_sheet_cell_kind(sheet, col, row);
    // Unlike cell_number_if_numeric, a non-finite number is passed on here.
    return kind == 1 || kind == 3 ? kstv_sheet_cell_number(sheet, col, row) : 0.0;
}

void for_each_numeric_cell(kstv_sheet* sheet, int32_t first_col, int32_t first_row, int32_t last_col,
                           int32_t last_row, const std::function<void(int32_t, int32_t, double)>& fn) {
    // An inverted rectangle is a normal input: skipping the label row of a one-row range gives
    // first_row = last_row + 1, and then fn is not called.
    if (sheet == nullptr || last_col < first_col || last_row < first_row) return;
    // 4 columns by 1,048,576 rows is exactly 2^22 cells and is still read cell by cell; a fifth
    // column switches to the stored cells.
    if (rect_cells(first_col, first_row, last_col, last_row) <= kCellByCellLimit) {
        for (int32_t r = first_row; r <= last_row; ++r)
            for (int32_t c = first_col; c <= last_col; ++c) {
                double v = 0;
                if (cell_number_if_numeric(sheet, c, r, &v)) fn(c, r, v);
            }
        return;
    }
    walk_used_cell_entries(sheet, CellRect{first_col, first_row, last_col, last_row},
                           [&](const kstv_sheet_cell_entry& e) {
                               // This must stay the same test as cell_number_if_numeric, or the
                               // size of a range would change which cells count.
                               if ((e.kind == 1 || e.kind == 3) && std::isfinite(e.number)) fn(e.col, e.row, e.number);
                           });
}

void write_cell(kstv_sheet* sheet, int32_t col, int32_t row, const std::string& text) {
    kstv_error err{};
    kstv_sheet_set_cell(sheet, col, row, text.c_str(), &err);
}

}  // namespace kestova::calc
