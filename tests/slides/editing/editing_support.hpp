// What the editing tests share: slides-driver runs read by key, a table of driver cases, points
// of the slide in window pixels after a known paint, and a main window made without a toolkit
// window for the model-side cases.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "main_window.hpp"
#include "slides/slides_support.hpp"

namespace kestova::slides::test {

using nlohmann::json;
// The boxes of slide `slide` in the `skip`-th deck dump.
inline json boxes(const Answers& run, size_t skip = 0, size_t slide = 0) {
    return find(run, "deck", skip)["slides"][slide]["boxes"];
}

// The window's frame every mouse script paints first, and the slide's place in it.
inline const char* kPaint = "paint 1000 700 1\n";

struct SlideRect {
    double x = 0, y = 0, w = 0, h = 0;
    // "X Y" of the slide fraction (fx, fy) in window pixels.
    std::string at(double fx, double fy) const {
        return std::to_string(static_cast<int>(x + w * fx)) + " " + std::to_string(static_cast<int>(y + h * fy));
    }
};

inline SlideRect slide_rect() {
    static const SlideRect rect = [] {
        kstv::test::TempDir dir;
        const json r = find(run_driver(dir, std::string(kPaint) + "dump view\n", "--lang en"), "view")["slide_rect"];
        SlideRect out;
        if (r.is_array() && r.size() == 4) out = {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
        return out;
    }();
    return rect;
}

// A main window without a toolkit window over one blank slide (no placeholders): dialogs are
// skipped, so only what needs no answer can be driven.
struct ModelWindow {
    MainWindow w;
    ModelWindow() {
        w.deck.insert_slide(0, 2);
        w.current_slide = 0;
    }
    Slide& slide() { return w.deck.slides[0]; }
    // A box holding `text`, edited with the caret at `caret`.
    TextBox& edit(const std::string& text, uint64_t caret, int64_t anchor = -1) {
        TextBox box;
        box.w = box.h = 0.5f;
        box.text = text;
        slide().boxes.push_back(box);
        w.begin_text_edit(static_cast<int32_t>(slide().boxes.size() - 1), caret);
        w.selection_anchor = anchor;
        return slide().boxes.back();
    }
    TextBox& box() { return slide().boxes[static_cast<size_t>(w.selected_box)]; }
};

inline std::vector<std::string> run_texts(const TextBox& b) {
    std::vector<std::string> out;
    for (const TextRun& r : b.runs) out.push_back(r.text);
    return out;
}

}  // namespace kestova::slides::test
