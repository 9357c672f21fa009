// The table painter's layout off screen: column edges, row heights from wrapped text and stored
// minimums, merged blocks, rows moved whole to the next page with the header rows repeated, and
// the y it leaves below the table. Widths are measured by the fixed stand-in of the editor tests
// (a byte is a tenth of the font size wide).
#include <algorithm>
#include <cmath>

#include "table_styles.hpp"
#include "tables_support.hpp"
#include "ui_language.hpp"
#include "writer/editor_support.hpp"

namespace kestova::writer::test {
namespace {

struct Page {
    float top = 0;
    float height = 1000;
    float margin = 100;
    int breaks = 0;
};

class TablePaintTest : public UiEditorTest {
protected:
    // Paints table 0 at x 50, width 600, from `start_y`; returns the y below it.
    float paint(float start_y, bool paged = false, float scale = 1) {
        y_ = start_y;
        scale_ = scale;
        paged_ = paged;
        pixels_.assign(static_cast<size_t>(800) * 2400, 0);
        editor.cell_boxes.clear();
        EXPECT_EQ(kstv_ui_render_to_pixels(&paint_cb, 800, 2400, 1, this, pixels_.data()), KSTV_OK);
        return y_;
    }
    static void paint_cb(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void* user) {
        auto* self = static_cast<TablePaintTest*>(user);
        self->line_h = self->line_height(canvas);
        const auto advance = [self] {
            ++self->page.breaks;
            self->page.top += self->page.height + 20;
            self->y_ = self->page.top + self->page.margin;
        };
        self->editor.paint_table(canvas, 0, 50, 600, &self->page.top, self->page.height, self->page.margin,
                                 self->paged_, advance, &self->y_, self->scale_);
    }
    float line_height(kstv_canvas* canvas) const {
        const float font = 11.0f * 96 / 72 * scale_;
        float a = 0.8f * font, d = 0.25f * font;
        kstv_canvas_font_metrics(canvas, font, &a, &d);
        return (a + d) * 1.25f;
    }
    std::vector<TextEditor::TableCellBox> boxes() const { return editor.cell_boxes; }
    const TextEditor::TableCellBox& box(int32_t r, int32_t c) const {
        for (const auto& b : editor.cell_boxes)
            if (b.row == r && b.col == c) return b;
        static const TextEditor::TableCellBox none{};
        ADD_FAILURE() << "no box for " << r << "," << c;
        return none;
    }

    uint32_t pixel(float x, float y) const {
        return pixels_[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] | 0xff000000u;
    }

    Page page;
    std::vector<uint32_t> pixels_;
    float line_h = 0;
    float y_ = 0, scale_ = 1;
    bool paged_ = false;
};

TEST_F(TablePaintTest, AnEmptyTwoByTwoTable) {
    for (const float s : {1.0f, 2.0f}) {
        editor.tables = {make_table(2, 2)};
        const float after = paint(40, false, s);
        const float row = line_h + 10 * s;  // one line plus padding, above the 22 x s minimum
        ASSERT_GT(row, 22 * s);
        ASSERT_EQ(editor.cell_boxes.size(), 4u);
        EXPECT_FLOAT_EQ(box(0, 0).y, 40 + 6 * s);
        EXPECT_NEAR(box(1, 0).y, 40 + 6 * s + row, 1e-3);
        EXPECT_NEAR(box(0, 0).h, row, 1e-3);
        EXPECT_FLOAT_EQ(box(0, 0).w, 300);
        EXPECT_FLOAT_EQ(box(0, 1).x, 350);
        EXPECT_NEAR(after, 40 + 2 * row + 12 * s, 1e-3);
    }
}

TEST_F(TablePaintTest, ColumnWeightsAreNormalised) {
    struct Case {
        std::vector<float> widths;
        float first;
    } cases[] = {{{0.5f, 0.25f}, 400}, {{0, 0}, 300}, {{}, 300}, {{3}, 600}, {{1, 3}, 150}};
    for (const Case& c : cases) {
        TextEditor::Table t = make_table(1, 2);
        t.col_widths = c.widths;
        editor.tables = {t};
        paint(0);
        EXPECT_NEAR(box(0, 0).w, c.first, 1e-3);
        EXPECT_FLOAT_EQ(box(0, 1).x + box(0, 1).w, 650);  // the last edge is exactly x + width
    }
}

// A file's table: as wide as its own width while the text is wider, each cell on its own fill,
// and faint lines where its file drew none.
TEST_F(TablePaintTest, AFileTableKeepsItsWidthFillsAndLines) {
    const struct {
        int32_t twips;
        float scale, width;
    } widths[] = {{4500, 1, 300}, {4500, 2, 600}, {90000, 1, 600}, {0, 1, 600}, {-5, 1, 600}};
    for (const auto& c : widths) {
        TextEditor::Table t = make_table(1, 2);
        t.width_twips = c.twips;
        editor.tables = {t};
        paint(0, false, c.scale);
        EXPECT_NEAR(box(0, 1).x + box(0, 1).w - 50, c.width, 1e-3) << c.twips << " at " << c.scale;
    }
    TextEditor::Table t = make_table(2, 2);
    t.cell_fills = {0xff336699, 0, 0, 0xffcc8800};
    editor.tables = {t};
    paint(0);
    const auto centre = [&](int32_t r, int32_t c) { return pixel(box(r, c).x + box(r, c).w / 2, box(r, c).y + box(r, c).h / 2); };
    EXPECT_EQ(centre(0, 0), 0xff336699u);
    EXPECT_EQ(centre(1, 1), 0xffcc8800u);
    EXPECT_NE(centre(0, 1), 0xff336699u);
    t.cell_fills = {0xff336699};  // fewer fills than cells: the rest have none
    editor.tables = {t};
    paint(0);
    EXPECT_EQ(centre(0, 0), 0xff336699u);
    // A one-pixel line on a pixel edge shares itself between the pixels beside it, on black.
    const auto line_colour = [&] {
        const float x = box(0, 1).x, y = box(0, 0).y + box(0, 0).h / 2;
        const uint32_t a = pixel(x - 1, y), b = pixel(x, y);
        uint32_t out = 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8) out |= std::min<uint32_t>(((a >> shift) & 0xff) + ((b >> shift) & 0xff), 255u) << shift;
        return out;
    };
    const uint32_t drawn = line_colour();
    t.borders = 0;
    editor.tables = {t};
    paint(0);
    // The style's grid gives way to a faint blue-grey one.
    const uint32_t faint = line_colour();
    const auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); };
    EXPECT_NE(faint, drawn);
    EXPECT_GT(channel(faint, 0), channel(faint, 16) + 5) << std::hex << faint;
}

// The paragraphs of a cell (held apart by line feeds) start lines of their own.
TEST_F(TablePaintTest, ACellsParagraphsAreLinesOfTheirOwn) {
    const struct {
        std::string text;
        float lines;
    } cases[] = {{"one", 1}, {"one\ntwo", 2}, {"one\n\nthree", 3}, {"end\n", 2}, {"\n", 2}};
    for (const auto& c : cases) {
        editor.tables = {make_table(1, 1, {c.text})};
        paint(0);
        EXPECT_NEAR(box(0, 0).h, std::max(c.lines * line_h + 10, 22.0f), 1e-3) << c.text;
    }
}

TEST_F(TablePaintTest, RowsGrowToTheirTextAndTheirMinimum) {
    // 11 pt at scale 1 is 14.67 px, so a byte is 1.467 px wide; the inner width of a 300 px cell
    // is 290 px: 60 bytes of "aaaa " wrap into two lines.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "aaaa ";
    TextEditor::Table t = make_table(3, 2, {words, "", "x", "", "", ""});
    t.row_heights = {0, 10, 30};
    editor.tables = {t};
    paint(0);
    const float one = line_h + 10;
    const auto lines = editor.wrap_text(nullptr, words, 290, 11.0f * 96 / 72, 0, false).size();
    ASSERT_GT(lines, 1u);
    EXPECT_NEAR(box(0, 0).h, static_cast<float>(lines) * line_h + 10, 1e-3);
    EXPECT_NEAR(box(1, 0).h, std::max(one, 22.0f), 1e-3);  // 10 pt is below the automatic height
    EXPECT_NEAR(box(2, 0).h, std::max(40.0f, one), 1e-3);   // 30 pt is 40 px
}

// A block spanning two rows grows neither; its box covers both rows.
TEST_F(TablePaintTest, MergedBlocks) {
    std::string long_text;
    for (int i = 0; i < 400; ++i) long_text += "word ";
    TextEditor::Table t = make_table(3, 2, {long_text, "", "", "b", "c", "d"});
    t.col_spans = {1, 1, 0, 1, 2, 0};
    t.row_spans = {2, 1, 0, 1, 1, 0};
    editor.tables = {t};
    paint(0);
    ASSERT_EQ(editor.cell_boxes.size(), 4u);  // (0,0), (0,1), (1,1), (2,0)
    const float one = line_h + 10;
    EXPECT_NEAR(box(0, 0).h, 2 * one, 1e-3);
    EXPECT_NEAR(box(0, 1).h, one, 1e-3);
    EXPECT_FLOAT_EQ(box(2, 0).w, 600);
    // Spans past the table's edges are clipped.
    t.col_spans = {5, 0, 1, 1, 1, 1};
    t.row_spans = {9, 1, 0, 1, 0, 1};
    editor.tables = {t};
    paint(0);
    EXPECT_FLOAT_EQ(box(0, 0).w, 600);
    // Row 0 holds only the spanning cell, so it keeps the 22 px minimum.
    EXPECT_NEAR(box(0, 0).h, 22 + 2 * one, 1e-3);
}

// Rows never cross the bottom margin: a row that would moves whole to the next page, which starts
// with the header rows again; the copies record no boxes.
TEST_F(TablePaintTest, PageBreaksAndRepeatedHeaders) {
    TextEditor::Table t = make_table(80, 1);
    t.header_rows = 2;
    editor.tables = {t};
    const float after = paint(page.margin, true);
    const float one = line_h + 10;
    ASSERT_GE(page.breaks, 2);
    EXPECT_EQ(editor.cell_boxes.size(), 80u);
    int32_t pages_seen = 0;
    for (int32_t r = 0; r < 80; ++r) {
        const auto& b = box(r, 0);
        const float p = std::floor(b.y / (page.height + 20));
        const float top = p * (page.height + 20);
        EXPECT_LE(b.y + b.h, top + page.height - page.margin + 1e-3) << "row " << r;
        EXPECT_GE(b.y, top + page.margin - 1e-3) << "row " << r;
        if (r > 0 && b.y < box(r - 1, 0).y) ADD_FAILURE() << "rows out of order at " << r;
        // The first row of each later page sits below the two copied header rows.
        if (r > 0 && p > std::floor(box(r - 1, 0).y / (page.height + 20))) {
            ++pages_seen;
            EXPECT_NEAR(b.y, top + page.margin + 2 * one, 1e-3) << "row " << r;
        }
    }
    EXPECT_EQ(pages_seen, page.breaks);
    EXPECT_NEAR(after, box(79, 0).y + one + 6, 1e-3);
}

TEST_F(TablePaintTest, WhenHeadersAreNotRepeated) {
    const auto first_row_on_page_two = [&]() {
        for (const auto& b : editor.cell_boxes)
            if (b.y > page.height) return b.y;
        return -1.0f;
    };
    // All rows are header rows: nothing repeats.
    TextEditor::Table t = make_table(60, 1);
    t.header_rows = 60;
    editor.tables = {t};
    page = {};
    paint(page.margin, true);
    EXPECT_NEAR(first_row_on_page_two(), page.height + 20 + page.margin, 1e-3);
    // A header taller than the usable page: nothing repeats.
    t.header_rows = 1;
    t.row_heights = {700};
    editor.tables = {t};
    page = {};
    paint(page.margin, true);
    EXPECT_NEAR(first_row_on_page_two(), page.height + 20 + page.margin, 1e-3);
    // In the continuous view nothing breaks.
    t.row_heights.clear();
    editor.tables = {t};
    page = {};
    paint(page.margin, false);
    EXPECT_EQ(page.breaks, 0);
    EXPECT_NEAR(box(59, 0).y, page.margin + 6 + 59 * (line_h + 10), 1e-2);
}

// A row taller than a page's usable height stays where it is and runs over the margin.
TEST_F(TablePaintTest, ARowTallerThanAPageStays) {
    TextEditor::Table t = make_table(3, 1);
    t.row_heights = {0, 800, 0};
    editor.tables = {t};
    paint(700, true);
    EXPECT_NEAR(box(1, 0).y, 706 + line_h + 10, 1e-3);
    EXPECT_EQ(page.breaks, 1);  // only the row after it moves
    EXPECT_NEAR(box(2, 0).y, page.height + 20 + page.margin, 1e-3);
}

TEST_F(TablePaintTest, UnusableTablesPaintNothing) {
    for (TextEditor::Table t : {make_table(0, 2), make_table(2, 0)}) {
        editor.tables = {t};
        EXPECT_EQ(paint(33), 33);
        EXPECT_TRUE(editor.cell_boxes.empty());
    }
    TextEditor::Table broken = make_table(2, 2);
    broken.cells.pop_back();  // fewer texts than cells
    editor.tables = {broken};
    EXPECT_EQ(paint(33), 33);
    editor.tables.clear();
    EXPECT_EQ(paint(33), 33);
}

// Formula cells show their results, computed once per paint whatever the number of references.
TEST_F(TablePaintTest, FormulaCellsShowTheirResults) {
    std::vector<std::string> texts = {"1"};
    for (int k = 2; k <= 31; ++k) texts.push_back("=A" + std::to_string(k - 1) + "+A" + std::to_string(k - 1));
    editor.tables = {make_table(31, 1, texts)};
    paint(0);  // finishes at once: the cache serves every cell of the chain
    EXPECT_EQ(editor.cell_boxes.size(), 31u);
    // Width of "1073741824" (ten bytes) decides nothing here; the wrapped result does.
    EXPECT_EQ(editor.eval_table_formula(editor.tables[0], editor.tables[0].formula_at(30, 0), 0), "1073741824");
}

TEST(TableStyles, TheEightStyles) {
    const auto& styles = tables::table_styles();
    ASSERT_EQ(styles.size(), 8u);
    const char* english[] = {"Plain Table", "Light Grid", "Grid Table", "Colorful Grid",
                             "List Table",  "Dark List",  "Accent Green", "Accent Red"};
    const char* spanish[] = {"Tabla sencilla", "Cuadricula clara", "Tabla cuadricula", "Cuadricula color",
                             "Tabla lista",    "Lista oscura",     "Acento verde",     "Acento rojo"};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(ui_text(false, styles[i].name), english[i]);
        EXPECT_EQ(ui_text(true, styles[i].name), spanish[i]);
    }
    EXPECT_EQ(styles[3].header_fill, 0xff4472c4u);
    EXPECT_EQ(styles[3].band_fill, 0xffdce6f1u);
    EXPECT_EQ(styles[2].header_text, 0xff1f3864u);
    EXPECT_EQ(&tables::table_style_of(-1), &styles[0]);
    EXPECT_EQ(&tables::table_style_of(8), &styles[0]);
    EXPECT_EQ(&tables::table_style_of(7), &styles[7]);
}

}  // namespace
}  // namespace kestova::writer::test
