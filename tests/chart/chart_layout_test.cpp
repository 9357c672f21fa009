/*
 * Pins the exact geometry of column, bar, point and pie charts: plot rectangle, bars, ticks,
 * points, wedges and legend entries, then legend positions and stacking. Expected numbers follow
 * from a box inset in the chart, at 8, 36 and 984 x 518 for a 1000 x 562 chart, from which axes
 * and legend take their margins. Reading a count or the layout computes it when needed, and
 * setters drop the earlier result, so tests may change a chart and read it again directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "chart_fixture.hpp"

using namespace kstv::test;

namespace {
// Slack for positions that go through several multiplications; values expected to match closely
// use EXPECT_DOUBLE_EQ instead.
constexpr double kEps = 1e-9;
}

TEST(ChartColumns, SlideChartExample) {
    auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    add(c.get(), {4, 7, 5, 8, 6});
    ASSERT_EQ(kstv_chart_compute(c.get()), 1);

    kstv_chart_layout l{};
    ASSERT_EQ(kstv_chart_get_layout(c.get(), &l), 1);
    // The axes take 46 on the left, 12 on the right, 8 above and 34 below from the box: 8 + 46 =
    // 54, 984 - 58 = 926, 518 - 42 = 476.
    EXPECT_DOUBLE_EQ(l.plot_x, 54);
    EXPECT_DOUBLE_EQ(l.plot_y, 44);
    EXPECT_DOUBLE_EQ(l.plot_width, 926);
    EXPECT_DOUBLE_EQ(l.plot_height, 476);
    EXPECT_DOUBLE_EQ(l.value_min, 0);
    EXPECT_DOUBLE_EQ(l.value_max, 8);
    EXPECT_DOUBLE_EQ(l.zero_position, 520);

    const auto b = bars(c.get());
    ASSERT_EQ(b.size(), 5u);
    // Five categories share 926, so a slot is 185.2 wide. The bar takes 0.62 of it, 114.824, and
    // is centred: 54 + (185.2 - 114.824) / 2 = 89.188.
    EXPECT_NEAR(b[0].width, 114.824, kEps);
    EXPECT_NEAR(b[0].x, 89.188, kEps);
    EXPECT_NEAR(b[1].x, 89.188 + 185.2, kEps);
    EXPECT_NEAR(b[3].y, 44, kEps);        // the bar of 8 reaches the top
    EXPECT_NEAR(b[3].height, 476, kEps);
    EXPECT_NEAR(b[0].y + b[0].height, 520, kEps);  // bars stand on the zero line

    const auto t = ticks(c.get());
    // Four equal steps of 476 / 4 = 119 going down from the plot's top, while the value falls by 8
    // / 4 = 2 each time.
    const struct { double position; double value; const char* label; } expected[] = {
        {44, 8, "8"}, {163, 6, "6"}, {282, 4, "4"}, {401, 2, "2"}, {520, 0, "0"}};
    ASSERT_EQ(t.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(t[i].position, expected[i].position, kEps) << i;
        EXPECT_DOUBLE_EQ(t[i].value, expected[i].value) << i;
        EXPECT_STREQ(t[i].label, expected[i].label) << i;
    }
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_LEGEND), 0);  // one series: no legend
}

TEST(ChartColumns, ZeroAndNegativeValues) {
    auto zeros = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    add(zeros.get(), {0, 0, 0});
    kstv_chart_layout l{};
    ASSERT_EQ(kstv_chart_get_layout(zeros.get(), &l), 1);
    EXPECT_DOUBLE_EQ(l.value_min, 0);
    // With nothing but zeros the range would be empty and could not be divided by, so the top is
    // raised to 1.
    EXPECT_DOUBLE_EQ(l.value_max, 1);
    for (const auto& b : bars(zeros.get())) {
        EXPECT_DOUBLE_EQ(b.height, 1);
        // The one-unit bar starts at the zero line and extends down from it, since y grows
        // downwards.
        EXPECT_DOUBLE_EQ(b.y, l.zero_position);
    }

    auto mixed = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    add(mixed.get(), {6, -2});
    ASSERT_EQ(kstv_chart_get_layout(mixed.get(), &l), 1);
    // The range is -2 to 6, so zero lies 6/8 of the way down the plot: 44 + 357 = 401.
    EXPECT_DOUBLE_EQ(l.zero_position, 44 + 6.0 / 8 * 476);
    const auto b = bars(mixed.get());
    ASSERT_EQ(b.size(), 2u);
    EXPECT_DOUBLE_EQ(b[1].y, l.zero_position);  // a negative bar hangs from the zero line
    EXPECT_NEAR(b[1].height, 2.0 / 8 * 476, kEps);
    EXPECT_STREQ(ticks(mixed.get())[4].label, "-2");
}

// Ticks fall on quarters of the range: between whole numbers they show the decimals they need,
// so that no two ticks read alike.
TEST(ChartColumns, TicksBetweenWholeNumbersShowTheirDecimals) {
    // The range starts at 0 even when the smallest value is above it, so {3, 1} steps by 3 / 4 =
    // 0.75 and not by 0.5. A third shows that labels stop at six significant digits, and trailing
    // zeros are dropped.
    const struct {
        std::vector<double> values;
        std::vector<std::string> labels;
    } cases[] = {
        {{0, 0, 0}, {"1", "0.75", "0.5", "0.25", "0"}},
        {{3, 1}, {"3", "2.25", "1.5", "0.75", "0"}},
        {{0.3}, {"0.3", "0.225", "0.15", "0.075", "0"}},
        {{1.0 / 3}, {"0.333333", "0.25", "0.166667", "0.083333", "0"}},
    };
    for (const auto& c : cases) {
        auto chart = make_chart(KSTV_CHART_COLUMN, 1000, 562);
        // Called directly because the fixture's add takes an initializer list, not a vector.
        ASSERT_EQ(kstv_chart_add_series(chart.get(), nullptr, c.values.data(), static_cast<int32_t>(c.values.size())), 0);
        ASSERT_EQ(kstv_chart_compute(chart.get()), 1);
        const auto t = ticks(chart.get());
        ASSERT_EQ(t.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(std::string(t[i].label), c.labels[i]) << c.values[0] << " " << i;
    }
}

// The list is ordered by series, then category: with three categories, entries 0 to 2 belong to
// the first series and 3 to 5 to the second.
TEST(ChartColumns, SeriesAreListedSeriesBySeriesWithALegend) {
    auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    add(c.get(), {1, 2, 3});
    add(c.get(), {4}, "Beta");  // shorter than the categories: missing values count as 0
    const auto b = bars(c.get());
    ASSERT_EQ(b.size(), 6u);
    // The legend takes 140 of the 926, leaving 786. A slot is then 262 wide, and the two series
    // split its 0.62 into bars of 81.22 each.
    const double slot = 786.0 / 3, bw = slot * 0.62 / 2;  // the legend's column taken from the plot
    EXPECT_NEAR(b[3].x, b[0].x + bw, kEps);  // second series starts beside the first
    EXPECT_DOUBLE_EQ(b[4].height, 1);        // its missing value is a 1-unit bar

    const auto lg = legend(c.get());
    ASSERT_EQ(lg.size(), 2u);
    // A series without a name is labelled by its number, counted from 1.
    EXPECT_STREQ(lg[0].label, "Series 1");
    EXPECT_STREQ(lg[1].label, "Beta");
    // The entry column is 134 wide against the box's right edge; entries start 6 below the box's
    // top and are 16 apart.
    EXPECT_DOUBLE_EQ(lg[1].x, 8 + 984 - 134);
    EXPECT_DOUBLE_EQ(lg[1].y, 36 + 6 + 16);
    EXPECT_DOUBLE_EQ(lg[1].swatch_width, 10);
    EXPECT_EQ(lg[1].index, 1);
}

// The limit of 16 applies to the legend alone; the seventeenth series still gets its bar.
TEST(ChartColumns, SeventeenSeriesKeepSixteenLegendEntries) {
    auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    for (int i = 0; i < 17; ++i) add(c.get(), {1.0 + i});
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_BARS), 17);
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_LEGEND), 16);
}

// Categories run down the plot and values run to the right, so the margins differ from the column
// chart's and the ticks start at the minimum instead of the maximum.
TEST(ChartBars, HorizontalLayout) {
    auto c = make_chart(KSTV_CHART_BAR, 1000, 562);
    add(c.get(), {-2, 6});
    kstv_chart_layout l{};
    ASSERT_EQ(kstv_chart_get_layout(c.get(), &l), 1);
    EXPECT_DOUBLE_EQ(l.plot_x, 78);
    EXPECT_DOUBLE_EQ(l.plot_y, 42);
    EXPECT_DOUBLE_EQ(l.plot_width, 898);
    EXPECT_DOUBLE_EQ(l.plot_height, 506);
    // Zero is 2/8 of the way from -2 to 6, measured from the left edge: 78 + 224.5 = 302.5.
    EXPECT_DOUBLE_EQ(l.zero_position, 78 + 2.0 / 8 * 898);
    const auto t = ticks(c.get());
    ASSERT_EQ(t.size(), 5u);
    EXPECT_STREQ(t[0].label, "-2");  // left tick is the minimum
    EXPECT_STREQ(t[4].label, "6");
    EXPECT_DOUBLE_EQ(t[4].position, 78 + 898);
    const auto b = bars(c.get());
    ASSERT_EQ(b.size(), 2u);
    const double slot = 506.0 / 2;
    // The same 0.62 share as for columns, which leaves 0.19 of the slot free on either side.
    EXPECT_NEAR(b[0].y, 42 + slot * 0.19, kEps);
    EXPECT_NEAR(b[0].height, slot * 0.62, kEps);
    EXPECT_NEAR(b[0].x + b[0].width, l.zero_position, kEps);  // negative bar ends at the zero line
    EXPECT_DOUBLE_EQ(b[1].x, l.zero_position);
}

TEST(ChartPoints, KindsTwoThreeFiveAgreeAndOutOfRangeKindsClamp) {
    auto reference = make_chart(2, 800, 400);
    add(reference.get(), {1, 5, 3});
    const auto expected = points(reference.get());
    ASSERT_EQ(expected.size(), 3u);
    // A point stands in the middle of its slot: 726 / 3 = 242, half of that is 121, plus the
    // plot's left edge 54 gives 175.
    EXPECT_DOUBLE_EQ(expected[0].x, (0.5) * (726.0 / 3) + 54);
    EXPECT_EQ(kstv_chart_primitive_count(reference.get(), KSTV_CHART_PRIM_BARS), 0);
    // 9 is above the range and must act like the highest kind, which draws the same points as 2.
    for (int32_t kind : {3, 5, 9}) {
        auto c = make_chart(kind, 800, 400);
        add(c.get(), {1, 5, 3});
        const auto p = points(c.get());
        ASSERT_EQ(p.size(), 3u) << kind;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(p[i].x, expected[i].x) << kind;
            EXPECT_DOUBLE_EQ(p[i].y, expected[i].y) << kind;
        }
    }
    // A negative kind is raised to the lowest one, which draws bars, one for each of the three
    // values.
    auto negative = make_chart(-1, 800, 400);
    add(negative.get(), {1, 5, 3});
    EXPECT_EQ(kstv_chart_primitive_count(negative.get(), KSTV_CHART_PRIM_BARS), 3);
}

TEST(ChartPie, WedgesAndCategoryLegend) {
    auto c = make_chart(KSTV_CHART_PIE, 1000, 562);
    // One name fewer than there are values, so the third legend entry falls back to its number.
    const char* names[] = {"A", "B"};
    kstv_chart_set_categories(c.get(), names, 2);
    add(c.get(), {1, 1, 2});
    ASSERT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_WEDGES), 3);
    // The total is 4, so the shares are 1/4, 1/4 and 2/4 of 360 degrees, and each wedge starts
    // where the one before it ended.
    const struct { double start, sweep, fraction; } expected[] = {{0, 90, 0.25}, {90, 90, 0.25}, {180, 180, 0.5}};
    for (int i = 0; i < 3; ++i) {
        kstv_chart_wedge w{};
        ASSERT_EQ(kstv_chart_get_wedge(c.get(), i, &w), 1);
        EXPECT_DOUBLE_EQ(w.start_degrees, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(w.sweep_degrees, expected[i].sweep) << i;
        EXPECT_DOUBLE_EQ(w.fraction, expected[i].fraction) << i;
        EXPECT_EQ(w.category, i);
        EXPECT_EQ(w.reserved, 0);
    }
    const auto lg = legend(c.get());
    ASSERT_EQ(lg.size(), 3u);
    EXPECT_STREQ(lg[0].label, "A  25%");
    EXPECT_STREQ(lg[1].label, "B  25%");
    EXPECT_STREQ(lg[2].label, "3  50%");
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_TICKS), 0);

    kstv_chart_layout l{};
    ASSERT_EQ(kstv_chart_get_layout(c.get(), &l), 1);
    // The legend's share of the box is limited to 150, since 0.36 * 984 is about 354; 834 is left
    // for the pie.
    const double plot_w = 984 - 150;  // 0.36 of 984 is above 150
    EXPECT_DOUBLE_EQ(l.plot_width, plot_w);
    EXPECT_DOUBLE_EQ(l.plot_height, 518);
    // For a pie the layout reports the sum of the values here, not the largest one.
    EXPECT_DOUBLE_EQ(l.value_max, 4);
    kstv_chart_wedge w{};
    kstv_chart_get_wedge(c.get(), 0, &w);
    // The shorter side of the plot decides: 518 / 2 less a margin of 6 gives 253.
    EXPECT_DOUBLE_EQ(w.radius, 518 * 0.5 - 6);
    EXPECT_DOUBLE_EQ(w.center_x, plot_w * 0.5 + 8);
}

// A pie is drawn from its first series. When that sums to zero there are no shares to compute, and
// the values of the second series do not step in.
TEST(ChartPie, ZeroFirstSeriesLaysOutNothing) {
    auto c = make_chart(KSTV_CHART_PIE, 1000, 562);
    add(c.get(), {0, 0});
    add(c.get(), {3, 4});
    EXPECT_EQ(kstv_chart_compute(c.get()), 0);
    kstv_chart_layout l{};
    EXPECT_EQ(kstv_chart_get_layout(c.get(), &l), 0);
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_LEGEND), 0);
}

TEST(ChartLayout, TooSmallOrUnsetRectanglesLayOutNothing) {
    // Each axis case misses the smallest plot, 10 by 10, by one unit. For columns 83 - 16 - 58 = 9
    // and 95 - 44 - 42 = 9; for bars 111 - 16 - 86 = 9.
    const struct { int32_t kind; double w, h; } cases[] = {
        {KSTV_CHART_COLUMN, 0, 0},   {KSTV_CHART_COLUMN, 83, 500}, {KSTV_CHART_COLUMN, 500, 95},
        {KSTV_CHART_BAR, 111, 500},  {KSTV_CHART_PIE, 40, 500},   {KSTV_CHART_PIE, 500, 0.5},
    };
    for (const auto& k : cases) {
        auto c = make_chart(k.kind, k.w, k.h);
        add(c.get(), {1, 2});
        kstv_chart_layout l{};
        EXPECT_EQ(kstv_chart_compute(c.get()), 0) << k.kind << " " << k.w << "x" << k.h;
        EXPECT_EQ(kstv_chart_get_layout(c.get(), &l), 0);
        // A failed layout must leave the five lists empty, not just the one belonging to the
        // chart's kind.
        for (int sel = 0; sel < 5; ++sel) EXPECT_EQ(kstv_chart_primitive_count(c.get(), sel), 0);
    }
    auto fits = make_chart(KSTV_CHART_COLUMN, 84, 96);  // a 10 by 10 plot is just enough
    add(fits.get(), {1});
    EXPECT_EQ(kstv_chart_compute(fits.get()), 1);
}

// Counts are read between the changes on purpose: each read computes a layout that the next setter
// has to discard.
TEST(ChartLayout, SettersInvalidateEarlierLayout) {
    auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    add(c.get(), {1, 2});
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_BARS), 2);
    // The longest series sets the category count, so two series over three categories give 6 bars,
    // with the shorter one padded.
    add(c.get(), {3, 4, 5});
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_BARS), 6);
    // The data stays when the kind changes; the same 6 values move from the bar list to the point
    // list.
    kstv_chart_set_kind(c.get(), KSTV_CHART_POINTS);
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_BARS), 0);
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_POINTS), 6);
    kstv_chart_clear_series(c.get());
    EXPECT_EQ(kstv_chart_compute(c.get()), 0);
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_TICKS), 0);
}

// The legend where the chart asks for it: entries down a side or in a centred row, the plot
// giving up the room they take (on the right too, so that no entry covers a bar); none leaves no entries and gives the pie the whole box. A column
// chart 1000 x 562 (box 8, 36, 984, 518) with two series, and a pie of three values.
TEST(ChartLegend, PositionsPlaceTheEntriesAndMoveThePlot) {
    // A side legend takes 140 from a column plot but 150 from a pie; a row takes 24 of the height
    // from both. On the left or at the top the plot also shifts by that amount, for example 54 +
    // 140 = 194 and 44 + 24 = 68. A row gives each entry 140, so two entries are centred with (984
    // - 280) / 2 = 352 on either side.
    struct Case {
        kstv_chart_legend_position at;
        size_t entries;
        double first_x, first_y, second_dx, second_dy;  // entry 0, and entry 1 from it
        double plot_x, plot_y, plot_w, plot_h;          // column chart
        double pie_x, pie_y, pie_w, pie_h;              // pie plot
    } cases[] = {
        {KSTV_CHART_LEGEND_RIGHT, 2, 8 + 984 - 134, 42, 0, 16, 54, 44, 786, 476, 8, 36, 834, 518},
        {KSTV_CHART_LEGEND_LEFT, 2, 14, 42, 0, 16, 194, 44, 786, 476, 158, 36, 834, 518},
        {KSTV_CHART_LEGEND_TOP, 2, 8 + (984 - 280) / 2.0, 36, 140, 0, 54, 68, 926, 452, 8, 60, 984, 494},
        {KSTV_CHART_LEGEND_BOTTOM, 2, 8 + (984 - 280) / 2.0, 536, 140, 0, 54, 44, 926, 452, 8, 36, 984, 494},
        {KSTV_CHART_LEGEND_NONE, 0, 0, 0, 0, 0, 54, 44, 926, 476, 8, 36, 984, 518},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at);
        auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
        add(c.get(), {1, 2}, "A");
        add(c.get(), {2, 1}, "B");
        kstv_chart_set_legend(c.get(), k.at);
        kstv_chart_layout l{};
        ASSERT_EQ(kstv_chart_get_layout(c.get(), &l), 1);
        EXPECT_DOUBLE_EQ(l.plot_x, k.plot_x);
        EXPECT_DOUBLE_EQ(l.plot_y, k.plot_y);
        EXPECT_DOUBLE_EQ(l.plot_width, k.plot_w);
        EXPECT_DOUBLE_EQ(l.plot_height, k.plot_h);
        const auto b = bars(c.get());
        ASSERT_EQ(b.size(), 4u);
        EXPECT_GE(b[0].x, k.plot_x);
        EXPECT_LE(b[0].y + b[0].height, k.plot_y + k.plot_h + kEps) << "bars stay in the plot";
        const auto lg = legend(c.get());
        ASSERT_EQ(lg.size(), k.entries);
        // Without a legend there are no entries to index, so the position checks are skipped.
        if (k.entries == 2) {
            EXPECT_DOUBLE_EQ(lg[0].x, k.first_x);
            EXPECT_DOUBLE_EQ(lg[0].y, k.first_y);
            EXPECT_DOUBLE_EQ(lg[1].x - lg[0].x, k.second_dx);
            EXPECT_DOUBLE_EQ(lg[1].y - lg[0].y, k.second_dy);
            EXPECT_STREQ(lg[1].label, "B");
            // A legend down a side keeps clear of the plot, its column 134 wide.
            if (k.at == KSTV_CHART_LEGEND_RIGHT || k.at == KSTV_CHART_LEGEND_LEFT) {
                // On the right 858 lies past the plot's end at 54 + 786 = 840; on the left the
                // column ends at 14 + 134 = 148, before the plot at 194.
                EXPECT_TRUE(lg[0].x >= l.plot_x + l.plot_width || lg[0].x + 134 <= l.plot_x);
            }
        }

        auto pie = make_chart(KSTV_CHART_PIE, 1000, 562);
        add(pie.get(), {1, 1, 2});
        kstv_chart_set_legend(pie.get(), k.at);
        ASSERT_EQ(kstv_chart_get_layout(pie.get(), &l), 1);
        EXPECT_DOUBLE_EQ(l.plot_x, k.pie_x);
        EXPECT_DOUBLE_EQ(l.plot_y, k.pie_y);
        EXPECT_DOUBLE_EQ(l.plot_width, k.pie_w);
        EXPECT_DOUBLE_EQ(l.plot_height, k.pie_h);
        kstv_chart_wedge w{};
        ASSERT_EQ(kstv_chart_get_wedge(pie.get(), 0, &w), 1);
        // The pie is centred in whatever the legend leaves, so it moves with the plot.
        EXPECT_DOUBLE_EQ(w.center_x, k.pie_x + k.pie_w / 2);
        EXPECT_DOUBLE_EQ(w.radius, std::min(k.pie_w, k.pie_h) / 2 - 6);
        // A pie lists one entry per value, hence three here, while the column chart above lists
        // one per series.
        EXPECT_EQ(legend(pie.get()).size(), k.entries == 0 ? 0u : 3u);
    }
}

// A row of many entries shares the box's width; values outside the range stand for the right.
TEST(ChartLegend, RowSlotsShrinkAndUnknownPositionsAreTheRight) {
    // The box is 300 - 16 = 284 wide, far too narrow for 16 entries of 140 each.
    auto c = make_chart(KSTV_CHART_POINTS, 300, 200);
    for (int i = 0; i < 16; ++i) add(c.get(), {1.0 + i});
    kstv_chart_set_legend(c.get(), KSTV_CHART_LEGEND_BOTTOM);
    const auto row = legend(c.get());
    ASSERT_EQ(row.size(), 16u);
    EXPECT_DOUBLE_EQ(row[0].x, 8);
    // Slots shrink to 284 / 16 = 17.75, so the row starts at the box's left edge and the last
    // entry is at 274.25.
    EXPECT_DOUBLE_EQ(row[15].x, 8 + 15 * (284.0 / 16));
    // The row lies 18 above the box's bottom edge, which is 8 above the chart's: 200 - 8 - 18 =
    // 174.
    EXPECT_DOUBLE_EQ(row[15].y, 200 - 26);
    for (const kstv_chart_legend_position odd : {-1, 5, 1 << 30}) {
        // The chart was just laid out with a bottom row, so this also shows that changing the
        // position discards that layout.
        kstv_chart_set_legend(c.get(), odd);
        const auto lg = legend(c.get());
        ASSERT_EQ(lg.size(), 16u);
        EXPECT_DOUBLE_EQ(lg[0].x, 8 + 284 - 134) << odd;
    }
}

// Stacked series share one bar per category, each from the sum of the earlier values of its sign;
// stacked to 100% they are shares of the category's absolute total; points stand at the running
// sums. The value range follows the stacks. Column chart 1000 x 562, no legend (plot 54, 44,
// 926 x 476), series {1, 2} and {3, -2}.
TEST(ChartGrouping, StacksSumEachCategory) {
    // Category 0 holds 1 and 3, category 1 holds 2 and -2. Stacked, the 3 runs from 1 to 4, while
    // the -2 starts again from 0 because positive and negative values pile up separately. In
    // percent both absolute totals are 4, so the shares are 25 and 75, then 50 and -50.
    struct Case {
        kstv_chart_grouping grouping;
        double min, max;
        double low[4], high[4];  // series 0 then 1, category 0 then 1
    } cases[] = {
        {KSTV_CHART_GROUPING_STACKED, -2, 4, {0, 0, 1, 0}, {1, 2, 4, -2}},
        {KSTV_CHART_GROUPING_PERCENT, -50, 100, {0, 0, 25, 0}, {25, 50, 100, -50}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.grouping);
        auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
        add(c.get(), {1, 2});
        add(c.get(), {3, -2});
        // Two series would otherwise bring a legend and narrow the plot from 926 to 786.
        kstv_chart_set_legend(c.get(), KSTV_CHART_LEGEND_NONE);
        kstv_chart_set_grouping(c.get(), k.grouping);
        kstv_chart_layout l{};
        ASSERT_EQ(kstv_chart_get_layout(c.get(), &l), 1);
        EXPECT_DOUBLE_EQ(l.value_min, k.min);
        EXPECT_DOUBLE_EQ(l.value_max, k.max);
        // Maps a value to its height in the plot, with the maximum at the top edge 44. For the
        // stacked range -2 to 4, the value 1 lands at 44 + 3 / 6 * 476 = 282.
        const auto y_of = [&](double v) { return 44 + (l.value_max - v) / (l.value_max - l.value_min) * 476; };
        const auto b = bars(c.get());
        ASSERT_EQ(b.size(), 4u);
        const double slot = 926.0 / 2, group = slot * 0.62;
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // The list is still ordered by series, so i % 2 is the category. Both series of a
            // category share the same x and take the full group width.
            EXPECT_NEAR(b[i].x, (i % 2) * slot + 54 + (slot - group) / 2, 1e-9) << "one bar per category";
            EXPECT_NEAR(b[i].width, group, 1e-9);
            // The smaller y is the bar's top, whichever end that is: a negative bar has its low
            // end, zero, above its high end.
            EXPECT_NEAR(b[i].y, std::min(y_of(k.low[i]), y_of(k.high[i])), 1e-9);
            EXPECT_NEAR(b[i].height, std::fabs(y_of(k.high[i]) - y_of(k.low[i])), 1e-9);
        }
        auto line = make_chart(KSTV_CHART_POINTS, 1000, 562);
        add(line.get(), {1, 2});
        add(line.get(), {3, -2});
        kstv_chart_set_grouping(line.get(), k.grouping);
        const auto p = points(line.get());
        ASSERT_EQ(p.size(), 4u);
        // Entries 0 and 2 are the two series in category 0. The running sum is higher for the
        // second, and a higher value means a smaller y.
        EXPECT_GT(p[0].y, p[2].y) << "the second series stands on the first";
    }
    // Side by side and unknown groupings keep the default layout; every value of zero still
    // gives a range and bars one unit high.
    for (const kstv_chart_grouping g : {KSTV_CHART_GROUPING_SIDE_BY_SIDE, -1, 3}) {
        auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
        add(c.get(), {0, 0});
        add(c.get(), {0, 0});
        kstv_chart_set_grouping(c.get(), g);
        const auto b = bars(c.get());
        ASSERT_EQ(b.size(), 4u);
        // Half of the 0.62 share shows that the two series stand side by side; 786 is the plot
        // width beside the default legend.
        EXPECT_NEAR(b[1].width, 786.0 / 2 * 0.62 / 2, 1e-9) << g;
        EXPECT_DOUBLE_EQ(b[1].height, 1);
    }
    // Huge values stack without overflowing into infinities.
    auto huge = make_chart(KSTV_CHART_BAR, 1000, 562);
    // Each value fits in a double, but their sum of 2e308 is above the largest one, about 1.8e308.
    add(huge.get(), {1e308});
    add(huge.get(), {1e308});
    kstv_chart_set_grouping(huge.get(), KSTV_CHART_GROUPING_STACKED);
    for (const kstv_chart_bar& bar : bars(huge.get())) {
        EXPECT_TRUE(std::isfinite(bar.x) && std::isfinite(bar.width)) << bar.x << " " << bar.width;
    }
}
