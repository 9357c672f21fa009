// The outline view: every slide's number and title on its own row, the current one in the
// accent colour, hidden slides marked below their row; rows stop at the panel's bottom.
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

// The first title placeholder with text, else the first box with text, else "(empty slide)".
std::string slide_title(const Slide& slide, bool spanish) {
    for (const TextBox& b : slide.boxes)
        if (b.is_placeholder && b.placeholder_kind == 0 && !b.text.empty()) return b.text;
    for (const TextBox& b : slide.boxes)
        if (!b.text.empty()) return b.text;
    return ui_text(spanish, "outline.empty_slide");
}

}  // namespace

void MainWindow::paint_outline_view(kstv_canvas* c, float x, float y, float w, float h, float s) {
    const float heading = y + 26 * s;
    kstv_canvas_draw_text(c, tr("outline.heading"), -1, x + 12 * s, heading, 18 * s, 0xFF202020);
    const float size = 14 * s, pitch = 22.4f * s;
    float baseline = heading + pitch;
    for (size_t i = 0; i < deck.slides.size() && !(baseline > y + h - 14 * s); ++i) {
        const Slide& slide = deck.slides[i];
        const std::string row = std::to_string(i + 1) + ". " + slide_title(slide, spanish);
        kstv_canvas_draw_text(c, row.c_str(), static_cast<int32_t>(row.size()), x + 12 * s, baseline, size,
                              i == current_slide ? kAccent : 0xFF202020);
        outline_rows.push_back({x, baseline - 14 * s, w, pitch});
        baseline += pitch;
        if (slide.hidden) {
            const std::string mark = "    " + ui_text(spanish, "outline.hidden");
            kstv_canvas_draw_text(c, mark.c_str(), static_cast<int32_t>(mark.size()), x + 12 * s, baseline, 0.85f * size,
                                  0xFF808080);
            baseline += 19.6f * s;
        }
    }
}

}  // namespace kestova::slides
