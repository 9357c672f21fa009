// Resampling a caller's straight-alpha BGRA block into a premultiplied scratch: the picture half
// of kstv_canvas_draw_image (the canvas then copies the scratch through the destination).
#pragma once

#include <cairo.h>

#include <cstdint>

namespace kestova::ui::internal {

// A block of straight-alpha pixels, bytes blue, green, red, alpha; rows row_bytes apart.
struct PixelBlock {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t row_bytes = 0;
};

// A tightly packed premultiplied ARGB32 buffer (Cairo's and pixman's a8r8g8b8) to fill.
struct Scratch {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Fills every scratch pixel with the block under Mitchell cubic resampling (B = C = 1/3) on
// pixman's sampling grid (16 phases a pixel, positions in 16.16 fixed point), edge pixels
// extended outwards. Scratch pixel (i, j) samples the block at to_block(i + 0.5, j + 0.5), in
// block pixels. An axis-aligned scale runs in two separable passes over only the rows and
// columns it reaches; an unscaled draw at a whole-pixel offset copies the pixels unfiltered;
// rotation and skew go through pixman over the part of the block they reach. False when the
// transform or the sizes cannot be used (nothing is written then).
bool resample_block(const PixelBlock& block, const cairo_matrix_t& to_block, const Scratch& out);

// The same resampling through pixman's separable convolution over the whole block premultiplied
// at once, as every picture was drawn before the faster paths: the comparison for their tests.
bool resample_block_pixman(const PixelBlock& block, const cairo_matrix_t& to_block, const Scratch& out);

}  // namespace kestova::ui::internal
