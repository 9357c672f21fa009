// Shape outlines and the line work of the shape painter: the point lists of the outline kinds,
// dashed segments and arrow ends.
#pragma once

#include <cstdint>

#include "kstv_ui.h"

namespace kestova::slides {

struct TextBox;

inline constexpr int32_t kMaxOutlinePoints = 20;

// Writes the outline of `kind` in the pixel rectangle (x, y, w, h) as x, y pairs and returns the
// number of points; 0 for the kinds drawn otherwise (rectangle, ellipse, arrow, line, rounded
// rectangle, connector, bezier) and for unknown kinds.
int32_t shape_outline_points(int32_t kind, float x, float y, float w, float h, float (&out)[2 * kMaxOutlinePoints]);

// The frame of a text box (its geometry kind, outline width and dash) in the pixel rectangle,
// filled and outlined in the given colours; `point` is pixels per point at the slide's scale.
void draw_box_frame(kstv_canvas* c, const TextBox& box, float x, float y, float w, float h, uint32_t fill,
                    uint32_t outline, float s, float point);

// Arrow, line, connector and bezier: the kinds that draw arrow ends.
bool is_line_kind(int32_t kind);

// One straight segment in dash style 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 long dash (any
// other value solid), each dash a separate anti-aliased line; at most 100000 pieces.
void draw_dashed_line(kstv_canvas* c, int32_t dash, float x1, float y1, float x2, float y2, uint32_t colour,
                      float width);

// An arrow end at the tip, pointing along the unit vector (dx, dy) out of the line: 1 arrow,
// 2 stealth, 3 diamond, 4 oval; any other kind draws nothing.
void draw_arrow_head(kstv_canvas* c, int32_t kind, float px, float py, float dx, float dy, uint32_t colour,
                     float line_width);

}  // namespace kestova::slides
