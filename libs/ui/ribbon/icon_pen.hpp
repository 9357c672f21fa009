// The pen of the icon drawings: one icon square (x, y, side f) at scale s, its inner box inset by
// 0.16 f, the icon colour k, and the strokes, bars, letters and arrows the drawings are made of.
// The indexed drawings and the named icon art share it, so both look alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "ribbon/draw.hpp"

namespace kestova::ui::internal {

namespace palette {
constexpr uint32_t red = 0xFFE53935;
constexpr uint32_t highlight = 0xFFF6E05E;
constexpr uint32_t amber = 0xFFFFC107;
constexpr uint32_t folder = 0xFFE8A33D;
constexpr uint32_t blue = 0xFF2B7CD3;
constexpr uint32_t bright_blue = 0xFF0E76FF;
constexpr uint32_t yellow = 0xFFE8C13D;
constexpr uint32_t green = 0xFF2E9E5B;
constexpr uint32_t dark_green = 0xFF2E7D32;
constexpr uint32_t leaf_green = 0xFF4CAF50;
constexpr uint32_t light_green = 0xFF63BE7B;
constexpr uint32_t orange = 0xFFE8843D;
constexpr uint32_t light_blue = 0xFFB3E5FC;
constexpr uint32_t pale_blue = 0xFFEAF2FB;
constexpr uint32_t near_black = 0xFF1F1F1F;
constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t translucent_green = 0x4D2E9E5B;
}  // namespace palette

constexpr float kGlyphShare = 0.82f;
constexpr float kFixedTextSize = 12.5f;

inline uint32_t with_alpha(uint32_t color, uint32_t alpha) { return (color & 0x00FFFFFFu) | (alpha << 24); }

struct IconPen {
    kstv_canvas* c;
    float x, y, f, s;
    uint32_t k;
    float h, l, r, t, b, w, v;

    IconPen(kstv_canvas* canvas, float x0, float y0, float side, uint32_t color, float scale)
        : c(canvas), x(x0), y(y0), f(side), s(scale), k(color) {
        h = 0.16f * f;
        l = x + h;
        r = x + f - h;
        t = y + h;
        b = y + f - h;
        w = r - l;
        v = f - 2 * h;
    }

    float cx() const { return x + f / 2; }
    float cy() const { return y + f / 2; }
    // A point of the inner box by its shares of the width and height: (0, 0) is its top left.
    float px(float share) const { return l + share * w; }
    float py(float share) const { return t + share * v; }
    float stroke_width() const { return 1.75f * s; }

    void bar(float x0, float y0, float x1, float y1, uint32_t color) const { draw::fill_rect(c, x0, y0, x1, y1, color); }
    // A horizontal bar 1.4 s high with its top at `top`.
    void row_bar(float x0, float x1, float top, uint32_t color) const { bar(x0, top, x1, top + 1.4f * s, color); }
    void box(uint32_t color) const { rect(l, t, r, b, color); }
    void rect(float x0, float y0, float x1, float y1, uint32_t color, float width = -1) const {
        draw::Path p;
        p.rect(x0, y0, x1, y1);
        draw::stroke(c, p, color, width > 0 ? width : stroke_width());
    }
    void line(float x0, float y0, float x1, float y1, uint32_t color, float width = -1) const {
        draw::line(c, x0, y0, x1, y1, color, width > 0 ? width : stroke_width());
    }
    void triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t color) const {
        draw::fill_triangle(c, x0, y0, x1, y1, x2, y2, color);
    }

    // A letter centred in the glyph box (gx, gy, q) at 0.82 q.
    void glyph(std::string_view text, float gx, float gy, float q, uint32_t color, int32_t style = 0) const {
        centred_text(text, gx, gy, q, q, kGlyphShare * q, color, style);
    }
    // A glyph box of side share x f centred on the icon square, moved by (dx, dy).
    void glyph_centred(std::string_view text, float share, float dx, float dy, uint32_t color,
                       int32_t style = 0) const {
        const float q = share * f;
        glyph(text, x + (f - q) / 2 + dx, y + (f - q) / 2 + dy, q, color, style);
    }
    // Text of the fixed 12.5 s size centred in the box (bx, by, bw, bh).
    void fixed_text(std::string_view text, float bx, float by, float bw, float bh, uint32_t color,
                    int32_t style = 0) const {
        centred_text(text, bx, by, bw, bh, kFixedTextSize * s, color, style);
    }
    void centred_text(std::string_view text, float bx, float by, float bw, float bh, float size, uint32_t color,
                      int32_t style) const {
        float ascent = 0, descent = 0;
        draw::metrics(size, ascent, descent);
        const float advance = draw::measure(text, size, style);
        draw::text(c, text, bx + (bw - advance) / 2, by + (bh + ascent - descent) / 2, size, color, style);
    }
    // An arrowhead at (px, py) pointing along (dx, dy).
    void arrowhead(float ax, float ay, float dx, float dy, float size, uint32_t color) const {
        const float n = std::hypot(dx, dy);
        if (n <= 0) return;
        dx /= n;
        dy /= n;
        // Tip ahead of the point, the base across it, slightly behind.
        const float bx = ax - dx * size * 0.3f, by = ay - dy * size * 0.3f;
        triangle(ax + dx * size, ay + dy * size, bx - dy * size * 0.75f, by + dx * size * 0.75f, bx + dy * size * 0.75f,
                 by - dx * size * 0.75f, color);
    }
    // A stroked line from (x0, y0) towards (x1, y1) whose arrowhead tip lands on (x1, y1).
    void arrow(float x0, float y0, float x1, float y1, uint32_t color, float head = -1, float width = -1) const {
        const float size = head > 0 ? head : 2.6f * s;
        const float n = std::hypot(x1 - x0, y1 - y0);
        if (n <= 0) return;
        const float dx = (x1 - x0) / n, dy = (y1 - y0) / n;
        const float ex = x1 - dx * size, ey = y1 - dy * size;  // where the head's point of reference sits
        line(x0, y0, ex - dx * 0.3f * size, ey - dy * 0.3f * size, color, width);
        arrowhead(ex, ey, dx, dy, size, color);
    }
    void arc_with_arrow(float start, float sweep) const {
        draw::Path p;
        p.arc(l, t, r, b, start, sweep);
        draw::stroke(c, p, k, stroke_width());
        const float end = (start + sweep) * 3.14159265f / 180.0f;
        const float rx = w / 2, ry = v / 2;
        const float ex = (l + r) / 2 + rx * std::cos(end), ey = (t + b) / 2 + ry * std::sin(end);
        const float dir = sweep >= 0 ? 1.0f : -1.0f;
        arrowhead(ex, ey, -std::sin(end) * dir, std::cos(end) * dir, 3.4f * s, k);
    }
};

}  // namespace kestova::ui::internal
