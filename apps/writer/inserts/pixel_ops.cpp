/*
 * Crops, turns and mirrors the pixels of an image object, held as 32-bit values row by row without
 * padding. Crop and the quarter turn change the dimensions, so they fill a new buffer and pass it
 * to replace, which frees the old one and takes over the new; if they answer false, the image is
 * untouched. The half turn and the flips rearrange the existing buffer. All of them check
 * has_pixels first.
 */
#include "pixel_ops.hpp"

#include <algorithm>
#include <cstdlib>

#include "drawing_helpers.hpp"
#include "kstv_ui.h"

namespace kestova::writer::pixel_ops {

namespace {

// Four bytes per pixel, null when there is no memory; the caller owns the buffer until replace
// puts it into the image.
uint32_t* allocate(int64_t width, int64_t height) {
    return static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
}

// The new buffer and size in place of the old; the drawn scale stays.
void replace(records::ImageObject& image, uint32_t* pixels, int32_t width, int32_t height) {
    const int32_t old_width = image.px_width;
    kstv_ui_image_free(image.pixels);
    image.pixels = pixels;
    image.px_width = width;
    image.px_height = height;
    // Scales the drawn width with the pixel width: 400 pixels at 4 inches cropped to 300 give 3
    // inches. The old width is saved above because px_width is already overwritten here.
    if (image.width_in > 0) image.width_in = image.width_in * static_cast<float>(width) / static_cast<float>(old_width);
}

}  // namespace

bool has_pixels(const records::ImageObject& image) {
    return image.pixels != nullptr && image.px_width > 0 && image.px_height > 0;
}

bool crop(records::ImageObject& image, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    if (!has_pixels(image)) return false;
    const int64_t w = image.px_width, h = image.px_height;
    const int64_t l = crop_percent(left), r = crop_percent(right), t = crop_percent(top), b = crop_percent(bottom);
    // Margins are rounded down to whole pixels. For a width of 200 with left 10 and right 25, x0
    // is 20 and nw is 200 - 50 - 20 = 130.
    const int64_t x0 = l * w / 100, y0 = t * h / 100;
    const int64_t nw = w - r * w / 100 - x0, nh = h - b * h / 100 - y0;
    // Refuses a crop that leaves nothing, such as left 60 with right 40, and one that removes
    // nothing, so the caller reports no change.
    if (nw < 1 || nh < 1 || (nw == w && nh == h)) return false;
    uint32_t* out = allocate(nw, nh);
    if (out == nullptr) return false;
    for (int64_t y = 0; y < nh; ++y)
        std::copy_n(image.pixels + (y0 + y) * w + x0, nw, out + y * nw);
    replace(image, out, static_cast<int32_t>(nw), static_cast<int32_t>(nh));
    return true;
}

bool quarter_turn(records::ImageObject& image, bool clockwise) {
    if (!has_pixels(image)) return false;
    const int64_t w = image.px_width, h = image.px_height;
    uint32_t* out = allocate(h, w);  // h columns, w rows
    if (out == nullptr) return false;
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // Output rows are h pixels long. In a 3 by 2 image the top left pixel goes to column
            // 1, row 0 (top right) clockwise, and to column 0, row 2 (bottom left) the other way.
            const int64_t nx = clockwise ? h - 1 - y : y;
            const int64_t ny = clockwise ? x : w - 1 - x;
            out[ny * h + nx] = image.pixels[y * w + x];
        }
    replace(image, out, static_cast<int32_t>(h), static_cast<int32_t>(w));
    return true;
}

void half_turn(records::ImageObject& image) {
    if (!has_pixels(image)) return;
    // Reversing the whole buffer turns rows and columns at once: (x, y) ends at (w - 1 - x, h - 1
    // - y).
    std::reverse(image.pixels, image.pixels + static_cast<size_t>(image.px_width) * static_cast<size_t>(image.px_height));
}

void flip_horizontal(records::ImageObject& image) {
    if (!has_pixels(image)) return;
    const size_t w = static_cast<size_t>(image.px_width);
    for (size_t y = 0; y < static_cast<size_t>(image.px_height); ++y) std::reverse(image.pixels + y * w, image.pixels + (y + 1) * w);
}

void flip_vertical(records::ImageObject& image) {
    if (!has_pixels(image)) return;
    const size_t w = static_cast<size_t>(image.px_width), h = static_cast<size_t>(image.px_height);
    // Stops at half the height, as going on would swap the rows back. With 5 rows, 0 and 4 then 1
    // and 3 change places, and row 2 stays.
    for (size_t k = 0; k < h / 2; ++k) std::swap_ranges(image.pixels + k * w, image.pixels + (k + 1) * w, image.pixels + (h - 1 - k) * w);
}

}  // namespace kestova::writer::pixel_ops
