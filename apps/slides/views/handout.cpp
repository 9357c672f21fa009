// The handout view: one printed-looking page of 1, 2, 3 or 6 slides (any other setting as 6),
// writing lines beside the slides of the 3-per-page layout, and its footer.
#include <algorithm>
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// `per_page` is kept beside rows and columns because the footer prints it; it must equal their
// product.
struct Grid {
    int32_t per_page, rows, columns;
    bool writing_lines;
};

// Settings without a case of their own, such as 4 or 0, get the six-slide grid, and `per_page`
// then says 6 rather than the setting.
Grid handout_grid(int32_t per_page) {
    switch (per_page) {
    case 1: return {1, 1, 1, false};
    case 2: return {2, 2, 1, false};
    case 3: return {3, 3, 1, true};
    default: return {6, 3, 2, false};
    }
}

}  // namespace

void MainWindow::paint_handout(kstv_canvas* c, float x, float y, float w, float h, float s) {
    const float page_x = x + 16 * s, page_y = y + 16 * s;
    const float page_w = std::max(w - 32 * s, 0.0f), page_h = std::max(h - 32 * s, 0.0f);
    if (!(page_w > 0) || !(page_h > 0)) return;
    kstv_canvas_fill_rect(c, page_x - s, page_y - s, page_w + 2 * s, page_h + 2 * s, 0xFFCCCCCC);
    kstv_canvas_fill_rect(c, page_x, page_y, page_w, page_h, 0xFFFFFFFF);
    const Grid grid = handout_grid(handout_per_page);
    const float content_x = page_x + 20 * s, content_y = page_y + 20 * s;
    // The 20 * s border inside the page also holds the footer. A page too small for it stays
    // blank, without slides or footer.
    const float content_w = std::max(page_w - 40 * s, 0.0f), content_h = std::max(page_h - 40 * s, 0.0f);
    if (!(content_w > 0) || !(content_h > 0)) return;
    const float gap = 14 * s, aspect = slide_aspect(slide_size_kind);
    // Only the gaps between cells are taken off: two columns in a width of 400 with a gap of 14
    // give cells 193 wide.
    const float cell_w = (content_w - static_cast<float>(grid.columns - 1) * gap) / static_cast<float>(grid.columns);
    const float cell_h = (content_h - static_cast<float>(grid.rows - 1) * gap) / static_cast<float>(grid.rows);
    // There is just one page, from the first slide on: ten slides in the six-slide grid show
    // slides 1 to 6.
    const size_t shown = std::min(static_cast<size_t>(grid.rows * grid.columns), deck.slides.size());
    for (size_t n = 0; n < shown; ++n) {
        // Cells fill row by row: with two columns n = 3 lands in row 1, column 1, both counted
        // from 0.
        const auto row = static_cast<float>(n / static_cast<size_t>(grid.columns));
        const auto col = static_cast<float>(n % static_cast<size_t>(grid.columns));
        const float cx = content_x + col * (cell_w + gap), cy = content_y + row * (cell_h + gap);
        // `aspect` is height over width. A cell 193 by 100 at 0.5625 would need a height of 108.6,
        // so the height is capped at 100 and the width shrinks to 177.8.
        float bw = grid.writing_lines ? 0.55f * cell_w : cell_w, bh = bw * aspect;
        if (bh > cell_h) {
            bh = cell_h;
            bw = bh / aspect;
        }
        paint_framed_slide(c, deck.slide(n), cx, cy, bw, bh, s, 0xFF9AA0A6, s);
        const std::string number = std::to_string(n + 1);
        kstv_canvas_draw_text(c, number.c_str(), -1, cx, cy + bh + 11 * s, 9 * s, 0xFF808080);
        if (grid.writing_lines) {
            // Lines take what the slide leaves of the cell, less a gap of 12 * s, and split the
            // slide's height into six equal parts.
            const float lx = cx + bw + 12 * s, lw = cx + cell_w - lx;
            if (lw > 0)
                for (int k = 1; k <= 5; ++k)
                    kstv_canvas_fill_rect(c, lx, cy + bh * static_cast<float>(k) / 6, lw, s, 0xFFDDDDDD);
        }
    }
    // The count is the layout's capacity, not the slides drawn, so two slides in the six-slide
    // grid still give 6.
    const std::string footer = tr_fill("handout_footer", {{"count", std::to_string(grid.per_page)}});
    kstv_canvas_draw_text(c, footer.c_str(), -1, content_x, page_y + page_h - 8 * s, 10 * s, 0xFF808080);
}

}  // namespace kestova::slides
