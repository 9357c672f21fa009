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
    paint_framed_slide(c, current(), x + (w - bw) / 2, y + 12 * s, bw, bh, s, 0xFF555555, s);
    paint_notes_pane(c, x, y + 0.55f * h, w, std::max(h - 0.55f * h, 0.0f), s);
}

}  // namespace kestova::slides
