// The back buffer: a 32-bit pixel surface that a window (or an off-screen render) draws into.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace kestova::ui::internal {

// Cairo's limit on an image surface's side.
constexpr int32_t kMaxSide = 32767;

// Pixels are premultiplied blue, green, red, alpha bytes, rows 4 x width bytes apart, top row
// first: Cairo's ARGB32 image format on a little-endian machine, which is also the layout of a
// 32-bit top-down device-independent bitmap.
class BackBuffer {
public:
    BackBuffer() = default;
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // Makes the buffer width x height, filled with transparent black. Keeps the buffer and its
    // pixels when the size is unchanged; answers false (the old buffer stays) for a side below 1
    // or when no surface can be made (Cairo refuses sides above 32767).
    bool size(int32_t width, int32_t height);

    // The drawing context over the pixels, or null before the first successful sizing.
    cairo_t* canvas() const { return context_; }

    uint8_t* pixels() const;
    int64_t row_bytes() const;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* context_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace kestova::ui::internal
