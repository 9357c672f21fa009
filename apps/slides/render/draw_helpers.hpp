// What the presentation program's painters share: the opacity rule, the slide aspect, point sizes
// in pixels, the UI face's metrics with their defaults, UTF-8 character steps, frames drawn as
// strips and the schematic text bars of thumbnails and sorter cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kstv_ui.h"
#include "presentation.hpp"

namespace kestova::slides {

inline constexpr uint32_t kAccent = 0xFFD0843C;  // edited-box frame, caret, handles, drawing outline
inline constexpr uint32_t kSelectionTint = 0x553A8DFF;
inline constexpr float kPi = 3.14159265358979f;

// The colour with its alpha byte scaled by f: unchanged for f >= 1, 0 for f <= 0, otherwise
// trunc(alpha x f + 0.5).
uint32_t scale_alpha(uint32_t argb, float f);

// Text at 65536 pixels or more is left out: the canvas cannot set up a face that large and keeps
// the memory of every attempt, and no surface shows more than a piece of such a glyph.
inline bool drawable_text_size(float px) { return px > 0 && px < 65536.0f; }

// Slide height over width: 0.75 for kind 1 (4:3), 0.625 for 2 (16:10), else 0.5625 (16:9).
float slide_aspect(int32_t slide_size_kind);

// A point size in pixels at UI scale s (points x s x 96 / 72).
inline float points_px(float points, float s) { return points * s * 96.0f / 72.0f; }

struct FontMetrics {
    float ascent = 0, descent = 0;
};

// A text in the UI face, and its advance.
void draw_ui_text(kstv_canvas* c, const std::string& text, float x, float y, float size, uint32_t colour);
float measure_ui_text(kstv_canvas* c, const std::string& text, float size);

// The UI face's ascent and descent at `size`, 0.8 and 0.25 of it when the canvas says nothing.
FontMetrics font_metrics(kstv_canvas* c, float size);

// Bytes of the UTF-8 character whose lead byte is `lead`: 1 below 0xC0 (stray continuation bytes
// included), 2 up to 0xDF, 3 up to 0xEF, else 4.
inline size_t utf8_lead_length(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

inline bool utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The start of the character after the one at `pos`: the lead byte and the continuation bytes
// after it, never past `end`.
size_t utf8_next(const std::string& text, size_t pos, size_t end);

// `pos` moved back to the start of its character (within the text).
size_t utf8_char_start(const std::string& text, size_t pos);

// A frame of thickness t drawn inside the rectangle as four strips: top, bottom, left, right.
void fill_frame_inside(kstv_canvas* c, float x, float y, float w, float h, float t, uint32_t color);

// A frame of thickness t just outside the rectangle: above, below, left, right.
void fill_frame_outside(kstv_canvas* c, float x, float y, float w, float h, float t, uint32_t color);

// The schematic content of a slide in a thumbnail, sorter cell or console box: one bar per text
// box with text, min height max(0.06 x box height, 2s); title placeholders darker.
void draw_text_bars(kstv_canvas* c, const Slide& slide, float left, float top, float width, float height, float s);

// The spelling mark from x0 to x1: strips max(2s, 2) wide and max(s, 1) thick, alternately at
// y0 and one thickness above it, starting at y0.
void draw_zigzag(kstv_canvas* c, float x0, float x1, float y0, float s, uint32_t colour);

// Dark text (0xFF1A1A1A) on a light colour, white on a dark one (luminance below 140 of 255); a
// colour without alpha counts as white.
uint32_t contrasting_text(uint32_t background);

// A filled square of side `side` centred on (cx, cy).
void fill_centred_square(kstv_canvas* c, float cx, float cy, float side, uint32_t color);

}  // namespace kestova::slides
