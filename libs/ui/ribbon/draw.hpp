// Small drawing helpers over the canvas calls, shared by the ribbon painter and the icon drawings.
// Coordinates are edges (left, top, right, bottom) unless named otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "kstv_ui.h"

namespace kestova::ui::internal::draw {

// A path owned for the length of one drawing.
class Path {
public:
    Path() : path_(kstv_path_create()) {}
    ~Path() { kstv_path_destroy(path_); }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    kstv_path* get() const { return path_; }
    Path& move(float x, float y) { kstv_path_move_to(path_, x, y); return *this; }
    Path& line(float x, float y) { kstv_path_line_to(path_, x, y); return *this; }
    Path& cubic(float ax, float ay, float bx, float by, float x, float y) {
        kstv_path_cubic_to(path_, ax, ay, bx, by, x, y);
        return *this;
    }
    Path& close() { kstv_path_close(path_); return *this; }
    Path& rect(float l, float t, float r, float b) { kstv_path_add_rect(path_, l, t, r - l, b - t); return *this; }
    Path& oval(float l, float t, float r, float b) { kstv_path_add_oval(path_, l, t, r - l, b - t); return *this; }
    // A rounded rectangle with equal x and y radii (cut to half the shorter side).
    Path& round_rect(float l, float t, float r, float b, float radius);
    // An elliptic arc of the rectangle's inscribed ellipse, angles in degrees, clockwise on screen
    // from the positive x axis; starts a new contour.
    Path& arc(float l, float t, float r, float b, float start_deg, float sweep_deg);
    // Polygon through the points (x, y pairs), closed.
    Path& polygon(std::initializer_list<float> xy);

private:
    kstv_path* path_;
};

void fill(kstv_canvas* c, const Path& p, uint32_t color);                    // anti-aliased
void stroke(kstv_canvas* c, const Path& p, uint32_t color, float width);     // anti-aliased, round caps and joins
void outline_crisp(kstv_canvas* c, const Path& p, uint32_t color);           // 1 pixel, not anti-aliased

// Not anti-aliased.
void fill_rect_crisp(kstv_canvas* c, float l, float t, float r, float b, uint32_t color);
// Anti-aliased.
void fill_rect(kstv_canvas* c, float l, float t, float r, float b, uint32_t color);
void fill_round_rect(kstv_canvas* c, float l, float t, float r, float b, float radius, uint32_t color);
void stroke_round_rect(kstv_canvas* c, float l, float t, float r, float b, float radius, uint32_t color, float width);
// A 1-pixel outline just inside the rounded rectangle's edges, not anti-aliased.
void outline_round_rect_crisp(kstv_canvas* c, float l, float t, float r, float b, float radius, uint32_t color);
void fill_triangle(kstv_canvas* c, float x0, float y0, float x1, float y1, float x2, float y2, uint32_t color);
void line(kstv_canvas* c, float x0, float y0, float x1, float y1, uint32_t color, float width);
void fill_circle(kstv_canvas* c, float cx, float cy, float r, uint32_t color);
void stroke_circle(kstv_canvas* c, float cx, float cy, float r, uint32_t color, float width);

// Text in the UI typeface with KSTV_TEXT_* style flags, baseline origin at (x, y).
void text(kstv_canvas* c, std::string_view s, float x, float y, float size, uint32_t color, int32_t style = 0);
float measure(std::string_view s, float size, int32_t style = 0);
// Ascent (positive, above the baseline) and descent (positive) of the regular UI typeface.
void metrics(float size, float& ascent, float& descent);

}  // namespace kestova::ui::internal::draw
