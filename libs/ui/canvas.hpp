// The canvas record handed to paint callbacks, and the helpers the drawing files share.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string_view>

#include "kstv_ui.h"

// One paint's drawing context over a back buffer's Cairo context. The toolkit makes one per
// paint (open_saves 0, singular_from -1) and undoes its open saves afterwards.
struct kstv_canvas {
    cairo_t* canvas = nullptr;
    // kstv_canvas_save calls not yet matched by kstv_canvas_restore.
    int32_t open_saves = 0;
    // Cairo refuses singular matrices by failing the whole context, so a transform that would make
    // one is not applied: drawing is suppressed instead until a restore brings open_saves below
    // this depth. -1 while the matrix is regular.
    int32_t singular_from = -1;
    // Set on a canvas made by kstv_canvas_create_sink: drawing goes to the sink, and the Cairo
    // context (over a one-pixel surface of its own) only keeps the matrix and the saves.
    const kstv_canvas_sink* sink = nullptr;
    // The opaque background the frame starts with, not yet painted: the pixels no opaque
    // whole-pixel rectangle has covered since. It is painted before any other drawing and at the
    // end of the frame, so each pixel a rectangle covers is written once. Null when none is due.
    mutable cairo_region_t* pending_background = nullptr;
    mutable uint32_t background_color = 0;
};

namespace kestova::ui::internal {

// Every drawing call sets the Cairo state it depends on (source, anti-aliasing, line style, fill
// rule) itself, so calls never rely on what an earlier one left.

// Starts the frame over (0, 0, width, height) with an opaque background colour, painted lazily
// (see kstv_canvas::pending_background); a colour that is not opaque is painted at once.
void begin_background(kstv_canvas* c, int32_t width, int32_t height, uint32_t argb);
// Paints what is left of the pending background; nothing when none is pending.
void settle_background(const kstv_canvas* c);
// Paints the pending background under the user-space box (x0, y0)-(x1, y1) that a drawing is
// about to reach, or all of it when the matrix does more than move.
void settle_background_in(const kstv_canvas* c, double x0, double y0, double x1, double y1);
// A rectangle about to be filled over a pending background: the pixels it covers wholly (opaque,
// inside a clip of rectangles, under a translation-only matrix) are taken out of the background
// unpainted; under the pixels it only touches, the background is painted first.
void background_under_rect(const kstv_canvas* c, float x, float y, float w, float h, uint32_t argb);

// The record is present, with a context, and not under a singular matrix.
inline bool usable_canvas(const kstv_canvas* c) { return c != nullptr && c->canvas != nullptr && c->singular_from < 0; }

// The record is usable for drawing. A pending background is painted first, since what follows
// may draw anywhere over it.
inline bool can_draw(const kstv_canvas* c) {
    if (!usable_canvas(c)) return false;
    if (c->pending_background != nullptr) settle_background(c);
    return true;
}

// Sets the source to a 0xAARRGGBB colour.
void set_color(cairo_t* cr, uint32_t argb);

// Undoes every save still open on the record (used after a paint callback).
void restore_open_saves(kstv_canvas* c);

// Strokes the current path with `width`, or as a one-device-pixel hairline when width is 0,
// below 0 or NaN. Cap and join as given; miter limit 4.
void stroke_current_path(cairo_t* cr, float width, cairo_line_cap_t cap, cairo_line_join_t join);

// The current path handed to the sink as a fill or a stroke, or made the clip; the path is cleared.
void forward_fill(kstv_canvas* c, uint32_t argb, bool even_odd);
void forward_stroke(kstv_canvas* c, uint32_t argb, float width, int32_t cap, int32_t join);
void forward_clip(kstv_canvas* c);
// Text and images handed to the sink with the canvas's matrix.
void forward_text(kstv_canvas* c, std::string_view text, float x, float y, float size, uint32_t argb, int32_t style,
                  const char* family);
void forward_image(kstv_canvas* c, const void* pixels, int32_t width, int32_t height, int32_t row_bytes, float x,
                   float y, float w, float h);

// Appends a closed ellipse inscribed in the rectangle (normalised), clockwise on screen from its
// rightmost point, as four cubic arcs.
void append_oval(cairo_t* cr, double x, double y, double w, double h);

}  // namespace kestova::ui::internal
