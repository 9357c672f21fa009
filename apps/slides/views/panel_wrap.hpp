// The word wrap of the side panels: words are handed over one at a time and join the current
// line until it would grow wider than the wrap width; the line is then drawn and a new one starts.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_ui.h"

namespace kestova::slides {

struct PanelWrap {
    kstv_canvas* canvas = nullptr;
    float size = 0;         // pixels
    float wrap_width = 0;
    float panel_x = 0;      // lines start at panel_x + 2 x margin
    float margin = 0;
    float y = 0;            // the current baseline, moved down by each line drawn
    uint32_t colour = 0;
    float line_height = 0;

    // Draws the line at the left edge and the current baseline.
    void draw_line(const std::string& line) const;
};

// The line flush: the word joins the line (one space between) unless that is wider than the wrap
// width and the line is not empty; then the line is drawn, the baseline moves down one line and
// the line becomes the word. The word is emptied in every case.
void draw_wrapped_text(std::string& line, std::string& word, PanelWrap& wrap);

}  // namespace kestova::slides
