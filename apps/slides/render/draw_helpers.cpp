/*
 * Turns the painters' small drawing requests into canvas text and rectangle calls, and answers
 * their questions about colour, aspect and UTF-8 steps. The functions hold no state between calls;
 * positions and sizes come in as canvas pixels, and where a UI scale s is passed it sets the least
 * thickness of a strip or bar. Frames, bars and the spelling mark are built from filled
 * rectangles, so they need nothing set up on the canvas beforehand.
 */
#include "draw_helpers.hpp"

#include "text_runs.hpp"

#include <algorithm>
#include <climits>

namespace kestova::slides {

uint32_t scale_alpha(uint32_t argb, float f) {
    if (f >= 1) return argb;
    // Written as a negation so that a NaN factor also ends here, with alpha 0, instead of reaching
    // the conversion to an integer below.
    if (!(f > 0)) return argb & 0x00FFFFFFu;
    // Alpha 0x80 at f = 0.5 gives 64.5, cut to 64, so 0x80FFFFFF becomes 0x40FFFFFF.
    const auto alpha = static_cast<uint32_t>(static_cast<float>(argb >> 24) * f + 0.5f);
    return (std::min(alpha, 255u) << 24) | (argb & 0x00FFFFFFu);
}

float slide_aspect(int32_t slide_size_kind) {
    switch (slide_size_kind) {
    case 1: return 0.75f;
    case 2: return 0.625f;
    default: return 0.5625f;
    }
}

void draw_ui_text(kstv_canvas* c, const std::string& text, float x, float y, float size, uint32_t colour) {
    // The canvas takes a 32-bit length, so a longer text is cut at INT32_MAX bytes rather than
    // wrapped to a negative count.
    kstv_canvas_draw_text(c, text.c_str(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)), x, y, size,
                          colour);
}

float measure_ui_text(kstv_canvas* c, const std::string& text, float size) {
    return kstv_canvas_measure_text(c, text.c_str(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)),
                                    size);
}

FontMetrics font_metrics(kstv_canvas* c, float size) {
    // The defaults are set first because the canvas writes through the pointers; what it leaves
    // untouched keeps them.
    FontMetrics m{0.8f * size, 0.25f * size};
    kstv_canvas_font_metrics(c, size, &m.ascent, &m.descent);
    return m;
}

size_t utf8_next(const std::string& text, size_t pos, size_t end) {
    end = std::min(end, text.size());
    if (pos >= end) return end;
    // The first byte is taken whatever it is, so a loop over malformed text still moves on by at
    // least one byte.
    size_t next = pos + 1;
    while (next < end && utf8_continuation(static_cast<unsigned char>(text[next]))) ++next;
    return next;
}

size_t utf8_char_start(const std::string& text, size_t pos) {
    pos = std::min(pos, text.size());
    while (pos > 0 && pos < text.size() && utf8_continuation(static_cast<unsigned char>(text[pos]))) --pos;
    return pos;
}

// The strips lie within w x h, so a frame does not spill onto neighbouring cells.
void fill_frame_inside(kstv_canvas* c, float x, float y, float w, float h, float t, uint32_t color) {
    kstv_canvas_fill_rect(c, x, y, w, t, color);
    kstv_canvas_fill_rect(c, x, y + h - t, w, t, color);
    kstv_canvas_fill_rect(c, x, y, t, h, color);
    kstv_canvas_fill_rect(c, x + w - t, y, t, h, color);
}

void fill_frame_outside(kstv_canvas* c, float x, float y, float w, float h, float t, uint32_t color) {
    // The strips above and below are 2t longer and take the corners; the side strips span just h,
    // so no two strips overlap.
    kstv_canvas_fill_rect(c, x - t, y - t, w + 2 * t, t, color);
    kstv_canvas_fill_rect(c, x - t, y + h, w + 2 * t, t, color);
    kstv_canvas_fill_rect(c, x - t, y, t, h, color);
    kstv_canvas_fill_rect(c, x + w, y, t, h, color);
}

void draw_text_bars(kstv_canvas* c, const Slide& slide, float left, float top, float width, float height, float s) {
    // Taken from the height of the whole drawing, not of a text box, so bars are equally thick in
    // all boxes of a slide.
    const float bar = std::max(0.06f * height, 2 * s);
    for (const TextBox& b : slide.boxes) {
        if (b.text.empty()) continue;
        const bool title = b.is_placeholder && b.placeholder_kind == 0;
        const uint32_t colour = title ? 0xFF8A8A8A : 0xFFBDBDBD;
        // One bar a line, as the text wraps in its box: characters counted at half the type size
        // each, lines 1.25 sizes apart, nothing below the box.
        const float point = width / 1280.0f * 96.0f / 72.0f;
        const float size = box_points(b) * point;
        const float box_w = b.w * width, box_h = b.h * height;
        const float char_w = std::max(0.5f * size, 0.1f), pitch = std::max(1.25f * size, bar * 1.2f);
        float y = top + b.y * height;
        // Room for at least one bar, so a very flat box still shows its first line.
        const float bottom = y + std::max(box_h, bar);
        size_t start = 0;
        while (start <= b.text.size() && y + bar <= bottom + 0.5f) {
            const size_t nl = b.text.find('\n', start);
            const size_t end = nl == std::string::npos ? b.text.size() : nl;
            float line_w = static_cast<float>(end - start) * char_w;
            // Runs once even for an empty line, which draws nothing but moves y down. A 250-pixel
            // line in a 100-pixel box gives bars of 100, 100 and 50.
            do {
                const float w = b.wrap && box_w > 0 ? std::min(line_w, box_w) : line_w;
                if (w > 0) kstv_canvas_fill_rect(c, left + b.x * width, y, w, bar, colour);
                line_w -= box_w;
                y += pitch;
            } while (b.wrap && box_w > 0 && line_w > 0 && y + bar <= bottom + 0.5f);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
}

void draw_zigzag(kstv_canvas* c, float x0, float x1, float y0, float s, uint32_t colour) {
    const float q = std::max(2 * s, 2.0f), e = std::max(s, 1.0f);
    // At most as many strips as a dash walk has pieces: a word measured at a hostile size stays bounded.
    bool low = true;
    float x = x0;
    for (int32_t n = 0; x < x1 && n < 100000; ++n, low = !low) {
        kstv_canvas_fill_rect(c, x, low ? y0 : y0 - e, std::min(x1 - x, q), e, colour);
        const float next = x + q;
        // Far out, a float step of q can be too small to change x; stopping here avoids piling
        // strips on one spot.
        if (!(next > x)) break;
        x = next;
    }
}

uint32_t contrasting_text(uint32_t background) {
    if ((background >> 24) == 0) return 0xFF1A1A1A;
    // The weights add up to 1000, so l stays within 0 to 255. For 0xFF4472C4 it is 109, which
    // picks white.
    const uint32_t l = (((background >> 16) & 0xFF) * 299 + ((background >> 8) & 0xFF) * 587 + (background & 0xFF) * 114) / 1000;
    return l < 140 ? 0xFFFFFFFF : 0xFF1A1A1A;
}

void fill_centred_square(kstv_canvas* c, float cx, float cy, float side, uint32_t color) {
    kstv_canvas_fill_rect(c, cx - side / 2, cy - side / 2, side, side, color);
}

}  // namespace kestova::slides
