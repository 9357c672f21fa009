// The frame's background, painted lazily: a paint usually covers most of its frame with opaque
// rectangles (bands, areas, sheets) before it draws anything else, and those pixels need not be
// written twice.
#include <cmath>

#include "canvas.hpp"

namespace kestova::ui::internal {

namespace {

// Cairo keeps coordinates in 24.8 fixed point: a rectangle reaching past this bound may not be
// drawn as given.
constexpr double kWholeCoordinateLimit = 1 << 22;

// Whole pixels of the device box (x0, y0)-(x1, y1): every pixel it touches (`outer`) or only
// those wholly inside it.
cairo_rectangle_int_t pixel_box(double x0, double y0, double x1, double y1, bool outer) {
    const auto lo = [&](double v) { return outer ? std::floor(v) : std::ceil(v); };
    const auto hi = [&](double v) { return outer ? std::ceil(v) : std::floor(v); };
    const auto limit = [](double v) { return std::fmax(-kWholeCoordinateLimit, std::fmin(v, kWholeCoordinateLimit)); };
    const double l = limit(lo(std::fmin(x0, x1))), t = limit(lo(std::fmin(y0, y1)));
    const double r = limit(hi(std::fmax(x0, x1))), b = limit(hi(std::fmax(y0, y1)));
    return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(std::fmax(r - l, 0)), static_cast<int>(std::fmax(b - t, 0))};
}

// True when the frame's matrix only shifts and the box (x0, y0)-(x1, y1) lies, in device space,
// within the range Cairo draws as given.
bool plain_device_box(const cairo_matrix_t& m, double x0, double y0, double x1, double y1) {
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
    const double reach = std::fmax(std::fmax(std::fabs(x0 + m.x0), std::fabs(x1 + m.x0)),
                                   std::fmax(std::fabs(y0 + m.y0), std::fabs(y1 + m.y0)));
    return reach < kWholeCoordinateLimit;
}

// The pixels wholly inside the clip, in device space; null when the clip is not rectangles.
cairo_region_t* inside_clip(cairo_t* cr, const cairo_matrix_t& m) {
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_region_t* inside = nullptr;
    if (clip->status == CAIRO_STATUS_SUCCESS) {
        inside = cairo_region_create();
        for (int i = 0; i < clip->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clip->rectangles[i];
            const cairo_rectangle_int_t box = pixel_box(r.x + m.x0, r.y + m.y0, r.x + r.width + m.x0, r.y + r.height + m.y0, false);
            cairo_region_union_rectangle(inside, &box);
        }
    }
    cairo_rectangle_list_destroy(clip);
    return inside;
}

// Paints the region with the background colour over whatever the frame's matrix and clip are.
void paint_region(cairo_t* cr, const cairo_region_t* region, uint32_t argb) {
    // The caller may have begun a path; the background's rectangles must not join it.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_color(cr, argb);
    for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
    cairo_path_destroy(path);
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
    paint_region(c->canvas, pending, c->background_color);
    cairo_region_destroy(pending);
}

void settle_background_in(const kstv_canvas* c, double x0, double y0, double x1, double y1) {
    if (c == nullptr || c->pending_background == nullptr) return;
    cairo_matrix_t m;
    cairo_get_matrix(c->canvas, &m);
    if (!plain_device_box(m, x0, y0, x1, y1)) return settle_background(c);
    // Whole pixels around the box, with one to spare for anti-aliasing.
    const cairo_rectangle_int_t box = pixel_box(std::fmin(x0, x1) + m.x0 - 1, std::fmin(y0, y1) + m.y0 - 1,
                                                std::fmax(x0, x1) + m.x0 + 1, std::fmax(y0, y1) + m.y0 + 1, true);
    if (cairo_region_contains_rectangle(c->pending_background, &box) == CAIRO_REGION_OVERLAP_OUT) return;
    cairo_region_t* under = cairo_region_copy(c->pending_background);
    const bool split = cairo_region_intersect_rectangle(under, &box) == CAIRO_STATUS_SUCCESS &&
                       cairo_region_subtract_rectangle(c->pending_background, &box) == CAIRO_STATUS_SUCCESS;
    if (split) paint_region(c->canvas, under, c->background_color);
    cairo_region_destroy(under);
    if (!split) settle_background(c);
}

void background_under_rect(const kstv_canvas* c, float x, float y, float w, float h, uint32_t argb) {
    if (c == nullptr || c->canvas == nullptr || c->pending_background == nullptr || c->singular_from >= 0) return;
    cairo_matrix_t m;
    cairo_get_matrix(c->canvas, &m);
    const double x0 = static_cast<double>(x), y0 = static_cast<double>(y);
    const double x1 = x0 + static_cast<double>(w), y1 = y0 + static_cast<double>(h);
    // Out of that range Cairo may draw anywhere.
    if (!plain_device_box(m, x0, y0, x1, y1)) return settle_background(c);
    // The corners as Cairo computes them from the path, in device space.
    const double dx0 = x0 + m.x0, dy0 = y0 + m.y0, dx1 = x1 + m.x0, dy1 = y1 + m.y0;
    cairo_region_t* covered = (argb >> 24) == 0xff ? inside_clip(c->canvas, m) : cairo_region_create();
    if (covered == nullptr) return settle_background_in(c, x0, y0, x1, y1);
    // Pixels wholly inside the rectangle and the clip take the rectangle's colour alone; under
    // those it only touches, the background is painted first.
    const cairo_rectangle_int_t inner = pixel_box(dx0, dy0, dx1, dy1, false);
    const cairo_rectangle_int_t outer = pixel_box(dx0, dy0, dx1, dy1, true);
    cairo_region_t* edges = cairo_region_create_rectangle(&outer);
    bool ok = cairo_region_intersect_rectangle(covered, &inner) == CAIRO_STATUS_SUCCESS &&
              cairo_region_subtract(edges, covered) == CAIRO_STATUS_SUCCESS &&
              cairo_region_intersect(edges, c->pending_background) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        if (!cairo_region_is_empty(edges)) paint_region(c->canvas, edges, c->background_color);
        ok = cairo_region_subtract_rectangle(c->pending_background, &outer) == CAIRO_STATUS_SUCCESS;
    }
    cairo_region_destroy(edges);
    cairo_region_destroy(covered);
    if (!ok) settle_background(c);
}

}  // namespace kestova::ui::internal
