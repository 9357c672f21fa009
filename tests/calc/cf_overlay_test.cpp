// The conditional-format layer: colour blending, comparison texts (also hostile ones), scales,
// bars, icons and highlighting rules painted under the cells and probed by pixel, statistics
// cached by the data revision and walked only where cells are, and the status-bar indicator.
#include <cmath>
#include <limits>

#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

class CfOverlay : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        render();   // the first frame gives navigation the view's counts
        go("M20");  // the active cell's tint stays out of the probed cells
    }
    void render() {
        pixels.assign(static_cast<size_t>(kWidth) * 720, 0);
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_grid, kWidth, 720, 1, &grid, pixels.data()), KSTV_OK);
    }
    uint32_t at(float x, float y) const {
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }
    // A pixel near the left of a cell, clear of right-aligned numbers and of the gridlines.
    uint32_t probe(int32_t col, int32_t row, float dx = 4) const { return at(cell_x(col) + dx, cell_y(row) + 4); }
    static float cell_x(int32_t col) { return 42.0f + 84.0f * static_cast<float>(col); }
    static float cell_y(int32_t row) { return 48.0f + 22.0f * static_cast<float>(row); }
    void add(int32_t kind, const char* range, double value = 0, int32_t n = 0, const char* formula = "",
             int32_t color = 0) {
        CfRule rule;
        rule.kind = kind;
        ASSERT_TRUE(grid.parse_range(range, &rule.first_col, &rule.first_row, &rule.last_col, &rule.last_row));
        rule.value = value;
        rule.n = n;
        rule.formula = formula;
        rule.color_index = color;
        grid.cf_rules.push_back(rule);
    }
    void column(const std::vector<const char*>& values, int32_t col = 0) {
        for (size_t i = 0; i < values.size(); ++i)
            kstv_sheet_set_cell(grid.sheet, col, static_cast<int32_t>(i), values[i], nullptr);
    }
    bool highlighted(int32_t col, int32_t row) const { return probe(col, row) != 0xFFFFFFFFu; }

    static constexpr int32_t kWidth = 1280;
    std::vector<uint32_t> pixels;
};

TEST(CfFormat, ColourBlending) {
    EXPECT_EQ(lerp_color(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080u);
    EXPECT_EQ(lerp_color(0xFF102030, 0xFF405060, 0), 0xFF102030u);
    EXPECT_EQ(lerp_color(0xFF102030, 0xFF405060, 1), 0xFF405060u);
    EXPECT_EQ(lerp_color(0xFF102030, 0xFF405060, -3), 0xFF102030u);
    EXPECT_EQ(lerp_color(0xFF102030, 0xFF405060, 7), 0xFF405060u);
    EXPECT_EQ(lerp_color(0xFF102030, 0xFF405060, std::nan("")), 0xFF102030u);
    EXPECT_EQ(lerp_color(0x00FF0000, 0xFF0000FF, 0.5), 0x80800080u);
    size_t count = 0;
    const CfScalePreset* presets = cf_scale_presets(&count);
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(presets[0].a, 0xFFF8696Bu);
    EXPECT_EQ(presets[5].b, 0xFFFFC77Au);
    uint32_t bar = 0, background = 0;
    cf_bar_colors(9, &bar, &background);
    EXPECT_EQ(bar, 0x66638EC6u) << "an index out of 1..5 takes the first colours";
    cf_bar_colors(3, &bar, &background);
    EXPECT_EQ(bar, 0x66FFB44Cu);
    EXPECT_EQ(background, 0x14808080u);
}

TEST(CfFormat, ComparisonTexts) {
    const struct { const char* text; int32_t op; double number; } cases[] = {
        {"=>=5", 1, 5}, {">=5", 1, 5}, {"5", 6, 0}, {"=5", 6, 0}, {"==5", 4, 5},
        {" <> 3 ", 5, 3}, {"!=2", 5, 2}, {"<=-1.5", 3, -1.5}, {"\t>\r\n 1e3\n", 0, 1000}, {"<0", 2, 0},
        {"", 6, 0}, {"   ", 6, 0}, {"=", 6, 0}, {">", 6, 0}, {">=abc", 6, 0}, {">=5x", 6, 0},
        {">=1e999", 6, 0}, {">=nan", 6, 0}, {">=inf", 6, 0}, {"=>>5", 6, 0}, {"===5", 6, 0},
        {">= 5 5", 6, 0}, {">=0x10", 6, 0}, {"=<>7", 5, 7},
    };
    for (const auto& c : cases) {
        double number = -42;
        EXPECT_EQ(parse_cf_comparison(c.text, &number), c.op) << "[" << c.text << "]";
        if (c.op != 6) EXPECT_EQ(number, c.number) << c.text;
        else EXPECT_EQ(number, -42) << c.text;
    }
    // A long hostile text is refused without trouble.
    EXPECT_EQ(parse_cf_comparison(">=" + std::string(100000, '9') + "x", nullptr), 6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(cf_compare(4, nan, 1));
    EXPECT_TRUE(cf_compare(5, nan, 1));
    EXPECT_FALSE(cf_compare(0, nan, 1));
    EXPECT_TRUE(cf_compare(3, 2, 2));
    EXPECT_FALSE(cf_compare(9, 2, 2));
}

TEST_F(CfOverlay, TwoAndThreeColourScales) {
    column({"1", "2", "3"});
    column({"1", "2", "3"}, 1);
    column({"4", "4"}, 2);  // all equal: every cell takes the last colour
    add(0, "A1:A3");
    add(4, "B1:B3", 0, 0, "", 2);
    add(0, "C1:C2", 0, 0, "", 1);
    render();
    size_t n = 0;
    const CfScalePreset* p = cf_scale_presets(&n);
    EXPECT_EQ(probe(0, 0), p[0].a);
    EXPECT_EQ(probe(0, 1), lerp_color(p[0].a, p[0].c, 0.5));
    EXPECT_EQ(probe(0, 2), p[0].c);
    EXPECT_EQ(probe(1, 0), p[2].a);
    EXPECT_EQ(probe(1, 1), p[2].b);
    EXPECT_EQ(probe(1, 2), p[2].c);
    EXPECT_EQ(probe(2, 0), p[1].c);
    EXPECT_EQ(probe(2, 1), p[1].c);
    EXPECT_EQ(probe(0, 3), 0xFFFFFFFFu) << "below the range";
    EXPECT_EQ(at(cell_x(1) - 1, cell_y(0) + 10), 0xFFD4D4D4u) << "gridlines drawn over the scale";
}

TEST_F(CfOverlay, TopAndBottomNAverageAndGreaterThan) {
    // Ten distinct values in no order.
    column({"7", "2", "10", "5", "1", "9", "3", "8", "6", "4"});
    add(5, "A1:A10", 0, 3);
    render();
    int32_t lit = 0;
    for (int32_t r = 0; r < 10; ++r) {
        const bool on = highlighted(0, r);
        lit += on;
        const double v = kstv_sheet_cell_number(grid.sheet, 0, r);
        EXPECT_EQ(on, v >= 8) << v;
    }
    EXPECT_EQ(lit, 3) << "Top 3 of 10 highlights exactly three cells";

    const struct { int32_t kind; double value; int32_t n; int32_t expected; } cases[] = {
        {6, 0, 2, 2},   // bottom 2: 1 and 2
        {5, 0, 0, 10},  // N 0 behaves as top 10
        {7, 0, 0, 5},   // above the average 5.5
        {8, 0, 0, 5},
        {3, 7, 0, 3},   // greater than 7
        {5, 0, 50, 10}, // N past the count takes every value
    };
    for (const auto& c : cases) {
        grid.cf_rules.clear();
        add(c.kind, "A1:A10", c.value, c.n);
        render();
        int32_t count = 0;
        for (int32_t r = 0; r < 10; ++r) count += highlighted(0, r);
        EXPECT_EQ(count, c.expected) << c.kind << " " << c.n;
    }
    // Ties at the threshold are all highlighted.
    column({"5", "5", "5", "1"}, 2);
    grid.cf_rules.clear();
    add(5, "C1:C4", 0, 2);
    render();
    EXPECT_TRUE(highlighted(2, 0) && highlighted(2, 1) && highlighted(2, 2));
    EXPECT_FALSE(highlighted(2, 3));
}

// A file's highlighting rule paints in its own format: its fill, or only its text colour.
TEST_F(CfOverlay, AFilesRuleFormatPaintsAsItsOwn) {
    column({"12", "3", "20"});
    add(3, "A1:A3", 10);
    grid.cf_rules.back().fill = 0xFF00B050u;
    add(10, "A1:A3", 0, 0, "<5");
    grid.cf_rules.back().font_color = 0xFF0000FFu;
    render();
    EXPECT_EQ(probe(0, 0), 0xFF00B050u);
    EXPECT_EQ(probe(0, 2), 0xFF00B050u);
    EXPECT_EQ(probe(0, 1), 0xFFFFFFFFu) << "a rule with only a text colour fills nothing";
    // The text colour shows in the digits of A2, and in no other cell's.
    auto blue_pixels = [&](int32_t row) {
        int32_t n = 0;
        for (float y = cell_y(row) + 2; y < cell_y(row) + 20; ++y)
            for (float x = cell_x(0) + 40; x < cell_x(0) + 82; ++x) {
                const uint32_t p = at(x, y);
                n += (p & 0xFFu) > 0xC0u && ((p >> 8) & 0xFFu) < 0x60u && ((p >> 16) & 0xFFu) < 0x60u;
            }
        return n;
    };
    EXPECT_GT(blue_pixels(1), 5);
    EXPECT_EQ(blue_pixels(0), 0);
    EXPECT_EQ(blue_pixels(3), 0);
    // A cell's own text colour gives way to the rule's.
    CellStyle red_text;
    red_text.font_color = 0xFFFF0000u;
    grid.cell_styles[cell_key(0, 1)] = red_text;
    render();
    EXPECT_GT(blue_pixels(1), 5);
}

TEST_F(CfOverlay, DataBarsAndIcons) {
    column({"5", "10", "0", "-3", "0.0001"});
    add(1, "A1:A5");
    column({"0", "50", "100"}, 2);
    add(2, "C1:C3", 0, 1);
    column({"0", "50", "100"}, 4);
    add(2, "E1:E3", 0, 0);
    render();
    uint32_t bar = 0, background = 0;
    cf_bar_colors(0, &bar, &background);
    // The 10 cell is barred across its width less 1 px, the 5 cell half of that.
    EXPECT_EQ(probe(0, 1, 81), probe(0, 1, 4));
    EXPECT_NE(probe(0, 0, 30), probe(0, 0, 60)) << "the half bar ends near 41.5 px";
    EXPECT_EQ(probe(0, 0, 30), probe(0, 1, 30));
    EXPECT_EQ(probe(0, 2, 4), probe(0, 3, 4)) << "0 and negatives: background tint only";
    EXPECT_NE(probe(0, 2, 4), 0xFFFFFFFFu);
    EXPECT_EQ(probe(0, 4, 1), probe(0, 1, 1)) << "a tiny value still shows a 2 px bar";
    EXPECT_EQ(probe(0, 4, 3), probe(0, 2, 3));
    // Circles: red, amber, green at the icon's centre (3 px in, 12 px square centred in 22).
    const uint32_t icon_center[3] = {at(cell_x(2) + 9, cell_y(0) + 11), at(cell_x(2) + 9, cell_y(1) + 11),
                                     at(cell_x(2) + 9, cell_y(2) + 11)};
    EXPECT_EQ(icon_center[0], 0xFFE53935u);
    EXPECT_EQ(icon_center[1], 0xFFFFC107u);
    EXPECT_EQ(icon_center[2], 0xFF4CAF50u);
    // Arrows: the up triangle is filled near its bottom corners, the down one near its top ones.
    EXPECT_EQ(at(cell_x(4) + 5, cell_y(2) + 15), 0xFF4CAF50u);
    EXPECT_EQ(at(cell_x(4) + 5, cell_y(0) + 7), 0xFFE53935u);
    EXPECT_EQ(at(cell_x(4) + 5, cell_y(0) + 15), 0xFFFFFFFFu);
    // Rows under 11 px get no icons.
    grid.row_heights[0] = 10;
    render();
    EXPECT_EQ(at(cell_x(2) + 8, cell_y(0) + 5), 0xFFFFFFFFu);
}

TEST_F(CfOverlay, DuplicatesCompareShownTextsAndFormulaRules) {
    column({"1", "1", "x", "x", "y", "7"});
    grid.number_formats[cell_key(0, 0)] = kFormatNumber;  // "1.00", unlike the "1" below it
    add(9, "A1:A1048576");
    column({"4", "5", "6", "=B1+B2"}, 1);
    add(10, "B1:B4", 0, 0, "=>=5");
    column({"4", "5", "6"}, 2);
    add(10, "C1:C3", 0, 0, "5");
    render();
    EXPECT_FALSE(highlighted(0, 0));
    EXPECT_FALSE(highlighted(0, 1));
    EXPECT_TRUE(highlighted(0, 2));
    EXPECT_TRUE(highlighted(0, 3));
    EXPECT_FALSE(highlighted(0, 4));
    EXPECT_FALSE(highlighted(0, 6)) << "empty cells are no duplicates";
    EXPECT_FALSE(highlighted(1, 0));
    EXPECT_TRUE(highlighted(1, 1));
    EXPECT_TRUE(highlighted(1, 2));
    EXPECT_TRUE(highlighted(1, 3)) << "a formula cell compares with its number";
    for (int32_t r = 0; r < 3; ++r) EXPECT_FALSE(highlighted(2, r)) << "\"5\" makes the rule inactive";
}

TEST_F(CfOverlay, TextOnlyRangesDrawNothing) {
    column({"a", "b", "c"});
    for (int32_t kind : {0, 1, 2, 4, 5, 6, 7, 8}) add(kind, "A1:A3");
    render();
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(probe(0, r), 0xFFFFFFFFu) << r;
    EXPECT_FALSE(grid.cf_rule_stats(0, grid.cf_rules[0]).valid);
}

TEST_F(CfOverlay, StatisticsAreCachedByRevisionAndClippedToUsedCells) {
    column({"3", "9", "=A1*2"});
    add(0, "A1:XFD1048576");  // the whole sheet: only the used cells are walked
    const CfRuleStats& first = grid.cf_rule_stats(0, grid.cf_rules[0]);
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first.min, 3);
    EXPECT_EQ(first.max, 9);
    EXPECT_EQ(first.average, 6);
    ASSERT_EQ(grid.cf_cache.size(), 1u);
    const uint64_t revision = grid.cf_cache[0].revision;
    // Unchanged data and rule: the cached record, not a new walk.
    grid.cf_cache[0].stats.max = 1234;
    EXPECT_EQ(grid.cf_rule_stats(0, grid.cf_rules[0]).max, 1234);
    // A cell edit raises the revision and the statistics follow.
    set("A2", "20");
    EXPECT_NE(kstv_sheet_data_revision(grid.sheet), revision);
    EXPECT_EQ(grid.cf_rule_stats(0, grid.cf_rules[0]).max, 20);
    // So does a change of the rule.
    grid.cf_cache[0].stats.max = 1234;
    grid.cf_rules[0].last_row = 0;
    EXPECT_EQ(grid.cf_rule_stats(0, grid.cf_rules[0]).max, 3);
    double lo = 0, hi = 0;
    EXPECT_TRUE(grid.cf_range_min_max(grid.cf_rules[0], &lo, &hi));
    EXPECT_EQ(hi, 3);
    CfRule empty_range;
    empty_range.first_col = empty_range.last_col = 5;
    EXPECT_FALSE(grid.cf_range_min_max(empty_range, &lo, &hi));
    // The rule list travels with the sheet and the undo snapshot.
    grid.record_undo();
    EXPECT_EQ(grid.undo_stack.back().cf_rules.size(), 1u);
    grid.sheets.push_back(grid.make_sheet("Sheet2", false));
    grid.switch_sheet(1);
    EXPECT_TRUE(grid.cf_rules.empty());
    grid.switch_sheet(0);
    EXPECT_EQ(grid.cf_rules.size(), 1u);
}

TEST_F(CfOverlay, StatusBarCountsTheRules) {
    EXPECT_EQ(grid.status_indicators().size(), 1u);
    add(0, "A1:A3");
    add(9, "B1:B3");
    grid.frozen_rows = 1;
    for (bool es : {false, true}) {
        grid.spanish = es;
        const std::vector<std::string> texts = grid.status_indicators();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[1], es ? "Reglas CF: 2" : "CF rules: 2");
        EXPECT_EQ(texts[2], es ? "Inmoviliz.: 1f x 0c" : "Frozen: 1r x 0c");
    }
}

}  // namespace
}  // namespace kestova::calc::test
