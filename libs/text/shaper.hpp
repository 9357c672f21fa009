// Shaping UTF-8 text with a face into a run of positioned glyphs.
#pragma once

#include <string>
#include <vector>

#include "font_face.hpp"
#include "kstv_text.h"

namespace kestova::text::internal {

struct ShapedRun {
    std::vector<kstv_glyph> glyphs;  // visual order
    float advance = 0;               // sum of x advances, added in glyph order
    float ascent = 0, descent = 0, line_gap = 0;
};

// True for a point size shaping accepts: a number above 0 and at most KSTV_TEXT_MAX_SIZE_PT,
// so the pixel size conversion below stays defined.
bool valid_size(float size_pt);

// The whole pixel size of a point size at 96 pixels per inch (single precision, truncated).
int pixel_size(float size_pt);

// Shapes `length` bytes of `text` into `run`, setting the face's size. The size must be valid.
// Returns false with `error` set on failure.
bool shape(kstv_font_face& face, float size_pt, const char* text, int32_t length, ShapedRun& run,
           std::string& error);

}  // namespace kestova::text::internal
