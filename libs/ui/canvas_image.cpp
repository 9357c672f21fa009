// kstv_canvas_draw_image: a caller's straight-alpha pixel block, resampled (image_resample.hpp)
// into a device-aligned scratch covering the visible part of the destination, which Cairo then
// copies through the destination rectangle.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "canvas.hpp"
#include "image_resample.hpp"

namespace {

// Cairo hands back an error surface instead of null when creation fails, and that one goes through
// the same destroy call.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Half-open: x1 and y1 lie one past the last pixel, so the width is x1 - x0.
struct DeviceBox {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The device pixels the destination rectangle can touch: its transformed bounding box, cut to the
// clip and the target surface.
DeviceBox visible_box(cairo_t* cr, double x, double y, double w, double h) {
    // All four corners are transformed, because under a rotation or shear any of them may be the
    // extreme one. A negative w or h needs no special case, as the minimum and maximum sort the
    // corners.
    double xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        lo_x = std::min(lo_x, xs[i]); hi_x = std::max(hi_x, xs[i]);
        lo_y = std::min(lo_y, ys[i]); hi_y = std::max(hi_y, ys[i]);
    }
    // Clip extents come back in user space, so the matrix is set to identity for the query to get
    // them in device pixels.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(cr);
    cairo_surface_t* target = cairo_get_group_target(cr);
    double tw = 0, th = 0;
    // A target that is not an image surface leaves tw and th at 0, which makes the box empty, and
    // the caller then draws nothing.
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        tw = cairo_image_surface_get_width(target);
        th = cairo_image_surface_get_height(target);
    }
    DeviceBox box{};
    // Rounding goes outwards so that partly touched pixels are kept: an extent of 10.3 to 20.2
    // becomes 10 to 21, eleven pixels.
    box.x0 = static_cast<int32_t>(std::max({std::floor(lo_x), std::floor(cx0), 0.0}));
    box.y0 = static_cast<int32_t>(std::max({std::floor(lo_y), std::floor(cy0), 0.0}));
    box.x1 = static_cast<int32_t>(std::min({std::ceil(hi_x), std::ceil(cx1), tw}));
    box.y1 = static_cast<int32_t>(std::min({std::ceil(hi_y), std::ceil(cy1), th}));
    return box;
}

}  // namespace

using namespace kestova::ui::internal;

KSTV_API void kstv_canvas_draw_image(kstv_canvas* canvas, const void* pixels, int32_t width, int32_t height,
                                     int32_t row_bytes, float x, float y, float w, float h) {
    if (!can_draw(canvas) || pixels == nullptr || width <= 0 || height <= 0) return;
    // Negative sizes pass and mirror the image; zero would divide by zero in the scale below.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0) return;
    cairo_t* cr = canvas->canvas;
    // A row_bytes of zero or less means tightly packed rows. The product is taken in 64 bits,
    // since a width of 600,000,000 gives 2,400,000,000 bytes, past the int32_t range.
    const int64_t stride = row_bytes > 0 ? row_bytes : static_cast<int64_t>(width) * 4;
    // This has to come before visible_box: a sink canvas has a one-pixel surface, and cutting to
    // it would lose nearly the whole image.
    if (canvas->sink != nullptr)
        return forward_image(canvas, pixels, width, height, static_cast<int32_t>(std::min<int64_t>(stride, INT32_MAX)), x, y,
                             w, h);
    const DeviceBox box = visible_box(cr, x, y, w, h);
    if (box.empty()) return;

    // Scratch pixel -> device -> user -> block pixel.
    cairo_matrix_t to_block;
    cairo_get_matrix(cr, &to_block);
    if (cairo_matrix_invert(&to_block) != CAIRO_STATUS_SUCCESS) return;
    cairo_matrix_t from_scratch;
    cairo_matrix_init_translate(&from_scratch, box.x0, box.y0);
    cairo_matrix_t user_to_block;
    // The translation applies first, then the scale. A block 100 wide drawn at x = 10 with w = 200
    // scales by 0.5, so user x 110 lands on block x (110 - 10) * 0.5 = 50.
    cairo_matrix_init_scale(&user_to_block, width / static_cast<double>(w), height / static_cast<double>(h));
    cairo_matrix_translate(&user_to_block, -static_cast<double>(x), -static_cast<double>(y));
    cairo_matrix_t step, total;
    // cairo_matrix_multiply applies its first operand first, so the order of these two products is
    // the order of the chain.
    cairo_matrix_multiply(&step, &from_scratch, &to_block);
    cairo_matrix_multiply(&total, &step, &user_to_block);

    const int32_t sw = box.x1 - box.x0, sh = box.y1 - box.y0;
    // The array starts uninitialised, so resample_block has to have filled it before Cairo reads
    // it.
    std::unique_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh)]);
    if (!buffer) return;
    const Scratch scratch{buffer.get(), sw, sh};
    if (!resample_block(PixelBlock{static_cast<const uint8_t*>(pixels), width, height, stride}, total, scratch)) return;

    // The surface borrows the buffer without copying. It is declared after the buffer and so
    // destroyed before it.
    Surface surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(scratch.pixels),
                                                        CAIRO_FORMAT_ARGB32, sw, sh, sw * 4));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    // The rectangle is added while the user matrix is still in force. Cairo stores paths in device
    // space, so it keeps its rotation or scale after the switch to identity, which lets the
    // scratch be placed pixel for pixel at the box's origin.
    cairo_rectangle(cr, x, y, w, h);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, surface.get(), box.x0, box.y0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr);
    cairo_restore(cr);
}
