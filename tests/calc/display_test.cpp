// Cell display text by custom code, kind and engine, the number formats, and the inference of a
// column's format kind.
#include <cmath>

#include "calc_support.hpp"
#include "cell_lines.hpp"
#include "function_catalog.hpp"
#include "number_fit.hpp"
#include "number_format.hpp"

namespace kestova::calc::test {
namespace {

TEST(FormatNumber, Kinds) {
    const struct { double v; int32_t kind, dec; const char* text; } cases[] = {
        {-1234.56, 2, 1, "-$1,234.6"},  {1234567.891, 2, 2, "$1,234,567.89"}, {0.0, 2, 2, "$0.00"},
        {-0.0, 2, 0, "$0"},             {0.125, 3, 1, "12.5%"},               {-1234567, 4, 0, "-1,234,567"},
        {3.14159, 1, 3, "3.142"},       {2.5, 1, 99, "2.500000000000000000000000000000"},
        {2.5, 1, -4, "2"},              {45657, 5, 2, "12/31/2024"},          {45657.75, 6, 2, "31-Dec"},
        {0.5, 5, 2, "0.50"},            {1, 5, 0, "12/31/1899"},              {2958465, 5, 0, "12/31/9999"},
        {2958466, 5, 0, "2958466"},     {1e300, 5, 0, nullptr},               {1.5, 42, 0, "1.500000"},
        {std::nan(""), 1, 2, "#NUM!"},  {HUGE_VAL, 2, 2, "#NUM!"},
    };
    for (const auto& c : cases) {
        // A null text marks a row whose exact digits are not pinned. 1e300 is far beyond any
        // integer day count, so the check is just that no slash, and so no date, comes out.
        const std::string text = format_number(c.v, c.kind, c.dec);
        if (c.text != nullptr) EXPECT_EQ(text, c.text) << c.v << " kind " << c.kind;
        else EXPECT_EQ(text.find('/'), std::string::npos) << "a huge serial is no date";
    }
}

// With two sections a negative value takes the second one and loses its own minus, so -5 under
// "0;(0)" is "(5)". A "#" before the point prints nothing for a zero, hence ".5". A NaN bypasses
// the code and shows the error text.
TEST(FormatCustom, Codes) {
    const struct { double v; const char* code; const char* text; } cases[] = {
        {1234.5, "#,##0.00", "1,234.50"},  {0.256, "0.0%", "25.6%"},         {5, "\"Qty: \"0", "Qty: 5"},
        {-5, "0;(0)", "(5)"},              {0, "0;(0);\"zero\"", "zero0"},   {7, "\\#0", "#7"},
        {3.14159, "", "3.14"},             {45657, "yyyy-mm-dd", "2024-12-31"}, {0.5, "#.##", ".5"},
        {std::nan(""), "0.0", "#NUM!"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_custom(c.v, c.code), c.text) << c.code;
}

// Widths in characters: every character measures 1.
TEST(FitGeneralNumber, FewerDecimalsThenScientificElseHashes) {
    const TextWidth chars = [](const std::string& t) { return static_cast<float>(t.size()); };
    // Each row walks down the same ladder: the General text if it fits, then fewer decimals, then
    // scientific, then three hashes whatever the width. 534.714285714 in 8 keeps four decimals, as
    // "534.7143" is 8 long. 1234567.891 in 6 cannot hold the 7 digits of 1234568, and "1.2E+06" is
    // 7 long as well, so "1E+06" is shown.
    const struct {
        double value;
        const char* text;  // the General text
        float width;
        const char* shown;
    } cases[] = {
        {534.714285714, "534.714285714", 13, "534.714285714"},
        {534.714285714, "534.714285714", 8, "534.7143"},
        {534.714285714, "534.714285714", 3, "535"},
        {534.714285714, "534.714285714", 2, "###"},
        {1234567.891, "1234567.891", 7, "1234568"},
        {1234567.891, "1234567.891", 6, "1E+06"},
        {1234567.891, "1234567.891", 7.5f, "1234568"},
        {123456789012345678.0, "1.23456789012346e+17", 8, "1.23E+17"},
        {1e20, "1e+20", 5, "1e+20"},
        {1e20, "1e+20", 4, "###"},
        {0.000012345, "1.2345e-05", 8, "1.23E-05"},
        {99.99, "99.99", 3, "100"},
        {1.2, "1.2", 2, "1"},  // trailing decimals dropped with the point
        {-0.0001234, "-0.0001234", 7, "-0.0001"},
        {-0.00001234, "-0.00001234", 6, "-1E-05"},
        {-0.00001234, "-0.00001234", 3, "###"},  // never a rounded "-0"
        {0.5, "0.5", 1, "###"},  // not "1", nor "0"
        {42, "42", 0, "###"},
        {std::nan(""), "#NUM!", 1, "#NUM!"},
    };
    // The NaN row expects "#NUM!" back in a width of 1: a value that is not finite keeps its text
    // and is never turned into hashes.
    for (const auto& c : cases)
        EXPECT_EQ(fit_general_number(c.value, c.text, c.width, chars), c.shown) << c.text << " in " << c.width;
}

// A width of one unit a character, code points counted (so "é" is one).
TEST(WrapCellText, BreaksAtSpacesLineBreaksAndInsideLongWords) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and they
    // add nothing. For C3 A9 the first byte counts 1 and the second 0.
    const TextWidth chars = [](const std::string& t) {
        float n = 0;
        for (const unsigned char ch : t) n += (ch & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return n;
    };
    // The width is inclusive: "one two" measures exactly 7 and stays on one line. A long word
    // starts on a fresh line instead of filling the current one, so "ab abcdefgh" does not give
    // "ab a". A limit of 9 lines is more than those rows need; the limit of 3 is the one that
    // cuts.
    const struct {
        std::string text;
        float width;
        size_t max_lines;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits", 10, 9, {"fits"}},
        {"one two three", 7, 9, {"one two", "three"}},
        {"one  two", 3, 9, {"one", "two"}},                  // the spaces it breaks at are dropped
        {"a\nb\n", 10, 9, {"a", "b", ""}},                 // its own breaks, a last empty line too
        {"\n\nx", 10, 9, {"", "", "x"}},
        {"abcdefghij", 4, 9, {"abcd", "efgh", "ij"}},        // a word wider than a line is cut
        {"ab abcdefgh", 4, 9, {"ab", "abcd", "efgh"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, 9, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},  // never inside a character
        {"w", 0, 9, {"w"}},                                  // one character wider than the line stays
        {"a b c d e f", 1, 3, {"a", "b", "c"}},              // no more lines than asked
        {"", 5, 9, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrap_cell_text(c.text, c.width, c.max_lines, chars), c.lines) << c.text << " in " << c.width;
    // A cell of one word of 32,767 characters: a few short measures a line, never the whole word.
    size_t longest = 0;
    // Wraps the plain measure and records the longest string it was ever handed, which shows how
    // much text the wrapping measures at once.
    const TextWidth counting = [&](const std::string& t) {
        longest = std::max(longest, t.size());
        return chars(t);
    };
    const std::vector<std::string> lines = wrap_cell_text(std::string(32767, 'x'), 10, 3, counting);
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(10, 'x'), std::string(10, 'x'), std::string(10, 'x')}));
    // Three lines of 10 use 30 characters of the word. The bound leaves room for the search for a
    // break but fails if the measured text grows with the length of the cell.
    EXPECT_LE(longest, 200u);
}

using Display = GridTest;

TEST_F(Display, CustomCodeThenKindThenEngine) {
    set("A1", "-1234.56");
    // cell_key takes the column first and then the row, so (0, 1) is A2 and (2, 0) is C1.
    grid.number_formats[cell_key(0, 0)] = kFormatCurrency;
    grid.decimals[cell_key(0, 0)] = 1;
    EXPECT_EQ(grid.cell_display_text(0, 0), "-$1,234.6");
    // The currency kind and its decimals stay set here, so the next check proves that the custom
    // code wins over them.
    grid.custom_formats[cell_key(0, 0)] = "0.000";
    EXPECT_EQ(grid.cell_display_text(0, 0), "-1234.560");

    set("A2", "text");
    grid.number_formats[cell_key(0, 1)] = kFormatPercent;
    EXPECT_EQ(grid.cell_display_text(0, 1), "text");

    set("A3", "=2*3");  // a formula renders its number under the kind
    // No decimals are stored for this cell, so the two in "6.00" are the default.
    grid.number_formats[cell_key(0, 2)] = kFormatNumber;
    EXPECT_EQ(grid.cell_display_text(0, 2), "6.00");
    set("C1", "=1/0");  // an error is shown as the engine shows it
    grid.number_formats[cell_key(2, 0)] = kFormatNumber;
    EXPECT_EQ(grid.cell_display_text(2, 0), grid.cell_engine_display(2, 0));
    EXPECT_EQ(grid.cell_display_text(2, 0).front(), '#');

    set("A4", "0.5");
    // 0.5 lies below the first day serial, so the date kind falls back to a number with the
    // default two decimals.
    grid.number_formats[cell_key(0, 3)] = kFormatDate;
    EXPECT_EQ(grid.cell_display_text(0, 3), "0.50");

    set("A5", "12/31/2024");  // the engine keeps its own date code, which renders the kind
    grid.number_formats[cell_key(0, 4)] = kFormatDate;
    EXPECT_EQ(grid.cell_display_text(0, 4), "12/31/2024");
    EXPECT_EQ(grid.cell_display_text(9, 9), "");
}

TEST_F(Display, InferColumnFormat) {
    struct Cell {
        const char* input;
        const char* engine_format;  // the code that makes the engine show "12%"
    };
    // Two percent cells beside one plain number and a label make the column percent; one percent
    // cell among three numbers does not. Two of three values above a thousand are enough for the
    // thousands kind, while a single number among labels decides nothing.
    const struct { std::vector<Cell> cells; int32_t kind; } cases[] = {
        {{{"0.12", "0%"}, {"0.07", "0%"}, {"3", nullptr}, {"label", nullptr}}, kFormatPercent},
        {{{"0.12", "0%"}, {"7", nullptr}, {"3", nullptr}}, 0},
        {{{"1/2/2020", nullptr}, {"3/4/2021", nullptr}}, kFormatDate},
        {{{"1500", nullptr}, {"2500", nullptr}, {"12", nullptr}}, kFormatThousands},
        {{{"a", nullptr}, {"b", nullptr}, {"1", nullptr}}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        // A new grid for each case keeps the longer columns of earlier cases from being counted in
        // later ones.
        CellGrid g;
        ASSERT_TRUE(g.init(false));
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const int32_t row = static_cast<int32_t>(i);
            kstv_sheet_set_cell(g.sheet, 0, row, c.cells[i].input, nullptr);
            if (c.cells[i].engine_format != nullptr)
                kstv_sheet_set_cell_format(g.sheet, 0, row, c.cells[i].engine_format, nullptr);
        }
        EXPECT_EQ(g.infer_column_format(0, 0, 1048575), c.kind) << (c.cells.empty() ? "" : c.cells[0].input);
        // The first row lies after the last, an empty range, which yields 0 whatever the column
        // holds.
        EXPECT_EQ(g.infer_column_format(0, 5, 2), 0);
    }
}

TEST(FunctionCatalog, SortedWithCategoriesAndHints) {
    int32_t count = 0;
    const FunctionInfo* f = function_catalog(&count);
    // The counts in this test are exact, so adding or moving a function, or giving one a hint,
    // means updating them.
    ASSERT_EQ(count, 549);
    int32_t hints = 0, per_category[13] = {};
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            // Compared as std::string, since comparing the char pointers would order addresses.
            // Strictly less also rules out a name listed twice.
            EXPECT_LT(std::string(f[i - 1].name), std::string(f[i].name));
        }
        // These two must stop the test, because the category indexes per_category just below. Slot
        // 0 of that array stays unused.
        ASSERT_GE(f[i].category, 1);
        ASSERT_LE(f[i].category, 12);
        ++per_category[f[i].category];
        if (f[i].hint[0] != '\0') ++hints;
    }
    EXPECT_EQ(hints, 96);
    EXPECT_EQ(per_category[2], 155);
    EXPECT_EQ(per_category[11], 4);
    int32_t en = 0, es = 0;
    EXPECT_STREQ(function_categories_en(&en)[5], "Lookup & Reference");
    EXPECT_STREQ(function_categories_es(&es)[12], "Otras");
    EXPECT_EQ(en, 13);
    EXPECT_EQ(es, 13);
}

TEST_F(Display, FontStepsAndStatus) {
    // Steps go to the next size in a fixed list, so 13 moves to 14 or 12, and 72 and 8 are its
    // ends. Size 0 stands for a cell without a style, which steps as if it were 11: up to 12, down
    // to 10.
    const struct { float size; int32_t dir; float after; } cases[] = {
        {72, 1, 72}, {8, -1, 8}, {13, 1, 14}, {13, -1, 12}, {0, 1, 12}, {0, -1, 10},
    };
    for (const auto& c : cases) {
        go("B2");
        CellStyle s;
        s.font_size = c.size;
        // All rows share B2, so the style left by the previous row has to be erased for the
        // unstyled case.
        if (c.size > 0) grid.cell_styles[cell_key(1, 1)] = s;
        else grid.cell_styles.erase(cell_key(1, 1));
        grid.step_font_size(c.dir);
        EXPECT_EQ(grid.cell_style(1, 1).font_size, c.after) << c.size << " " << c.dir;
    }
    // A whole-column selection is not styled cell by cell: the cells that exist and the styled
    // ones take the size.
    set("D1", "a");
    set("D9", "b");
    // A styled cell without content, far below the last text, so that walking just the filled rows
    // would miss it.
    CellStyle far;
    far.bold = true;
    grid.cell_styles[cell_key(3, 900000)] = far;
    go("D1");
    grid.extend_selection_to(3, 1048575);
    const size_t before = grid.cell_styles.size();
    grid.step_font_size(1);
    EXPECT_EQ(grid.cell_style(3, 0).font_size, 12);
    EXPECT_EQ(grid.cell_style(3, 8).font_size, 12);
    EXPECT_EQ(grid.cell_style(3, 900000).font_size, 12);
    EXPECT_TRUE(grid.cell_style(3, 900000).bold);
    EXPECT_LE(grid.cell_styles.size(), before + 9);  // D1:D9 at most, not a million cells

    grid.set_status("Saved", "Guardado");
    EXPECT_EQ(grid.status_text, "Guardado");  // a new grid speaks Spanish until told otherwise
    EXPECT_EQ(grid.status_ticks, 120);
    std::vector<uint32_t> pixels(800 * 600);
    // A lambda without captures converts to the C function pointer; the grid travels through the
    // user argument instead.
    const kstv_paint_fn paint = [](kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
        static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
    };
    ASSERT_EQ(kstv_ui_render_to_pixels(paint, 800, 600, 1, &grid, pixels.data()), KSTV_OK);
    // One painted frame takes one tick, from 120 to 119.
    EXPECT_EQ(grid.status_ticks, 119);
}

}  // namespace
}  // namespace kestova::calc::test
