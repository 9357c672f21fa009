// A column chart turned into plain slide elements at insert time: the typed values, and the axis
// and bar rectangles laid out by kstv_chart inside an area of the slide.
#pragma once

#include <string>
#include <vector>

#include "presentation.hpp"

namespace kestova::slides {

// At most 12 numbers read from the text with the C library's float parser in the C locale
// ("inf", "nan" and exponents included); a byte where no number starts is skipped.
std::vector<float> parse_chart_values(const std::string& text);

// The vertical axis, the horizontal axis just above the zero line, then one bar per value
// (negative values raised to 0), in slide fractions; empty when the chart cannot be laid out.
std::vector<Shape> make_chart_shapes(float x, float y, float w, float h, const std::vector<float>& values);

}  // namespace kestova::slides
