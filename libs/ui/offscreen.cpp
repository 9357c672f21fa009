// Rendering a paint callback without a window: kstv_ui_render_to_pixels and kstv_ui_render_to_png.
#include "back_buffer.hpp"
#include "canvas.hpp"

using namespace kestova::ui::internal;

namespace {

// Runs the callback on a frame that starts opaque black; saves left open are undone without a
// log line.
void render(cairo_t* cr, kstv_paint_fn fn, int32_t width, int32_t height, float scale, void* user) {
    kstv_canvas canvas{cr, 0, -1};
    begin_background(&canvas, width, height, 0xff000000);
    cairo_save(cr);
    fn(&canvas, 0, 0, width, height, scale, user);
    restore_open_saves(&canvas);
    settle_background(&canvas);
    cairo_restore(cr);
}

// Renders into a fresh buffer. Answers 0 or 3.
kstv_result render(BackBuffer& buffer, kstv_paint_fn fn, int32_t width, int32_t height, float scale, void* user) {
    if (!buffer.size(width, height) || buffer.canvas() == nullptr) return KSTV_ERR_CREATE_FAILED;
    render(buffer.canvas(), fn, width, height, scale, user);
    return KSTV_OK;
}

}  // namespace

KSTV_API kstv_result kstv_ui_render_to_pixels(kstv_paint_fn fn, int32_t width, int32_t height, float scale,
                                              void* user, uint32_t* out) {
    if (out == nullptr || fn == nullptr || width < 1 || height < 1) return KSTV_ERR_INVALID_ARG;
    if (width > kMaxSide || height > kMaxSide) return KSTV_ERR_CREATE_FAILED;
    // The caller's rows are Cairo's ARGB32 rows (4 x width bytes, 4-byte aligned): the frame is
    // drawn straight into them, with no buffer of its own to clear and copy out.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    const bool made = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    if (made) render(cr, fn, width, height, scale, user);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return made ? KSTV_OK : KSTV_ERR_CREATE_FAILED;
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
