/*
 * Turns a shape's kind number and pixel rectangle into an ordered ring of points, and draws the
 * dashes and arrow ends that go with such shapes. The outline half is plain arithmetic: it fills
 * the caller's array through a bounded writer and leaves fill and stroke to the caller. The line
 * half draws straight to the canvas and keeps no state between calls. Dashes and arrow ends grow
 * with the line width, down to a lower limit for thin lines.
 */
#include "shape_geometry.hpp"

#include "draw_helpers.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::slides {

namespace {

constexpr int32_t kMaxDashPieces = 100000;

// Appends to an array it does not own. Points past kMaxOutlinePoints are dropped silently, so an
// outline with too many corners loses its last ones instead of writing past the array.
struct PointWriter {
    float* out;
    int32_t n = 0;
    void add(float x, float y) {
        if (n >= kMaxOutlinePoints) return;
        out[2 * n] = x;
        out[2 * n + 1] = y;
        ++n;
    }
};

// `count` points at angles i x step + start on the ellipse of radii rx, ry about (cx, cy).
void ellipse_points(PointWriter& p, int32_t count, float start, float cx, float cy, float rx, float ry) {
    for (int32_t i = 0; i < count; ++i) {
        // With y growing downwards, a start of -kPi / 2 puts the first point at the top of the
        // ellipse; 5 points are 72 degrees apart.
        const float a = static_cast<float>(i) * 2 * kPi / static_cast<float>(count) + start;
        p.add(cx + std::cos(a) * rx, cy + std::sin(a) * ry);
    }
}

}  // namespace

// The points follow the outline in order and the first is not repeated, because the drawing code
// closes the ring. A new kind must fit in 20 points, which kind 29 already uses in full.
int32_t shape_outline_points(int32_t kind, float x, float y, float w, float h, float (&out)[2 * kMaxOutlinePoints]) {
    PointWriter p{out};
    const float r = x + w, b = y + h, cx = x + w / 2, cy = y + h / 2;
    switch (kind) {
    case 4: p.add(cx, y), p.add(r, b), p.add(x, b); break;
    case 5: p.add(x, y), p.add(x, b), p.add(r, b); break;
    case 6:
    case 21: p.add(cx, y), p.add(r, cy), p.add(cx, b), p.add(x, cy); break;
    case 7: ellipse_points(p, 5, -kPi / 2, cx, cy, w / 2, h / 2); break;
    case 8:
        p.add(x + w / 4, y), p.add(r - w / 4, y), p.add(r, cy), p.add(r - w / 4, b), p.add(x + w / 4, b), p.add(x, cy);
        break;
    case 10:
    case 23: {
        // The slant: kind 10 in a box 200 wide moves the top left corner and the bottom right
        // corner 50 pixels inwards.
        const float e = (kind == 10 ? 0.25f : 0.22f) * w;
        p.add(x + e, y), p.add(r, y), p.add(r - e, b), p.add(x, b);
        break;
    }
    case 11: p.add(x + 0.22f * w, y), p.add(r - 0.22f * w, y), p.add(r, b), p.add(x, b); break;
    case 12:
        // The shaft takes the middle 40 percent of the height and ends at 0.55 of the width, where
        // the head begins. Kind 13 is the mirror image.
        p.add(x, y + 0.3f * h), p.add(x + 0.55f * w, y + 0.3f * h), p.add(x + 0.55f * w, y), p.add(r, cy);
        p.add(x + 0.55f * w, b), p.add(x + 0.55f * w, b - 0.3f * h), p.add(x, b - 0.3f * h);
        break;
    case 13:
        p.add(r, y + 0.3f * h), p.add(r - 0.55f * w, y + 0.3f * h), p.add(r - 0.55f * w, y), p.add(x, cy);
        p.add(r - 0.55f * w, b), p.add(r - 0.55f * w, b - 0.3f * h), p.add(r, b - 0.3f * h);
        break;
    case 14:
        p.add(x + 0.3f * w, b), p.add(x + 0.3f * w, y + 0.55f * h), p.add(x, y + 0.55f * h), p.add(cx, y);
        p.add(r, y + 0.55f * h), p.add(r - 0.3f * w, y + 0.55f * h), p.add(r - 0.3f * w, b);
        break;
    case 15:
        p.add(x + 0.3f * w, y), p.add(x + 0.3f * w, b - 0.55f * h), p.add(x, b - 0.55f * h), p.add(cx, b);
        p.add(r, b - 0.55f * h), p.add(r - 0.3f * w, b - 0.55f * h), p.add(r - 0.3f * w, y);
        break;
    case 16:
    case 17:
    case 18: {
        // Kinds 16, 17 and 18 have 4, 5 and 6 tips. Tips and inner corners alternate, hence 2 * k
        // points; with 5 tips they lie 36 degrees apart.
        const int32_t k = kind - 12;
        const float inner = kind == 16 ? 0.2f : 0.24f;
        for (int32_t i = 0; i < 2 * k; ++i) {
            const float a = static_cast<float>(i) * kPi / static_cast<float>(k) - kPi / 2;
            const float f = i % 2 == 0 ? 0.5f : inner;
            p.add(cx + std::cos(a) * w * f, cy + std::sin(a) * h * f);
        }
        break;
    }
    case 19:
        p.add(x, y), p.add(r, y), p.add(r - 0.1f * w, cy), p.add(r, b), p.add(r - 0.1f * w, b - 0.22f * h);
        p.add(x + 0.1f * w, b - 0.22f * h), p.add(x, b), p.add(x + 0.1f * w, cy);
        break;
    case 20: p.add(x, y), p.add(r, y), p.add(r, b), p.add(x, b); break;
    case 22: {
        // A box of 100 by 40 gives a radius of 20. Each end is an arc of 9 points, and the
        // straight sides appear where one arc's last point joins the other's first.
        const float q = std::min(w / 2, h / 2);
        for (int32_t i = 0; i <= 8; ++i) {
            const float a = static_cast<float>(i) * kPi / 8 - kPi / 2;
            p.add(r - q + std::cos(a) * q, cy + std::sin(a) * q);
        }
        for (int32_t i = 0; i <= 8; ++i) {
            const float a = static_cast<float>(i) * kPi / 8 + kPi / 2;
            p.add(x + q + std::cos(a) * q, cy + std::sin(a) * q);
        }
        break;
    }
    case 24:
    case 25: {
        const float yc = y + 0.72f * h;
        p.add(x, y), p.add(r, y), p.add(r, yc), p.add(x + 0.38f * w, yc), p.add(x + 0.1f * w, b);
        p.add(x + 0.18f * w, yc), p.add(x, yc);
        break;
    }
    case 26:
        for (int32_t i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * 2 * kPi / 16;
            // The wave can push points slightly outside the box: at i = 1, g is about 1.13 and x
            // lies about 1.04 half widths from the centre.
            const float g = 1 + 0.14f * std::sin(5 * a);
            p.add(cx + std::cos(a) * (w / 2) * g, cy - 0.1f * h + 0.42f * h * std::sin(a) * g);
        }
        break;
    case 28: ellipse_points(p, 7, -kPi / 2, cx, cy, w / 2, h / 2); break;
    case 29:
        for (int32_t i = 0; i < 20; ++i) {
            const float a = static_cast<float>(i) * 2 * kPi / 20;
            const float g = 0.82f + 0.14f * std::sin(3 * a) + 0.06f * std::sin(7 * a);
            p.add(cx + std::cos(a) * (w / 2) * g, cy + std::sin(a) * (h / 2) * g);
        }
        break;
    default: break;
    }
    return p.n;
}

bool is_line_kind(int32_t kind) { return kind == 2 || kind == 3 || kind == 27 || kind == 30; }

void draw_dashed_line(kstv_canvas* c, int32_t dash, float x1, float y1, float x2, float y2, uint32_t colour,
                      float width) {
    // Drawn and blank lengths in turn, in units of the line width. The counts must stay even, or
    // dashes and gaps would swap places on each round of the pattern.
    static const float kDashed[] = {3, 3}, kDotted[] = {1, 2}, kDashDot[] = {3, 2, 1, 2}, kLong[] = {6, 3};
    const float* pattern = nullptr;
    size_t count = 0;
    switch (dash) {
    case 1: pattern = kDashed, count = 2; break;
    case 2: pattern = kDotted, count = 2; break;
    case 3: pattern = kDashDot, count = 4; break;
    case 4: pattern = kLong, count = 2; break;
    default: kstv_canvas_draw_line(c, x1, y1, x2, y2, colour, width, 1); return;
    }
    // The lower limit keeps each piece longer than zero, so the loop advances even for a width of
    // 0.
    const float u = std::max(width, 0.5f);
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length also returns, before the division below.
    if (!(length >= 0.001)) return;
    const double ux = dx / length, uy = dy / length;
    double position = 0;
    size_t index = 0;
    bool down = true;
    for (int32_t pieces = 0; position < length && pieces < kMaxDashPieces; ++pieces) {
        const double piece = static_cast<double>(u) * pattern[index];
        const double drawn = std::min(length - position, piece);
        if (down && drawn > 0) {
            const double end = position + drawn;
            kstv_canvas_draw_line(c, static_cast<float>(x1 + ux * position), static_cast<float>(y1 + uy * position),
                                  static_cast<float>(x1 + ux * end), static_cast<float>(y1 + uy * end), colour, width,
                                  1);
        }
        position += piece;
        down = !down;
        index = (index + 1) % count;
    }
}

void draw_arrow_head(kstv_canvas* c, int32_t kind, float px, float py, float dx, float dy, uint32_t colour,
                     float line_width) {
    const float g = std::max(6.0f, 4 * line_width);
    const float bx = px - g * dx, by = py - g * dy;
    switch (kind) {
    case 1: {
        const float pts[] = {px, py, bx - 0.55f * g * dy, by + 0.55f * g * dx, bx + 0.55f * g * dy, by - 0.55f * g * dx};
        kstv_canvas_draw_polygon(c, pts, 3, 1, colour, colour, 0, 1);
        break;
    }
    case 2: {
        const float pts[] = {px, py, bx - 0.55f * g * dy, by + 0.55f * g * dx, px - 0.6f * g * dx, py - 0.6f * g * dy,
                             bx + 0.55f * g * dy, by - 0.55f * g * dx};
        kstv_canvas_draw_polygon(c, pts, 4, 1, colour, colour, 0, 1);
        break;
    }
    case 3: {
        const float mx = px - 0.5f * g * dx, my = py - 0.5f * g * dy;
        const float pts[] = {px, py, mx - 0.45f * g * dy, my + 0.45f * g * dx, bx, by,
                             mx + 0.45f * g * dy, my - 0.45f * g * dx};
        kstv_canvas_draw_polygon(c, pts, 4, 1, colour, colour, 0, 1);
        break;
    }
    case 4: {
        // The centre lies one radius behind the tip, so the rim just touches it.
        const float cx = px - 0.45f * g * dx, cy = py - 0.45f * g * dy;
        kstv_canvas_draw_ellipse(c, cx - 0.45f * g, cy - 0.45f * g, 0.9f * g, 0.9f * g, colour, colour, 0, 1);
        break;
    }
    default: break;
    }
}

}  // namespace kestova::slides
