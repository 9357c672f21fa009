// Pixel transforms of image objects: crop by margins, quarter turns, half turns and mirror
// images. A transform that needs a new buffer allocates it from the heap kstv_ui_image_free
// releases, releases the old one and keeps the display scale; on failure nothing changes.
#pragma once

#include <cstdint>

#include "editor_records.hpp"

namespace kestova::writer::pixel_ops {

// The record has pixels and a size of at least 1 x 1.
bool has_pixels(const records::ImageObject& image);

// Crops by percentages of the width (left, right) and the height (top, bottom), each clamped to
// 0..49. False (nothing changed) when the result would be empty or as large as before, or
// without memory.
bool crop(records::ImageObject& image, int32_t left, int32_t right, int32_t top, int32_t bottom);

// Quarter turns: clockwise (pixel (x, y) to (h - 1 - y, x)) or counter-clockwise ((y, w - 1 - x)).
bool quarter_turn(records::ImageObject& image, bool clockwise);

// In place.
void half_turn(records::ImageObject& image);
void flip_horizontal(records::ImageObject& image);
void flip_vertical(records::ImageObject& image);

}  // namespace kestova::writer::pixel_ops
