// The page views painted off-screen, and the page commands on the main window: menus and forms
// answered through the toolkit's test seam, Insert Page Break, Export to PDF.
#include <cmath>

#include "calc_support.hpp"
#include "calc_window.hpp"
#include "file_commands.hpp"
#include "main_window.hpp"
#include "pages_fixture.hpp"

namespace kestova::calc::test {
namespace {

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

constexpr uint32_t kBlue = 0xFF1F6FD6;

class PageViews : public PagesTest {
protected:
    std::vector<uint32_t> frame(int32_t w = 1800, int32_t h = 1400) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
        EXPECT_EQ(kstv_ui_render_to_pixels(&paint_grid, w, h, 1.0f, &grid, px.data()), KSTV_OK);
        width = w;
        return px;
    }
    uint32_t at(const std::vector<uint32_t>& px, float x, float y) const {
        return px[static_cast<size_t>(std::lround(y)) * static_cast<size_t>(width) + static_cast<size_t>(std::lround(x))];
    }
    // The window x of a column's right edge and the y of a row's bottom edge in the last frame.
    float right_of(int32_t col) const {
        for (const auto& [x, c] : grid.col_edges)
            if (c == col) return x;
        return -1;
    }
    float bottom_of(int32_t row) const {
        for (const auto& [y, r] : grid.row_edges)
            if (r == row) return y;
        return -1;
    }
    // The columns and rows whose right or bottom edge carries a blue break line.
    std::pair<std::vector<int32_t>, std::vector<int32_t>> blue_edges(const std::vector<uint32_t>& px) const {
        std::vector<int32_t> cols, rows;
        const float probe_y = grid.row_edges[2].first - 5, probe_x = grid.col_edges[2].first - 20;
        for (const auto& [x, c] : grid.col_edges)
            if (x < static_cast<float>(width) - 1 && at(px, x, probe_y) == kBlue) cols.push_back(c);
        for (const auto& [y, r] : grid.row_edges)
            if (at(px, probe_x, y) == kBlue) rows.push_back(r);
        return {cols, rows};
    }
    int32_t width = 0;
};

TEST_F(PageViews, PageBreakViewDrawsThePageEnds) {
    set(29, 99, "x");
    grid.scroll_row = 0;
    struct Case {
        int32_t orientation;
        int32_t col, row;
    };
    const Case cases[] = {{kOrientPortrait, 8, 44}, {kOrientLandscape, 11, 33}};
    for (const Case& c : cases) {
        grid.orientation = c.orientation;
        grid.set_view_mode(1);
        const std::vector<uint32_t> px = frame();
        const auto [cols, rows] = blue_edges(px);
        ASSERT_FALSE(cols.empty());
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(cols.front(), c.col);
        EXPECT_EQ(rows.front(), c.row);
    }
    // The Normal view draws none of it.
    grid.set_view_mode(0);
    const std::vector<uint32_t> px = frame();
    EXPECT_TRUE(blue_edges(px).first.empty());
    EXPECT_TRUE(blue_edges(px).second.empty());
}

TEST_F(PageViews, InsertedBreaksShowAndOutsideIsShaded) {
    set(3, 9, "x");  // used to D10
    grid.set_view_mode(1);
    // Without a window the break commands do nothing; the lists take the entries directly.
    add_page_break(grid.col_breaks, 0);
    add_page_break(grid.row_breaks, 3);
    const std::vector<uint32_t> px = frame();
    const auto [cols, rows] = blue_edges(px);
    EXPECT_EQ(cols, std::vector<int32_t>{0});
    EXPECT_EQ(at(px, right_of(3) - 1, bottom_of(2) - 5), kBlue);  // the range's right outline, inside it
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 3);
    // Right of the range the cells are shaded grey.
    const uint32_t shaded = at(px, right_of(5) - 10, bottom_of(2) - 8);
    const uint32_t plain = at(px, right_of(1) - 10, bottom_of(2) - 8);
    EXPECT_NE(shaded, plain);
}

TEST_F(PageViews, PageLayoutBandsAndDoubledLines) {
    set(29, 99, "x");
    grid.orientation = kOrientPortrait;
    grid.set_view_mode(2);
    std::vector<uint32_t> px = frame();
    const float x = right_of(8);
    const float y = grid.row_edges[3].first - 5;
    // The line and its second line 1.5 further on: at scale 1 they make one band of three pixels.
    int grey = 0;
    for (int dx = -3; dx <= 4; ++dx) grey += at(px, x + static_cast<float>(dx), y) == 0xFFBFC4CCu;
    EXPECT_EQ(grey, 3);
    // The header band lies over the first row of cells.
    const float top = grid.header_bands[5];
    EXPECT_EQ(at(px, grid.col_edges[0].first - 30, top + 2), 0xFFF3F3F3u);
}

// ---- On the main window ----

class PageWindow : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_main());
        saved = file_commands();
    }
    void TearDown() override {
        DialogPlayer::disarm();
        file_commands() = saved;
        UiTest::TearDown();
    }
    void set(int32_t c, int32_t r, const char* text) { kstv_sheet_set_cell(g->sheet, c, r, text, nullptr); }
    static std::string& export_answer() {
        static std::string a;
        return a;
    }

    FileCommands saved;
};

TEST_F(PageWindow, MarginsMenuAndCustomMargins) {
    answer_menu(3);  // Wide (1")
    g->dispatch("page.margins");
    EXPECT_EQ(g->margin_preset, kMarginWide);
    EXPECT_EQ(g->status_text, "Margins: Wide");
    // Custom Margins pre-fills 1.00 everywhere; only Left changes.
    DialogPlayer::queue({"\x06" "0.5\n"});
    answer_menu(4);  // the separator is skipped
    g->dispatch("page.margins");
    EXPECT_EQ(g->status_text, "Custom margins applied");
    EXPECT_DOUBLE_EQ(g->custom_margins[kMarginLeft], 36);
    EXPECT_DOUBLE_EQ(g->custom_margins[kMarginRight], 72);
    EXPECT_DOUBLE_EQ(g->custom_margins[kMarginBottom], 72);
    answer_menu(2);  // Narrow: the custom values go
    g->dispatch("page.margins");
    EXPECT_EQ(g->margin_preset, kMarginNarrow);
    EXPECT_DOUBLE_EQ(g->custom_margins[kMarginLeft], 0);
}

TEST_F(PageWindow, EditPrintRangesRefusesABadRange) {
    g->print_titles = Span4{0, 0, -1, -1};
    DialogPlayer::queue({"!!\t\x06" "5:6\n"});
    g->dispatch("page.editprintarea");
    EXPECT_EQ(g->status_text, "Invalid print range");
    EXPECT_EQ(g->print_area, Span4{});
    EXPECT_EQ(g->print_titles, (Span4{0, 0, -1, -1}));
    DialogPlayer::queue({"B2:A1\t\x06" "99999999999\tZZZZZZZZ\n"});
    g->dispatch("page.editprintarea");
    EXPECT_EQ(g->status_text, "Print ranges updated");
    EXPECT_EQ(g->print_area, (Span4{0, 0, 1, 1}));
    EXPECT_EQ(g->print_titles, (Span4{0, 0, -1, -1}));
}

TEST_F(PageWindow, ScalePromptAndScalingDialog) {
    DialogPlayer::queue({"\x06" "5\n"});
    g->dispatch("page.scale");
    EXPECT_EQ(g->status_text, "Scale: auto-fit");
    EXPECT_EQ(g->scale_percent, 0);
    // Fit to pages: 3 across and 2 down in portrait fit onto one page at 30 %.
    g->orientation = kOrientPortrait;
    set(26, 89, "x");
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* dialog, const char*, const char*, void*) {
            press(dialog, 32);           // open the mode's choices
            press(nullptr, 0x40000051);  // Down: Fit to pages
            press(nullptr, 13);
            press(nullptr, 13);          // accept the form
        },
        nullptr);
    g->dispatch("page.scaling");
    EXPECT_EQ(g->status_text, "Fit to 1x1 pages (30%)");
    EXPECT_EQ(g->scale_percent, 30);
}

TEST_F(PageWindow, InsertPageBreakAtTheCursor) {
    g->set_active_cell(1, 4);  // B5
    g->dispatch("page.insbreak");
    EXPECT_EQ(g->status_text, "Page break inserted");
    EXPECT_EQ(g->col_breaks, std::vector<int32_t>{0});
    EXPECT_EQ(g->row_breaks, std::vector<int32_t>{3});
    g->set_active_cell(0, 0);
    g->dispatch("page.insbreak");
    EXPECT_EQ(g->status_text, "Place the cursor below/right of the break");
    EXPECT_EQ(g->row_breaks, std::vector<int32_t>{3});
    g->set_active_cell(1, 4);
    answer_menu(2);  // Remove Page Break
    g->dispatch("page.breaks");
    EXPECT_EQ(g->status_text, "Page break removed");
    EXPECT_TRUE(g->col_breaks.empty());
    EXPECT_TRUE(g->row_breaks.empty());
}

TEST_F(PageWindow, HeaderFooterAndPageStyle) {
    DialogPlayer::queue({"Top line\tBottom line\n"});
    g->dispatch("ins.headerfooter");
    EXPECT_EQ(g->header_text, "Top line");
    EXPECT_EQ(g->footer_text, "Bottom line");
    EXPECT_EQ(g->status_text, "Header / Footer updated");
    // Page Style: Tab past orientation and paper to the scale.
    DialogPlayer::queue({"\t\t\x06" "250\n"});
    g->dispatch("page.format");
    EXPECT_EQ(g->status_text, "Page style applied");
    EXPECT_EQ(g->scale_percent, 250);
    DialogPlayer::queue({"\t\t\x06" "99999999999\n"});
    g->dispatch("file.printersetup");
    EXPECT_EQ(g->status_text, "Printer setup applied");
    EXPECT_EQ(g->scale_percent, 0);
}

TEST_F(PageWindow, ExportToPdf) {
    export_answer().clear();
    file_commands().ask_path = [](CellGrid&, int32_t kind, const std::string&) {
        return kind == 5 ? export_answer() : std::string();
    };
    g->dispatch("file.pdf");
    EXPECT_EQ(g->status_text, "Empty sheet: nothing to export");
    set(0, 0, "x");
    g->status_text = "before";
    g->dispatch("file.pdf");  // cancelled: no file, no message
    EXPECT_EQ(g->status_text, "before");
    kstv::test::TempDir out;
    export_answer() = (out / "book.pdf").string();
    g->dispatch("file.pdf");
    EXPECT_EQ(g->status_text, "PDF exported");
    EXPECT_EQ(slurp(export_answer()).rfind("%PDF", 0), 0u);
    const std::string first = slurp(export_answer());
    spit((out / "plain").string(), "a file, not a folder");
    export_answer() = (out / "plain" / "book.pdf").string();
    g->dispatch("file.pdf");
    EXPECT_EQ(g->status_text, "Failed to write the PDF");
}

}  // namespace
}  // namespace kestova::calc::test
