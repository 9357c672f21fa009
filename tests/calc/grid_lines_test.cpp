// Gridlines drawn as one line per row and column give the same frame as the lines of every cell:
// a one-cell merge in view (which draws like a plain empty cell) makes the layer take the per-cell
// way, and the two frames must match pixel for pixel, spilled texts, fills and borders included.
#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

void paint_lines_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

using GridLines = GridTest;

TEST_F(GridLines, WholeLinesMatchTheLinesOfEveryCell) {
    set("A4", "a long left-aligned text that runs on over its neighbours");
    set("E6", "centred text running both ways");
    set("H2", "12345678901234567890");
    set("C9", "x");
    CellStyle centred;
    centred.h_align = 2;
    grid.cell_styles[cell_key(4, 5)] = centred;
    CellStyle boxed;
    boxed.borders = 15;
    boxed.fill_color = 0xFF99CCFF;
    grid.cell_styles[cell_key(2, 7)] = boxed;
    for (float s : {1.0f, 1.5f}) {
        std::vector<uint32_t> whole(1000 * 600), per_cell(1000 * 600);
        grid.merges.clear();
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_lines_grid, 1000, 600, s, &grid, whole.data()), KSTV_OK);
        grid.merges[cell_key(9, 12)] = MergeRange{9, 12, 9, 12};  // J13 on its own
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_lines_grid, 1000, 600, s, &grid, per_cell.data()), KSTV_OK);
        size_t differ = 0;
        for (size_t i = 0; i < whole.size(); ++i) differ += whole[i] != per_cell[i];
        EXPECT_EQ(differ, 0u) << "scale " << s;
    }
}

}  // namespace
}  // namespace kestova::calc::test
