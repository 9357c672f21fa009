// The notes page: the notes master's header, footer and page number, the current slide in the
// top 55% of the panel and its speaker notes below.
#include <algorithm>
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

void MainWindow::paint_notes_page_view(kstv_canvas* c, float x, float y, float w, float h, float s) {
    const NotesMaster& master = deck.master.notes_master;
    if (!master.header.empty())
        kstv_canvas_draw_text(c, master.header.c_str(), static_cast<int32_t>(master.header.size()), x + 12 * s,
                              y + 24 * s, 12 * s, 0xFF555555);
    if (!master.footer.empty())
        kstv_canvas_draw_text(c, master.footer.c_str(), static_cast<int32_t>(master.footer.size()), x + 12 * s,
                              y + h - 12 * s, 12 * s, 0xFF555555);
    if (master.show_page_number) {
        const std::string number = std::to_string(current_slide + 1);
        kstv_canvas_draw_text(c, number.c_str(), -1, x + w - 12 * s - 20 * s, y + h - 12 * s, 12 * s, 0xFF555555);
    }
    const float aspect = slide_aspect(slide_size_kind);
    float bw = w - 24 * s, bh = bw * aspect;
    if (bh > 0.55f * h - 24 * s) {
        bh = 0.55f * h - 24 * s;
        bw = bh / aspect;
    }
    if (bw > 0 && bh > 0) {
        const float bx = x + (w - bw) / 2, by = y + 12 * s;
        const Slide* slide = current();
        kstv_canvas_fill_rect(c, bx - s, by - s, bw + 2 * s, bh + 2 * s, 0xFF555555);
        kstv_canvas_fill_rect(c, bx, by, bw, bh, slide_background_color(slide));
        if (slide != nullptr) {
            slide_x = bx, slide_y = by, slide_w = bw, slide_h = bh;
            kstv_canvas_save(c);
            kstv_canvas_clip_rect(c, bx, by, bw, bh);
            paint_slide(c, *slide, s, 1, false);
            kstv_canvas_restore(c);
        }
    }
    paint_notes_pane(c, x, y + 0.55f * h, w, std::max(h - 0.55f * h, 0.0f), s);
}

}  // namespace kestova::slides
