// Small routines of the data tools that need no grid: the range text of a subtotal, the level of a
// new outline group, and texts that must not become formulas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet_state.hpp"

namespace kestova::calc {

// "C2:C5": the column's letters with the 1-based first and last row, no "$".
std::string subtotal_range_ref(int32_t col, int32_t first_row, int32_t last_row);

// 1 + the largest level of the groups that contain the whole span first..last, within 1..7.
int32_t outline_level(const std::vector<OutlineGroup>& groups, int32_t first, int32_t last);

// A non-empty text beginning with "=", "+", "-" or "@" with an apostrophe before it, so that the
// engine stores it as text; any other text unchanged.
std::string escape_formula_text(const std::string& text);

}  // namespace kestova::calc
