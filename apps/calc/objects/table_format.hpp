// Format as Table: a block of cells with a header row becomes a named table of the sheet engine,
// its header filled in one of six styles and its data rows banded, with the AutoFilter on it.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::calc {

struct TableStyle {
    int32_t id;  // the popup id, 1..6
    const char* english;
    const char* spanish;
    uint32_t header_fill;
    uint32_t band_fill;
};

// The six styles in popup order.
const TableStyle* table_styles(int32_t* count);

// The engine's column names of a header: each header text with "," as a space, an empty one
// "Column" (Spanish "Columna") and its position from 1; joined with ",".
std::string table_column_name(const std::string& header, int32_t position, bool spanish);

// "Tabla_" and the first cell in A1 form (both languages).
std::string table_name(int32_t first_col, int32_t header_row);

}  // namespace kestova::calc
