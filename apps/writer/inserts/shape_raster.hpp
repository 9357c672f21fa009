// Drawing shapes into pixels: the point-inside tests of the eight basic shapes and of the arrow
// and flowchart galleries, their rasterisers, and the freeform drawing of typed points. Every
// buffer is straight (not premultiplied) 0xAARRGGBB, rows top to bottom, from the heap that
// kstv_ui_image_free releases; pixels are sampled at their centres (column + 0.5, row + 0.5).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::writer::shapes {

inline constexpr int32_t kGalleryWidth = 400, kGalleryHeight = 300;
inline constexpr uint32_t kDefaultShapeColor = 0xFF0078D7;

// The shape colour from the theme's accent (0: the default blue) and its rim: every colour
// channel halved, opaque.
uint32_t shape_color(uint32_t accent);
uint32_t rim_color(uint32_t color);

// Basic shapes in a w x h box with an 8-pixel margin: 0 rectangle, 1 rounded rectangle, 2 ellipse,
// 3 triangle, 4 diamond, 5 arrow, 6 star, 7 and above a horizontal line.
bool basic_inside(int32_t kind, double x, double y, double w, double h);

// The 400 x 300 galleries. Arrows (margin 8, shaft half-thickness 48, head half-height 102):
// 0 right, 1 left, 2 up, 3 down, 4 left-right, 5 up-down, 6 bent, 7 curved. Flowchart (margin
// 10): 0 process, 1 decision, 2 terminator, 3 data, 4 document, 5 preparation, 6 connector,
// 7 delay. Kinds outside 0..7 are never inside.
bool arrow_inside(int32_t kind, double x, double y);
bool flowchart_inside(int32_t kind, double x, double y);

enum class Gallery { arrows, flowchart };

// A gallery picture: inside pixels in `color`, those with a point 3 pixels left, right, above or
// below outside in its rim colour, the rest transparent. Null for a kind outside 0..7 or no memory.
uint32_t* rasterize_gallery(Gallery gallery, int32_t kind, uint32_t color);

// Typed freeform points "x,y" (0 to 100), separated by blanks, tabs, ";" or line feeds. A token
// without a comma, or whose parts do not begin with a decimal number, is skipped.
struct Point {
    double x = 0, y = 0;
};
std::vector<Point> parse_freeform_points(const std::string& text);

// The leading decimal number of `text` (blanks skipped, trailing text ignored); false when it does
// not begin with one (nan, inf and hexadecimal forms included). Out of range values become
// infinite (or 0 for tiny ones).
bool leading_decimal(const std::string& text, double* value);

// The first and last typed points lie within 8 of each other on both axes.
bool freeform_closed(const std::vector<Point>& points);

inline constexpr int32_t kFreeformCanvas = 400;

// The 400 x 400 drawing of the points in `color`: a closed drawing of three or more points is
// filled with the colour at alpha 0x40, then every segment is stroked with a 21-pixel brush.
// Null without memory.
uint32_t* rasterize_freeform(const std::vector<Point>& points, uint32_t color);

}  // namespace kestova::writer::shapes
