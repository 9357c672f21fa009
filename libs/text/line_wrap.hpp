// Line breaking over a shaped run.
#pragma once

#include <cstdint>
#include <string_view>

#include "shaper.hpp"

namespace kestova::text::internal {

// Writes up to `capacity` break offsets of `text` (the text `glyphs` were shaped from) for lines
// of at most `max_width` pixels; returns how many were written.
int32_t wrap_lines(const ShapedGlyphs& glyphs, std::string_view text, float max_width, int32_t* breaks,
                   int32_t capacity);

}  // namespace kestova::text::internal
