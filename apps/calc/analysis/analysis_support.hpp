// What the analysis tools share: numbers written with "%.10g", ranges written as A1 texts, the
// output anchor of a form, the check that a result block stays on the sheet, and the numeric
// cells of a range read in sheet order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cell_grid.hpp"

namespace kestova::calc {

// "%.10g" of the value (reported statistics and samples).
std::string format_g10(double value);
// printf "%.<digits>g" of the value.
std::string format_g(double value, int32_t digits);

// The output anchor of a form: spaces and tabs trimmed, an empty text is the default cell, else a
// single reference as kstv_compute_parse_ref takes it. False for anything else.
bool read_output_anchor(const std::string& text, int32_t default_col, int32_t default_row, int32_t* col,
                        int32_t* row);

// Whether a block whose last column and row are these lies on the sheet. A block past it is
// refused: the engine would keep cells that no file can hold.
bool block_on_sheet(int64_t last_col, int64_t last_row);

// Status "Invalid output range" / "Destino no válido" and a repaint.
void report_invalid_output(CellGrid& grid);

// A status message and a repaint, as every analysis outcome is reported.
void report(CellGrid& grid, const char* english, const char* spanish);
void report(CellGrid& grid, const std::string& text);

// Calls fn(col, row, value) for each numeric cell of the rectangle (kind 1 or 3 with a finite
// value), row by row and left to right. Rectangles of up to 2^22 cells are read cell by cell, so
// spilled values count; larger ones visit the stored cells only, so a whole-sheet range costs by
// the cells present.
void for_each_numeric_cell(kstv_sheet* sheet, int32_t first_col, int32_t first_row, int32_t last_col,
                           int32_t last_row, const std::function<void(int32_t, int32_t, double)>& fn);

// The value of a numeric cell (kind 1 or 3 with a finite value); false for any other cell.
bool cell_number_if_numeric(kstv_sheet* sheet, int32_t col, int32_t row, double* value);

// The cell's number for kinds 1 and 3, else 0 (what the search tools read as a cell's value).
double cell_value_or_zero(kstv_sheet* sheet, int32_t col, int32_t row);

// Writes the text into the cell with a zeroed error record; the result is not looked at.
void write_cell(kstv_sheet* sheet, int32_t col, int32_t row, const std::string& text);

}  // namespace kestova::calc
