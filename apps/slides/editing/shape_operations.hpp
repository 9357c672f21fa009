// Pure pieces of the shape commands.
#pragma once

#include <cstdint>

#include "presentation.hpp"

namespace kestova::slides {

// A plain rectangle shape from corner (x0, y0) to (x1, y1): the position clamped to the slide,
// each side at least 0.01 (from the unclamped corners), with the given fill and line.
Shape make_combined_shape(float x0, float y0, float x1, float y1, uint32_t fill, uint32_t line, float line_width);

}  // namespace kestova::slides
