// The open dialog of the data connections: CSV, TSV or any file.
#pragma once

#include <string>

#include "cell_grid.hpp"

namespace kestova::calc {

// The chosen path, or "" when cancelled, failed or without a window. The filter names follow the
// UI language, or are the Spanish ones whatever it is when spanish_filters is set (Connect to
// External Data shows them so).
std::string pick_source_file(CellGrid& grid, const char* title, bool spanish_filters);

}  // namespace kestova::calc
