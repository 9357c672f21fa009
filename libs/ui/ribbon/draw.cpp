// The ribbon's drawing helpers.
#include "ribbon/draw.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::ui::internal::draw {

namespace {

// Control-point distance for a quarter circle of radius 1, the value that arc's formula 4/3
// tan(angle / 4) gives at 90 degrees.
constexpr float kKappa = 0.5522847498f;
constexpr float kPi = 3.14159265358979f;

// Counts bytes, not characters, and lets the text calls take views that have no terminator.
int32_t length_of(std::string_view s) { return static_cast<int32_t>(s.size()); }

}  // namespace

Path& Path::round_rect(float l, float t, float r, float b, float radius) {
    // A 10 by 6 rectangle with radius 8 gets 3, so its short sides shrink to nothing and the
    // corners meet. The outer max turns a negative radius or an inverted rectangle into square
    // corners.
    const float rad = std::max(0.0f, std::min({radius, (r - l) / 2, (b - t) / 2}));
    // Measured from the corner rather than from the tangent point: radius 10 gives about 4.48.
    const float k = rad * (1 - kKappa);
    move(l + rad, t);
    line(r - rad, t);
    // Both control points lie on the rectangle's edges, so each corner leaves one side and joins
    // the next without a kink.
    cubic(r - k, t, r, t + k, r, t + rad);
    line(r, b - rad);
    cubic(r, b - k, r - k, b, r - rad, b);
    line(l + rad, b);
    cubic(l + k, b, l, b - k, l, b - rad);
    line(l, t + rad);
    cubic(l, t + k, l + k, t, l + rad, t);
    return close();
}

Path& Path::arc(float l, float t, float r, float b, float start_deg, float sweep_deg) {
    const float cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    // One cubic follows at most a quarter turn closely, so 270 degrees takes 3 steps and 100 takes
    // 2 of 50. A zero sweep still takes one, which keeps the division below valid.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep_deg) / 90.0f)));
    // The sign of the sweep stays in the step, and so in h, which makes a negative sweep run the
    // other way with the same formulas.
    const float step = sweep_deg / static_cast<float>(steps) * kPi / 180.0f;
    float a = start_deg * kPi / 180.0f;
    // Each step is one cubic; h is the control-point distance for the step's angle.
    const float h = 4.0f / 3.0f * std::tan(step / 4.0f);
    move(cx + rx * std::cos(a), cy + ry * std::sin(a));
    for (int i = 0; i < steps; ++i) {
        const float a1 = a + step;
        const float c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(a1), s1 = std::sin(a1);
        // The control points lie along the tangents at the two ends. For a unit circle from 0 to
        // 90 degrees they are (1, 0.55) and (0.55, 1), between (1, 0) and (0, 1).
        cubic(cx + rx * (c0 - h * s0), cy + ry * (s0 + h * c0), cx + rx * (c1 + h * s1), cy + ry * (s1 - h * c1),
              cx + rx * c1, cy + ry * s1);
        a = a1;
    }
    // The contour is left open, so a stroke shows the arc alone without a chord.
    return *this;
}

Path& Path::polygon(std::initializer_list<float> xy) {
    const float* p = xy.begin();
    // Whole pairs only: a list of 7 values gives 3 points and the last value is ignored.
    const std::size_t n = xy.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) move(p[0], p[1]);
        else line(p[2 * i], p[2 * i + 1]);
    }
    return close();
}

void fill(kstv_canvas* c, const Path& p, uint32_t color) { kstv_canvas_fill_path(c, p.get(), color, 1); }

void stroke(kstv_canvas* c, const Path& p, uint32_t color, float width) {
    kstv_canvas_stroke_path(c, p.get(), color, width, 1, 1, 1);
}

void outline_crisp(kstv_canvas* c, const Path& p, uint32_t color) {
    kstv_canvas_stroke_path(c, p.get(), color, 1.0f, 0, 0, 0);
}

void fill_rect_crisp(kstv_canvas* c, float l, float t, float r, float b, uint32_t color) {
    // The canvas call takes a position and a size, hence the subtraction from edges.
    kstv_canvas_fill_rect(c, l, t, r - l, b - t, color);
}

void fill_rect(kstv_canvas* c, float l, float t, float r, float b, uint32_t color) {
    // Goes through a path because the direct rectangle call has no anti-aliasing argument.
    Path p;
    p.rect(l, t, r, b);
    fill(c, p, color);
}

void fill_round_rect(kstv_canvas* c, float l, float t, float r, float b, float radius, uint32_t color) {
    Path p;
    p.round_rect(l, t, r, b, radius);
    fill(c, p, color);
}

void stroke_round_rect(kstv_canvas* c, float l, float t, float r, float b, float radius, uint32_t color,
                       float width) {
    Path p;
    p.round_rect(l, t, r, b, radius);
    stroke(c, p, color, width);
}

void outline_round_rect_crisp(kstv_canvas* c, float l, float t, float r, float b, float radius, uint32_t color) {
    // The stroke is centred on the path, so the path runs through the middle of the edge pixels.
    Path p;
    // Edges 10 and 20 give a path from 10.5 to 19.5, whose 1-pixel stroke covers 10 to 11 and 19
    // to 20. Flooring first snaps fractional edges to the same pixels.
    p.round_rect(std::floor(l) + 0.5f, std::floor(t) + 0.5f, std::floor(r) - 0.5f, std::floor(b) - 0.5f, radius);
    outline_crisp(c, p, color);
}

void fill_triangle(kstv_canvas* c, float x0, float y0, float x1, float y1, float x2, float y2, uint32_t color) {
    const float pts[6] = {x0, y0, x1, y1, x2, y2};
    kstv_canvas_draw_polygon(c, pts, 3, 1, color, 0, 0.0f, 1);
}

void line(kstv_canvas* c, float x0, float y0, float x1, float y1, uint32_t color, float width) {
    Path p;
    p.move(x0, y0).line(x1, y1);
    stroke(c, p, color, width);
}

void fill_circle(kstv_canvas* c, float cx, float cy, float r, uint32_t color) {
    // The ellipse call takes a bounding box; the zero colour and width leave out its outline,
    // while stroke_circle zeroes the fill instead.
    kstv_canvas_draw_ellipse(c, cx - r, cy - r, 2 * r, 2 * r, color, 0, 0.0f, 1);
}

void stroke_circle(kstv_canvas* c, float cx, float cy, float r, uint32_t color, float width) {
    kstv_canvas_draw_ellipse(c, cx - r, cy - r, 2 * r, 2 * r, 0, color, width, 1);
}

void text(kstv_canvas* c, std::string_view s, float x, float y, float size, uint32_t color, int32_t style) {
    // An empty view may hold a null data pointer, which is thus never passed on.
    if (s.empty()) return;
    kstv_canvas_draw_text_styled(c, s.data(), length_of(s), x, y, size, color, style);
}

float measure(std::string_view s, float size, int32_t style) {
    if (s.empty()) return 0.0f;
    // Measuring needs no canvas, so callers can lay text out before painting. Use the same size
    // and style as for drawing, or centred text shifts.
    return kstv_canvas_measure_text_styled(nullptr, s.data(), length_of(s), size, style);
}

// Callers centre text by these: ascent 12 and descent 4 in a box 30 high put the baseline at (30 +
// 12 - 4) / 2 = 19.
void metrics(float size, float& ascent, float& descent) { kstv_canvas_font_metrics(nullptr, size, &ascent, &descent); }

}  // namespace kestova::ui::internal::draw
