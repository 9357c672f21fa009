/*
 * Draws shapes by asking for each pixel centre whether it lies inside an outline. The two public
 * rasterisers check the kind, choose a frame and pass a point test to rasterize, which repeats the
 * test at four nearby points to separate interior from edge. The tests are pure functions of kind,
 * point and frame, with y growing downwards. The pixel buffer comes from calloc and belongs to the
 * caller.
 */
#include "shape_tests.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "text_editor.hpp"

namespace kestova::writer::shapes {

namespace {

constexpr float kPi = 3.14159265358979f;

// The allowed distance from the centre line inside an arrow head that narrows from `full` at
// `from` to 0 at `to` (either direction).
float head_allowance(float pos, float from, float to, float full) { return (1 - (pos - from) / (to - from)) * full; }

bool within(float px, float py, float cx, float cy, float r) { return std::hypot(px - cx, py - cy) <= r; }

// Even-odd crossing test of a closed polygon.
bool in_polygon(const float* xs, const float* ys, int n, float x, float y) {
    bool in = false;
    // j trails i by one and starts at the last vertex, so the closing edge is included. The first
    // comparison also rules out horizontal edges, which would divide by zero.
    for (int i = 0, j = n - 1; i < n; j = i++)
        if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) in = !in;
    return in;
}

template <typename Test>
uint32_t* rasterize(int32_t w, int32_t h, float distance, uint32_t interior, uint32_t edge, Test inside) {
    // The limit also bounds the allocation, at most 8192 x 8192 x 4 bytes = 256 MiB.
    if (w < 1 || h < 1 || w > 8192 || h > 8192) return nullptr;
    // calloc's zeros are what make pixels outside the shape transparent; the loop never writes
    // them.
    auto* pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), sizeof(uint32_t)));
    if (pixels == nullptr) return nullptr;
    for (int32_t row = 0; row < h; ++row)
        for (int32_t col = 0; col < w; ++col) {
            const float x = static_cast<float>(col) + 0.5f, y = static_cast<float>(row) + 0.5f;
            if (!inside(x, y)) continue;
            // For the flowchart rectangle with margin 10 and distance 3, the centre 12.5 is an
            // edge because 9.5 lies outside, while 13.5 is interior. The left border is therefore
            // columns 10 to 12, three pixels wide.
            const bool core = inside(x - distance, y) && inside(x + distance, y) && inside(x, y - distance) &&
                              inside(x, y + distance);
            pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)] = core ? interior : edge;
        }
    return pixels;
}

// Halves each colour channel by itself and forces full opacity: 0xFF0078D7 becomes 0xFF003C6B.
uint32_t half_brightness(uint32_t c) {
    return 0xFF000000u | (((c >> 16) & 0xFF) / 2) << 16 | (((c >> 8) & 0xFF) / 2) << 8 | ((c & 0xFF) / 2);
}

}  // namespace

bool arrow_inside(int32_t kind, float x, float y, const ShapeFrame& f) {
    const float W = f.w, H = f.h, m = f.m, t = f.t, hh = f.head;
    switch (kind) {
    // With kArrowFrame the head runs from x = 240 to 392. Half way, at 316, it allows 51 either
    // side of the centre line, half of 102.
    case 0: {
        if (!(m <= x && x < W - m)) return false;
        const float v = 0.6f * W, d = std::abs(y - f.cy);
        return x < v ? d <= t : d <= head_allowance(x, v, W - m, hh);
    }
    // The mirror of kind 0: the head lies between the margin and 0.4 W, and its allowance shrinks
    // towards the smaller x.
    case 1: {
        if (!(m <= x && x < W - m)) return false;
        const float v = 0.4f * W, d = std::abs(y - f.cy);
        return x > v ? d <= t : d <= (1 - (v - x) / (v - m)) * hh;
    }
    case 2: {
        if (!(m <= y && y < H - m)) return false;
        const float v = 0.4f * H, d = std::abs(x - f.cx);
        return y > v ? d <= t : d <= (1 - (v - y) / (v - m)) * hh;
    }
    case 3: {
        if (!(m <= y && y < H - m)) return false;
        const float v = 0.6f * H, d = std::abs(x - f.cx);
        return y < v ? d <= t : d <= head_allowance(y, v, H - m, hh);
    }
    case 4:
    case 5: {
        // Kind 5 is kind 4 with the axes exchanged.
        const float along = kind == 4 ? x : y, across = kind == 4 ? y : x;
        // On the 400 wide frame the body lies between 112 and 288 with a head at each end; along
        // the 300 high axis it lies between 84 and 216.
        const float length = kind == 4 ? W : H, centre = kind == 4 ? f.cy : f.cx;
        if (!(m <= along && along < length - m)) return false;
        const float v = 0.28f * length, w = 0.72f * length, d = std::abs(across - centre);
        if (v <= along && along <= w) return d <= t;
        if (along < v) return d <= (1 - (v - along) / (v - m)) * hh;
        return d <= head_allowance(along, w, length - m, hh);
    }
    // In the arrow frame a stem centred on x = 128 rises from the bottom to y = 102, where an arm
    // runs right to x = 280 and the head takes over up to the margin.
    case 6: {
        if (std::abs(x - 0.32f * W) <= t && 0.34f * H <= y && y < H - m) return true;
        const float d = std::abs(y - 0.34f * H);
        if (d <= t && 0.32f * W <= x && x < 0.7f * W) return true;
        if (0.7f * W <= x && x < W - m) return d <= head_allowance(x, 0.7f * W, W - m, hh);
        return false;
    }
    // The body is a quarter ring around (56, 292) with radius 180 and half thickness 48. The head
    // points up over the ring's left end: its tip is at y = 10, it widens until y = 112 and goes
    // on to y = 160, with the half width cut off at 0.9 of the head's.
    case 7: {
        const float xp = x - (t + m), r = 0.6f * H;
        if (xp >= 0 && y <= H - m && std::abs(std::sqrt((y - (H - m)) * (y - (H - m)) + xp * xp) - r) <= t) return true;
        const float y0 = H - m - r;
        return std::abs(xp) <= 0.9f * hh && y0 - hh <= y && y <= y0 + t &&
               std::abs(xp) <= (1 - std::max(y0 - y, 0.0f) / hh) * hh;
    }
    default: return false;
    }
}

bool flowchart_inside(int32_t kind, float x, float y, const ShapeFrame& f) {
    const float W = f.w, H = f.h, m = f.m;
    switch (kind) {
    case 0: return m <= x && x < W - m && m <= y && y < H - m;
    // The two distances are scaled by the half height and half width, so their sum is 1 exactly on
    // the outline. At half the half width, half the half height remains.
    case 1: return std::abs(y - f.cy) / (H / 2 - m) + std::abs(x - f.cx) / (W / 2 - m) <= 1;
    // A straight middle part from x = 150 to 250 is closed by circles of radius 140; outside the
    // middle only the nearer circle is tested.
    case 2: {
        if (!(m <= y && y < H - m)) return false;
        const float r = H / 2 - m;
        if (m + r <= x && x <= W - m - r) return true;
        return within(x, y, x < m + r ? m + r : W - m - r, f.cy, r);
    }
    case 3: {
        if (!(m <= y && y < H - m)) return false;
        // s goes from 0 at the top to 1 at the bottom and shifts both sides left by 60: the row
        // spans 70 to 390 at the top and 10 to 330 at the bottom.
        const float s = (y - m) / (H - 2 * m);
        return (1 - s) * 60 + m <= x && x <= W - m - 60 * s;
    }
    case 4:
        if (!(m <= x && x < W - m && y >= m)) return false;
        // The lower edge is one full sine wave around y = 266. With amplitude 18 it reaches 284 at
        // most and stays above the margin line at 290.
        return y < 18 * std::sin(2 * kPi * (x - m) / (W - 2 * m)) + (H - m - 24);
    case 5: {
        if (!(m <= y && y < H - m)) return false;
        // The sides are drawn in by 60 at the top and bottom and by nothing at mid height, which
        // gives the six corners.
        const float s = 60 * std::abs(y - f.cy) / (H / 2 - m);
        return s + m <= x && x <= W - m - s;
    }
    case 6: return within(x, y, f.cx, f.cy, std::min(H / 2 - m, W / 2 - m));
    case 7: {
        if (!(m <= y && y < H - m && x >= m)) return false;
        const float r = H / 2 - m, c = W - m - r;
        return x <= c || within(x, y, c, f.cy, r);
    }
    default: return false;
    }
}

bool basic_inside(int32_t kind, float x, float y, const ShapeFrame& f) {
    const float W = f.w, H = f.h, m = f.m;
    switch (kind) {
    case 0: return m <= x && x < W - m && m <= y && y < H - m;
    case 1: {
        if (!(m <= x && x < W - m && m <= y && y < H - m)) return false;
        // dx and dy measure how far the point is beyond a rectangle inset by 36; both are 0 in the
        // middle. Only near a corner do both count, and 1296 is the radius 36 squared.
        const float dx = std::max({x - (W - m - 36), (m + 36) - x, 0.0f});
        const float dy = std::max({(m + 36) - y, y - (H - m - 36), 0.0f});
        return dx * dx + dy * dy <= 1296;
    }
    case 2: {
        const float a = (y - f.cy) / (H / 2 - m), b = (x - f.cx) / (W / 2 - m);
        return a * a + b * b <= 1;
    }
    case 3:
        if (!(m <= y && y < H - m)) return false;
        return (y - m) / (H - 2 * m) * (W / 2 - m) >= std::abs(x - f.cx);
    case 4: return std::abs(y - f.cy) / (H / 2 - m) + std::abs(x - f.cx) / (W / 2 - m) <= 1;
    case 5: {
        if (!(m <= x && x < W - m)) return false;
        // basic_frame sets t and head to 0, so the body and head sizes come from the height
        // instead: for H = 200 the half thicknesses are 36 and 92.
        const float v = 0.6f * W, d = std::abs(y - f.cy);
        return x < v ? d <= 0.18f * H : d <= head_allowance(x, v, W - m, H / 2 - m);
    }
    // Ten vertices 36 degrees apart alternate between the outer radius and 0.45 of it. Starting at
    // -90 degrees puts the first point at the top.
    case 6: {
        const float R = std::min(W, H) / 2 - 8;
        float xs[10], ys[10];
        for (int i = 0; i < 10; ++i) {
            const float angle = (36.0f * static_cast<float>(i) - 90.0f) * kPi / 180.0f;
            const float r = i % 2 == 0 ? R : 0.45f * R;
            xs[i] = f.cx + r * std::cos(angle);
            ys[i] = f.cy + r * std::sin(angle);
        }
        return in_polygon(xs, ys, 10, x, y);
    }
    // The bar's half thickness is fixed at 5, so with a line width of 6 or more no pixel passes
    // both vertical probes and the whole bar takes the line colour.
    case 7: return std::abs(y - f.cy) <= 5 && m <= x && x < W - m;
    default: return false;
    }
}

uint32_t* rasterize_gallery(Gallery gallery, int32_t kind, uint32_t accent) {
    // The tests answer false for an unknown kind, which would give a blank picture; returning null
    // tells the caller instead.
    if (kind < 0 || kind > 7) return nullptr;
    const uint32_t color = accent != 0 ? accent : 0xFF0078D7;
    const ShapeFrame& frame = gallery == Gallery::arrows ? kArrowFrame : kFlowchartFrame;
    return rasterize(400, 300, 3, color, half_brightness(color), [&](float x, float y) {
        return gallery == Gallery::arrows ? arrow_inside(kind, x, y, frame) : flowchart_inside(kind, x, y, frame);
    });
}

uint32_t* rasterize_shape(int32_t kind, int32_t w, int32_t h, uint32_t fill, uint32_t line, int32_t line_width) {
    if (kind < 0 || kind > 7) return nullptr;
    const ShapeFrame frame = basic_frame(w, h);
    // At distance 0 all four probes would fall on the pixel itself and no edge would be drawn,
    // hence the minimum of 1.
    return rasterize(w, h, static_cast<float>(std::max(line_width, 1)), fill, line,
                     [&](float x, float y) { return basic_inside(kind, x, y, frame); });
}

}  // namespace kestova::writer::shapes

namespace kestova::writer {

uint32_t* TextEditor::rasterize_shape(int32_t kind, int32_t width, int32_t height, uint32_t fill, uint32_t line,
                                      int32_t line_width) {
    return shapes::rasterize_shape(kind, width, height, fill, line, line_width);
}

}  // namespace kestova::writer
