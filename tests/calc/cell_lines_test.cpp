// Lines of cells in the sheet view, probed by pixel: each edge in its own line and colour (a thin
// dashed or dotted edge thin and broken, a double one two thin lines, solid ones by weight), and a
// double underline as two lines apart.
#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

void paint_edges_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

class CellLines : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        render();
        go("M20");  // the active cell's frame stays away from the probed cells
    }
    void render() {
        pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_edges_grid, kWidth, kHeight, 1, &grid, pixels.data()), KSTV_OK);
    }
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]; }
    // Cells from x 42 and y 48, columns 84 and rows 22 wide.
    static int32_t cell_x(int32_t col) { return 42 + 84 * col; }
    static int32_t cell_y(int32_t row) { return 48 + 22 * row; }

    static constexpr int32_t kWidth = 1280, kHeight = 720;
    std::vector<uint32_t> pixels;
};

}  // namespace

TEST_F(CellLines, EachSideInItsOwnLineAndColour) {
    // The bottom edge of C4 in each side style: pixel rows of the edge strip (the three rows above
    // the next cell) that hold the colour, and whether the line has gaps along the cell.
    const struct {
        uint8_t code;
        int32_t rows;
        bool broken;
    } cases[] = {{1, 1, false}, {2, 2, false}, {3, 3, false}, {4, 2, false}, {5, 1, true}, {6, 1, true}};
    const uint32_t colour = 0xFFC00000u;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        CellStyle st;
        st.borders = 4;
        st.bottom_style = c.code;
        st.bottom_color = colour;
        st.border_line = c.code == 2 || c.code == 3 ? c.code : 0;
        grid.cell_styles[cell_key(2, 3)] = st;
        render();
        const int32_t bottom = cell_y(4), left = cell_x(2);
        int32_t rows = 0;
        bool broken = false;
        for (int32_t y = bottom - 3; y < bottom; ++y) {
            int32_t lit = 0;
            for (int32_t x = left + 2; x < left + 80; ++x) lit += at(x, y) == colour;
            if (lit > 0) ++rows;
            if (lit > 0 && lit < 78) broken = true;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(broken, c.broken);
        // Nothing of the edge above the strip or below the cell.
        EXPECT_NE(at(left + 20, bottom - 4), colour);
        EXPECT_NE(at(left + 20, bottom), colour);
    }
    // Sides without a colour of their own take the pen's, else black.
    CellStyle st;
    st.borders = 1 | 8;
    st.top_style = st.left_style = 1;
    st.left_color = 0xFF00B050u;
    grid.cell_styles[cell_key(2, 3)] = st;
    render();
    EXPECT_EQ(at(cell_x(2) + 20, cell_y(3) - 1), 0xFF000000u);
    EXPECT_EQ(at(cell_x(2) - 1, cell_y(3) + 10), 0xFF00B050u);
    st.set_border_color(0xFF0070C0u);
    grid.cell_styles[cell_key(2, 3)] = st;
    render();
    EXPECT_EQ(at(cell_x(2) + 20, cell_y(3) - 1), 0xFF0070C0u);
    EXPECT_EQ(at(cell_x(2) - 1, cell_y(3) + 10), 0xFF0070C0u);
}

TEST_F(CellLines, DoubleUnderlineIsTwoLinesApart) {
    // Pixel rows under the text of C4 that are dark across the text's width, in runs.
    auto underline_runs = [&](bool twice) {
        CellStyle st;
        st.h_align = 1;
        if (twice) st.set_double_underline(true);
        else st.set_underline(true);
        grid.cell_styles[cell_key(2, 3)] = st;
        kstv_sheet_set_cell(grid.sheet, 2, 3, "mmmmmmmm", nullptr);
        render();
        int32_t runs = 0;
        bool in_run = false;
        for (int32_t y = cell_y(3); y < cell_y(4) - 1; ++y) {
            int32_t dark = 0;
            for (int32_t x = cell_x(2) + 8; x < cell_x(2) + 30; ++x) dark += (at(x, y) & 0xFFu) < 0x80u;
            const bool line = dark == 22;
            if (line && !in_run) ++runs;
            in_run = line;
        }
        return runs;
    };
    EXPECT_EQ(underline_runs(false), 1);
    EXPECT_EQ(underline_runs(true), 2);
}

}  // namespace kestova::calc::test
