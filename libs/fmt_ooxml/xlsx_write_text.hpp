// The small texts every workbook part writer shares: numbers, cell and range references, colour
// digits and integers.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::ooxml {

// The decimal text of a number in a part: "0" for NaN and the infinities; a whole number below
// 2^53 in magnitude as plain digits ("%.0f", so -0.0 gives "-0"); otherwise the "%.*g" text of the
// smallest precision from 1 to 16 that reads back as the same double, else "%.17g". The decimal
// point is always ".".
std::string number_text(double value);
void append_number_text(std::string& out, double value);

void append_int(std::string& out, int64_t value);

// Bijective base-26 letters of a zero-based column: 0 "A", 25 "Z", 26 "AA", 16383 "XFD"; empty
// for a negative column.
std::string column_letters(int32_t col);
void append_column_letters(std::string& out, int32_t col);
// "B3" for row 2, column 1.
std::string cell_ref(int32_t row, int32_t col);
void append_cell_ref(std::string& out, int32_t row, int32_t col);
// "A1:C4".
std::string range_text(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col);
// "$A$1:$D$20".
// range_text, or the one cell's reference when the range is one cell ("B2"), as reference lists
// write them.
std::string area_text(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col);
std::string absolute_range_text(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col);
// "'Sheet 1'!$A$1:$D$20", the sheet's name quoted with its apostrophes doubled, as defined names
// give a sheet's range.
std::string sheet_range_text(const std::string& sheet_name, int32_t first_row, int32_t first_col, int32_t last_row,
                             int32_t last_col);

// Six upper-case hex digits of the low 24 bits, red first.
std::string rgb_hex(uint32_t color);

}  // namespace kestova::ooxml
