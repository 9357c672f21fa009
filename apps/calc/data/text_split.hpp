// Text to Columns: splitting one cell's text at delimiter bytes or at byte positions, and reading
// the typed list of positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestova::calc {

using DelimiterSet = std::array<bool, 256>;  // indexed by byte value

// The pieces between delimiter bytes; every delimiter ends a piece, empty ones included, and the
// last piece is always there. With consecutive_as_one the delimiters right after one are skipped
// (a leading delimiter still gives an empty first piece). Quotes mean nothing.
std::vector<std::string> split_delimited(const std::string& text, const DelimiterSet& delimiters,
                                         bool consecutive_as_one);

// The pieces between sorted byte positions: each position is clamped to 0..length and to at least
// the previous cut; the rest after the last position is the last piece.
std::vector<std::string> split_fixed_width(const std::string& text, const std::vector<int64_t>& positions);

// The typed positions: tokens between ",", ";" and spaces, each read as its leading decimal digits
// (0 without any; huge values saturate), sorted, repeats dropped.
std::vector<int64_t> parse_break_positions(const std::string& text);

}  // namespace kestova::calc
