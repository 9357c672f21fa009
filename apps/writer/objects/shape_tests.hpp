// The word processor's drawn shapes: point-inside tests of the arrow gallery, the flowchart
// gallery and the basic shapes (eight kinds each), and the rasterisers that turn one into an
// ARGB picture. A pixel whose centre is inside is an interior pixel when the test also holds at
// four neighbouring points (left, right, above, below), else an edge pixel.
#pragma once

#include <cstdint>

namespace kestova::writer::shapes {

// A picture's frame: width, height, margin and centre, and for the arrows the body half
// thickness t and the head half height h.
struct ShapeFrame {
    float w = 400, h = 300, m = 8, cx = 200, cy = 150, t = 48, head = 102;
};

inline constexpr ShapeFrame kArrowFrame{400, 300, 8, 200, 150, 48, 102};
inline constexpr ShapeFrame kFlowchartFrame{400, 300, 10, 200, 150, 0, 0};
// The frame of a basic shape of w x h pixels: margin 8, centred.
inline ShapeFrame basic_frame(int32_t w, int32_t h) {
    return {static_cast<float>(w), static_cast<float>(h), 8, static_cast<float>(w) / 2, static_cast<float>(h) / 2, 0, 0};
}

// 0 right, 1 left, 2 up, 3 down, 4 left-right, 5 up-down, 6 bent, 7 curved.
bool arrow_inside(int32_t kind, float x, float y, const ShapeFrame& f);
// 0 process, 1 decision, 2 terminator, 3 data, 4 document, 5 preparation, 6 connector, 7 delay.
bool flowchart_inside(int32_t kind, float x, float y, const ShapeFrame& f);
// 0 rectangle, 1 rounded, 2 ellipse, 3 triangle, 4 diamond, 5 arrow, 6 star, 7 line.
bool basic_inside(int32_t kind, float x, float y, const ShapeFrame& f);

enum class Gallery { arrows, flowchart };

// A 400 x 300 gallery picture: interior pixels in the accent colour (0 gives 0xFF0078D7), edge
// pixels at half its brightness, the rest transparent. Freed with kstv_ui_image_free; null for a
// kind outside 0..7 or when memory runs out.
uint32_t* rasterize_gallery(Gallery gallery, int32_t kind, uint32_t accent);

// A basic shape of w x h pixels: interior pixels in the fill colour, edge pixels (the neighbour
// distance is the line width, at least 1) in the line colour. Freed with kstv_ui_image_free; null
// for a bad size (below 1 or above 8192 a side) or kind.
uint32_t* rasterize_shape(int32_t kind, int32_t w, int32_t h, uint32_t fill, uint32_t line, int32_t line_width);

}  // namespace kestova::writer::shapes
