// The canvas record handed to paint callbacks, and the helpers the drawing files share.
#pragma once

#include <cairo.h>

#include <cstdint>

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
};

namespace kestova::ui::internal {

// Every drawing call sets the Cairo state it depends on (source, anti-aliasing, line style, fill
// rule) itself, so calls never rely on what an earlier one left.

// The record is usable for drawing: present, with a context, and not under a singular matrix.
inline bool can_draw(const kstv_canvas* c) { return c != nullptr && c->canvas != nullptr && c->singular_from < 0; }

// Sets the source to a 0xAARRGGBB colour.
void set_color(cairo_t* cr, uint32_t argb);

// Undoes every save still open on the record (used after a paint callback).
void restore_open_saves(kstv_canvas* c);

// Strokes the current path with `width`, or as a one-device-pixel hairline when width is 0,
// below 0 or NaN. Cap and join as given; miter limit 4.
void stroke_current_path(cairo_t* cr, float width, cairo_line_cap_t cap, cairo_line_join_t join);

// Appends a closed ellipse inscribed in the rectangle (normalised), clockwise on screen from its
// rightmost point, as four cubic arcs.
void append_oval(cairo_t* cr, double x, double y, double w, double h);

}  // namespace kestova::ui::internal
