// Rendering a paint callback without a window: kstv_ui_render_to_pixels and kstv_ui_render_to_png.
#include <cstring>

#include "back_buffer.hpp"
#include "canvas.hpp"

using namespace kestova::ui::internal;

namespace {

// Sizes a fresh buffer, fills it opaque black and runs the callback on it; saves left open are
// undone without a log line. Answers 0 or 3.
kstv_result render(BackBuffer& buffer, kstv_paint_fn fn, int32_t width, int32_t height, float scale, void* user) {
    if (!buffer.size(width, height) || buffer.canvas() == nullptr) return KSTV_ERR_CREATE_FAILED;
    cairo_t* cr = buffer.canvas();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_restore(cr);
    kstv_canvas canvas{cr, 0, -1};
    cairo_save(cr);
    fn(&canvas, 0, 0, width, height, scale, user);
    restore_open_saves(&canvas);
    cairo_restore(cr);
    return KSTV_OK;
}

}  // namespace

KSTV_API kstv_result kstv_ui_render_to_pixels(kstv_paint_fn fn, int32_t width, int32_t height, float scale,
                                              void* user, uint32_t* out) {
    if (out == nullptr || fn == nullptr || width < 1 || height < 1) return KSTV_ERR_INVALID_ARG;
    BackBuffer buffer;
    const kstv_result result = render(buffer, fn, width, height, scale, user);
    if (result != KSTV_OK) return result;
    const uint8_t* pixels = buffer.pixels();
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(out) + row * static_cast<std::size_t>(y),
                    pixels + buffer.row_bytes() * y, row);
    return KSTV_OK;
}

KSTV_API kstv_result kstv_ui_render_to_png(kstv_paint_fn fn, int32_t width, int32_t height, float scale,
                                           void* user, const char* path) {
    if (path == nullptr || fn == nullptr || width < 1 || height < 1) return KSTV_ERR_INVALID_ARG;
    BackBuffer buffer;
    const kstv_result result = render(buffer, fn, width, height, scale, user);
    if (result != KSTV_OK) return result;
    // The frame starts opaque and every canvas call blends over it, so its premultiplied pixels
    // equal the straight ones the encoder expects.
    return kstv_ui_image_save_png(path, buffer.pixels(), width, height, static_cast<int32_t>(buffer.row_bytes()));
}
