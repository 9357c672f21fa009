// The page rules: the readers of the page forms' texts, the page cutter against a plain
// line-by-line cut, the orientation of Automatic, pagination, manual breaks, fit to pages, and
// what the print-range and print-title forms do with their texts.
#include <random>

#include "pages_fixture.hpp"

namespace kestova::calc::test {
namespace {

// Checks the page rules without a window, in three ways. Tables of texts go through the free
// readers, random line sizes go through the page cutter and a slow reference cut, and the later
// tests drive a CellGrid from the PagesTest fixture. Those grid tests write a cell at a far corner
// to set the used range, change the page fields, then read back page ends, scale or status text.
// Rows and columns are zero-based here while the typed texts count from one, and a page end is the
// index of the last line on that page.
TEST(PageTexts, SpansOfRowsAndColumns) {
    struct Case {
        const char* text;
        bool rows_ok;
        // Expected ends are zero-based and ordered, so "$1:$3" and the reversed "3:1" both give 0
        // and 2.
        int32_t r1, r2;
        bool cols_ok;
        int32_t c1, c2;
    };
    // The limits are tested on both sides: row 1048576 becomes index 1048575 and 1048577 is
    // refused, while XFD is 24 * 676 + 6 * 26 + 4 = 16384, index 16383, and XFE is refused. The
    // long digit and letter runs must be refused too, not wrapped into a valid index.
    const Case cases[] = {
        {"$1:$3", true, 0, 2, false, 0, 0},
        {"3:1", true, 0, 2, false, 0, 0},
        {"3", true, 2, 2, false, 0, 0},
        {" 1 : 2 ", true, 0, 1, false, 0, 0},
        {"0:2", false, 0, 0, false, 0, 0},
        {"1:", false, 0, 0, false, 0, 0},
        {"A:3", false, 0, 0, false, 0, 0},
        {"1048576", true, 1048575, 1048575, false, 0, 0},
        {"1048577", false, 0, 0, false, 0, 0},
        {"99999999999", false, 0, 0, false, 0, 0},
        {"99999999999999999999999999", false, 0, 0, false, 0, 0},
        {"c:a", false, 0, 0, true, 0, 2},
        {"AA", false, 0, 0, true, 26, 26},
        {"$B:$b", false, 0, 0, true, 1, 1},
        {"XFD", false, 0, 0, true, 16383, 16383},
        {"XFE", false, 0, 0, false, 0, 0},
        {"ZZZZZZZZ", false, 0, 0, false, 0, 0},
        {"A1", false, 0, 0, false, 0, 0},
        {"", false, 0, 0, false, 0, 0},
        {"$$ :", false, 0, 0, false, 0, 0},
        {"\xC3\xA9:A", false, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // No span can yield -7, so finding it afterwards proves that a refused text left both
        // outputs untouched.
        int32_t a = -7, b = -7;
        EXPECT_EQ(parse_row_span(c.text, &a, &b), c.rows_ok) << c.text;
        if (c.rows_ok) EXPECT_EQ(std::make_pair(a, b), std::make_pair(c.r1, c.r2)) << c.text;
        else EXPECT_EQ(std::make_pair(a, b), std::make_pair(-7, -7)) << c.text;
        // The row reader may have written to both, so they are reset before the column reader is
        // judged.
        a = b = -7;
        EXPECT_EQ(parse_column_span(c.text, &a, &b), c.cols_ok) << c.text;
        if (c.cols_ok) EXPECT_EQ(std::make_pair(a, b), std::make_pair(c.c1, c.c2)) << c.text;
        else EXPECT_EQ(std::make_pair(a, b), std::make_pair(-7, -7)) << c.text;
    }
}

TEST(PageTexts, ScalesAndInches) {
    // Zero is the answer for a text that gives no usable scale, including numbers just outside 10
    // to 400. 4294967396 is 2^32 + 100, which would pass as 100 if it were cut to 32 bits.
    const std::pair<const char*, int32_t> scales[] = {
        {"5", 0},    {"10", 10}, {"400", 400}, {"401", 0},         {"-50", 0}, {"0", 0},
        {"abc", 0},  {"", 0},    {" 75%", 75}, {"99999999999", 0}, {"4294967396", 0},
        {"999999999999999999999999", 0},
    };
    for (const auto& [text, want] : scales) EXPECT_EQ(read_scale(text), want) << text;
    // The result is in points, 72 to the inch, so " 0.75 " gives 54. The whole text has to be a
    // number, hence 0 for "12abc", and 1e400 is beyond the range of a double.
    const std::pair<const char*, double> inches[] = {
        {"12abc", 0}, {" 0.75 ", 54}, {"1", 72}, {"-1", 0}, {"", 0}, {"\t\n", 0}, {"1e400", 0}, {"nan", 0}, {"0", 0},
    };
    for (const auto& [text, want] : inches) EXPECT_DOUBLE_EQ(read_inches(text), want) << text;
}

TEST(PageTexts, MarginLabelsStateThePresetsMargins) {
    // Each menu label names the margin the preset gives: inches in English, centimetres in Spanish.
    const std::pair<int32_t, const char*> presets[] = {{kMarginNormal, "Normal ("}, {kMarginNarrow, "Narrow ("},
                                                       {kMarginWide, "Wide ("}};
    for (const auto& [preset, start] : presets) {
        const std::string english = margin_preset_label(preset, false), spanish = margin_preset_label(preset, true);
        ASSERT_EQ(english.rfind(start, 0), 0u) << english;
        // std::stod stops at the first character that is not part of a number, so the closing
        // quote and bracket need no trimming.
        const double inches = std::stod(english.substr(english.find('(') + 1));
        EXPECT_EQ(english.substr(english.size() - 2), "\")") << english;
        EXPECT_NEAR(inches * 72, preset_margin(preset), 1e-9) << english;
        // Both labels are checked against the same preset_margin value, so changing a preset
        // without its texts fails here. The Normal margin of 18 points is 0.635 cm, at least 0.005
        // away from any two-decimal label, and the tolerance leaves just enough room for that.
        const double cm = std::stod(spanish.substr(spanish.find('(') + 1));
        EXPECT_EQ(spanish.substr(spanish.size() - 4), " cm)") << spanish;
        EXPECT_NEAR(cm, preset_margin(preset) / 72 * 2.54, 0.0051) << spanish;  // cut to two decimals
    }
    EXPECT_STREQ(margin_preset_label(kMarginWide, true), "Ancho (2.54 cm)");
    // An unknown preset number gets the Normal label.
    EXPECT_STREQ(margin_preset_label(7, false), "Normal (0.25\")");
}

// The cutter's answer, computed one line at a time as pages are defined.
std::vector<int32_t> plain_cut(int32_t first, int32_t last, const LineSizes& sizes, const std::vector<int32_t>& breaks,
                               double limit) {
    // This reference is kept simple rather than fast: it adds sizes one by one, so it can be
    // checked by reading and can judge cut_pages.
    std::vector<int32_t> ends;
    int32_t start = first;
    while (start <= last) {
        // The first line of a page is taken without looking at the limit. A line larger than the
        // page therefore gets a page to itself, and the loop moves on by at least one line each
        // time.
        double used = sizes.at(start);
        // k is the last line on the page so far. It stops growing at the end of the range, at a
        // break on k itself, or when the next line would pass the limit; the 1e-6 absorbs rounding
        // when a page is filled exactly.
        int32_t k = start;
        while (k < last && !has_page_break(breaks, k) && used + sizes.at(k + 1) <= limit + 1e-6) used += sizes.at(++k);
        ends.push_back(k);
        start = k + 1;
    }
    return ends;
}

TEST(PageCutter, AgreesWithALineByLineCut) {
    // The seed is fixed, so a failing round number leads to the same data on the next run.
    std::mt19937 rng(40);
    for (int round = 0; round < 300; ++round) {
        std::map<int32_t, float> sizes;
        // Ranges hold 1 to 400 lines, while sizes and breaks are placed up to 419 lines past the
        // first, so some fall beyond the range and must not affect the cut.
        const int32_t first = static_cast<int32_t>(rng() % 20), last = first + static_cast<int32_t>(rng() % 400);
        for (int i = 0; i < static_cast<int>(rng() % 30); ++i)
            sizes[first + static_cast<int32_t>(rng() % 420)] = static_cast<float>(rng() % 900) / 4.0f;  // 0 .. 225
        std::vector<int32_t> breaks;
        for (int i = 0; i < static_cast<int>(rng() % 6); ++i) add_page_break(breaks, first + static_cast<int32_t>(rng() % 420));
        // Factors with exact binary sums, so both cuts add the same numbers.
        const LineSizes line{&sizes, round % 7 == 0 ? 0.0f : 22.0f, round % 2 ? 0.75 : 0.25};
        // Limits run from 50 to 749 points. A line can reach 224.75 * 0.75, about 168.6 points, so
        // some rounds contain lines that do not fit on a page at all.
        const double limit = 50 + rng() % 700;
        std::vector<int32_t> ends;
        cut_pages(first, last, line, breaks, [limit](int32_t) { return limit; }, ends);
        ASSERT_EQ(ends, plain_cut(first, last, line, breaks, limit)) << "round " << round;
    }
}

TEST(PageCutter, LimitsPerPageAndLongRuns) {
    // A million default rows cut into 45-row pages, the first page longer.
    const std::map<int32_t, float> none;
    std::vector<int32_t> ends;
    // The limit is asked for by the page's first line, which lets the first page differ from the
    // rest. A row takes 22 * 0.75 = 16.5 points, so 756 points hold 45 rows (742.5) but not 46
    // (759).
    cut_pages(0, 1048575, LineSizes{&none, 22, 0.75}, {}, [](int32_t start) { return start == 0 ? 1000.0 : 756.0; },
              ends);
    ASSERT_GT(ends.size(), 2u);
    EXPECT_EQ(ends[0], 59);   // 60 rows of 16.5 = 990
    EXPECT_EQ(ends[1], 104);  // then 45 each
    // After the 60 rows of the first page, 23300 full pages leave 16 rows over, so the last end
    // comes from the range and not from a full page.
    EXPECT_EQ(ends.back(), 1048575);
}

TEST(Orientation, AutomaticComparesTheFitOfBothWays) {
    // Letter, 18-point margins: content of cw x ch points.
    struct Case {
        double cw, ch;
        bool landscape;
    };
    // Inside the margins the page is 576 x 756 points upright and 756 x 576 on its side. For 189 x
    // 3300 the height decides: it would shrink to 756 / 3300 = 0.23 upright but 576 / 3300 = 0.17
    // sideways, so portrait is expected. For 1890 x 330 the width decides, 0.30 against 0.40, so
    // landscape is.
    const Case cases[] = {
        {63, 16.5, true},     // one cell: fits both ways, landscape wins
        {189, 3300, false},   // 3 columns x 200 rows
        {1890, 330, true},    // 30 columns x 20 rows
        {0, 0, true},         // nothing: a tie
        {576, 756, false},    // exactly the portrait page
    };
    for (const Case& c : cases)
        EXPECT_EQ(automatic_is_landscape(612, 792, 18, 18, 18, 18, c.cw, c.ch), c.landscape) << c.cw << " x " << c.ch;
}

class Pagination : public PagesTest {};

TEST_F(Pagination, DefaultSizesOnLetter) {
    set(29, 99, "x");  // used to AD100
    struct Case {
        int32_t orientation;
        int32_t first_col_end, first_row_end;
    };
    // A default column takes 63 points and a default row 16.5. Portrait holds 576 / 63 = 9 columns
    // and 756 / 16.5 = 45 rows, ending at 8 and 44; landscape holds 12 and 34, ending at 11 and
    // 33.
    const Case cases[] = {{kOrientPortrait, 8, 44}, {kOrientLandscape, 11, 33}};
    for (const Case& c : cases) {
        grid.orientation = c.orientation;
        std::vector<int32_t> cols, rows;
        grid.compute_page_breaks(0, 0, cols, rows);
        ASSERT_FALSE(cols.empty());
        EXPECT_EQ(cols[0], c.first_col_end);
        EXPECT_EQ(rows[0], c.first_row_end);
        EXPECT_EQ(cols.back(), 29);
        EXPECT_EQ(rows.back(), 99);
    }
}

TEST_F(Pagination, EmptySheetBreaksAndWideColumns) {
    std::vector<int32_t> cols, rows;
    // An empty sheet still yields one page made of a single cell. The same vectors serve all the
    // calls below, which relies on each call replacing their contents.
    grid.compute_page_breaks(0, 0, cols, rows);
    EXPECT_EQ(cols, std::vector<int32_t>{0});
    EXPECT_EQ(rows, std::vector<int32_t>{0});

    grid.orientation = kOrientPortrait;
    set(3, 99, "x");
    // The entry names the last row before the break, so the first page is rows 0 to 4 and the next
    // takes 45 rows, 5 to 49.
    grid.row_breaks = {4};
    grid.col_widths[1] = 900;  // 675 points: wider than the page
    grid.compute_page_breaks(0, 0, cols, rows);
    // Column 1 does not fit beside column 0, so it starts a new page and fills it alone; columns 2
    // and 3 share the third.
    EXPECT_EQ(cols, (std::vector<int32_t>{0, 1, 3}));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], 4);
    EXPECT_EQ(rows[1], 49);
    // A break at a page's first line ends that page after it.
    grid.row_breaks = {0, 1};
    grid.compute_page_breaks(0, 0, cols, rows);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 1);
    // Without a print area the pages start at the given corner; with one they do not move.
    grid.row_breaks.clear();
    grid.compute_page_breaks(0, 10, cols, rows);
    // Counting from row 10, 45 rows end at 54.
    EXPECT_EQ(rows[0], 54);
    grid.print_area = Span4{0, 0, 3, 99};
    grid.compute_page_breaks(0, 10, cols, rows);
    EXPECT_EQ(rows[0], 44);
}

TEST_F(Pagination, AutomaticFollowsTheRangeShape) {
    set(2, 199, "x");  // 3 columns x 200 rows: portrait
    std::vector<int32_t> cols, rows;
    // The orientation is left as the fixture set it up, so the shape of the used range has to
    // decide it.
    grid.compute_page_breaks(0, 0, cols, rows);
    EXPECT_EQ(rows[0], 44);
    EXPECT_EQ(rows[1], 89);
    // Writing an empty text takes the cell out of the used range. Without this the range would
    // still reach row 200 and the next case would not be a wide one.
    kstv_sheet_set_cell(grid.sheet, 2, 199, "", nullptr);
    set(29, 19, "x");  // 30 columns x 20 rows: landscape
    grid.compute_page_breaks(0, 0, cols, rows);
    EXPECT_EQ(cols, (std::vector<int32_t>{11, 23, 29}));
}

TEST_F(Pagination, FitToPages) {
    grid.orientation = kOrientPortrait;
    set(26, 89, "x");  // 27 columns (3 pages across) x 90 rows (2 pages down)
    // At 30 % the 27 columns take 27 * 63 * 0.3 = 510.3 of the 576 points available; at 35 % they
    // would need 595.4.
    EXPECT_TRUE(grid.fit_to_pages(1, 1));
    EXPECT_EQ(grid.scale_percent, 30);
    EXPECT_EQ(grid.status_text, "Fit to 1x1 pages (30%)");
    EXPECT_TRUE(grid.fit_to_pages(0, -5));  // raised to one page each way
    EXPECT_EQ(grid.scale_percent, 30);
    // These counts do not fit in 32 bits. Plenty of room gives 100 %, so fitting does not enlarge
    // the sheet.
    EXPECT_TRUE(grid.fit_to_pages(99999999999, 99999999999));
    EXPECT_EQ(grid.scale_percent, 100);

    kstv_sheet_set_cell(grid.sheet, 26, 89, "", nullptr);
    set(224, 0, "x");  // 225 columns: 25 pages across
    // Even at 10 % the 225 columns need 1417.5 points, far more than one page. The odd value 77
    // shows that a failed fit keeps the earlier scale.
    grid.scale_percent = 77;
    EXPECT_FALSE(grid.fit_to_pages(1, 1));
    EXPECT_EQ(grid.status_text, "Could not fit to that size");
    EXPECT_EQ(grid.scale_percent, 77);
}

class PrintForms : public PagesTest {};

TEST_F(PrintForms, EditPrintRangesReadsOrKeeps) {
    grid.print_area = Span4{1, 1, 3, 3};
    grid.print_titles = Span4{0, 1, 0, 0};
    // An unreadable area refuses the whole form, so the titles stay as they were although both of
    // their texts are valid.
    EXPECT_FALSE(grid.apply_print_ranges("!!", "5:6", "C:D"));
    EXPECT_EQ(grid.status_text, "Invalid print range");
    EXPECT_EQ(grid.print_area, (Span4{1, 1, 3, 3}));
    EXPECT_EQ(grid.print_titles, (Span4{0, 1, 0, 0}));

    EXPECT_TRUE(grid.apply_print_ranges(" B2:A1\t", "99999999999", "ZZZZZZZZ"));
    EXPECT_EQ(grid.print_area, (Span4{0, 0, 1, 1}));
    EXPECT_EQ(grid.print_titles, (Span4{0, 1, 0, 0}));  // unreadable titles stay
    EXPECT_EQ(grid.status_text, "Print ranges updated");

    // An empty area text clears the area, unlike an unreadable one. The area is stored as first
    // column, first row, last column, last row, but the titles as the row pair followed by the
    // column pair.
    EXPECT_TRUE(grid.apply_print_ranges("", "3:1", "$c:$a"));
    EXPECT_EQ(grid.print_area, Span4{});
    EXPECT_EQ(grid.print_titles, (Span4{0, 2, 0, 2}));

    // Empty title texts clear their pairs, where unreadable ones kept them above.
    EXPECT_TRUE(grid.apply_print_ranges("A1", "", ""));
    EXPECT_EQ(grid.print_area, (Span4{0, 0, 0, 0}));
    EXPECT_EQ(grid.print_titles, Span4{});
}

// This form treats the two pairs separately: a text that cannot be read sets its own pair to -1,
// -1 and leaves the other pair to its own text.
TEST_F(PrintForms, PrintTitlesClearAnUnreadablePair) {
    set(5, 9, "x");  // used to F10
    grid.apply_print_titles("$1:$2", "");
    EXPECT_EQ(grid.print_titles, (Span4{0, 1, -1, -1}));
    EXPECT_EQ(grid.status_text, "Print titles set");
    kstv_sheet* owner = nullptr;
    int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    // Setting titles also defines a sheet name. Rows 1 to 2 are stretched over the used columns A
    // to F, which is why the F10 cell was written first.
    ASSERT_EQ(kstv_sheet_lookup_name("Print_Titles", &owner, &c1, &r1, &c2, &r2), 0);
    EXPECT_EQ(owner, grid.sheet);
    EXPECT_EQ((std::vector<int32_t>{c1, r1, c2, r2}), (std::vector<int32_t>{0, 0, 5, 1}));  // A1:F2

    grid.apply_print_titles("99999999999", "B:C");
    EXPECT_EQ(grid.print_titles, (Span4{-1, -1, 1, 2}));
    grid.apply_print_titles("1:2", "ZZZZZZZZ");
    EXPECT_EQ(grid.print_titles, (Span4{0, 1, -1, -1}));
    grid.apply_print_titles("", "");
    EXPECT_EQ(grid.print_titles, Span4{});
    EXPECT_EQ(grid.status_text, "Print titles cleared");
    // A result other than 0 means the name is gone; only the return code matters, so no outputs
    // are passed.
    EXPECT_NE(kstv_sheet_lookup_name("Print_Titles", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(PrintForms, TitlesFollowTheirSheet) {
    grid.apply_print_titles("1:2", "");
    grid.print_area = Span4{0, 0, 4, 4};
    // The new sheet becomes the active one and starts without titles, while the print area stays
    // as set. Going back to sheet 0 must bring its titles back.
    grid.add_sheet();
    EXPECT_EQ(grid.print_titles, Span4{});
    EXPECT_EQ(grid.print_area, (Span4{0, 0, 4, 4}));
    grid.switch_sheet(0);
    EXPECT_EQ(grid.print_titles, (Span4{0, 1, -1, -1}));
}

TEST_F(PrintForms, ScaleTexts) {
    // A refused scale is stored as 0, which stands for auto-fit, so 5 does not become the nearest
    // allowed value.
    grid.apply_scale_text("5");
    EXPECT_EQ(grid.scale_percent, 0);
    EXPECT_EQ(grid.status_text, "Scale: auto-fit");
    grid.apply_scale_text("400");
    EXPECT_EQ(grid.scale_percent, 400);
    EXPECT_EQ(grid.status_text, "Scale: 400%");
    grid.spanish = true;
    grid.apply_scale_text("99999999999");
    EXPECT_EQ(grid.scale_percent, 0);
    EXPECT_EQ(grid.status_text, "Escala: automática");
}

}  // namespace
}  // namespace kestova::calc::test
