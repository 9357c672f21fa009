// Running a lambda as a paint callback off-screen and reading the pixels back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "kstv_ui.h"

namespace kstv::test {

using Paint = std::function<void(kstv_canvas*)>;

struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, premultiplied

    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    template <class Pred>
    int count(Pred pred) const {
        int n = 0;
        for (uint32_t p : pixels) n += pred(p) ? 1 : 0;
        return n;
    }
    int count_not(uint32_t colour) const { return count([colour](uint32_t p) { return p != colour; }); }
    // Columns (inclusive range) holding a pixel other than `colour` in rows [y0, y1).
    bool ink_columns(int32_t y0, int32_t y1, uint32_t colour, int32_t& first, int32_t& last) const {
        first = width;
        last = -1;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (at(x, y) != colour) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return last >= 0;
    }
};

inline void paint_trampoline(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    (*static_cast<Paint*>(user))(canvas);
}

// Renders `paint` on a width x height frame that starts opaque black.
inline Frame render(int32_t width, int32_t height, Paint paint) {
    Frame frame{width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height)};
    kstv_ui_render_to_pixels(paint_trampoline, width, height, 1.0f, &paint, frame.pixels.data());
    return frame;
}

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace kstv::test
