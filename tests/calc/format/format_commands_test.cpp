// The formatting commands on a grid without a window: number formats over blocks and layers,
// the size bound, fonts, borders, styles, the painter, themes, professional formatting,
// AutoFormat, the styled export and the rule commands with their undo steps.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "format_support.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "style_attributes.hpp"

namespace kestova::calc::test {
namespace {

// Gives the tests A1-style access to a grid with English messages. The readers go through the
// grid's own lookups, so they see the effect of row, column and sheet layers as well as entries
// stored per cell.
class Formatting : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
    }
    // The active cell ends up at the second corner, not the first, which matters to commands that
    // take their source from it: select("A3", "A1") leaves A1 active.
    void select(const char* from, const char* to) {
        go(from);
        int32_t c = 0, r = 0;
        ref(to, &c, &r);
        grid.extend_selection_to(c, r);
    }
    CellStyle style(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_style(c, r);
    }
    std::string shown(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_display_text(c, r);
    }
    int32_t kind(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_format_kind(c, r);
    }
    // Counts the entries stored per cell and leaves layers out, so a small result after formatting
    // whole rows or columns shows that they were not expanded cell by cell.
    size_t format_entries() const {
        return grid.number_formats.size() + grid.decimals.size() + grid.custom_formats.size();
    }
};

// ---- Number formats ----

TEST_F(Formatting, KindsDecimalsAndTheirInvariants) {
    set("B2", "1234.5");
    set("B3", "hello");
    set("B4", "=B2*2");
    // The block mixes a number, a text and a formula, because the kind goes to all three while
    // decimals treat the text cell differently.
    select("B2", "B4");
    grid.set_selection_format(kFormatCurrency);
    EXPECT_EQ(shown("B2"), "$1,234.50");
    EXPECT_EQ(shown("B4"), "$2,469.00");
    EXPECT_EQ(shown("B3"), "hello");
    EXPECT_EQ(kind("B3"), kFormatCurrency) << "every cell of the band, text ones too";
    grid.adjust_decimals(1);
    EXPECT_EQ(shown("B2"), "$1,234.500");
    // Keys take the column first, then the row, both from zero: (1, 2) is B3, the text cell.
    EXPECT_EQ(grid.decimals.count(cell_key(1, 2)), 0u) << "decimals skip text cells";
    grid.adjust_decimals(-1);
    EXPECT_TRUE(grid.decimals.empty()) << "2 decimals is never stored";
    // Forty steps up from 2 would reach 42, but the count stops at 30; forty down from there stop
    // at 0.
    for (int i = 0; i < 40; ++i) grid.adjust_decimals(1);
    EXPECT_EQ(grid.cell_decimals(1, 1), 30);
    for (int i = 0; i < 40; ++i) grid.adjust_decimals(-1);
    EXPECT_EQ(grid.cell_decimals(1, 1), 0);
    grid.set_selection_format(kFormatGeneral);
    EXPECT_EQ(grid.number_formats.size(), 0u) << "General is never stored";

    // More decimals on a General number cell make it Number with 3 decimals.
    grid.decimals.clear();
    // Narrows the selection to one cell, so the steps below act on B2 alone.
    go("B2");
    grid.adjust_decimals(1);
    EXPECT_EQ(kind("B2"), kFormatNumber);
    EXPECT_EQ(shown("B2"), "1234.500");
    // A custom code wins over the kind.
    grid.custom_formats[cell_key(1, 1)] = "0.0%";
    grid.set_selection_format(kFormatCurrency);
    // The percent code multiplies by 100, so 1234.5 reads 123450.0% although Currency was applied
    // after the code was set.
    EXPECT_EQ(shown("B2"), "123450.0%");
}

TEST_F(Formatting, WholeSheetFormatsStayLayersAndUndoReturnsToPlain) {
    grid.select_all();
    grid.select_all();
    grid.set_selection_style(kAttrBold, 0);
    grid.apply_font_size(14);
    grid.set_selection_format(kFormatCurrency);
    // A sheet has 16384 x 1048576 cells, about 17 billion, so formatting it has to be recorded
    // once for the sheet. The bound leaves room for a few entries but not for expansion.
    EXPECT_LT(grid.cell_styles.size() + format_entries(), 16u) << "no entry per cell";
    EXPECT_EQ(grid.format_layers.sheet.kind, kFormatCurrency);
    grid.set_active_cell(25, kMaxRow);  // Z1048576
    grid.begin_edit("5");
    grid.commit_edit();
    EXPECT_EQ(grid.cell_display_text(25, kMaxRow), "$5.00");
    EXPECT_TRUE(grid.cell_style(25, kMaxRow).bold);
    EXPECT_EQ(grid.cell_style(25, kMaxRow).font_size, 14.0f);
    // Each command above is one undo step, so four undos take back the entry, Currency, the size
    // and bold, newest first. Moving the active cell adds no step.
    grid.undo();  // the entry
    grid.undo();  // Currency
    EXPECT_EQ(grid.cell_format_kind(25, kMaxRow), 0);
    EXPECT_TRUE(grid.cell_style(25, kMaxRow).bold);
    grid.undo();  // size
    grid.undo();  // bold
    EXPECT_TRUE(grid.cell_style(25, kMaxRow).is_default());
    // The layers must be empty again, not merely hold default values.
    EXPECT_TRUE(grid.format_layers.empty());
    EXPECT_TRUE(grid.style_layers.empty());
}

// Row 5 is formatted after column C, and cells where they don't cross show which layer each one
// reads.
TEST_F(Formatting, RowAndColumnFormatLayersCrossAndMoveWithTheSheet) {
    set("C5", "2");
    set("A5", "0.5");
    // Column C as Currency, then row 5 as Percent: the row wins where they cross.
    select("C1", "C1048576");
    grid.set_selection_format(kFormatCurrency);
    select("A5", "XFD5");
    grid.set_selection_format(kFormatPercent);
    EXPECT_EQ(shown("C5"), "200.00%");
    EXPECT_EQ(shown("A5"), "50.00%");
    // Row index 900000 lies far outside row 5, so the column's Currency still applies there.
    EXPECT_EQ(grid.cell_format_kind(2, 900000), kFormatCurrency);
    // General on the whole row covers the column's cell too.
    grid.set_selection_format(kFormatGeneral);
    // General on the row has to be kept as an override. Were it just erased, C5 would fall through
    // to the column's Currency and show $2.00.
    EXPECT_EQ(shown("C5"), "2");
    // Column 2, row 5 is C6, the cell just below the formatted row.
    EXPECT_EQ(grid.cell_format_kind(2, 5), kFormatCurrency);
    EXPECT_EQ(shown("A5"), "0.5");
    EXPECT_LT(format_entries(), 4u);

    // An inserted column moves the layer; a sheet switch, an undo and a copy keep it.
    ASSERT_TRUE(grid.insert_lines(1, 0, 1));
    // One column inserted before A pushes the Currency column from index 2 to 3, and what was B
    // now sits at index 2 without a format.
    EXPECT_EQ(grid.cell_format_kind(3, 10), kFormatCurrency);
    EXPECT_EQ(grid.cell_format_kind(2, 10), 0);
    grid.undo();
    EXPECT_EQ(grid.cell_format_kind(2, 10), kFormatCurrency);
    grid.add_sheet();
    // Layers belong to a sheet: the new one starts plain, and going back to the first brings its
    // Currency column back.
    EXPECT_EQ(grid.cell_format_kind(2, 10), 0);
    grid.switch_sheet(0);
    EXPECT_EQ(grid.cell_format_kind(2, 10), kFormatCurrency);
    grid.duplicate_sheet(0);
    EXPECT_EQ(grid.cell_format_kind(2, 10), kFormatCurrency);
}

TEST_F(Formatting, HugeBlockIsRefusedAndChangesNothing) {
    // The block stops one short of each sheet edge, so it holds about 17 billion cells yet no
    // whole row or column, and can't be stored as a layer.
    select("B2", "XFC1048575");
    const size_t undo = grid.undo_stack.size();
    // Each entry pairs a label for failure messages with a command that has to refuse the same
    // selection.
    const struct {
        const char* what;
        std::function<void()> run;
    } commands[] = {
        {"bold", [&] { grid.dispatch("font.bold"); }},
        {"size", [&] { grid.apply_font_size(14); }},
        {"currency", [&] { grid.dispatch("fmt.currency"); }},
        {"borders", [&] { grid.apply_borders(4, false); }},
        {"outline", [&] { grid.apply_borders(0, true); }},
        {"family", [&] { grid.set_selection_font_family("Arial"); }},
        {"painter", [&] { grid.format_painter(); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        // Cleared before each run, so a message left by the previous command can't satisfy the
        // check.
        grid.status_text.clear();
        c.run();
        EXPECT_EQ(grid.status_text, "Selection too large: select whole rows or columns");
        // A refusal must leave no undo step either, or the next undo would appear to do nothing.
        EXPECT_EQ(grid.undo_stack.size(), undo);
        EXPECT_TRUE(grid.cell_styles.empty());
        EXPECT_EQ(format_entries(), 0u);
    }
    grid.spanish = true;
    grid.dispatch("font.bold");
    EXPECT_EQ(grid.status_text, "Selección demasiado grande: selecciona filas o columnas enteras");
}

// ---- Fonts, borders and orientation ----

TEST_F(Formatting, FontSizesAndFamiliesLists) {
    select("A1", "B2");
    // Sizes are held between 1 and 409, both ends included, and halves are kept: 500 becomes 409,
    // 0.5 becomes 1 and 10.5 stays.
    const struct {
        float asked, stored;
    } sizes[] = {{500, 409}, {0.5f, 1}, {10.5f, 10.5f}, {409, 409}};
    for (const auto& s : sizes) {
        grid.apply_font_size(s.asked);
        EXPECT_EQ(style("B2").font_size, s.stored) << s.asked;
    }
    // Names starting with "@", empty names and repeats are dropped. The order is by character
    // code, so capitals precede small letters (Zeta before alpha) and the accented capital comes
    // after the ASCII names.
    EXPECT_EQ(font_family_list({"Zeta", "@Ming", "alpha", "Beta", "", "Beta", "\xC3\x89lan"}),
              (std::vector<std::string>{"Beta", "Zeta", "alpha", "\xC3\x89lan"}));
    // When nothing is left after the filtering, the list falls back to the common fonts instead of
    // being empty.
    EXPECT_EQ(font_family_list({"@Only", ""}), common_fonts());
    // A character past the basic plane sorts as its surrogates, below U+E000.
    EXPECT_EQ(font_family_list({"\xEE\x80\x80", "\xF0\x9F\x98\x80"}),
              (std::vector<std::string>{"\xF0\x9F\x98\x80", "\xEE\x80\x80"}));
}

TEST_F(Formatting, InstalledFamiliesMatchFcList) {
    // Takes the first family name of each font. LC_ALL=C sorts by bytes, so the order does not
    // depend on the user's locale, and -u removes repeats as font_family_list does.
    FILE* pipe = ::popen("fc-list --format '%{family[0]}\\n' | LC_ALL=C sort -u", "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> expected;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // Names starting with "@" are left out here too, to match the filter in font_family_list.
        if (!s.empty() && s[0] != '@') expected.push_back(s);
    }
    ::pclose(pipe);
    // With no fonts there is nothing to compare, as font_family_list would return its fallback
    // list instead of an empty one.
    if (expected.empty()) GTEST_SKIP() << "fc-list lists nothing";
    EXPECT_EQ(font_family_list(installed_font_families()), expected);
}

TEST_F(Formatting, BordersOutlineAndPen) {
    select("B2", "D4");
    grid.apply_borders(0, true);
    // Edges are bits: 1 top, 2 right, 4 bottom, 8 left. The corner B2 therefore gets 1 | 8, and
    // the opposite corner D4 gets 2 | 4.
    EXPECT_EQ(style("B2").borders, 1 | 8);
    EXPECT_EQ(style("C2").borders, 1);
    EXPECT_EQ(style("D4").borders, 2 | 4);
    EXPECT_TRUE(style("C3").is_default()) << "the centre of the outline";
    EXPECT_EQ(style("B2").top_style, 1);
    // One cell gets all four edges.
    select("F6", "F6");
    grid.apply_borders(0, true);
    EXPECT_EQ(style("F6").borders, 15);
    // Edges are added; a thick edge stays thick under a thin pen but takes its colour.
    select("H2", "H2");
    // The pen setting and the stored edge style are not the same scale: setting 3 stores 3, but
    // setting 0 stores 1, the thin line.
    grid.border_style = 3;
    grid.apply_borders(4, false);
    grid.border_style = 0;
    grid.border_color = 0xFF00FF00;
    grid.apply_borders(1, false);
    EXPECT_EQ(style("H2").borders, 1 | 4);
    EXPECT_EQ(style("H2").bottom_style, 3);
    EXPECT_EQ(style("H2").top_style, 1);
    // The colour is held once per cell, not per edge, so drawing the top edge in green recolours
    // the thick bottom edge as well.
    EXPECT_EQ(style("H2").border_color, 0xFF00FF00u);
    // The pen restyles bordered cells only.
    select("B2", "D4");
    grid.border_style = 3;
    const size_t undo = grid.undo_stack.size();
    grid.apply_border_pen();
    // Restyling the whole block counts as one undo step.
    EXPECT_EQ(grid.undo_stack.size(), undo + 1);
    EXPECT_EQ(style("B2").border_line, 3);
    EXPECT_EQ(style("D4").border_line, 3);
    EXPECT_TRUE(style("C3").is_default());
    // No Border clears edges, edge styles, colour and line.
    grid.apply_borders(0, false);
    EXPECT_TRUE(style("B2").is_default());
    // An outline of whole columns stays a few records.
    select("B1", "D1048576");
    grid.apply_borders(0, true);
    // Three whole columns hold over three million cells. The long sides have to be stored as
    // layers for the count to stay this low.
    EXPECT_LT(grid.cell_styles.size(), 40u);
    // Far down column B just the left edge shows. The last row adds the bottom edge, so its right
    // corner reads 2 | 4, and the top row of the middle column has 1 alone.
    EXPECT_EQ(grid.cell_style(1, 500000).borders, 8);
    EXPECT_EQ(grid.cell_style(3, kMaxRow).borders, 2 | 4);
    EXPECT_EQ(grid.cell_style(2, 0).borders, 1);
}

// Degrees are limited to -90 to 90, even for numbers too long for 64 bits. Leading spaces and a
// plus sign are accepted, reading stops at the first character that is no digit, and text without
// a number gives 0.
TEST(FormattingText, DegreesReadIn64Bits) {
    const struct {
        const char* text;
        int32_t degrees;
    } cases[] = {{"30", 30},   {"120", 90},         {"-200", -90}, {"99999999999", 90}, {"-99999999999999999999", -90},
                 {"abc", 0},   {"", 0},             {" 45x", 45},  {"+7", 7}};
    for (const auto& c : cases) EXPECT_EQ(parse_degrees(c.text), c.degrees) << c.text;
}

// ---- Cell styles and the painter ----

TEST_F(Formatting, BuiltinStylesAndThePainter) {
    size_t count = 0;
    const BuiltinStyle* styles = builtin_styles(&count);
    // Must hold before the list is indexed: the check on entry 18 further down relies on this
    // length.
    ASSERT_EQ(count, 27u);
    const BuiltinStyle* good = nullptr;
    for (size_t i = 0; i < count; ++i)
        if (std::string(styles[i].english) == "Good") good = &styles[i];
    ASSERT_NE(good, nullptr);
    // A1 starts bold and italic so the test can tell replacing from merging: after the style is
    // applied, both must be gone.
    CellStyle bold_italic;
    bold_italic.bold = bold_italic.italic = true;
    grid.cell_styles[cell_key(0, 0)] = bold_italic;
    const CellStyle applied = builtin_style(*good, grid.theme_accents);
    select("A1", "A1");
    grid.restyle_selection([&](CellStyle& st) { st = applied; });
    EXPECT_FALSE(style("A1").bold);
    EXPECT_FALSE(style("A1").italic);
    EXPECT_EQ(style("A1").font_color, 0xFF006100u);
    EXPECT_EQ(style("A1").fill_color, 0xFFC6EFCE);
    // This colour is looked up in the accents passed in, so it holds for the theme the grid starts
    // with.
    EXPECT_EQ(builtin_style(styles[18], grid.theme_accents).fill_color, 0xFF4472C4u) << "Accent1";

    // The painter on a range copies the active cell's format at once and stays unarmed.
    set("A1", "1");
    set("A2", "2");
    // Written straight into the maps, which fixes the source format without adding undo steps.
    grid.number_formats[cell_key(0, 0)] = kFormatPercent;
    grid.decimals[cell_key(0, 0)] = 0;
    select("A3", "A1");  // the active cell A1
    grid.format_painter();
    EXPECT_FALSE(grid.painter_active);
    // Decimals travel with the kind: 2 as Percent with 0 decimals reads 200%, not 200.00%.
    EXPECT_EQ(shown("A2"), "200%");
    EXPECT_EQ(style("A3").fill_color, 0xFFC6EFCE);
    // On one cell it arms; the brush paints the next selection and disarms.
    select("A1", "A1");
    grid.format_painter();
    EXPECT_TRUE(grid.painter_active);
    select("C2", "C1");
    grid.apply_brush();
    EXPECT_FALSE(grid.painter_active);
    EXPECT_EQ(grid.status_text, "Format painted");
    EXPECT_EQ(grid.cell_format_kind(2, 1), kFormatPercent);
    EXPECT_EQ(grid.cell_style(2, 1).font_color, 0xFF006100u);
    // One undo takes back the whole brush stroke.
    grid.undo();
    EXPECT_EQ(grid.cell_format_kind(2, 1), 0);
}

TEST_F(Formatting, EscapeCancelsAnArmedPainter) {
    grid.format_painter();
    ASSERT_TRUE(grid.painter_active);
    grid.spanish = false;
    // Key code 27 is Escape.
    grid.on_key(27, false, false);
    EXPECT_FALSE(grid.painter_active);
    EXPECT_EQ(grid.status_text, "Format Painter cancelled");
}

// ---- Themes, professional formatting, AutoFormat ----

TEST_F(Formatting, DarkThemeRecoloursOnlyOldAccents) {
    // One fill equals the first accent of the starting theme and the other matches none, so a
    // theme change may touch the first cell alone.
    CellStyle accent, other;
    accent.fill_color = 0xFF4472C4;
    other.fill_color = 0xFF123456;
    grid.cell_styles[cell_key(0, 0)] = accent;
    grid.cell_styles[cell_key(1, 0)] = other;
    grid.set_document_theme(2);
    EXPECT_EQ(grid.cell_style(0, 0).fill_color, 0xFF5B9BD5u);
    EXPECT_EQ(grid.cell_style(1, 0).fill_color, 0xFF123456u);
    EXPECT_EQ(grid.theme_background, 0xFF2B2B2Bu);
    grid.undo();
    // Undo brings the old fill back into the cell while the document stays on the new theme, so
    // the two no longer match.
    EXPECT_EQ(grid.cell_style(0, 0).fill_color, 0xFF4472C4u);
    EXPECT_EQ(grid.theme_index, 2) << "the theme is no part of the snapshot";
}

TEST_F(Formatting, ProfessionalFormatAndOneUndo) {
    set("A1", "Item");
    set("B1", "Price");
    set("A2", "Tea");
    set("B2", "1200");
    set("A3", "Rice");
    set("B3", "1500");
    set("A4", "Oil");
    set("B4", "2000");
    CellStyle pink;
    pink.fill_color = 0xFFFFC7CE;
    // Fills A4 before the formatting runs, to check that banding leaves a coloured cell alone.
    grid.cell_styles[cell_key(0, 3)] = pink;
    grid.apply_professional_format(false);
    EXPECT_EQ(grid.status_text, "Professional formatting applied");
    EXPECT_EQ(style("A1").fill_color, 0xFF1F4E78u);
    EXPECT_TRUE(style("A1").bold);
    EXPECT_EQ(style("A1").font_color, 0xFFFFFFFFu);
    // Banding starts with the second data row: A2 stays without a fill and A3 gets one.
    EXPECT_EQ(style("A2").fill_color, 0u);
    EXPECT_EQ(style("A3").fill_color, 0xFFDCE6F1u) << "the second data row is banded";
    EXPECT_EQ(style("A4").fill_color, 0xFFFFC7CEu) << "a fill of its own stays";
    EXPECT_EQ(style("B4").borders, 2 | 4);
    EXPECT_EQ(style("A2").font_name, "Calibri");
    EXPECT_EQ(grid.frozen_rows, 1);
    EXPECT_EQ(grid.custom_margins[0], 54);
    EXPECT_EQ(grid.custom_margins[2], 50.4);
    // The span lists first column, first row, last column and last row, so this is A1:B4, the
    // cells in use.
    EXPECT_EQ(grid.print_area, (Span4{0, 0, 1, 3}));
    EXPECT_EQ(grid.footer_text, "Page N of M");
    EXPECT_EQ(grid.header_text, "Sheet1");
    EXPECT_EQ(grid.cell_format_kind(1, 1), kFormatThousands) << "inferred from the column";
    // The kind inferred for the column brings two decimals, so the whole number 1200 reads
    // 1,200.00.
    EXPECT_EQ(shown("B2"), "1,200.00");
    EXPECT_EQ(grid.cell_format_kind(1, 0), 0) << "the header keeps its kind";
    grid.undo();
    EXPECT_TRUE(style("A1").is_default());
    // The pink fill was there before the command, so undo returns to it and not to a plain cell.
    EXPECT_EQ(style("A4").fill_color, 0xFFFFC7CEu);
    EXPECT_EQ(grid.frozen_rows, 1) << "page settings and panes stay";
    EXPECT_EQ(grid.footer_text, "Page N of M");
    EXPECT_EQ(grid.header_text, "Sheet1");
    EXPECT_EQ(grid.custom_margins[3], 50.4);
    EXPECT_EQ(grid.print_area, (Span4{0, 0, 1, 3}));
    EXPECT_EQ(grid.cell_format_kind(1, 1), 0) << "the inferred kind is undone";

    // An empty sheet: nothing changes but the message.
    grid.add_sheet();
    // Taken after the new sheet is added, so that step can't blur the comparison.
    const size_t undo = grid.undo_stack.size();
    grid.apply_professional_format(false);
    EXPECT_EQ(grid.status_text, "Professional sheet: the sheet is empty");
    EXPECT_EQ(grid.undo_stack.size(), undo);
}

// After professional formatting, the next frame fits each column; a formatted number keeps the
// 10 pixels beside it below which the cell shows "#".
TEST_F(Formatting, FittedColumnsShowFormattedNumbers) {
    set("A1", "Price");
    set("A2", "1234567.5");
    set("A3", "2000");
    set("A4", "20");
    grid.apply_professional_format(true);
    // The wide text is the point of the test: without this kind A2 would be shorter, and the width
    // check would prove little.
    ASSERT_EQ(grid.cell_format_kind(0, 1), kFormatThousands);
    // The render callback is a plain function pointer and can't capture, so the grid and the
    // measured width pass through its user pointer.
    struct Frame {
        CellGrid* grid;
        float text_width = 0;
    } frame{&grid};
    // One 32-bit value per pixel. The size has to match the 800 and 400 given to the renderer
    // below.
    std::vector<uint32_t> pixels(800 * 400);
    kstv_ui_render_to_pixels(
        [](kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
            auto* f = static_cast<Frame*>(user);
            f->grid->paint(canvas, x, y, w, h, s);
            // Measured inside the callback because the canvas is only at hand there. 11 points at
            // 96 dots per inch are 11 x 96 / 72, about 14.7 pixels, times the scale.
            f->text_width = kstv_canvas_measure_text_font(canvas, f->grid->cell_display_text(0, 1).c_str(), -1,
                                                          11.0f * 96.0f / 72.0f * s, 0, "Calibri");
        },
        800, 400, 1.0f, &frame, pixels.data());
    // Shows that the callback ran. A width left at 0 would let the last check pass without proving
    // anything.
    ASSERT_GT(frame.text_width, 0);
    EXPECT_EQ(shown("A2"), "1,234,567.50");
    EXPECT_GE(grid.col_width(0) - 10, frame.text_width);
}

TEST_F(Formatting, AutoFormatBandsTheFirstDataRow) {
    set("B2", "x");
    CellStyle red;
    red.font_color = 0xFFFF0000;
    // Puts a red font on B4, inside the block, to show that AutoFormat resets formats already
    // there, unlike professional formatting, which keeps a cell's own fill.
    grid.cell_styles[cell_key(1, 3)] = red;
    select("B2", "C5");
    ASSERT_TRUE(grid.apply_autoformat(1));
    EXPECT_EQ(style("B2").fill_color, 0xFF137E43u);
    EXPECT_EQ(style("B3").fill_color, 0xFFEAF4EEu);
    EXPECT_EQ(style("B4").fill_color, 0u);
    EXPECT_EQ(style("B4").font_color, 0u);
    EXPECT_EQ(style("C5").borders, 2 | 4);
    select("B2", "C2");
    // A selection of a single row is refused.
    EXPECT_FALSE(grid.apply_autoformat(1));
}

TEST_F(Formatting, ProSheetExportWritesTheFormattedSheet) {
    kstv::test::TempDir dir;
    set("A1", "Name");
    set("B1", "Amount");
    set("A2", "a");
    set("B2", "1234.5");
    set("A3", "b");
    set("B3", "99");
    // An empty path is turned down before the real export is tried.
    EXPECT_FALSE(grid.export_pro_sheet(""));
    grid.footer_text = "Q&A";  // the user's footer stays, "&" doubled
    const std::string path = dir.str() + "/Pro_Sheet.xlsx";
    ASSERT_TRUE(grid.export_pro_sheet(path));
    EXPECT_EQ(style("A1").fill_color, 0xFF1F4E78u) << "the sheet keeps the formatting";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A .xlsx file is a zip archive, and those begin with the letters PK.
    EXPECT_EQ(bytes.str().substr(0, 2), "PK");
    kstv_zip_reader* zip = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &zip, nullptr), KSTV_OK);
    // The entry's size is asked for first, since the caller supplies the buffer. len goes in as
    // its capacity.
    const int64_t size = kstv_zip_reader_entry_size(zip, "xl/worksheets/sheet1.xml");
    ASSERT_GT(size, 0);
    std::string part(static_cast<size_t>(size), '\0');
    size_t len = part.size();
    EXPECT_EQ(kstv_zip_reader_read_entry(zip, "xl/worksheets/sheet1.xml", reinterpret_cast<uint8_t*>(part.data()), &len,
                                         nullptr),
              KSTV_OK);
    kstv_zip_reader_close(zip);
    // Two escapes apply in turn. In a footer "&" starts a code, so Q&A is written Q&&A after the
    // centre code &C; XML then turns each "&" into &amp;.
    EXPECT_NE(part.find("<oddFooter>&amp;CQ&amp;&amp;A</oddFooter>"), std::string::npos) << part;
    // No header was set, so the sheet's name is used.
    EXPECT_NE(part.find("<oddHeader>&amp;CSheet1</oddHeader>"), std::string::npos) << part;
    EXPECT_FALSE(grid.export_pro_sheet(dir.str())) << "a folder is no file";
}

// ---- Conditional formats ----

TEST_F(Formatting, RuleTogglesAreOneUndoStepEach) {
    set("A1", "1");
    // Gives the undo stack a step below the rule commands, so one undo too many would show as lost
    // bold.
    grid.set_selection_style(kAttrBold, 0);  // an earlier change
    select("B2", "B9");
    grid.apply_data_bar();
    ASSERT_EQ(grid.cf_rules.size(), 1u);
    EXPECT_EQ(grid.cf_rules[0].kind, 1);
    // The same command on the same range works as a switch: the second call removes the bar.
    grid.apply_data_bar();
    EXPECT_TRUE(grid.cf_rules.empty());
    EXPECT_EQ(grid.status_text, "Data bar removed");
    grid.undo();
    EXPECT_EQ(grid.cf_rules.size(), 1u) << "undo brings the removed bar back";
    // The removal went back first, and this second undo takes back the adding, leaving no rule.
    grid.undo();
    EXPECT_TRUE(grid.cf_rules.empty());
    EXPECT_TRUE(grid.cell_style(0, 0).bold) << "the earlier change stays";
    grid.toggle_color_scale();
    ASSERT_EQ(grid.cf_rules.size(), 1u);
    EXPECT_EQ(grid.cf_rules[0].kind, 4);
    grid.toggle_color_scale();
    EXPECT_TRUE(grid.cf_rules.empty());
    // Two undos match the two toggles: the first restores the scale, the second takes it away
    // again.
    grid.undo();
    grid.undo();
    EXPECT_TRUE(grid.cf_rules.empty());
    EXPECT_TRUE(grid.cell_style(0, 0).bold);
}

TEST(FormattingText, RuleRowsAndValues) {
    CfRule greater;
    greater.kind = 3;
    greater.first_col = 2;
    greater.first_row = 2;
    greater.last_col = 4;
    greater.last_row = 11;
    greater.value = 5;
    // The indexes 2, 2, 4, 11 read as C3:E12, and the value is shown with two decimals.
    EXPECT_EQ(cf_rule_text(greater, false), "Greater than  C3:E12  > 5.00");
    greater.value = std::numeric_limits<double>::infinity();
    EXPECT_EQ(cf_rule_text(greater, false), "Greater than  C3:E12  > #NUM!");
    // Kind 5 shows its count, the seventh value, in place of the comparison value.
    CfRule top{5, 1, 1, 1, 1, 0, 25, "", 0};
    EXPECT_EQ(cf_rule_text(top, true), "N superiores  B2:B2  N=25");
    CfRule formula{10, 0, 0, 0, 3, 0, 0, ">=5", 0};
    EXPECT_EQ(cf_rule_text(formula, false), "Formula  A1:A4  >=5");
    formula.formula.clear();
    // With an empty formula the text ends right after the range, without trailing spaces.
    EXPECT_EQ(cf_rule_text(formula, false), "Formula  A1:A4");
    // Kinds outside the known range, above or below, get a generic name instead of reading past
    // the list.
    EXPECT_STREQ(cf_rule_kind_name(11, false), "Rule");
    EXPECT_STREQ(cf_rule_kind_name(-1, true), "Regla");
    // One text supplies both a value and a count. The count drops the fraction (2.9 gives 2),
    // becomes 10 when it would be below 1, and stops at 2147483647 for larger numbers. Text that
    // is no number, "nan" included, gives 0 and 10.
    const struct {
        const char* text;
        double value;
        int32_t n;
    } cases[] = {{"2.9", 2.9, 2},          {"0", 0, 10},     {"-4", -4, 10},        {"nan", 0, 10},
                 {"1e300", 1e300, 2147483647}, {"2147483648", 2147483648.0, 2147483647},
                 {"2147483647", 2147483647.0, 2147483647}, {"abc", 0, 10}, {"0.00", 0, 10}};
    for (const auto& c : cases) {
        // Both start at -1, a result no case expects, so an output left unwritten fails the check.
        double v = -1;
        int32_t n = -1;
        cf_value_and_n(c.text, &v, &n);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(n, c.n) << c.text;
    }
}

}  // namespace
}  // namespace kestova::calc::test
