// The look of a file's pattern fills (the grey shades, stripes, grids and trellises of a cell
// fill), shared by the grid and the PDF pages: a shade stands for a grey pattern's dots, lines
// for the others.
#pragma once

#include <cstdint>
#include <vector>

#include "sheet_state.hpp"

namespace kestova::calc {

struct PatternLine {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct PatternLook {
    uint32_t background = 0;  // 0xFFRRGGBB under the pattern; 0 none
    uint32_t shade = 0;       // a grey pattern as one colour over the whole cell; 0 none
    std::vector<PatternLine> lines;  // within the rectangle, in `color` and `width`
    uint32_t color = 0;
    double width = 0;
};

// The pattern of `style` over the rectangle, its lines `step` apart; nothing when the style has
// no pattern or a fill colour of its own.
PatternLook pattern_look(const CellStyle& style, double x, double y, double w, double h, double step);

}  // namespace kestova::calc
