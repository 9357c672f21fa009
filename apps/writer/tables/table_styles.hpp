// The eight table styles: fills of the first row and of the banded rows (2, 4, 6 ...), the grid
// colour and the first row's text colour. A style index outside 0-7 paints as 0.
#pragma once

#include <array>
#include <cstdint>

namespace kestova::writer::tables {

struct TableStyle {
    const char* name;      // its text key
    uint32_t header_fill;  // row 0; 0 none
    uint32_t band_fill;    // rows 2, 4, 6 ...; 0 none
    uint32_t border;       // 0: kDefaultGrid
    uint32_t header_text;  // row 0; 0: kCellText
};

inline constexpr uint32_t kDefaultGrid = 0xffb0b0b0;
inline constexpr uint32_t kCellText = 0xff1a1a1a;

const std::array<TableStyle, 8>& table_styles();
const TableStyle& table_style_of(int32_t style);

}  // namespace kestova::writer::tables
