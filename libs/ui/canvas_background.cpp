// The frame's background, painted lazily: a paint usually covers most of its frame with opaque
// rectangles (bands, areas, sheets) before it draws anything else, and those pixels need not be
// written twice.
#include <cmath>

#include "canvas.hpp"

namespace kestova::ui::internal {

namespace {

// Coordinates of whole device pixels within this bound convert to int32 exactly.
constexpr double kWholeCoordinateLimit = 1 << 30;

bool whole_pixel(double v) { return std::fabs(v) <= kWholeCoordinateLimit && v == std::floor(v); }

cairo_rectangle_int_t pixel_box(double x0, double y0, double x1, double y1) {
    const double l = std::fmin(x0, x1), t = std::fmin(y0, y1), r = std::fmax(x0, x1), b = std::fmax(y0, y1);
    return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t)};
}

// The pixels a fill of the rectangle (x, y, w, h) writes, in device space, or null when they are
// not known exactly: the matrix moves only, and the rectangle and the clip lie on whole pixels.
cairo_region_t* covered_pixels(cairo_t* cr, float x, float y, float w, float h) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return nullptr;
    // The corners as Cairo computes them from the path, in device space.
    const double x0 = static_cast<double>(x) + m.x0, y0 = static_cast<double>(y) + m.y0;
    const double x1 = static_cast<double>(x) + static_cast<double>(w) + m.x0;
    const double y1 = static_cast<double>(y) + static_cast<double>(h) + m.y0;
    if (!whole_pixel(x0) || !whole_pixel(y0) || !whole_pixel(x1) || !whole_pixel(y1)) return nullptr;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return nullptr;
    }
    cairo_region_t* clip_pixels = cairo_region_create();
    bool exact = true;
    for (int i = 0; i < clip->num_rectangles && exact; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const double l = r.x + m.x0, t = r.y + m.y0, rr = r.x + r.width + m.x0, b = r.y + r.height + m.y0;
        exact = whole_pixel(l) && whole_pixel(t) && whole_pixel(rr) && whole_pixel(b);
        if (exact) {
            const cairo_rectangle_int_t box = pixel_box(l, t, rr, b);
            exact = cairo_region_union_rectangle(clip_pixels, &box) == CAIRO_STATUS_SUCCESS;
        }
    }
    cairo_rectangle_list_destroy(clip);
    const cairo_rectangle_int_t box = pixel_box(x0, y0, x1, y1);
    if (exact) exact = cairo_region_intersect_rectangle(clip_pixels, &box) == CAIRO_STATUS_SUCCESS;
    if (!exact) {
        cairo_region_destroy(clip_pixels);
        return nullptr;
    }
    return clip_pixels;
}

}  // namespace

void begin_background(kstv_canvas* c, int32_t width, int32_t height, uint32_t argb) {
    if (c == nullptr || c->canvas == nullptr || width < 1 || height < 1) return;
    settle_background(c);
    if ((argb >> 24) != 0xff) {
        kstv_canvas_fill_rect(c, 0, 0, static_cast<float>(width), static_cast<float>(height), argb);
        return;
    }
    const cairo_rectangle_int_t frame{0, 0, width, height};
    c->pending_background = cairo_region_create_rectangle(&frame);
    c->background_color = argb;
}

void settle_background(const kstv_canvas* c) {
    if (c == nullptr || c->pending_background == nullptr) return;
    cairo_region_t* pending = c->pending_background;
    c->pending_background = nullptr;
    cairo_t* cr = c->canvas;
    // The caller may have begun a path; the background's rectangles must not join it.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_color(cr, c->background_color);
    for (int i = 0, n = cairo_region_num_rectangles(pending); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(pending, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
    cairo_path_destroy(path);
    cairo_region_destroy(pending);
}

bool cover_background(const kstv_canvas* c, float x, float y, float w, float h, uint32_t argb) {
    if (c == nullptr || c->canvas == nullptr || c->pending_background == nullptr || c->singular_from >= 0) return false;
    cairo_region_t* covered = (argb >> 24) == 0xff ? covered_pixels(c->canvas, x, y, w, h) : nullptr;
    if (covered == nullptr) {
        settle_background(c);
        return false;
    }
    const bool taken = cairo_region_subtract(c->pending_background, covered) == CAIRO_STATUS_SUCCESS;
    cairo_region_destroy(covered);
    if (!taken) settle_background(c);
    return taken;
}

}  // namespace kestova::ui::internal
