// Charts and drawing objects over the grid, rendered off-screen and probed by pixel: charts at
// their frames whatever the scroll, pictures at their anchor cells, objects of scrolled-out
// anchors left out, selection marks and the boxes published for the mouse, metafile playback, the
// URI decorations, and damaged records that draw nothing and never crash.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fstream>
#include <iterator>

#include "calc_support.hpp"
#include "chart_render.hpp"
#include "picture_objects.hpp"

namespace kestova::calc::test {
namespace {

void paint_objects_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

constexpr uint32_t kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
constexpr uint32_t kSelection = 0xFF137E43, kDeleteRed = 0xFFE04F4F;

std::shared_ptr<const std::vector<uint32_t>> solid(int32_t w, int32_t h, uint32_t colour) {
    return std::make_shared<const std::vector<uint32_t>>(static_cast<size_t>(w) * static_cast<size_t>(h), colour);
}

// A framed picture of one colour anchored at a cell.
DrawObject picture(int32_t col, int32_t row, float x, float y, float w, float h, uint32_t colour = kBlue) {
    return solid_object(col, row, x, y, w, h, colour, "/pictures/photo.png");
}

Chart chart(int32_t kind, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    Chart c;
    c.kind = kind;
    c.first_col = c0;
    c.first_row = r0;
    c.last_col = c1;
    c.last_row = r1;
    c.x = 300;
    c.y = 150;
    c.width = 360;
    c.height = 240;
    c.title = "Ventas";
    c.show_legend = true;
    return c;
}

class Objects : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        render();
    }
    void render(int32_t w = 1280, int32_t h = 720, float s = 1) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_objects_grid, w, h, s, &grid, pixels.data()), KSTV_OK);
    }
    uint32_t at(float x, float y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    int32_t count(uint32_t colour, float x0 = 0, float y0 = 0, float x1 = -1, float y1 = -1) const {
        if (x1 < 0) x1 = static_cast<float>(width);
        if (y1 < 0) y1 = static_cast<float>(height);
        int32_t n = 0;
        for (int32_t y = static_cast<int32_t>(y0); y < static_cast<int32_t>(y1); ++y)
            for (int32_t x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1); ++x)
                if (at(static_cast<float>(x), static_cast<float>(y)) == colour) ++n;
        return n;
    }
    // Pixels much darker than the background: drawn text.
    int32_t dark(float x0, float y0, float x1, float y1) const {
        int32_t n = 0;
        for (int32_t y = static_cast<int32_t>(y0); y < static_cast<int32_t>(y1); ++y)
            for (int32_t x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1); ++x)
                if (((at(static_cast<float>(x), static_cast<float>(y)) >> 8) & 0xFF) < 0x80) ++n;
        return n;
    }
    // Leftmost and rightmost column of dark pixels in a band; -1, -1 when none.
    std::pair<int32_t, int32_t> dark_span(float x0, float y0, float x1, float y1) const {
        int32_t lo = -1, hi = -1;
        for (int32_t x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1); ++x)
            if (dark(static_cast<float>(x), y0, static_cast<float>(x + 1), y1) > 0) {
                if (lo < 0) lo = x;
                hi = x;
            }
        return {lo, hi};
    }
    void numbers_in_a(std::initializer_list<const char*> values) {
        int32_t r = 1;
        for (const char* v : values) set(("A" + std::to_string(r++)).c_str(), v);
    }
    // Cell corners at scale 1 with default sizes and no scrolling.
    static float cell_x(int32_t col) { return 42.0f + 84.0f * static_cast<float>(col); }
    static float cell_y(int32_t row) { return 48.0f + 22.0f * static_cast<float>(row); }

    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
};

// ---- Chart helpers ----

TEST(ChartScale, RoundStepsThatHoldZero) {
    const struct { double min, max, lo, hi, step; } cases[] = {
        {7, 7, 0, 8, 2},        // one value of 7: four intervals of 2
        {0, 0, 0, 1, 0.5},      // all zero
        {1, 3, 0, 3, 1},
        {-5, 12, -5, 15, 5},    // negatives stretch the axis below 0
        {-40, -10, -40, 0, 10},
    };
    for (const auto& c : cases) {
        const NiceScale n = nice_scale(c.min, c.max);
        EXPECT_DOUBLE_EQ(n.lo, c.lo) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(n.hi, c.hi) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(n.step, c.step) << c.min << ".." << c.max;
    }
    // Values at the limits of a double still give a usable scale.
    const NiceScale wide = nice_scale(-1.7e308, 1.7e308);
    EXPECT_TRUE(std::isfinite(wide.lo) && std::isfinite(wide.hi) && wide.step > 0);
}

TEST(ChartScale, ValueTextsAndPalette) {
    const struct { double v; const char* text; } cases[] = {
        {2.5, "2.5"}, {3, "3"}, {0.125, "0.125"}, {-0.5, "-0.5"}, {1e6, "1000000"},
        {std::numeric_limits<double>::infinity(), "#NUM!"}, {std::nan(""), "#NUM!"},
    };
    for (const auto& c : cases) EXPECT_EQ(chart_value_text(c.v), c.text) << c.v;
    EXPECT_EQ(chart_palette(0), 0xFF4472C4u);
    EXPECT_EQ(chart_palette(12), chart_palette(0)) << "more than 12 points reuse the palette";
    EXPECT_EQ(chart_palette(13), 0xFFED7D31u);
    EXPECT_STREQ(chart_kind_name(6, true), "Anillo");
    EXPECT_STREQ(chart_kind_name(6, false), "Doughnut");
    EXPECT_STREQ(chart_kind_name(9, false), "");
}

TEST_F(Objects, SeriesOnePointPerNumericRowLabelledByTheFirstColumn) {
    set("A1", "Norte");
    set("B1", "4");
    set("C1", "1");
    set("A2", "Sur");
    set("B2", "texto");  // a row without numbers gives no point
    set("B3", "=2*3");   // an empty label takes the ordinal among kept points
    set("A4", "Oeste");
    set("B4", "-2");
    Chart c = chart(0, 0, 0, 2, 3);
    c.first_col_labels = 1;
    const ChartSeries s = extract_chart_series(grid.sheet, c);
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[0].label, "Norte");
    EXPECT_DOUBLE_EQ(s.points[0].value, 5);
    EXPECT_EQ(s.points[1].label, "2");
    EXPECT_DOUBLE_EQ(s.points[1].value, 6);
    EXPECT_EQ(s.points[2].label, "Oeste");
    EXPECT_DOUBLE_EQ(s.min, -2);
    EXPECT_DOUBLE_EQ(s.max, 6);
    EXPECT_TRUE(s.has_negative);

    // A single column never takes labels; an inverted range reads the same cells.
    Chart single = chart(0, 1, 3, 1, 0);
    single.first_col_labels = 1;
    const ChartSeries t = extract_chart_series(grid.sheet, single);
    ASSERT_EQ(t.points.size(), 3u);
    EXPECT_EQ(t.points[0].label, "1");
    EXPECT_DOUBLE_EQ(t.points[0].value, 4);

    // A whole-sheet range reads only the used cells (it would be 1.7e10 cells otherwise).
    const ChartSeries all = extract_chart_series(grid.sheet, chart(0, 0, 0, kMaxCol, kMaxRow));
    EXPECT_EQ(all.points.size(), 3u);
    // Ranges outside the sheet are clamped into it; a range past the used cells has no points.
    EXPECT_EQ(extract_chart_series(grid.sheet, chart(0, -50, -9, -1, -1)).points.size(), 0u);
    EXPECT_EQ(extract_chart_series(grid.sheet, chart(0, 20, 20, 1 << 30, 1 << 30)).points.size(), 0u);
}

// ---- Charts in the frame ----

TEST_F(Objects, ColumnChartAtItsFrameStaysWhenTheSheetScrolls) {
    numbers_in_a({"1", "2", "3"});
    grid.charts = {chart(0, 0, 0, 0, 2)};
    render();
    // Plot 350..650 x 172..362; values 1, 2, 3 on an axis 0..3; slots of 100, bars 64 wide.
    EXPECT_EQ(at(400, 340), chart_palette(0)) << "first bar";
    EXPECT_EQ(at(400, 260), 0xFFFFFFFFu) << "above the first bar";
    EXPECT_EQ(at(500, 300), chart_palette(1));
    EXPECT_EQ(at(600, 180), chart_palette(2)) << "the third bar reaches the top of the plot";
    EXPECT_GT(dark(300, 150, 660, 172), 20) << "title";
    EXPECT_EQ(at(298, 300), 0xFFFFFFFFu) << "cells left of the frame";

    grid.scroll_row = 40;
    grid.scroll_col = 5;
    render();
    EXPECT_EQ(at(400, 340), chart_palette(0)) << "charts do not scroll with the cells";
    EXPECT_EQ(at(600, 180), chart_palette(2));

    // Selected: the green bars inside the frame, the delete button and the resize grip.
    EXPECT_EQ(at(300, 250), 0xFFFFFFFFu);
    grid.selected_chart = 0;
    render();
    EXPECT_EQ(at(300, 250), kSelection);
    EXPECT_EQ(at(641, 162), kDeleteRed);
    EXPECT_EQ(at(655, 388), kSelection);
    EXPECT_TRUE(chart_hit_button(grid.charts[0], grid.view_x, grid.view_y, grid.scale, 648, 162));
    EXPECT_FALSE(chart_hit_button(grid.charts[0], grid.view_x, grid.view_y, grid.scale, 600, 162));
    EXPECT_TRUE(chart_hit_resize(grid.charts[0], grid.view_x, grid.view_y, grid.scale, 655, 385));
    EXPECT_FALSE(chart_hit_resize(grid.charts[0], grid.view_x, grid.view_y, grid.scale, 640, 385));
    EXPECT_EQ(grid.chart_at(500, 300), 0);
}

TEST_F(Objects, ChartFollowsTheScale) {
    numbers_in_a({"1", "2", "3"});
    grid.charts = {chart(0, 0, 0, 0, 2)};
    render(1600, 900, 1.5f);
    // At 1.5 the frame is 450..990 x 225..585 and the plot 525..975 x 258..543.
    EXPECT_EQ(at(600, 520), chart_palette(0));
    EXPECT_EQ(at(900, 270), chart_palette(2));
}

TEST_F(Objects, ChartsClipToTheGridColumnBetweenFormulaBarAndTabStrip) {
    numbers_in_a({"5", "5", "5"});
    // One chart reaching up over the formula bar, one down over the tab strip and the status bar,
    // one right over the assistant strip.
    Chart up = chart(0, 0, 0, 0, 2), down = up, right = up;
    up.x = 100;
    up.y = -100;
    down.x = 100;
    down.y = 560;
    right.x = 1000;
    right.y = 200;
    right.width = 400;
    grid.charts = {up, down, right};
    render();
    const uint32_t bar = chart_palette(0);
    EXPECT_EQ(count(bar, 0, 0, 1280, 26), 0) << "formula bar";
    EXPECT_GT(count(bar, 0, 26, 1280, 100), 0) << "the part below the formula bar shows";
    EXPECT_EQ(count(bar, 0, 670, 1280, 720), 0) << "tab strip and status bar";
    EXPECT_GT(count(bar, 0, 600, 1280, 670), 0) << "the bars above the tab strip show";
    EXPECT_EQ(at(150, 710), 0xFF0E4A8Cu) << "status bar";
    EXPECT_EQ(count(bar, 1254, 0, 1280, 720), 0) << "assistant strip";
    EXPECT_GT(count(bar, 1000, 200, 1254, 440), 0);
}

TEST_F(Objects, PieSlicesSkipNegativeValuesButKeepTheirColours) {
    numbers_in_a({"1", "-2", "3"});
    for (int32_t kind : {2, 6}) {
        grid.charts = {chart(kind, 0, 0, 0, 2)};
        render();
        // Centre (420, 276), radius 100; the first slice is the quarter from the top clockwise.
        EXPECT_EQ(at(480, 216), chart_palette(0)) << kind;
        EXPECT_EQ(at(360, 336), chart_palette(2)) << kind;
        EXPECT_EQ(count(chart_palette(1), 300, 150, 660, 390), 0) << "the negative point has no slice or legend row";
        EXPECT_GT(count(chart_palette(0), 540, 150, 660, 260), 20) << "legend swatch";
        EXPECT_EQ(at(420, 286) == 0xFFFFFFFFu, kind == 6) << "only the doughnut has a white centre";
    }
}

TEST_F(Objects, EveryKindDrawsInsideItsFrameOnly) {
    numbers_in_a({"4", "-1", "7", "2"});
    for (int32_t kind = 0; kind <= 9; ++kind) {
        grid.charts = {chart(kind, 0, 0, 0, 3)};
        render();
        // Each kind puts series colours in the frame; nothing spills out of it.
        int32_t coloured = 0;
        for (int32_t i = 0; i < 4; ++i) coloured += count(chart_palette(i), 300, 150, 660, 390);
        EXPECT_EQ(coloured > 50, kind <= 8) << "kind " << kind;
        for (int32_t i = 0; i < 4; ++i) {
            // Cells around the frame (header texts are left out: their grey can match a palette grey).
            EXPECT_EQ(count(chart_palette(i), 42, 48, 298, 662), 0) << "kind " << kind;
            EXPECT_EQ(count(chart_palette(i), 665, 48, 1246, 662), 0) << "kind " << kind;
            EXPECT_EQ(count(chart_palette(i), 298, 48, 665, 148), 0) << "kind " << kind;
            EXPECT_EQ(count(chart_palette(i), 298, 394, 665, 662), 0) << "kind " << kind;
        }
    }
}

// Blend of a translucent ARGB colour over white, as the canvas composes it.
uint32_t over_white(uint32_t argb) {
    const double a = static_cast<double>(argb >> 24) / 255.0;
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double c = static_cast<double>((argb >> shift) & 0xFF) * a + 255.0 * (1 - a);
        out |= static_cast<uint32_t>(std::lround(c)) << shift;
    }
    return out;
}

bool near(uint32_t got, uint32_t want, int tolerance = 3) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(Objects, EachKindPutsItsColoursAtTheComputedPlaces) {
    numbers_in_a({"1", "2", "3"});
    // Frame 300..660 x 150..390 at scale 1; the plot kinds use 350..650 x 172..362 on an axis 0..3
    // (step 1), three slots of 100 centred at 400, 500, 600.
    auto y_of = [](double v) { return 362.0f - static_cast<float>(v) / 3 * 190; };
    auto cx = [](int i) { return 400.0f + 100.0f * static_cast<float>(i); };
    const uint32_t kSeries = 0xFF4472C4;
    struct Probe { float x, y; uint32_t colour; bool blended; };
    const double pi = 3.14159265358979;
    // Pie and doughnut: legend 120 wide, centre (420, 276), R 100; slices of 60, 120 and 180
    // degrees from the top, probed at 0.85 R on their middle angles, the legend swatches at x 545.
    auto slice = [&](double mid_degrees, int i) {
        const double a = mid_degrees * pi / 180;
        return Probe{420 + static_cast<float>(std::cos(a)) * 85, 276 + static_cast<float>(std::sin(a)) * 85,
                     chart_palette(i), false};
    };
    // Radar: centre (480, 277), R 89, spokes at -90, 30 and 150 degrees.
    auto spoke = [&](int i, double v) {
        const double a = (i * 120.0 - 90) * pi / 180, r = v / 3 * 89;
        return Probe{480 + static_cast<float>(std::cos(a) * r), 277 + static_cast<float>(std::sin(a) * r), kSeries,
                     false};
    };
    auto bubble_r = [](double v) { return 3 + static_cast<float>(std::sqrt(v / 3)) * (34.2f - 3); };
    const struct { int32_t kind; std::vector<Probe> probes; } cases[] = {
        {kChartColumn, {{cx(0), (y_of(1) + 362) / 2, chart_palette(0), false},
                        {cx(1), (y_of(2) + 362) / 2, chart_palette(1), false},
                        {cx(2), y_of(3) + 2, chart_palette(2), false},
                        {cx(0) + 34, 350, 0xFFFFFFFF, false}}},
        {kChartLine, {{cx(0), y_of(1), kSeries, false}, {cx(1), y_of(2), kSeries, false},
                      {cx(2), y_of(3) + 1, kSeries, false}, {cx(0), 350, 0xFFFFFFFF, false}}},
        {kChartPie, {slice(-60, 0), slice(30, 1), slice(180, 2), {550, 177, chart_palette(0), false},
                     {550, 192, chart_palette(1), false}}},
        {kChartBar, {{350 + 50, 172 + 0.5f * 190 / 3, chart_palette(0), false},
                     {350 + 100, 172 + 1.5f * 190 / 3, chart_palette(1), false},
                     {350 + 298, 172 + 2.5f * 190 / 3, chart_palette(2), false},
                     {350 + 150, 172 + 0.5f * 190 / 3, 0xFFFFFFFF, false}}},
        {kChartArea, {{cx(0), y_of(1), kSeries, false}, {cx(2), y_of(3) + 1, kSeries, false},
                      {450, 355, over_white(0x554472C4), true}, {cx(0) - 20, 355, 0xFFFFFFFF, false}}},
        {kChartScatter, {{cx(0), y_of(1), chart_palette(0), false}, {cx(1), y_of(2), chart_palette(1), false},
                         {cx(2), y_of(3) + 1, chart_palette(2), false}, {cx(0), y_of(1) + 6, 0xFFFFFFFF, false}}},
        {kChartDoughnut, {slice(-60, 0), slice(30, 1), slice(180, 2), {420, 276, 0xFFFFFFFF, false},
                          {420 + 50, 276, 0xFFFFFFFF, false}}},
        {kChartBubble, {{cx(0), y_of(1), chart_palette(0), false}, {cx(1), y_of(2), chart_palette(1), false},
                        {cx(2) + bubble_r(3) - 2, y_of(3) + 1, chart_palette(2), false},
                        {cx(0) + bubble_r(1) + 2, y_of(1) - 4, 0xFFFFFFFF, false}}},
        {kChartRadar, {spoke(0, 1), spoke(1, 2), spoke(2, 3), {480, 300, over_white(0x444472C4), true},
                       {455, 240, 0xFFFFFFFF, false}}},  // between the outer two rings
    };
    for (const auto& c : cases) {
        grid.charts = {chart(c.kind, 0, 0, 0, 2)};
        render();
        for (const Probe& p : c.probes) {
            const uint32_t got = at(p.x, p.y);
            if (p.blended) EXPECT_TRUE(near(got, p.colour)) << "kind " << c.kind << " at " << p.x << "," << p.y
                                                            << std::hex << ": " << got << " want " << p.colour;
            else EXPECT_EQ(got, p.colour) << "kind " << c.kind << " at " << p.x << "," << p.y;
        }
        // Line, area and radar draw in the series blue alone, not in the point colours.
        if (c.kind == kChartLine || c.kind == kChartArea || c.kind == kChartRadar) {
            EXPECT_EQ(count(chart_palette(1), 300, 150, 660, 390), 0) << c.kind;  // (palette 2 is a text grey)
        }
    }
}

TEST_F(Objects, PieWithoutAPositiveValueShowsOnlyTheGreyCircle) {
    numbers_in_a({"-1", "0", "-3"});
    for (int32_t kind : {kChartPie, kChartDoughnut}) {
        grid.charts = {chart(kind, 0, 0, 0, 2)};
        render();
        for (int32_t i : {0, 1, 3}) EXPECT_EQ(count(chart_palette(i), 300, 172, 660, 390), 0) << kind;
        EXPECT_EQ(at(420, 276), 0xFFFFFFFFu) << "no doughnut hole, no slice";
        // The outline crosses x = 420 at y = 176 and y = 376 and y = 276 at x = 320 and 520.
        for (auto [x, y, dx, dy] : {std::array<int, 4>{420, 176, 0, 1}, {420, 376, 0, 1}, {320, 276, 1, 0},
                                     {520, 276, 1, 0}}) {
            int32_t grey = 0;
            for (int d = -2; d <= 2; ++d) {
                const uint32_t p = at(static_cast<float>(x + d * dx), static_cast<float>(y + d * dy));
                const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (r == g && g == b && r >= 0x8A && r < 0xF0) ++grey;
            }
            EXPECT_GT(grey, 0) << kind << " outline near " << x << "," << y;
        }
        EXPECT_EQ(dark(380, 236, 460, 316), 0) << "no percentage text";
    }
}

TEST_F(Objects, BadChartRecordsDrawNothingHarmful) {
    set("A1", "solo texto");
    const struct { const char* what; Chart c; bool frame; bool message; } cases[] = {
        {"text only", chart(0, 0, 0, 0, 0), true, true},
        {"empty range", chart(1, 3, 3, 5, 9), true, true},
        {"inverted, negative range", chart(3, 5, -10, -3, -1), true, true},
        {"whole sheet of text", chart(8, 0, 0, kMaxCol, kMaxRow), true, true},
        {"zero width", [] { Chart c = chart(0, 0, 0, 0, 0); c.width = 0; return c; }(), false, false},
        {"negative height", [] { Chart c = chart(0, 0, 0, 0, 0); c.height = -50; return c; }(), false, false},
        {"not a number", [] { Chart c = chart(0, 0, 0, 0, 0); c.x = std::nanf(""); return c; }(), false, false},
    };
    for (const auto& c : cases) {
        grid.charts = {c.c};
        grid.selected_chart = 0;
        render();
        EXPECT_EQ(at(250, 300), 0xFFFFFFFFu) << c.what << ": the cells beside it";
        EXPECT_EQ(count(kSelection, 300, 200, 302, 300) > 0, c.frame) << c.what;
        EXPECT_EQ(dark(400, 250, 560, 285) > 10, c.message) << c.what << ": \"Sin datos numéricos\"";
    }
}

// ---- Drawing objects ----

TEST_F(Objects, PictureAtItsAnchorScaledButNotZoomed) {
    grid.objects = {picture(2, 4, 10, 5, 40, 30)};  // C5, box 220..260 x 141..171
    render();
    EXPECT_EQ(at(240, 156), kBlue);
    EXPECT_EQ(at(223, 144), kBlue);
    EXPECT_NE(at(216, 156), kBlue);
    EXPECT_NE(at(264, 156), kBlue);
    ASSERT_EQ(grid.object_rects.size(), 1u);
    EXPECT_FLOAT_EQ(grid.object_rects[0].x0, 220);
    EXPECT_FLOAT_EQ(grid.object_rects[0].y0, 141);
    EXPECT_FLOAT_EQ(grid.object_rects[0].x1, 260);
    EXPECT_FLOAT_EQ(grid.object_rects[0].y1, 171);
    EXPECT_EQ(grid.object_rects[0].code, 0);
    EXPECT_TRUE(grid.object_buttons.empty()) << "nothing selected";

    // Zoom moves the anchor with the cells; the box keeps its size.
    grid.zoom = 2;
    render();
    EXPECT_EQ(at(cell_x(0) + 2 * 84 * 2 + 30, cell_y(0) + 4 * 22 * 2 + 20), kBlue);  // 408, 244
    EXPECT_NE(at(440, 244), kBlue);
    grid.zoom = 1;

    // The scale enlarges box and offsets alike: C5 at 1.5 is (315, 204), the box 330..390 x 211.5..256.5.
    render(1280, 720, 1.5f);
    EXPECT_EQ(at(385, 250), kBlue);
    EXPECT_NE(at(325, 230), kBlue);
}

TEST_F(Objects, ObjectsOfScrolledOutAnchorsAreNotDrawn) {
    // Anchored at B2 and reaching far down and right, so its box would cover the view.
    const DrawObject big = picture(1, 1, 0, 0, 600, 500);
    const struct { int32_t frozen_cols, frozen_rows, scroll_col, scroll_row; bool drawn; } cases[] = {
        {0, 0, 0, 0, true},
        {0, 0, 0, 2, false},  // its row scrolled out above
        {0, 0, 2, 0, false},  // its column scrolled out to the left
        {0, 0, 1, 1, true},   // the anchor is the first shown cell
        {2, 2, 9, 30, true},  // frozen rows and columns keep it in view
        {0, 0, 0, 20, false},
    };
    for (const auto& c : cases) {
        grid.objects = {big};
        grid.frozen_cols = c.frozen_cols;
        grid.frozen_rows = c.frozen_rows;
        grid.scroll_col = c.scroll_col;
        grid.scroll_row = c.scroll_row;
        render();
        EXPECT_EQ(count(kBlue) > 1000, c.drawn) << c.scroll_col << "," << c.scroll_row;
        EXPECT_EQ(grid.object_rects.size(), c.drawn ? 1u : 0u);
    }
    // An anchor hidden by a hidden row is not shown either.
    grid.frozen_cols = grid.frozen_rows = grid.scroll_col = grid.scroll_row = 0;
    grid.hidden_rows = {1};
    render();
    EXPECT_EQ(count(kBlue), 0);
    grid.hidden_rows.clear();

    // An anchor past the drawn rows with a negative offset reaches back into view.
    grid.objects = {picture(0, 40, 20, -30 * 22, 50, 50)};  // row 41 is off the frame; 660 px up is row 11
    render();
    EXPECT_EQ(at(cell_x(0) + 40, cell_y(10) + 25), kBlue);
}

TEST_F(Objects, ObjectsClipToTheCellAreaAndPublishWhatShows) {
    // Reaching left over the row headers and up over the column headers: drawn only inside.
    grid.objects = {picture(0, 0, -30, -20, 80, 60)};
    render();
    EXPECT_NE(at(30, 40), kBlue) << "over the headers";
    EXPECT_EQ(at(60, 60), kBlue);
    ASSERT_EQ(grid.object_rects.size(), 1u);
    EXPECT_FLOAT_EQ(grid.object_rects[0].x0, 42);
    EXPECT_FLOAT_EQ(grid.object_rects[0].y0, 48);
    EXPECT_FLOAT_EQ(grid.object_rects[0].x1, 92);
    EXPECT_FLOAT_EQ(grid.object_rects[0].y1, 88);

    // Later objects lie on top; the published order is the drawing order.
    grid.objects = {picture(2, 2, 0, 0, 100, 60), picture(2, 2, 50, 0, 100, 60, kGreen)};
    render();
    EXPECT_EQ(at(cell_x(2) + 20, cell_y(2) + 30), kBlue);
    EXPECT_EQ(at(cell_x(2) + 75, cell_y(2) + 30), kGreen);
    ASSERT_EQ(grid.object_rects.size(), 2u);
    EXPECT_EQ(grid.object_rects[1].code, 1);
}

TEST_F(Objects, SelectionMarksOnlyOnTheSelectedObject) {
    grid.objects = {picture(2, 4, 10, 5, 40, 30), picture(6, 4, 0, 0, 40, 30)};  // 220..260 x 141..171
    grid.selected_object = 0;
    render();
    EXPECT_EQ(at(254, 165), kSelection) << "resize box";
    EXPECT_EQ(at(249, 151), kDeleteRed) << "delete box";
    EXPECT_EQ(at(254, 147), 0xFFFFFFFFu) << "its white cross";
    EXPECT_EQ(at(235, 141), kSelection) << "the green frame";
    const float other_x = cell_x(6);
    EXPECT_EQ(at(other_x + 34, cell_y(4) + 24), kBlue) << "the other object has no marks";
    ASSERT_EQ(grid.object_buttons.size(), 2u);
    EXPECT_FLOAT_EQ(grid.object_buttons[0].x0, 248);
    EXPECT_FLOAT_EQ(grid.object_buttons[0].y0, 141);
    EXPECT_EQ(grid.object_buttons[0].code2, 0);
    EXPECT_FLOAT_EQ(grid.object_buttons[1].y0, 159);
    EXPECT_EQ(grid.object_buttons[1].code2, 1);
    EXPECT_EQ(grid.object_buttons[1].code, 0);

    grid.selected_object = 5;  // stale index: no marks anywhere
    render();
    EXPECT_EQ(count(kDeleteRed), 0);
    EXPECT_TRUE(grid.object_buttons.empty());
}

TEST_F(Objects, DamagedObjectRecordsDrawNothingAndNeverCrash) {
    auto with = [](auto change) {
        DrawObject o = picture(2, 2, 0, 0, 60, 40);
        change(o);
        return o;
    };
    const struct { const char* what; DrawObject o; } cases[] = {
        {"zero width", with([](DrawObject& o) { o.width = 0; })},
        {"negative height", with([](DrawObject& o) { o.height = -40; })},
        {"size not a number", with([](DrawObject& o) { o.width = std::nanf(""); })},
        {"offset infinite", with([](DrawObject& o) { o.x = std::numeric_limits<float>::infinity(); })},
        {"no pixels", with([](DrawObject& o) { o.pixels.reset(); })},
        {"empty pixels", with([](DrawObject& o) { o.pixels = std::make_shared<const std::vector<uint32_t>>(); })},
        {"fewer pixels than the size says", with([](DrawObject& o) { o.pixel_width = 400; o.pixel_height = 300; })},
        {"picture width 0", with([](DrawObject& o) { o.pixel_width = 0; })},
        {"negative picture height", with([](DrawObject& o) { o.pixel_height = -2; })},
        {"anchor column out of the sheet", with([](DrawObject& o) { o.col = -1; })},
        {"anchor row out of the sheet", with([](DrawObject& o) { o.row = kMaxRow + 5; })},
        {"empty metafile, no picture",
         with([](DrawObject& o) { o.pixels.reset(); o.metafile = std::make_shared<const wmf::CommandList>(); })},
    };
    for (const auto& c : cases) {
        grid.objects = {c.o};
        grid.selected_object = 0;
        render();
        EXPECT_EQ(count(kBlue), 0) << c.what;
        EXPECT_EQ(count(kSelection, cell_x(2) - 2, cell_y(2) - 2, cell_x(2) + 70, cell_y(2) + 50), 0)
            << c.what << ": no marks for an object that is not drawn";
        EXPECT_TRUE(grid.object_rects.empty()) << c.what;
        EXPECT_TRUE(grid.object_buttons.empty()) << c.what;
    }
}

// ---- Metafile playback ----

// One command as a test writes it: list_of puts each one's points, contours, text and pixels into
// the arrays of a command list, as the decoder does.
struct Cmd {
    wmf::DrawCmd c;
    std::vector<float> points;
    std::vector<int32_t> contours;
    std::string text;
    std::shared_ptr<const std::vector<uint32_t>> pixels;
};

std::shared_ptr<const wmf::CommandList> list_of(const std::vector<Cmd>& commands) {
    auto list = std::make_shared<wmf::CommandList>();
    for (Cmd k : commands) {
        list->add_points(k.c, k.points);
        list->add_contours(k.c, k.contours);
        list->add_text(k.c, k.text);
        if (k.pixels) list->add_image(k.c, k.pixels);
        list->add(k.c);
    }
    return list;
}

Cmd rect_path(float x0, float y0, float x1, float y1, uint32_t fill) {
    Cmd c;
    c.c.kind = 0;
    c.points = {x0, y0, x1, y0, x1, y1, x0, y1};
    c.c.closed = true;
    c.c.fill = fill;
    return c;
}

Cmd clip(float x0, float y0, float x1, float y1) {
    Cmd c;
    c.c.kind = 3;
    c.c.clip_x0 = x0;
    c.c.clip_y0 = y0;
    c.c.clip_x1 = x1;
    c.c.clip_y1 = y1;
    return c;
}

DrawObject metafile_object(int32_t col, std::shared_ptr<const wmf::CommandList> commands) {
    DrawObject o;
    o.col = col;
    o.row = 2;
    o.width = 100;
    o.height = 80;
    o.metafile = std::move(commands);
    return o;
}

DrawObject metafile_object(int32_t col, const std::vector<Cmd>& commands) { return metafile_object(col, list_of(commands)); }

TEST_F(Objects, MetafileCommandsPlayIntoTheBoxAndClipsEndWithTheList) {
    // Two clips: the left half, then the top half of that; the box fill shows only top-left.
    DrawObject first = metafile_object(1, {clip(0, 0, 0.5f, 1), clip(0, 0, 1, 0.5f), rect_path(0, 0, 1, 1, kGreen)});
    // A second object drawn after it must not be clipped by the first one's clips.
    Cmd ring;  // two contours, even-odd: a square with a square hole
    ring.c.kind = 0;
    ring.points = {0, 0, 1, 0, 1, 1, 0, 1, 0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f};
    ring.contours = {4, 4};
    ring.c.closed = true;
    ring.c.fill = kBlue;
    ring.c.winding = 0;
    Cmd text;
    text.c.kind = 1;
    text.text = "WMF";
    text.c.text_x = 0.3f;
    text.c.text_y = 0.55f;
    text.c.text_size = 0.15f;
    text.c.text_color = 0xFF000000;
    DrawObject second = metafile_object(4, {ring, text});
    grid.objects = {first, second};
    render();
    const float x1 = cell_x(1), x4 = cell_x(4), y = cell_y(2);
    EXPECT_EQ(at(x1 + 20, y + 20), kGreen);
    EXPECT_NE(at(x1 + 70, y + 20), kGreen) << "right half clipped";
    EXPECT_NE(at(x1 + 20, y + 60), kGreen) << "bottom half clipped";
    EXPECT_EQ(at(x4 + 10, y + 10), kBlue) << "second object unclipped";
    EXPECT_EQ(at(x4 + 90, y + 70), kBlue);
    EXPECT_NE(at(x4 + 40, y + 30), kBlue) << "even-odd hole";
    EXPECT_GT(dark(x4 + 25, y + 30, x4 + 75, y + 50), 5) << "text command";
}

TEST_F(Objects, DamagedMetafileCommandsAreSkipped) {
    Cmd odd = rect_path(0, 0, 1, 1, kGreen);
    odd.points.push_back(0.5f);  // an odd coordinate is ignored
    Cmd overlong;                // contours asking for more points than there are
    overlong.c.kind = 0;
    overlong.points = {0, 0, 1, 0, 1, 1};
    overlong.contours = {3, 50, -4};
    overlong.c.closed = true;
    overlong.c.fill = kBlue;
    Cmd one_point;
    one_point.c.kind = 0;
    one_point.points = {0.5f, 0.5f};
    one_point.c.stroke = kBlue;
    Cmd short_image;
    short_image.c.kind = 2;
    short_image.pixels = solid(2, 2, kBlue);
    short_image.c.image_width = 300;
    short_image.c.image_height = 300;
    short_image.c.image_w = 1;
    short_image.c.image_h = 1;
    Cmd no_text;
    no_text.c.kind = 1;
    no_text.text = "x";
    no_text.c.text_size = -1;
    Cmd unknown;
    unknown.c.kind = 9;
    Cmd inverted_clip = clip(1, 1, 0, 0);
    grid.objects = {metafile_object(1, {odd, overlong, one_point, short_image, no_text, unknown}),
                    metafile_object(4, {inverted_clip, rect_path(0, 0, 1, 1, kBlue)})};
    render();
    const float x1 = cell_x(1), y = cell_y(2);
    EXPECT_EQ(at(x1 + 20, y + 60), kGreen) << "the odd coordinate left the square whole";
    EXPECT_GT(count(kBlue, x1, y, x1 + 100, y + 80), 100) << "the first contour of the overlong path";
    EXPECT_EQ(count(kBlue, cell_x(4), y, cell_x(4) + 100, y + 80), 0) << "an inverted clip hides everything";
}

TEST_F(Objects, MetafileRangesPastTheListDrawNothing) {
    // Commands whose ranges reach past the list's arrays (a damaged or hand-made list) are read as
    // empty, not past the arrays (checked under AddressSanitizer); a path without contours is one
    // contour of all its points.
    auto list = std::make_shared<wmf::CommandList>(*list_of({rect_path(0, 0, 1, 1, kBlue)}));
    const wmf::DrawCmd good = (*list)[0];
    const struct {
        const char* what;
        void (*damage)(wmf::DrawCmd&);
        bool drawn;
    } cases[] = {
        {"points past the end", [](wmf::DrawCmd& c) { c.first_point = 2; }, false},
        {"a point count past the end", [](wmf::DrawCmd& c) { c.point_count = 0xFFFFFFFFu; }, false},
        {"contours past the end", [](wmf::DrawCmd& c) { c.first_contour = 7, c.contour_count = 2; }, true},
        {"an image index past the images",
         [](wmf::DrawCmd& c) { c.kind = 2, c.image = 5, c.image_width = c.image_height = 1, c.image_w = c.image_h = 1; },
         false},
        {"a text past the text",
         [](wmf::DrawCmd& c) { c.kind = 1, c.text_at = 3, c.text_length = 0xFFFFFFF0u, c.text_size = 0.5f, c.text_color = kBlue; },
         false},
    };
    for (const auto& c : cases) {
        wmf::DrawCmd damaged = good;
        c.damage(damaged);
        list->commands.clear();
        list->add(damaged);
        grid.objects = {metafile_object(1, list)};
        render();
        EXPECT_EQ(count(kBlue, cell_x(1), cell_y(2), cell_x(1) + 100, cell_y(2) + 80) > 0, c.drawn) << c.what;
    }
    // A stored command whose item lies past its kind's array reads as the list's defaults: a path
    // without a paint draws nothing, a clip clips to the whole box.
    const struct {
        const char* what;
        wmf::DrawCmd first;
        bool drawn;
    } items[] = {
        {"a paint past the paints", good, false},
        {"a clip past the clips", (*list_of({clip(0, 0, 0, 0)}))[0], true},
    };
    for (const auto& c : items) {
        list->commands.clear();
        list->add(c.first);
        list->commands.back().item = 99;
        if (c.first.kind != 0) list->add(good);  // the path after the clip
        grid.objects = {metafile_object(1, list)};
        render();
        EXPECT_EQ(count(kBlue, cell_x(1), cell_y(2), cell_x(1) + 100, cell_y(2) + 80) > 0, c.drawn) << c.what;
    }
}

// ---- URI decorations ----

DrawObject uri_object(const std::string& uri, bool framed = false) {
    DrawObject o = picture(2, 3, 0, 0, 160, 100);
    o.pixel_width = o.pixel_height = 1;
    o.pixels = solid(1, 1, 0);  // transparent
    o.uri = uri;
    o.framed = framed;
    return o;
}

TEST_F(Objects, WordArtStylesByNumberClampedIntoTheTable) {
    const struct { const char* uri; uint32_t colour; } cases[] = {
        {"wordart://0|HHHH", 0xFF2E6FDB}, {"wordart://2|HHHH", 0xFF2FA85B}, {"wordart://7|HHHH", 0xFFD9A21B},
        {"wordart://-2|HHHH", 0xFF2E6FDB}, {"wordart://HHHH", 0xFF2E6FDB},  {"wordart:// 3|HHHH", 0xFF7B45C8},
        {"wordart://4|HHHH", 0xFFD23A3A},  // white letters outlined in red
        {"wordart://99999999999999999999|HHHH", 0xFFD9A21B},
    };
    const float bx = cell_x(2), by = cell_y(3);
    for (const auto& c : cases) {
        grid.objects = {uri_object(c.uri)};
        render();
        EXPECT_GT(count(c.colour, bx, by, bx + 160, by + 100), 30) << c.uri;
    }
    // An empty text draws nothing over the transparent picture.
    grid.objects = {uri_object("wordart://1|")};
    render();
    EXPECT_EQ(dark(bx, by, bx + 160, by + 100), 0);
    EXPECT_EQ(count(0xFFE8663C, bx, by, bx + 160, by + 100), 0);
}

TEST_F(Objects, TextPlaceholderAndMediaDecorations) {
    const float bx = cell_x(2), by = cell_y(3);
    // Text and equations: one line, centred.
    grid.objects = {uri_object("text://Hola")};
    render();
    const auto span = dark_span(bx, by, bx + 160, by + 100);
    ASSERT_GE(span.first, 0);
    EXPECT_NEAR((span.first + span.second) / 2.0, bx + 80, 3) << "centred";

    // Media: the card, the blue disc and only the file name after the last backslash.
    grid.objects = {uri_object("media://C:\\videos\\clip.mp4")};
    render();
    EXPECT_EQ(at(bx + 4, by + 4), 0xFFF3F4F6u) << "card";
    EXPECT_EQ(at(bx + 80, by + 14), 0xFF2B6CB0u) << "disc above its play triangle";
    EXPECT_EQ(at(bx + 80, by + 27), 0xFFFFFFFFu) << "play triangle";
    const auto label = dark_span(bx, by + 60, bx + 160, by + 100);
    const float size = std::min(14.0f, 16.0f);
    const float expected = kstv_canvas_measure_text(nullptr, "clip.mp4", -1, size);
    EXPECT_NEAR(label.second - label.first + 1, expected, 3) << "label is the file name";

    // An embedded object: the card with a white page, and no label when the name is empty.
    grid.objects = {uri_object("ole://")};
    render();
    EXPECT_EQ(at(bx + 4, by + 4), 0xFFF3F4F6u);
    EXPECT_EQ(at(bx + 75, by + 30), 0xFFFFFFFFu) << "page";
    EXPECT_EQ(dark(bx, by + 60, bx + 160, by + 100), 0) << "no label";

    // A frame round a framed object; other URIs add nothing.
    grid.objects = {uri_object("shape://", true)};
    render();
    EXPECT_GT(count(0xFFB7B7B7, bx - 1, by - 1, bx + 162, by + 102), 300);
    EXPECT_EQ(dark(bx + 2, by + 2, bx + 158, by + 98), 0);
}

// ---- Pictures decoded through the toolkit ----

bool near_colour(uint32_t got, uint32_t want) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 3) return false;
    }
    return true;
}

TEST_F(Objects, DecodedPictureAppearsAtItsAnchor) {
    // A 40 x 20 PNG, red on the left and blue on the right, written by the toolkit itself.
    std::vector<uint32_t> image(40 * 20);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) image[static_cast<size_t>(y * 40 + x)] = x < 20 ? 0xFFFF0000 : kBlue;
    kstv::test::TempDir dir;
    const std::string path = (dir / "two.png").string();
    ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), image.data(), 40, 20, 0), KSTV_OK);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    DrawObject o;
    o.col = 3;
    o.row = 5;
    ASSERT_TRUE(picture_from_image(bytes.data(), static_cast<int32_t>(bytes.size()), o));
    EXPECT_EQ(o.pixel_width, 40);
    EXPECT_EQ(o.pixel_height, 20);
    EXPECT_FLOAT_EQ(o.width, 40) << "a small picture is not enlarged";
    EXPECT_FLOAT_EQ(o.height, 24) << "but is at least 24 high";
    grid.objects = {o};
    render();
    const float x = cell_x(3), y = cell_y(5);
    EXPECT_TRUE(near_colour(at(x + 6, y + 12), 0xFFFF0000)) << std::hex << at(x + 6, y + 12);
    EXPECT_TRUE(near_colour(at(x + 34, y + 12), kBlue)) << std::hex << at(x + 34, y + 12);
    EXPECT_FALSE(near_colour(at(x + 44, y + 12), kBlue));

    DrawObject from_file;
    ASSERT_TRUE(picture_from_file(path, from_file));
    EXPECT_EQ(*from_file.pixels, *o.pixels);

    // Missing, empty, cut-off or foreign data leave the object as it was.
    const std::string text = "not an image at all";
    const struct { const char* what; const void* data; int32_t length; } bad[] = {
        {"no data", nullptr, 10},
        {"zero length", bytes.data(), 0},
        {"negative length", bytes.data(), -5},
        {"text", text.data(), static_cast<int32_t>(text.size())},
        {"cut-off PNG", bytes.data(), 40},
        {"signature only", bytes.data(), 8},
    };
    for (const auto& c : bad) {
        DrawObject untouched;
        untouched.width = 77;
        EXPECT_FALSE(picture_from_image(c.data, c.length, untouched)) << c.what;
        EXPECT_FALSE(untouched.pixels) << c.what;
        EXPECT_FLOAT_EQ(untouched.width, 77) << c.what;
    }
    DrawObject missing;
    EXPECT_FALSE(picture_from_file((dir / "absent.png").string(), missing));
    EXPECT_FALSE(missing.pixels);
}

TEST(PictureSize, FittedInto200By150NeverEnlargedAtLeast24) {
    const struct { int32_t pw, ph; float w, h; } cases[] = {
        {400, 300, 200, 150}, {100, 50, 100, 50}, {1000, 100, 200, 24}, {10, 1000, 24, 150},
        {1, 1, 24, 24},       {0, 80, 24, 24},    {300, 150, 200, 100},
    };
    for (const auto& c : cases) {
        DrawObject o;
        o.pixel_width = c.pw;
        o.pixel_height = c.ph;
        fit_display_size(o);
        EXPECT_FLOAT_EQ(o.width, c.w) << c.pw << "x" << c.ph;
        EXPECT_FLOAT_EQ(o.height, c.h) << c.pw << "x" << c.ph;
    }
}

TEST_F(Objects, ObjectsTravelWithTheirSheet) {
    grid.objects = {picture(2, 4, 10, 5, 40, 30)};
    grid.sheets.push_back(grid.make_sheet("Hoja2", false));
    grid.switch_sheet(1);
    EXPECT_TRUE(grid.objects.empty());
    render();
    EXPECT_EQ(count(kBlue), 0);
    grid.switch_sheet(0);
    ASSERT_EQ(grid.objects.size(), 1u);
    render();
    EXPECT_EQ(at(240, 156), kBlue);
}

}  // namespace
}  // namespace kestova::calc::test
