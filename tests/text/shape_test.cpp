/*
 * Covers the life of a shaped run: made from a face, a size and UTF-8 text, read through count,
 * glyphs, advance and metrics, then released. Clusters are byte offsets into the text, which is
 * what the tests use to tie glyphs back to their input. Runs are independent of the face once
 * made, and a handle that is released or unknown reads as an empty run. Most runs are owned by
 * RunPtr; tests that need a special length or a stale handle call the C functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "text_fixture.hpp"

using namespace kstv::test;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
// Comparisons such as size <= 0 are false for NaN, so a check written that way would let it
// through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}  // namespace

// Seven ASCII characters, the space included, give one glyph each, so the byte offset in cluster
// equals the glyph index.
TEST(Shape, GlyphsClustersAndAdvance) {
    FacePtr face = load(kDejaVuSans);
    RunPtr run = shape(face.get(), "abc def");
    const auto g = glyphs(run.get());
    ASSERT_EQ(g.size(), 7u);
    float sum = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i].cluster, i);
        EXPECT_GT(g[i].x_advance, 0) << i;
        EXPECT_EQ(g[i].y_advance, 0) << i;
        sum += g[i].x_advance;
    }
    // The comparison is exact, so the run's advance has to equal the float sum taken from left to
    // right.
    EXPECT_EQ(kstv_shaped_run_advance(run.get()), sum);

}

// Points become pixels at 96 per inch, rounded to a whole number: 12 pt is 12 * 96 / 72 = 16 px,
// and 11 pt is 14.67 + 0.5, cut to 15. Sizes that land on the same pixel count must agree in
// everything measured here.
TEST(Shape, MetricsFollowTheWholePixelSize) {
    FacePtr face = load(kDejaVuSans);
    auto metrics = [&](float size) {
        RunPtr run = shape(face.get(), "x", size);
        // Starting at -1 makes an output that was never written fail the checks on at12.
        float m[3] = {-1, -1, -1};
        kstv_shaped_run_metrics(run.get(), &m[0], &m[1], &m[2]);
        // The advance is included, so glyph widths must follow the rounded size just as the
        // vertical metrics do.
        return std::vector<float>{m[0], m[1], m[2], kstv_shaped_run_advance(run.get())};
    };
    const auto at12 = metrics(12);  // 16 px
    EXPECT_GT(at12[0], 10);
    EXPECT_GT(at12[1], 2);
    EXPECT_GE(at12[2], 0);
    EXPECT_EQ(metrics(11.9f), at12);     // 15.87 + 0.5 truncates to 16 px
    EXPECT_EQ(metrics(10.5f), metrics(10.6f));  // both 14 px
    EXPECT_NE(metrics(11), at12);        // 15 px
    kstv_shaped_run_metrics(nullptr, nullptr, nullptr, nullptr);
    RunPtr run = shape(face.get(), "x");
    kstv_shaped_run_metrics(run.get(), nullptr, nullptr, nullptr);  // null outputs are skipped
}

TEST(Shape, EmptyTextHasNoGlyphsButMetrics) {
    FacePtr face = load(kDejaVuSans);
    // Length 0 takes no bytes and -1 stops at once on the terminator; both are valid and still
    // produce a run to release.
    for (int32_t length : {0, -1}) {
        kstv_shaped_run* run = nullptr;
        ASSERT_EQ(kstv_text_shape(face.get(), 12, "", length, &run, nullptr), KSTV_OK);
        EXPECT_EQ(kstv_shaped_run_glyph_count(run), 0);
        EXPECT_EQ(kstv_shaped_run_advance(run), 0);
        float ascent = 0;
        kstv_shaped_run_metrics(run, &ascent, nullptr, nullptr);
        EXPECT_GT(ascent, 0);
        kstv_shaped_run_release(run);
    }
}

// Any negative length counts as "to the terminator", not just -1; a positive one stops early, so 2
// shapes only "ab".
TEST(Shape, LengthBelowZeroRunsToTheTerminator) {
    FacePtr face = load(kDejaVuSans);
    kstv_shaped_run* run = nullptr;
    ASSERT_EQ(kstv_text_shape(face.get(), 12, "abcdef", -5, &run, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_shaped_run_glyph_count(run), 6);
    kstv_shaped_run_release(run);
    ASSERT_EQ(kstv_text_shape(face.get(), 12, "abcdef", 2, &run, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_shaped_run_glyph_count(run), 2);
    kstv_shaped_run_release(run);
}

TEST(Shape, RejectsBadArgumentsWithoutARun) {
    FacePtr face = load(kDejaVuSans);
    const struct {
        const char* label;
        bool null_face, null_text, null_out;
        float size;
        // The tables give the code as the number 2, so this also fixes its numeric value for
        // callers.
        kstv_result code;
        const char* message;
    } cases[] = {
        {"null face", true, false, false, 12, 2, "null arg"},
        {"null text", false, true, false, 12, 2, "null arg"},
        {"null out", false, false, true, 12, 2, "null arg"},
        {"size 0", false, false, false, 0, 2, "size_pt must be > 0"},
        {"size -1", false, false, false, -1, 2, "size_pt must be > 0"},
        {"size NaN", false, false, false, kNaN, 2, "size_pt must be > 0"},
        {"size inf", false, false, false, kInf, 2, "size_pt must be > 0"},
        {"size -inf", false, false, false, -kInf, 2, "size_pt must be > 0"},
        {"size 1e30", false, false, false, 1e30f, 2, "size_pt must be > 0"},  // beyond int pixels
        {"size just too large", false, false, false, KSTV_TEXT_MAX_SIZE_PT * 1.001f, 2, "size_pt must be > 0"},
    };
    for (const auto& c : cases) {
        // Both are fresh for each row, so a run or message left by an earlier row cannot satisfy
        // the checks.
        kstv_shaped_run* run = nullptr;
        kstv_error err{};
        EXPECT_EQ(kstv_text_shape(c.null_face ? nullptr : face.get(), c.size, c.null_text ? nullptr : "abc", 3,
                                  c.null_out ? nullptr : &run, &err),
                  c.code)
            << c.label;
        EXPECT_STREQ(err.message, c.message) << c.label;
        EXPECT_EQ(run, nullptr) << c.label;
    }
    // By the rounding rule 0.01 pt is 0.013 + 0.5, cut to 0 px, yet it must still give both
    // glyphs.
    for (float size : {KSTV_TEXT_MAX_SIZE_PT, 0.01f}) {  // the largest size and one below a pixel still shape
        RunPtr run = shape(face.get(), "ab", size);
        EXPECT_EQ(kstv_shaped_run_glyph_count(run.get()), 2) << size;
    }
}

TEST(Shape, GetGlyphsCopiesAtMostTheCapacity) {
    FacePtr face = load(kDejaVuSans);
    RunPtr run = shape(face.get(), "abcdef");
    kstv_glyph out[4];
    // Fills the array with a known pattern so that a write past the capacity shows up in out[3].
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(kstv_shaped_run_get_glyphs(run.get(), out, 3), 3);
    EXPECT_EQ(out[2].cluster, 2u);
    EXPECT_EQ(out[3].cluster, 0xABABABABu);  // untouched past the capacity
    EXPECT_EQ(kstv_shaped_run_get_glyphs(run.get(), out, 0), 0);
    // A null buffer copies nothing and returns 0, whatever the capacity.
    EXPECT_EQ(kstv_shaped_run_get_glyphs(run.get(), nullptr, 4), 0);
    std::vector<kstv_glyph> big(10);
    EXPECT_EQ(kstv_shaped_run_get_glyphs(run.get(), big.data(), 10), 6);
}

// Handles must not be reused: if they were plain addresses, the allocator could give a new run the
// address of the released one, and the old handle would reach it.
TEST(Shape, ReleasedAndUnknownHandlesFailSoftly) {
    FacePtr face = load(kDejaVuSans);
    kstv_shaped_run* stale = nullptr;
    ASSERT_EQ(kstv_text_shape(face.get(), 12, "stale", -1, &stale, nullptr), KSTV_OK);
    kstv_shaped_run_release(stale);
    // New runs must never be reached through the old handle, however often memory is reused.
    std::vector<RunPtr> fresh;
    for (int i = 0; i < 1000; ++i) {
        RunPtr r = shape(face.get(), "new");
        ASSERT_NE(r.get(), stale);
        // Keeps 100 of the 1000 runs alive and releases the others at the end of their round, so
        // storage is both held and recycled.
        if (i % 10 == 0) fresh.push_back(std::move(r));
    }
    // The values 99 and -5 are markers: a call on an unknown handle must return 0 and leave its
    // outputs as they were.
    const auto check_unknown = [](kstv_shaped_run* h) {
        kstv_glyph g{};
        g.cluster = 99;
        float ascent = -5;
        EXPECT_EQ(kstv_shaped_run_glyph_count(h), 0);
        EXPECT_EQ(kstv_shaped_run_get_glyphs(h, &g, 1), 0);
        EXPECT_EQ(g.cluster, 99u);
        EXPECT_EQ(kstv_shaped_run_advance(h), 0);
        kstv_shaped_run_metrics(h, &ascent, nullptr, nullptr);
        EXPECT_EQ(ascent, -5);
        kstv_shaped_run_release(h);  // does nothing
    };
    check_unknown(stale);
    check_unknown(nullptr);
    // A made-up handle has to be recognised as unknown without being read as an address.
    check_unknown(reinterpret_cast<kstv_shaped_run*>(uintptr_t{0x1008}));
    // Checked last, so a release through a bad handle that hit a live run would show here.
    for (const RunPtr& r : fresh) EXPECT_EQ(kstv_shaped_run_glyph_count(r.get()), 3);
}

TEST(Shape, RunOutlivesItsFace) {
    FacePtr face = load(kDejaVuSans);
    RunPtr run = shape(face.get(), "abc");
    const float advance = kstv_shaped_run_advance(run.get());
    // The face goes first, so the count and advance read below must come from the run alone.
    face.reset();
    EXPECT_EQ(kstv_shaped_run_glyph_count(run.get()), 3);
    EXPECT_EQ(kstv_shaped_run_advance(run.get()), advance);
}

TEST(Shape, OutsideTextIsShapedWithoutHarm) {
    FacePtr face = load(kDejaVuSans);
    // Literals are split after some escapes because a following "b" would be read as another hex
    // digit. The text with a zero byte needs its length of 5, or the string would end at "ab".
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"invalid bytes", "a\xff\xfe" "b\xc3"},
        {"overlong and surrogate", "\xc0\xaf\xed\xa0\x80z"},
        {"embedded zero", std::string("ab\0cd", 5)},
        {"right to left", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc"},
        {"combining marks", "x\xcc\x81\xcc\x82y"},
    };
    for (const auto& c : cases) {
        RunPtr run = shape(face.get(), c.text);
        const auto g = glyphs(run.get());
        ASSERT_FALSE(g.empty()) << c.label;
        for (std::size_t i = 0; i < g.size(); ++i) {
            EXPECT_LT(g[i].cluster, c.text.size()) << c.label;
            if (i > 0) {
                // Holds for Hebrew too: its two-byte letters start at 0, 2, 4 and 6 and must come
                // out in that order, not reversed.
                EXPECT_GE(g[i].cluster, g[i - 1].cluster) << c.label;  // left to right, ascending
            }
        }
    }
}

// The phrase has 27 ASCII characters, so the loop stops at 155345 copies, or 4194315 bytes, and
// one glyph is expected for each byte.
TEST(Shape, LargeText) {
    FacePtr face = load(kDejaVuSans);
    std::string text;
    while (text.size() < (4u << 20)) text += "lorem ipsum dolor sit amet ";
    RunPtr run = shape(face.get(), text);
    EXPECT_EQ(static_cast<std::size_t>(kstv_shaped_run_glyph_count(run.get())), text.size());
}
