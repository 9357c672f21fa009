// The canvas calls: shapes, save and restore, matrix and clip.
#include <cmath>

#include "canvas.hpp"

namespace kestova::ui::internal {

namespace {

// The miter limit the suite's drawings are made for (Cairo's own default is 10).
constexpr double kMiterLimit = 4.0;
// Control-point distance of a quarter ellipse drawn as one cubic, as a share of the radius.
constexpr double kKappa = 0.5522847498307936;

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }
bool finite(float a, float b, float c, float d) { return finite(a, b) && finite(c, d); }

// Applies `op` before the current matrix, or marks the record singular when the product cannot
// be inverted (Cairo would otherwise put the whole context into an error state).
void concat(kstv_canvas* c, const cairo_matrix_t& op) {
    if (c == nullptr || c->canvas == nullptr || c->singular_from >= 0) return;
    cairo_matrix_t current;
    cairo_get_matrix(c->canvas, &current);
    cairo_matrix_t product;
    cairo_matrix_multiply(&product, &op, &current);
    cairo_matrix_t inverse = product;
    const bool usable = std::isfinite(product.xx) && std::isfinite(product.yx) && std::isfinite(product.xy) &&
                        std::isfinite(product.yy) && std::isfinite(product.x0) && std::isfinite(product.y0) &&
                        cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
    if (usable) cairo_set_matrix(c->canvas, &product);
    else c->singular_from = c->open_saves;
}

// Fill then outline of the current path, shared by the ellipse and the polygon.
void fill_and_outline(kstv_canvas* c, uint32_t fill_color, uint32_t stroke_color, float stroke_width,
                      int32_t antialias) {
    cairo_t* cr = c->canvas;
    const bool outline = stroke_width > 0.0f && std::isfinite(stroke_width);
    if (c->sink != nullptr) {
        // The fill takes the path; the outline needs it again.
        cairo_path_t* path = outline && fill_color > 0x00FFFFFFu ? cairo_copy_path(cr) : nullptr;
        if (fill_color > 0x00FFFFFFu) forward_fill(c, fill_color, false);
        if (path != nullptr) {
            cairo_append_path(cr, path);
            cairo_path_destroy(path);
        }
        if (outline) forward_stroke(c, stroke_color, stroke_width, 0, 0);
        cairo_new_path(cr);
        return;
    }
    cairo_set_antialias(cr, antialias != 0 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);  // a path fill may have left even-odd
    if (fill_color > 0x00FFFFFFu) {
        set_color(cr, fill_color);
        if (outline) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (outline) {
        set_color(cr, stroke_color);
        stroke_current_path(cr, stroke_width, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
    }
    cairo_new_path(cr);
}

}  // namespace

void set_color(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

void restore_open_saves(kstv_canvas* c) {
    if (c == nullptr || c->canvas == nullptr) return;
    while (c->open_saves > 0) kstv_canvas_restore(c);
}

void stroke_current_path(cairo_t* cr, float width, cairo_line_cap_t cap, cairo_line_join_t join) {
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    cairo_set_miter_limit(cr, kMiterLimit);
    if (width > 0.0f && std::isfinite(width)) {
        cairo_set_line_width(cr, width);
        cairo_stroke_preserve(cr);
        return;
    }
    // Cairo draws nothing for width 0; a hairline is one device pixel under any matrix. The path
    // is already in device space, so stroking it under the identity matrix gives exactly that.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
}

void append_oval(cairo_t* cr, double x, double y, double w, double h) {
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    const double kx = rx * kKappa, ky = ry * kKappa;
    cairo_move_to(cr, cx + rx, cy);
    cairo_curve_to(cr, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cairo_curve_to(cr, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cairo_curve_to(cr, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    cairo_close_path(cr);
}

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API void kstv_canvas_fill_rect(kstv_canvas* canvas, float x, float y, float w, float h, uint32_t color) {
    if (canvas == nullptr || !finite(x, y, w, h)) return;
    // A rectangle over the pending background takes its pixels out of it instead of painting it first.
    background_under_rect(canvas, x, y, w, h, color);
    if (!usable_canvas(canvas)) return;
    cairo_t* cr = canvas->canvas;
    cairo_rectangle(cr, x, y, w, h);
    if (canvas->sink != nullptr) return forward_fill(canvas, color, false);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_color(cr, color);
    cairo_fill(cr);
}

KSTV_API void kstv_canvas_draw_line(kstv_canvas* canvas, float x0, float y0, float x1, float y1, uint32_t color,
                                    float width, int32_t antialias) {
    if (!can_draw(canvas) || !finite(x0, y0, x1, y1)) return;
    cairo_t* cr = canvas->canvas;
    if (canvas->sink != nullptr) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        return forward_stroke(canvas, color, width, 0, 0);
    }
    cairo_set_antialias(cr, antialias != 0 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    set_color(cr, color);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    stroke_current_path(cr, width, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
    cairo_new_path(cr);
}

KSTV_API void kstv_canvas_draw_ellipse(kstv_canvas* canvas, float x, float y, float w, float h, uint32_t fill_color,
                                       uint32_t stroke_color, float stroke_width, int32_t antialias) {
    if (!can_draw(canvas) || !finite(x, y, w, h)) return;
    append_oval(canvas->canvas, x, y, w, h);
    fill_and_outline(canvas, fill_color, stroke_color, stroke_width, antialias);
}

KSTV_API void kstv_canvas_draw_polygon(kstv_canvas* canvas, const float* points, int32_t count, int32_t closed,
                                       uint32_t fill_color, uint32_t stroke_color, float stroke_width,
                                       int32_t antialias) {
    if (!can_draw(canvas) || points == nullptr || count < 2) return;
    for (int32_t i = 0; i < count; ++i)
        if (!finite(points[2 * i], points[2 * i + 1])) return;
    cairo_t* cr = canvas->canvas;
    cairo_move_to(cr, points[0], points[1]);
    for (int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[2 * i], points[2 * i + 1]);
    if (closed != 0) cairo_close_path(cr);
    fill_and_outline(canvas, fill_color, stroke_color, stroke_width, antialias);
}

KSTV_API void kstv_canvas_clip_rect(kstv_canvas* canvas, float x, float y, float w, float h) {
    if (!usable_canvas(canvas) || !finite(x, y, w, h)) return;
    cairo_t* cr = canvas->canvas;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_rectangle(cr, x, y, w, h);
    if (canvas->sink != nullptr) return forward_clip(canvas);
    cairo_clip(cr);
}

KSTV_API void kstv_canvas_save(kstv_canvas* canvas) {
    if (canvas == nullptr || canvas->canvas == nullptr) return;
    cairo_save(canvas->canvas);
    ++canvas->open_saves;
    if (canvas->sink != nullptr && canvas->sink->save != nullptr) canvas->sink->save(canvas->sink->user);
}

KSTV_API void kstv_canvas_restore(kstv_canvas* canvas) {
    // Only saves counted on this record are undone, so an extra restore cannot reach state the
    // toolkit saved before the callback.
    if (canvas == nullptr || canvas->canvas == nullptr || canvas->open_saves <= 0) return;
    cairo_restore(canvas->canvas);
    --canvas->open_saves;
    if (canvas->sink != nullptr && canvas->sink->restore != nullptr) canvas->sink->restore(canvas->sink->user);
    if (canvas->singular_from > canvas->open_saves) canvas->singular_from = -1;
}

KSTV_API void kstv_canvas_translate(kstv_canvas* canvas, float dx, float dy) {
    cairo_matrix_t op;
    cairo_matrix_init_translate(&op, dx, dy);
    concat(canvas, op);
}

KSTV_API void kstv_canvas_scale(kstv_canvas* canvas, float sx, float sy) {
    cairo_matrix_t op;
    cairo_matrix_init_scale(&op, sx, sy);
    concat(canvas, op);
}

KSTV_API void kstv_canvas_rotate(kstv_canvas* canvas, float degrees, float px, float py) {
    // Rotation about (px, py): translate there, rotate, translate back (applied right to left).
    cairo_matrix_t op;
    cairo_matrix_init_translate(&op, px, py);
    cairo_matrix_rotate(&op, static_cast<double>(degrees) * M_PI / 180.0);
    cairo_matrix_translate(&op, -static_cast<double>(px), -static_cast<double>(py));
    concat(canvas, op);
}

KSTV_API void kstv_canvas_transform(kstv_canvas* canvas, const float* m) {
    if (m == nullptr) return;
    cairo_matrix_t op;
    cairo_matrix_init(&op, m[0], m[1], m[2], m[3], m[4], m[5]);
    concat(canvas, op);
}
