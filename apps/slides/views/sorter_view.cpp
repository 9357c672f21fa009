// The slide sorter: the slides as a grid of schematic cells (text bars only), the current one
// framed in the accent colour, hidden ones veiled, and the drop bar of a reordering drag.
#include <algorithm>
#include <cmath>
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

// Cells run left to right, row by row, until the next one would end below the view. So
// sorter_cells holds only the painted front of the deck, index for index with deck.slides. It is
// appended to here and emptied by paint beforehand.
void MainWindow::paint_sorter_view(kstv_canvas* c, float x, float y, float w, float h, float s) {
    // At s = 1 a width of 700 gives floor(688 / 172) = 4 columns, and each cell gets (700 - 24 -
    // 36) / 4 = 160. A view too narrow for one column still gets one, which keeps the division
    // below valid.
    const float columns = std::max(1.0f, std::floor((w - 12 * s) / (172 * s)));
    const float cell_w = (w - 24 * s - (columns - 1) * 12 * s) / columns;
    const float cell_h = cell_w * slide_aspect(slide_size_kind);
    float left = x + 12 * s, top = y + 12 * s;
    float column = 0;
    for (size_t i = 0; i < deck.slides.size() && !(top + cell_h > y + h); ++i) {
        const Slide& slide = deck.slides[i];
        // The frame is a larger rectangle under the white cell, so only its rim of 3s or s stays
        // visible.
        const float grow = i == current_slide ? 3 * s : s;
        kstv_canvas_fill_rect(c, left - grow, top - grow, cell_w + 2 * grow, cell_h + 2 * grow,
                              i == current_slide ? kAccent : 0xFF555555);
        kstv_canvas_fill_rect(c, left, top, cell_w, cell_h, 0xFFFFFFFF);
        draw_text_bars(c, slide, left, top, cell_w, cell_h, s);
        if (slide.hidden) kstv_canvas_fill_rect(c, left, top, cell_w, cell_h, 0x60808080);
        const std::string number = std::to_string(i + 1);
        kstv_canvas_draw_text(c, number.c_str(), -1, left + 4 * s, top + cell_h + 12 * s, 11 * s, 0xFF505050);
        sorter_cells.push_back({left, top, cell_w, cell_h});
        if (++column >= columns) {
            column = 0;
            left = x + 12 * s;
            top += cell_h + 12 * s + 18 * s;
        } else {
            left += cell_w + 12 * s;
        }
    }
    // drop_index is an insertion position: d puts the bar before cell d, and a value at or past
    // the painted count puts it after the last cell. The bar is 3s wide and centred 6s from the
    // cell, the middle of the 12s gap.
    if (drag_mode == 6 && !sorter_cells.empty() && drop_index >= 0) {
        const size_t d = std::min(static_cast<size_t>(drop_index), sorter_cells.size());
        if (d < sorter_cells.size()) {
            const HitRect& cell = sorter_cells[d];
            kstv_canvas_fill_rect(c, cell.x - 6 * s - 1.5f * s, cell.y, 3 * s, cell.h, kAccent);
        } else {
            const HitRect& last = sorter_cells.back();
            kstv_canvas_fill_rect(c, last.x + last.w + 6 * s - 1.5f * s, last.y, 3 * s, last.h, kAccent);
        }
    }
}

}  // namespace kestova::slides
