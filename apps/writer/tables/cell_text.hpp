// Text helpers of the table commands: dimensions typed as "3x4", numbers in cell texts, the sort
// order of cell texts and the width estimate of autofit. Numbers are read and written with "."
// as the decimal point whatever the process locale.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::writer::tables {

// The caps of read_dimension: table size ("ins.table") and merge size ("tbl.merge").
inline constexpr int32_t kInsertDimensionCap = 999;
inline constexpr int32_t kMergeDimensionCap = 99;

// From `pos`, skips every byte that is not an ASCII digit and reads the run of digits into
// `value`, saturating at `cap` after each digit; `pos` ends after the digits. At the end of the
// text `value` is left as it was. Two calls read "3x4", "3 x 4" and "3,4" alike.
void read_dimension(const std::string& text, size_t& pos, int32_t& value, int32_t cap);

// strtod, atof and "%.6g" in the C locale.
double strtod_c(const char* text, char** end);
double atof_c(const char* text);
std::string format_g6(double value);
// atoi's reading (white space, a sign, digits; 0 without digits), saturated at +-2^31 instead of
// overflowing.
int64_t atoi_saturated(const std::string& text);

// The whole text is one number between optional white space, as strtod reads it (inf and hex
// included); NaN is refused, so "nan" is a text. False for an empty text.
bool parse_cell_number(const std::string& text, double* value);

// -1, 0 or 1: numbers compare as numbers and come before texts; texts compare byte by byte after
// ASCII lower-casing, a prefix first. A strict weak order over all texts.
int32_t compare_cell_texts(const std::string& a, const std::string& b);
// The sort's less-than: below 0 ascending, above 0 descending.
bool cell_text_less(const std::string& a, const std::string& b, bool descending);

// Characters (non-continuation bytes) x size_pt x 96 / 72 x scale x 0.52.
float estimate_text_width(const std::string& text, float size_pt, float scale);

}  // namespace kestova::writer::tables
