// What the data tools share: the pending entry committed first, blocks clipped to the used range,
// column names for the forms' choice lists, and writing a row of input texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cell_grid.hpp"

namespace kestova::calc {

// Commits the open entry; false, with the entry still open, when its cell's rule refused it.
bool commit_pending_entry(CellGrid& g);

// The rectangle without the rows and columns past the sheet's used range, which hold nothing: a
// whole-column or whole-sheet selection reads only cells that exist. Empty for an empty sheet.
CellRect clip_to_used(const CellGrid& g, const CellRect& r);

// The name of a block column for a form's choice list: the engine's display text of its header
// cell (the column letters when that is empty) with every ";" changed to `semicolon`.
std::string column_choice_name(const CellGrid& g, int32_t col, int32_t header_row, char semicolon);

// The names joined by ";".
std::string join_choices(const std::vector<std::string>& names);

// A1 text of a rectangle: "B3", or "B3:E20" when it has more than one cell.
std::string rect_reference(const CellRect& r);

}  // namespace kestova::calc
