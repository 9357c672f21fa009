// The kstv_path calls and the two canvas calls that draw a path.
#include "path.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "canvas.hpp"

namespace kestova::ui::internal {

namespace {

// Distance of a cubic's control points from its ends, as a fraction of the radius, that makes it
// follow a quarter circle closely: 4/3 x (√2 - 1).
constexpr float kPathKappa = 0.5522847498307936f;

// The one place where commands are appended, and where a null path is ignored for most callers.
// The number of values has to match coordinate_count(verb), since readers trust that count; slots
// beyond it stay zero.
void add(kstv_path* path, Verb verb, std::initializer_list<float> pts) {
    if (path == nullptr) return;
    PathCommand command{verb, {}};
    std::copy(pts.begin(), pts.end(), command.pts);
    path->commands.push_back(command);
}

}  // namespace

int coordinate_count(Verb verb) {
    switch (verb) {
        case Verb::move:
        case Verb::line: return 2;
        case Verb::quad: return 4;
        case Verb::cubic: return 6;
        case Verb::close: return 0;
    }
    return 0;
}

// Looks only at the coordinates a verb uses. One NaN or infinity makes the fill and stroke calls
// drop the whole path, while an empty path passes.
bool all_finite(const std::vector<PathCommand>& commands) {
    for (const PathCommand& c : commands)
        for (int i = 0; i < coordinate_count(c.verb); ++i)
            if (!std::isfinite(c.pts[i])) return false;
    return true;
}

// Replaces the context's current path with the commands. It tracks the subpath's start and the
// last point itself, because a quad needs the last point for its conversion and a command after a
// close needs the start.
void append_to_cairo(cairo_t* cr, const std::vector<PathCommand>& commands) {
    cairo_new_path(cr);
    double start_x = 0, start_y = 0, last_x = 0, last_y = 0;
    bool open = false;
    // Begins a subpath when drawing goes on without a move. After move (10, 10), line (50, 10) and
    // close, a line to (10, 50) starts from (10, 10); a path that opens with a line starts from
    // the origin.
    auto ensure_open = [&] {
        if (!open) {
            cairo_move_to(cr, start_x, start_y);
            last_x = start_x;
            last_y = start_y;
            open = true;
        }
    };
    for (const PathCommand& c : commands) {
        const float* p = c.pts;
        switch (c.verb) {
            case Verb::move:
                cairo_move_to(cr, p[0], p[1]);
                start_x = last_x = p[0];
                start_y = last_y = p[1];
                open = true;
                break;
            case Verb::line:
                ensure_open();
                cairo_line_to(cr, p[0], p[1]);
                last_x = p[0];
                last_y = p[1];
                break;
            case Verb::quad: {
                // Has to run before the control points are computed, since it may reset the last
                // point they are derived from.
                ensure_open();
                // The cubic through the same curve: control points two thirds of the way from each
                // end towards the quad's control point.
                const double c1x = last_x + 2.0 / 3.0 * (p[0] - last_x), c1y = last_y + 2.0 / 3.0 * (p[1] - last_y);
                // Example: from (0, 0) with control (30, 60) to (60, 0), the cubic's control
                // points become (20, 40) and (40, 40).
                const double c2x = p[2] + 2.0 / 3.0 * (p[0] - p[2]), c2y = p[3] + 2.0 / 3.0 * (p[1] - p[3]);
                cairo_curve_to(cr, c1x, c1y, c2x, c2y, p[2], p[3]);
                last_x = p[2];
                last_y = p[3];
                break;
            }
            case Verb::cubic:
                ensure_open();
                cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
                last_x = p[4];
                last_y = p[5];
                break;
            case Verb::close:
                // A close with no open subpath adds nothing, so repeated closes are harmless. The
                // start point is kept for whatever is drawn next.
                if (open) cairo_close_path(cr);
                open = false;
                last_x = start_x;
                last_y = start_y;
                break;
        }
    }
}

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

// Gives null when memory runs out instead of throwing across the C interface. The caller owns the
// path and releases it with kstv_path_destroy.
KSTV_API kstv_path* kstv_path_create(void) { return new (std::nothrow) kstv_path(); }

KSTV_API void kstv_path_destroy(kstv_path* path) { delete path; }

KSTV_API void kstv_path_move_to(kstv_path* path, float x, float y) { add(path, Verb::move, {x, y}); }

KSTV_API void kstv_path_line_to(kstv_path* path, float x, float y) { add(path, Verb::line, {x, y}); }

KSTV_API void kstv_path_quad_to(kstv_path* path, float cx, float cy, float x, float y) {
    add(path, Verb::quad, {cx, cy, x, y});
}

KSTV_API void kstv_path_cubic_to(kstv_path* path, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    add(path, Verb::cubic, {c1x, c1y, c2x, c2y, x, y});
}

KSTV_API void kstv_path_close(kstv_path* path) { add(path, Verb::close, {}); }

// Corners run clockwise on screen for positive sizes. A single negative size reverses the
// direction, which matters under the winding rule when shapes overlap.
KSTV_API void kstv_path_add_rect(kstv_path* path, float x, float y, float w, float h) {
    add(path, Verb::move, {x, y});
    add(path, Verb::line, {x + w, y});
    add(path, Verb::line, {x + w, y + h});
    add(path, Verb::line, {x, y + h});
    add(path, Verb::close, {});
}

KSTV_API void kstv_path_add_oval(kstv_path* path, float x, float y, float w, float h) {
    if (path == nullptr) return;
    // Example: a 100 x 50 oval at the origin has centre (50, 25), radii 50 and 25, and control
    // offsets of about 27.6 and 13.8.
    const float rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry, kx = rx * kPathKappa, ky = ry * kPathKappa;
    // Clockwise on screen (y grows downwards): right, bottom, left, top.
    add(path, Verb::move, {cx + rx, cy});
    // Each quarter leaves and arrives along the oval's tangent, so the four join smoothly. In the
    // 100 x 50 example this one runs from (100, 25) to (50, 50) through (100, 38.8) and (77.6,
    // 50).
    add(path, Verb::cubic, {cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry});
    add(path, Verb::cubic, {cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy});
    add(path, Verb::cubic, {cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry});
    add(path, Verb::cubic, {cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy});
    add(path, Verb::close, {});
}

// Empties the path for reuse and also returns the fill rule to winding, so an even-odd path has to
// set its rule again.
KSTV_API void kstv_path_reset(kstv_path* path) {
    if (path == nullptr) return;
    path->commands.clear();
    path->fill_rule = 0;
}

KSTV_API void kstv_path_set_fill_rule(kstv_path* path, int32_t rule) {
    // Only 1 selects even-odd; every other value falls back to winding.
    if (path != nullptr) path->fill_rule = rule == 1 ? 1 : 0;
}

// The box of the stored points, control points included, so it can be larger than the drawn curve:
// a quad from (0, 0) through (50, 100) to (100, 0) reports height 100 but reaches only 50. A null
// or empty path gives zeros, and outputs may be null.
KSTV_API void kstv_path_bounds(const kstv_path* path, float* x, float* y, float* w, float* h) {
    float lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
    bool any = false;
    if (path != nullptr) {
        for (const PathCommand& c : path->commands) {
            for (int i = 0; i < coordinate_count(c.verb); i += 2) {
                const float px = c.pts[i], py = c.pts[i + 1];
                // The first point seeds both corners; starting from zero would pull the origin
                // into every box.
                if (!any) {
                    lo_x = hi_x = px;
                    lo_y = hi_y = py;
                    any = true;
                    continue;
                }
                lo_x = std::min(lo_x, px); hi_x = std::max(hi_x, px);
                lo_y = std::min(lo_y, py); hi_y = std::max(hi_y, py);
            }
        }
    }
    if (x != nullptr) *x = lo_x;
    if (y != nullptr) *y = lo_y;
    if (w != nullptr) *w = hi_x - lo_x;
    if (h != nullptr) *h = hi_y - lo_y;
}

KSTV_API void kstv_canvas_fill_path(kstv_canvas* canvas, const kstv_path* path, uint32_t color, int32_t antialias) {
    if (!can_draw(canvas) || path == nullptr || !all_finite(path->commands)) return;
    cairo_t* cr = canvas->canvas;
    // Built before the sink is checked, because forward_fill is handed only the canvas, colour and
    // rule, not the path.
    append_to_cairo(cr, path->commands);
    if (canvas->sink != nullptr) return forward_fill(canvas, color, path->fill_rule == 1);
    // The rule shows where shapes overlap: two nested rectangles from kstv_path_add_rect fill
    // solid under winding and leave a hole under even-odd.
    cairo_set_fill_rule(cr, path->fill_rule == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr, antialias != 0 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    set_color(cr, color);
    cairo_fill(cr);
}

KSTV_API void kstv_canvas_stroke_path(kstv_canvas* canvas, const kstv_path* path, uint32_t color, float width,
                                      int32_t cap, int32_t join, int32_t antialias) {
    if (!can_draw(canvas) || path == nullptr || !all_finite(path->commands)) return;
    cairo_t* cr = canvas->canvas;
    // Indexed by the public cap and join numbers, so the order of the entries is part of the
    // interface.
    static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                   CAIRO_LINE_JOIN_BEVEL};
    append_to_cairo(cr, path->commands);
    // As with fills, the sink branch leaves before antialiasing and colour are set on the context.
    // Values other than 1 and 2 become 0, as they do for the table lookups below, which keeps
    // those within bounds.
    if (canvas->sink != nullptr) return forward_stroke(canvas, color, width, cap == 1 || cap == 2 ? cap : 0,
                                                       join == 1 || join == 2 ? join : 0);
    cairo_set_antialias(cr, antialias != 0 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    set_color(cr, color);
    stroke_current_path(cr, width, kCaps[cap == 1 || cap == 2 ? cap : 0], kJoins[join == 1 || join == 2 ? join : 0]);
    // Leaves no current path behind for the next drawing call on this context to pick up.
    cairo_new_path(cr);
}
