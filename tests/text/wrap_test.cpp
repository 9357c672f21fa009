#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "text_fixture.hpp"

using namespace kstv::test;

namespace {

constexpr float kWrapInf = std::numeric_limits<float>::infinity();
constexpr float kWrapNaN = std::numeric_limits<float>::quiet_NaN();

// In the monospaced face every glyph of these texts, spaces included, is one cell wide.
class Wrap : public ::testing::Test {
protected:
    void SetUp() override {
        face = load(kDejaVuMono);
        RunPtr run = shape(face.get(), "a");
        cell = kstv_shaped_run_advance(run.get());
        ASSERT_GT(cell, 0);
    }
    FacePtr face;
    float cell = 0;
};

}  // namespace

TEST_F(Wrap, BreaksAsATable) {
    const struct {
        const char* text;
        float cells;  // the maximum width, in cells
        std::vector<int32_t> breaks;
    } cases[] = {
        {"abc def", 7.5f, {}},                  // fits
        {"abc def", 5.5f, {4}},                 // the space stays at the end of the first line
        {"abc def ghi", 6.5f, {4, 8}},
        {"ab cd ef gh", 5.5f, {6}},             // the last space that fits wins
        {"abcdefgh", 3.5f, {3, 6}},             // a long word breaks before the overflowing glyph
        {"a bcdefgh", 3.5f, {2, 5, 8}},         // after the space first, then inside the word
        {"ab", 0.5f, {0, 1}},                   // the first glyph alone is too wide: empty first line
        {"abc", 0.0f, {0, 1, 2}},
        {"abc", -3.0f, {0, 1, 2}},
        {"abc", kWrapNaN, {}},                      // nothing is wider than NaN
        {"abc", kWrapInf, {}},
        {"ab-cd", 3.5f, {3}},                   // only 0x20 is a break opportunity
        {"ab\xc2\xa0" "cd", 3.5f, {4}},         // not a no-break space either
        {"abc ", 3.5f, {4}},                    // a trailing space that overflows
        {"", 1.0f, {}},
    };
    for (const auto& c : cases) {
        const float width = std::isfinite(c.cells) ? c.cells * cell : c.cells;
        EXPECT_EQ(wrap(face.get(), c.text, width), c.breaks) << '"' << c.text << "\" at " << c.cells;
    }
}

TEST_F(Wrap, ExactWidthIsNotBroken) {
    RunPtr run = shape(face.get(), "abc def");
    const float exact = kstv_shaped_run_advance(run.get());
    EXPECT_EQ(wrap(face.get(), "abc def", exact), std::vector<int32_t>{});
    EXPECT_EQ(wrap(face.get(), "abc def", std::nextafter(exact, 0.0f)), std::vector<int32_t>{4});
}

TEST_F(Wrap, CapacityLimitsTheBreaks) {
    EXPECT_EQ(wrap(face.get(), "abcdefgh", 1.5f * cell, 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(wrap(face.get(), "abcdefgh", 1.5f * cell, 1), (std::vector<int32_t>{1}));
    int32_t breaks[2] = {-7, -7};
    EXPECT_EQ(kstv_text_wrap(face.get(), 12, "abcdef", -1, 1.5f * cell, breaks, 0), 0);
    EXPECT_EQ(breaks[0], -7);
    EXPECT_EQ(kstv_text_wrap(face.get(), 12, "abcdef", -1, 1.5f * cell, nullptr, 2), 0);
    EXPECT_EQ(kstv_text_wrap(nullptr, 12, "abcdef", -1, 1.5f * cell, breaks, 2), 0);
    EXPECT_EQ(kstv_text_wrap(face.get(), 12, nullptr, -1, 1.5f * cell, breaks, 2), 0);
    EXPECT_EQ(kstv_text_wrap(face.get(), 12, "abcdef", -1, 1.5f * cell, breaks, 2), 2);  // to the terminator
}

TEST_F(Wrap, RefusedSizesGiveNoBreaks) {
    for (float size : {0.0f, -1.0f, kWrapNaN, kWrapInf, 1e30f}) {
        int32_t breaks[4] = {-7, -7, -7, -7};
        EXPECT_EQ(kstv_text_wrap(face.get(), size, "abc def", -1, 1.0f, breaks, 4), 0) << size;
        EXPECT_EQ(breaks[0], -7);
    }
}

TEST_F(Wrap, NeverBreaksInsideAClusterOrRepeatsAnOffset) {
    // x + combining acute is one cluster of two glyphs; the mark adds no width, so the line is
    // still too wide when it arrives.
    const std::string text = "ax\xcc\x81y";
    RunPtr run = shape(face.get(), text);
    const auto g = glyphs(run.get());
    ASSERT_EQ(g.size(), 4u);
    ASSERT_EQ(g[1].cluster, g[2].cluster);
    EXPECT_EQ(wrap(face.get(), text, 0.5f * cell), (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ(wrap(face.get(), text, 1.5f * cell), (std::vector<int32_t>{1, 4}));

    // Devanagari ka + virama is one cluster; the monospaced face lacks the script, so it shapes
    // as two full-width glyphs. The break goes before the whole cluster, and the new line's width
    // counts both glyphs.
    const std::string ka_virama = "a\xe0\xa4\x95\xe0\xa5\x8d" "b";
    RunPtr dev = shape(face.get(), ka_virama);
    const auto d = glyphs(dev.get());
    ASSERT_EQ(d.size(), 4u);
    ASSERT_EQ(d[1].cluster, 1u);
    ASSERT_EQ(d[2].cluster, 1u);
    ASSERT_GT(d[2].x_advance, 0);
    EXPECT_EQ(wrap(face.get(), ka_virama, 1.5f * cell), (std::vector<int32_t>{1, 7}));
    EXPECT_EQ(wrap(face.get(), ka_virama, 2.5f * cell), (std::vector<int32_t>{1, 7}));
}

TEST_F(Wrap, BreaksGrowStrictlyAndStartClustersOnAnyText) {
    std::mt19937 rng(20261215);
    const std::vector<std::string> pieces = {"a", "b", " ", "  ", "\xcc\x81", "\xc3\xa9", "\xff", "\xe2\x82\xac",
                                             "\t", "-", "\xd7\xa9", "\xf0\x9f\x98\x80", "\xc3"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
        const float width = static_cast<float>(rng() % 8) * 0.7f * cell - cell;
        RunPtr run = shape(face.get(), text);
        std::set<uint32_t> starts = {static_cast<uint32_t>(text.size())};
        for (const kstv_glyph& gl : glyphs(run.get())) starts.insert(gl.cluster);
        const auto breaks = wrap(face.get(), text, width, 128);
        for (std::size_t i = 0; i < breaks.size(); ++i) {
            EXPECT_TRUE(starts.count(static_cast<uint32_t>(breaks[i]))) << round << " break " << breaks[i];
            if (i > 0) {
                EXPECT_GT(breaks[i], breaks[i - 1]) << round;
            }
        }
    }
}

TEST_F(Wrap, LongTextWithManyLines) {
    std::string text;
    while (text.size() < (1u << 20)) text += "wrap these words into lines ";
    const auto breaks = wrap(face.get(), text, 40 * cell, 1 << 16);
    ASSERT_GT(breaks.size(), 1000u);
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        ASSERT_GT(breaks[i], breaks[i - 1]);
        ASSERT_LE(breaks[i] - breaks[i - 1], 40);  // every line fits
        ASSERT_EQ(text[static_cast<std::size_t>(breaks[i]) - 1], ' ');
    }
}
