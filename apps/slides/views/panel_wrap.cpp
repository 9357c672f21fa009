/*
 * Wraps text greedily, one word per call: the caller keeps `line`, `word` and the PanelWrap
 * between calls and must draw the last line itself.
 */
#include "panel_wrap.hpp"

namespace kestova::slides {

void PanelWrap::draw_line(const std::string& line) const {
    kstv_canvas_draw_text(canvas, line.c_str(), static_cast<int32_t>(line.size()), panel_x + 2 * margin, y, size, colour);
}

void draw_wrapped_text(std::string& line, std::string& word, PanelWrap& wrap) {
    if (word.empty() && line.empty()) return;
    std::string candidate = line.empty() ? word : line + " " + word;
    // An empty line takes its word unmeasured, so a word wider than `wrap_width` stays whole on a
    // line of its own.
    if (!line.empty() &&
        kstv_canvas_measure_text(wrap.canvas, candidate.c_str(), static_cast<int32_t>(candidate.size()), wrap.size) >
            wrap.wrap_width) {
        wrap.draw_line(line);
        wrap.y += wrap.line_height;
        line = std::move(word);
    } else {
        line = std::move(candidate);
    }
    word.clear();
}

}  // namespace kestova::slides
