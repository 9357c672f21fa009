// Reference texts of INDIRECT: A1 anchors and R1C1 cell addresses.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::compute::internal {

inline constexpr int32_t kGridRows = 1048576;
inline constexpr int32_t kGridColumns = 16384;

// The text with every "$" removed, wherever it stands.
std::string strip_dollars(const std::string& text);

// One R1C1 cell address, absolute (R7C2), relative to the current cell (R[-1]C[2]) or the
// current row or column (R, C, R[]). Blanks and tabs may surround it; the row part comes first.
// A negative current column or row counts as 0. Offsets must lie within +-(grid size) before
// the coordinate is tested against the grid. False for anything else.
bool parse_r1c1(int32_t current_col, int32_t current_row, const std::string& text, int32_t& col, int32_t& row);

}  // namespace kestova::compute::internal
