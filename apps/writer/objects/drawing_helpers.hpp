// The freeform drawing's canvas mapping and brush, the shape rasteriser's dash pattern, and the
// object commands' group test and crop clamp.
#pragma once

#include <cstdint>
#include <vector>

#include "editor_records.hpp"

namespace kestova::writer {

inline constexpr int32_t kFreeformSize = 400, kFreeformMargin = 12;

// A coordinate 0..100 onto the 400-pixel drawing: 12 + clamp(v, 0, 100) / 100 x 376.
float freeform_to_canvas(float v);

// The colour into pixel (x, y) of a width x height buffer, rows top to bottom; outside: nothing.
void freeform_plot(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t color);

// The brush: the 21 pixels of a 5 x 5 square without its corners around the rounded point.
void freeform_stamp(std::vector<uint32_t>& pixels, int32_t width, int32_t height, float x, float y, uint32_t color);

// Whether the outline is drawn at (x, y): style 0 never, 1 always, 2 dashes 10 on 6 off, else 4 on
// 4 off, along the whole part of x + y.
bool dash_on(int32_t line_style, float x, float y);

// The object belongs to the group of the paragraph (and the group id when it is not 0), or is the
// selected image itself.
bool in_current_group(const std::vector<records::ImageObject>& images, int32_t index, int32_t paragraph,
                      int32_t group_id, int32_t selected);

// A crop percentage within 0 to 49.
int32_t crop_percent(int32_t value);

}  // namespace kestova::writer
