// What a workbook's file asks of its printed pages beside the page setup: gridlines printed
// plainly, a fit to pages across and down, and pattern fills that print recognisably.
#include "pages_fixture.hpp"
#include "support/ppm_image.hpp"

namespace kestova::calc::test {
namespace {

class FilePrint : public PagesTest {
protected:
    // The first page at 144 dots per inch; pixel (x, y) in points as 0xRRGGBB.
    struct Page {
        kstv::test::PpmImage image;
        uint32_t at(double x, double y) const { return image.at(static_cast<int>(x * 2), static_cast<int>(y * 2)); }
    };
    Page first_page(const std::string& name) {
        const std::string path = render(name + ".pdf");
        EXPECT_FALSE(path.empty());
        const std::string out = (dir / name).string();
        EXPECT_EQ(std::system(("pdftoppm -r 144 -f 1 -l 1 '" + path + "' '" + out + "'").c_str()), 0);
        Page p{kstv::test::read_ppm(out + "-1.ppm")};
        EXPECT_TRUE(p.image.ok());
        return p;
    }
    static int darkness(uint32_t c) { return 255 - static_cast<int>((c >> 8) & 0xFF); }
    SheetState& state() { return *grid.sheets[0]; }
};

}  // namespace

TEST_F(FilePrint, GridlinesTheFileAsksForPrintPlainly) {
    if (!have_tool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    set(0, 0, "a");
    set(2, 3, "b");
    // Landscape Letter at 0.97: the line between A and B at x 18 + 61.11, inside row 2.
    const auto line = [&](const Page& p) {
        int most = 0;
        for (double x = 78; x < 81; x += 0.5) most = std::max(most, darkness(p.at(x, 18 + 16.005 * 1.5)));
        return most;
    };
    const int light = line(first_page("light"));
    state().file_print.grid_lines = true;
    const int printed = line(first_page("printed"));
    EXPECT_LT(light, 0x30);
    EXPECT_GT(printed, 0x60);
}

TEST_F(FilePrint, FitToPagesAcrossAndDown) {
    // 120 columns: ten landscape pages wide at 100 %.
    for (int32_t c = 0; c < 120; ++c) set(c, 0, "c" + std::to_string(c));
    struct Case {
        bool fit;
        int32_t wide, tall;
        int pages;
    };
    const Case cases[] = {
        {false, -1, -1, 4},  // Calc's own fit: one page down to 40 %, then bands
        {true, 2, -1, 2},    // two pages across, one down (not given)
        {true, -1, -1, 1},   // one by one: shrunk to 10 %
        {true, 0, 1, 10},    // no limit across, one page down: never enlarged nor shrunk
    };
    for (const Case& c : cases) {
        state().file_view.fit_to_page = c.fit;
        state().file_view.fit_width = c.wide;
        state().file_view.fit_height = c.tall;
        EXPECT_EQ(page_count(slurp(render())), c.pages) << c.wide << " " << c.tall;
    }
    // A print scale chosen in Calc takes the place of the file's fit (and shrinks as its own).
    state().file_view = SheetState::FileView{0, false, true, 2, -1};
    grid.apply_scale_text("100");
    EXPECT_FALSE(state().file_view.fit_to_page);
    EXPECT_EQ(page_count(slurp(render())), 4);
}

TEST_F(FilePrint, PatternFillsPrintRecognisably) {
    if (!have_tool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    set(0, 0, "");
    set(0, 2, "x");
    CellStyle grey;
    grey.fill_pattern = 3;  // darkGray: three quarters of the pattern's black
    grid.cell_styles[cell_key(0, 0)] = grey;
    CellStyle stripes;
    stripes.fill_pattern = 5;  // darkHorizontal, over a yellow background
    stripes.pattern_color = 0xFF0000FFu;
    stripes.pattern_background = 0xFFFFFF00u;
    grid.cell_styles[cell_key(0, 1)] = stripes;
    CellStyle both = stripes;
    both.fill_color = 0xFF00B050u;  // a fill colour wins over the pattern
    grid.cell_styles[cell_key(0, 2)] = both;
    const Page p = first_page("patterns");
    const auto cell = [](int row) { return 18 + 16.005 * row; };
    EXPECT_NEAR(darkness(p.at(40, cell(0) + 8)), 0xBF, 0x10);
    int blue = 0, yellow = 0;
    for (double y = cell(1) + 1; y < cell(2) - 1; y += 0.5) {
        const uint32_t c = p.at(40, y);
        blue += (c & 0xFF) > 0xC0 && (c >> 16) < 0x40;
        yellow += (c & 0xFF) < 0x40 && (c >> 16) > 0xC0;
    }
    EXPECT_GT(blue, 3);
    EXPECT_GT(yellow, 3);
    const uint32_t green = p.at(10 + 18, cell(2) + 8);
    EXPECT_TRUE((green >> 16) < 0x10 && ((green >> 8) & 0xFF) > 0xA0 && (green & 0xFF) > 0x40 && (green & 0xFF) < 0x60)
        << std::hex << green;
}

// As on the screen: a wrapped text prints in lines inside its own column, shrink to fit prints
// one smaller line inside it, and a plain text runs on over the empty column beside it.
TEST_F(FilePrint, WrappedAndShrunkTextsPrintInTheirCells) {
    if (!have_tool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    const std::string text = "a long text of several words that runs on";
    for (const int32_t row : {0, 2, 4}) set(0, row, text);
    CellStyle wrapped, shrunk;
    wrapped.wrap = true;
    shrunk.wrap = shrunk.shrink = true;
    grid.cell_styles[cell_key(0, 0)] = wrapped;
    grid.cell_styles[cell_key(0, 2)] = shrunk;
    grid.row_heights[0] = 90;
    // The page is as wide as the one column it holds and the text that runs on: portrait.
    const kstv::test::PpmImage page = first_page("wrapped").image;
    ASSERT_TRUE(page.ok());
    // The pixel rows (at 144 dpi) with ink between x0 and x1 in the band y0..y1, in points.
    const auto ink = [&](double x0, double x1, double y0, double y1) {
        int rows = 0;
        for (int y = static_cast<int>(y0 * 2); y < static_cast<int>(y1 * 2) && y < page.height; ++y) {
            bool any = false;
            for (int x = static_cast<int>(x0 * 2); x < static_cast<int>(x1 * 2) && x < page.width && !any; ++x)
                any = darkness(page.at(x, y)) > 0x80;
            rows += any ? 1 : 0;
        }
        return rows;
    };
    const double a = 18, b = 18 + 61.11, c = b + 61.11;
    // Row 1 is 90 px high (67.5 points at the page's 0.97): its text in several lines.
    const double row1 = 18, row2 = row1 + 90 * 0.75 * 0.97, row3 = row2 + 16.005, row4 = row3 + 16.005;
    int bands = 0;
    for (double y = row1; y + 8 <= row2; y += 8) bands += ink(a + 1, b - 1, y, y + 8) > 0 ? 1 : 0;
    EXPECT_GE(bands, 3);
    EXPECT_EQ(ink(b + 1, c - 1, row1 + 1, row2 - 1), 0);
    EXPECT_GT(ink(a + 1, b - 1, row3 + 1, row4 - 1), 0);
    EXPECT_EQ(ink(b + 1, c - 1, row3 + 1, row4 - 1), 0);
    const double row5 = row4 + 16.005;
    EXPECT_GT(ink(b + 1, c - 1, row5 + 1, row5 + 15), 0) << "a plain text runs on";
}

}  // namespace kestova::calc::test
