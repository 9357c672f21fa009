// What a workbook's file asks of its printed pages beside the page setup: gridlines printed
// plainly, a fit to pages across and down, and pattern fills that print recognisably.
#include "pages_fixture.hpp"

namespace kestova::calc::test {
namespace {

class FilePrint : public PagesTest {
protected:
    // The first page at 144 dots per inch; pixel (x, y) in points as 0xRRGGBB.
    struct Page {
        std::string ppm;
        size_t data = 0;
        uint32_t at(double x, double y) const {
            const size_t i = data + (static_cast<size_t>(y * 2) * 1584 + static_cast<size_t>(x * 2)) * 3;
            return (static_cast<uint32_t>(static_cast<unsigned char>(ppm[i])) << 16) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(ppm[i + 1])) << 8) |
                   static_cast<unsigned char>(ppm[i + 2]);
        }
    };
    Page first_page(const std::string& name) {
        const std::string path = render(name + ".pdf");
        EXPECT_FALSE(path.empty());
        const std::string out = (dir / name).string();
        EXPECT_EQ(std::system(("pdftoppm -r 144 -f 1 -l 1 '" + path + "' '" + out + "'").c_str()), 0);
        Page p;
        p.ppm = slurp(out + "-1.ppm");
        EXPECT_GE(p.ppm.size(), 1584u * 1224u * 3u);
        p.data = p.ppm.size() - 1584u * 1224u * 3u;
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

}  // namespace kestova::calc::test
