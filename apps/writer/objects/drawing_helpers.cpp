/*
 * Stateless helpers for drawing into pixel buffers and for the object commands. freeform_stamp
 * paints through freeform_plot, which does the clipping, so a brush may hang over the border. The
 * others are pure calculations.
 */
#include "drawing_helpers.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::writer {

float freeform_to_canvas(float v) {
    // For example v = 50 gives 12 + 0.5 x 376 = 200, the middle of the drawing.
    return static_cast<float>(kFreeformMargin) +
           std::clamp(v, 0.0f, 100.0f) / 100.0f * static_cast<float>(kFreeformSize - 2 * kFreeformMargin);
}

void freeform_plot(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    // Guards against a buffer shorter than width x height.
    if (at < pixels.size()) pixels[at] = color;
}

void freeform_stamp(std::vector<uint32_t>& pixels, int32_t width, int32_t height, float x, float y, uint32_t color) {
    const auto cx = static_cast<int32_t>(std::lround(x)), cy = static_cast<int32_t>(std::lround(y));
    // The limit 5 keeps offsets such as (2, 1) and drops the corners, where 2 x 2 + 2 x 2 = 8.
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 5) freeform_plot(pixels, width, height, cx + dx, cy + dy, color);
}

bool dash_on(int32_t line_style, float x, float y) {
    const auto t = static_cast<int64_t>(x + y);
    if (line_style == 0) return false;
    if (line_style == 1) return true;
    // % keeps the sign of t, so the period is added and reduced again: t = -3 gives 13, a gap, and
    // the pattern runs on evenly across zero.
    const int64_t m = line_style == 2 ? ((t % 16) + 16) % 16 : ((t % 8) + 8) % 8;
    return line_style == 2 ? m < 10 : m < 4;
}

bool in_current_group(const std::vector<records::ImageObject>& images, int32_t index, int32_t paragraph,
                      int32_t group_id, int32_t selected) {
    if (index < 0 || index >= static_cast<int32_t>(images.size())) return false;
    const records::ImageObject& image = images[static_cast<size_t>(index)];
    if (image.anchor_para == paragraph && (group_id == 0 || image.group_id == group_id)) return true;
    return index == selected;
}

int32_t crop_percent(int32_t value) { return std::clamp(value, 0, 49); }

}  // namespace kestova::writer
