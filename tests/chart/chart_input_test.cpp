/*
 * Drives the chart's C interface with null handles, bad counts, non-finite and extreme numbers,
 * overlong UTF-8 names and huge category counts. Each case expects one of three outcomes: a
 * refusal (0 or -1), a value stored as zero, or a finite and terminated result. Most tests build a
 * fresh chart through the fixture, add series and read back lists or the layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "chart_fixture.hpp"

using namespace kstv::test;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

// One infinite or NaN field is enough to fail the bar.
bool finite_bar(const kstv_chart_bar& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height);
}
}  // namespace

TEST(ChartInput, NullChartAndNullRecords) {
    kstv_chart_set_kind(nullptr, 1);
    kstv_chart_set_rect(nullptr, 1, 1);
    kstv_chart_set_categories(nullptr, nullptr, 3);
    kstv_chart_clear_series(nullptr);
    kstv_chart_destroy(nullptr);
    const double v[] = {1};
    EXPECT_EQ(kstv_chart_add_series(nullptr, "a", v, 1), -1);
    EXPECT_EQ(kstv_chart_compute(nullptr), 0);
    EXPECT_EQ(kstv_chart_primitive_count(nullptr, 0), 0);
    kstv_chart_bar bar{};
    kstv_chart_layout layout{};
    EXPECT_EQ(kstv_chart_get_bar(nullptr, 0, &bar), 0);
    EXPECT_EQ(kstv_chart_get_layout(nullptr, &layout), 0);

    auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    EXPECT_EQ(kstv_chart_add_series(c.get(), "a", nullptr, 1), -1);
    EXPECT_EQ(kstv_chart_add_series(c.get(), "a", v, -1), -1);
    // The empty series still takes index 0, which is why the next one gets index 1, but alone it
    // gives compute nothing to lay out.
    EXPECT_EQ(kstv_chart_add_series(c.get(), nullptr, v, 0), 0);  // a series without values
    EXPECT_EQ(kstv_chart_compute(c.get()), 0);
    EXPECT_EQ(add(c.get(), {2}), 1);
    EXPECT_EQ(kstv_chart_get_bar(c.get(), 0, nullptr), 0);
    EXPECT_EQ(kstv_chart_get_layout(c.get(), nullptr), 0);
    // Two series over one category make two bars, so 2 is the first index past the end.
    for (int32_t index : {-1, 2, std::numeric_limits<int32_t>::max()})
        EXPECT_EQ(kstv_chart_get_bar(c.get(), index, &bar), 0) << index;
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), 5), 0);
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), -1), 0);
}

TEST(ChartInput, NonFiniteValuesAreStoredAsZero) {
    auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    add(c.get(), {kNaN, kInf, -kInf, 4});
    kstv_chart_layout l{};
    ASSERT_EQ(kstv_chart_get_layout(c.get(), &l), 1);
    EXPECT_DOUBLE_EQ(l.value_min, 0);
    EXPECT_DOUBLE_EQ(l.value_max, 4);
    const auto b = bars(c.get());
    ASSERT_EQ(b.size(), 4u);
    // The three replaced values are zeros, and a zero bar is drawn one unit high rather than
    // vanishing.
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(b[i].height, 1) << i;
}

TEST(ChartInput, NonFiniteOrNegativeRectanglesAreStoredAsZero) {
    for (double bad : {kNaN, kInf, -kInf, -5.0, 0.0}) {
        auto c = make_chart(KSTV_CHART_COLUMN, bad, 562);
        add(c.get(), {1});
        EXPECT_EQ(kstv_chart_compute(c.get()), 0) << bad;
        // The width is now good, so the height alone must make compute fail.
        kstv_chart_set_rect(c.get(), 1000, bad);
        EXPECT_EQ(kstv_chart_compute(c.get()), 0) << bad;
    }
}

TEST(ChartInput, HugeValuesGiveTerminatedLabelsAndFiniteGeometry) {
    for (int32_t kind : {KSTV_CHART_COLUMN, KSTV_CHART_BAR}) {
        auto c = make_chart(kind, 1000, 562);
        // The span from -kMax to kMax is itself larger than a double can hold, so positions cannot
        // come from a plain max minus min.
        add(c.get(), {1e300, -kMax, kMax});
        ASSERT_EQ(kstv_chart_compute(c.get()), 1) << kind;
        for (const auto& t : ticks(c.get())) {
            ASSERT_NE(std::memchr(t.label, '\0', sizeof t.label), nullptr) << kind;
            EXPECT_LT(std::strlen(t.label), 20u) << t.label;  // the short form, not 300 digits
            EXPECT_TRUE(std::isfinite(t.value));
        }
        for (const auto& b : bars(c.get())) EXPECT_TRUE(finite_bar(b)) << kind;
    }
    auto single = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    add(single.get(), {1e300});
    // Column ticks run from the top down: entry 0 is the maximum and entry 4 the zero line.
    EXPECT_STREQ(ticks(single.get())[0].label, "1e+300");
    EXPECT_STREQ(ticks(single.get())[4].label, "0");

    auto pie = make_chart(KSTV_CHART_PIE, 1000, 562);
    add(pie.get(), {kMax, kMax, kMax});  // the total overflows a double
    ASSERT_EQ(kstv_chart_primitive_count(pie.get(), KSTV_CHART_PRIM_WEDGES), 3);
    kstv_chart_wedge w{};
    kstv_chart_get_wedge(pie.get(), 2, &w);
    // Equal values must still give thirds: 360 / 3 = 120 degrees, with the third wedge starting at
    // 2 * 120 = 240.
    EXPECT_NEAR(w.sweep_degrees, 120, 1e-9);
    EXPECT_NEAR(w.start_degrees, 240, 1e-9);
    EXPECT_STREQ(legend(pie.get())[0].label, "1  33%");
}

TEST(ChartInput, LegendLabelsAreCutAtCharacterBoundaries) {
    // A label holds at most 63 bytes before its terminator. If the cut would split a character,
    // the whole character goes: 62 letters plus a 2-byte one is 64 bytes, so 62 remain.
    struct Case {
        std::string name;
        std::size_t expected_bytes;
    } cases[] = {
        {std::string(63, 'a'), 63},
        {std::string(64, 'a'), 63},
        {std::string(62, 'a') + "\xC3\xA9", 62},        // a 2-byte character across byte 63
        {std::string(61, 'a') + "\xE2\x82\xAC" "x", 61},  // a 3-byte one
        {std::string(60, 'a') + "\xE2\x82\xAC", 63},      // fits exactly
    };
    for (const auto& k : cases) {
        auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
        add(c.get(), {1}, k.name.c_str());
        // A column chart with a single series has no legend, so a second series is needed to get
        // labels at all.
        add(c.get(), {2});
        const auto lg = legend(c.get());
        ASSERT_EQ(lg.size(), 2u);
        EXPECT_EQ(std::strlen(lg[0].label), k.expected_bytes) << k.name;
        EXPECT_EQ(std::string(lg[0].label), k.name.substr(0, k.expected_bytes));
    }
    // The pie label gets its percentage first, then the cut.
    auto pie = make_chart(KSTV_CHART_PIE, 1000, 562);
    // At 70 bytes the name fills the label by itself, so the percentage after it is cut off.
    const std::string long_name(70, 'n');
    const char* names[] = {long_name.c_str(), nullptr, ""};
    kstv_chart_set_categories(pie.get(), names, 3);
    add(pie.get(), {1, 1, 1});
    const auto lg = legend(pie.get());
    ASSERT_EQ(lg.size(), 3u);
    EXPECT_EQ(std::string(lg[0].label), long_name.substr(0, 63));
    EXPECT_STREQ(lg[1].label, "2  33%");  // null and empty names give the number
    EXPECT_STREQ(lg[2].label, "3  33%");
}

TEST(ChartInput, HugeCountsLayOutNothingInsteadOfAllocating) {
    // 2^20 categories times 2 series would be two million bars from a few kilobytes of input.
    auto c = make_chart(KSTV_CHART_COLUMN, 1000, 562);
    // One series over this many categories is exactly at the limit and still laid out; the second
    // series doubles the bar count and the whole layout is refused.
    const std::vector<const char*> names(KSTV_CHART_MAX_PRIMITIVES, "x");
    kstv_chart_set_categories(c.get(), names.data(), static_cast<int32_t>(names.size()));
    add(c.get(), {1});
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_BARS), KSTV_CHART_MAX_PRIMITIVES);
    add(c.get(), {2});
    EXPECT_EQ(kstv_chart_compute(c.get()), 0);
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_BARS), 0);
    kstv_chart_set_kind(c.get(), KSTV_CHART_BAR);
    EXPECT_EQ(kstv_chart_compute(c.get()), 0);
    kstv_chart_set_kind(c.get(), KSTV_CHART_PIE);  // the pie walks only the first series
    EXPECT_EQ(kstv_chart_compute(c.get()), 1);
    // The legend stops at 16 entries however many categories there are.
    EXPECT_EQ(kstv_chart_primitive_count(c.get(), KSTV_CHART_PRIM_LEGEND), 16);
}
