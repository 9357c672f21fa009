// The drawing calls of the presentation program, recorded: this binary links the toolkit's canvas
// and path calls wrapped, so while a CanvasRecord lives every call the program's code makes is
// kept (and still drawn). Also what the render tests share: the runtime and toolkit for the whole
// binary, a main window object without a window, and a paint of it into an off-screen frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kstv_ui.h"
#include "main_window.hpp"

namespace kestova::slides::test {

struct PathOp {
    char op = 0;  // 'M' move, 'L' line, 'Q' quad, 'R' rect, 'Z' close
    std::vector<float> v;
};

struct Call {
    std::string fn;          // fill_rect, line, ellipse, polygon, image, text, text_font, text_rotated, clip,
                             // save, restore, translate, scale, rotate, fill_path, stroke_path
    std::vector<float> v;    // the numbers in argument order (rect, points, widths, angles)
    uint32_t colour = 0, stroke = 0;
    int32_t style = 0, antialias = 0, cap = 0, join = 0, closed = 0;
    std::string text, family;
    const uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0, row_bytes = 0;
    std::vector<PathOp> path;

    float x() const { return v.size() > 0 ? v[0] : 0; }
    float y() const { return v.size() > 1 ? v[1] : 0; }
    float w() const { return v.size() > 2 ? v[2] : 0; }
    float h() const { return v.size() > 3 ? v[3] : 0; }
};

// Recorded calls, as a value.
class Calls {
public:
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> of(const std::string& fn) const;
    // Text calls (text, text_font, text_rotated) whose text is `text`.
    std::vector<Call> texts(const std::string& text) const;
    // Every text drawn, in order.
    std::vector<std::string> all_texts() const;
    void clear() { calls_.clear(); }

    std::vector<Call> calls_;
};

// Records every wrapped call while it lives (one at a time).
class CanvasRecord : public Calls {
public:
    CanvasRecord();
    ~CanvasRecord();
    CanvasRecord(const CanvasRecord&) = delete;
    CanvasRecord& operator=(const CanvasRecord&) = delete;
};

// A paint callback running `body` on the off-screen canvas.
using Body = std::function<void(kstv_canvas*)>;

// Runs `body` on a width x height off-screen frame; the pixels (straight BGRA, opaque frame).
std::vector<uint32_t> render(int32_t width, int32_t height, const Body& body);

// Measures in the family the painter uses (the canvas is not needed for measuring).
float measure(const std::string& text, float size, int32_t style = 0, const char* family = "Calibri");

// A main window object with no window, an empty deck and the slide rectangle at (0, 0, 1280, 720),
// so that a point on the slide is p x 96 / 72 pixels at scale 1.
void reset_window(MainWindow& w);

}  // namespace kestova::slides::test
