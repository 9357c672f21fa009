// Snapping slide fractions to a grid of one twentieth of the slide, as shapes are dragged,
// resized or drawn with snapping on.
#pragma once

namespace kestova::slides {

// The fraction on the nearest grid line (halves away from zero), limited to 0..1; unchanged, and
// not limited, with `snapping` off.
float snap_to_grid(float fraction, bool snapping);

}  // namespace kestova::slides
