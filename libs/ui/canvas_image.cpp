// kstv_canvas_draw_image: a caller's straight-alpha pixel block, scaled with Mitchell cubic
// resampling (B = C = 1/3). Cairo's own filters offer no Mitchell kernel, so the block is resampled
// with pixman (Cairo's rasteriser) into a device-aligned scratch covering the visible part of the
// destination, which Cairo then copies through the destination rectangle.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "canvas.hpp"

namespace {

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The straight-alpha block premultiplied into a tightly packed 32-bit buffer (pixman a8r8g8b8
// has the same byte order, blue first, on little-endian machines).
std::vector<uint32_t> premultiplied(const uint8_t* pixels, int32_t width, int32_t height, int64_t row_bytes) {
    std::vector<uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<int64_t>(y) * row_bytes;
        uint32_t* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2], a = row[4 * x + 3];
            auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
            dst[x] = (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
        }
    }
    return out;
}

struct DeviceBox {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The device pixels the destination rectangle can touch: its transformed bounding box, cut to the
// clip and the target surface.
DeviceBox visible_box(cairo_t* cr, double x, double y, double w, double h) {
    double xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        lo_x = std::min(lo_x, xs[i]); hi_x = std::max(hi_x, xs[i]);
        lo_y = std::min(lo_y, ys[i]); hi_y = std::max(hi_y, ys[i]);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(cr);
    cairo_surface_t* target = cairo_get_group_target(cr);
    double tw = 0, th = 0;
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        tw = cairo_image_surface_get_width(target);
        th = cairo_image_surface_get_height(target);
    }
    DeviceBox box{};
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
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0) return;
    cairo_t* cr = canvas->canvas;
    const int64_t stride = row_bytes > 0 ? row_bytes : static_cast<int64_t>(width) * 4;
    const DeviceBox box = visible_box(cr, x, y, w, h);
    if (box.empty()) return;

    std::vector<uint32_t> source = premultiplied(static_cast<const uint8_t*>(pixels), width, height, stride);
    PixmanImage src(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, source.data(), width * 4));
    PixmanImage scratch(pixman_image_create_bits(PIXMAN_a8r8g8b8, box.x1 - box.x0, box.y1 - box.y0, nullptr, 0));
    if (!src || !scratch) return;

    // Scratch pixel -> device -> user -> block pixel.
    cairo_matrix_t to_block;
    cairo_get_matrix(cr, &to_block);
    if (cairo_matrix_invert(&to_block) != CAIRO_STATUS_SUCCESS) return;
    cairo_matrix_t from_scratch;
    cairo_matrix_init_translate(&from_scratch, box.x0, box.y0);
    cairo_matrix_t user_to_block;
    cairo_matrix_init_scale(&user_to_block, width / static_cast<double>(w), height / static_cast<double>(h));
    cairo_matrix_translate(&user_to_block, -static_cast<double>(x), -static_cast<double>(y));
    cairo_matrix_t step, total;
    cairo_matrix_multiply(&step, &from_scratch, &to_block);
    cairo_matrix_multiply(&total, &step, &user_to_block);
    pixman_transform_t transform = {{
        {pixman_double_to_fixed(total.xx), pixman_double_to_fixed(total.xy), pixman_double_to_fixed(total.x0)},
        {pixman_double_to_fixed(total.yx), pixman_double_to_fixed(total.yy), pixman_double_to_fixed(total.y0)},
        {0, 0, pixman_fixed_1},
    }};
    pixman_image_set_transform(src.get(), &transform);
    int n_params = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n_params, pixman_fixed_1, pixman_fixed_1, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, 4, 4);
    if (params == nullptr) return;
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_params);
    std::free(params);
    // Edge pixels extend outwards, so the block's border is not faded by the kernel.
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, scratch.get(), 0, 0, 0, 0, 0, 0,
                             box.x1 - box.x0, box.y1 - box.y0);

    Surface surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixman_image_get_data(scratch.get())), CAIRO_FORMAT_ARGB32,
        box.x1 - box.x0, box.y1 - box.y0, pixman_image_get_stride(scratch.get())));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_rectangle(cr, x, y, w, h);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, surface.get(), box.x0, box.y0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr);
    cairo_restore(cr);
}
