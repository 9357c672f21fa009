// Raster shapes: the 24 shape kinds the spreadsheet draws itself, pixel by pixel, with a fill and
// an outline of a given width and no anti-aliasing; the even-odd polygon test they use; and the
// anti-aliased line picture. Pictures are 0xAARRGGBB values, rows top to bottom, 0 transparent.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::calc {

// 0 Rectangle ... 23 Banner (shape_kind_name); any other value has no pixel inside.
using ShapeKind = int32_t;
inline constexpr int32_t kShapeKinds = 24;

// The popup label of a kind in the UI language; "" outside 0..23.
const char* shape_kind_name(ShapeKind kind, bool spanish);

struct ShapePixel {
    bool inside = false;
    bool on_outline = false;
};

// Classifies column x, row y of a w x h picture with outline width t. Outside the picture, or for
// a side below 1, the pixel is outside.
ShapePixel shape_pixel(ShapeKind kind, int32_t w, int32_t h, int32_t x, int32_t y, double t);

struct PolygonHit {
    bool inside = false;
    double distance = 0;  // to the nearest edge; 0 with fewer than three points
};

// Even-odd test of (x, y) against `count` points given as x, y pairs, and its distance to the
// nearest edge.
PolygonHit point_in_polygon(const double* points, int32_t count, double x, double y);

// The w x h picture of the kind: inside pixels take the outline colour on the outline, else the
// fill; outside pixels stay 0. The width is raised to at least 1. Empty when a side is below 1.
std::vector<uint32_t> render_shape(ShapeKind kind, int32_t w, int32_t h, uint32_t fill, uint32_t outline,
                                   double outline_width);

// The line object's 160 x 100 picture: a segment from (4, 4) to (155, 95), solid within 1.1 pixels
// and fading out to 2.1.
std::vector<uint32_t> render_line_picture();

// Size and colours of an inserted shape.
inline constexpr int32_t kShapeWidth = 160, kShapeHeight = 100;
inline constexpr uint32_t kShapeFill = 0xFF4FB286, kShapeOutline = 0xFF137E43;

}  // namespace kestova::calc
