/*
 * Exercises the set of dirty rectangles through its C interface: adding, reading by index, hit
 * tests and coalescing. Each test fills a fresh set in a chosen order and compares what comes
 * back, position by position where order matters. Coalescing carries most of the rules:
 * overlapping rectangles are merged until none overlap, and a limit may then reduce the rest to
 * one. A table fixes exact results for small inputs, and a generated set of 300 checks the general
 * promises of coverage and disjointness.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kstv_render.h"
#include "rect_print.hpp"

namespace {

// The handle comes from kstv_dirty_create and must go back through kstv_dirty_destroy, so the
// default delete would be wrong here.
struct SetDeleter {
    void operator()(kstv_dirty_set* s) const { kstv_dirty_destroy(s); }
};
using SetPtr = std::unique_ptr<kstv_dirty_set, SetDeleter>;

// Adds in the given order and does not coalesce, so overlapping inputs are still separate entries
// when a test starts.
SetPtr make_set(const std::vector<kstv_rect>& rects) {
    SetPtr s(kstv_dirty_create());
    for (const kstv_rect& r : rects) kstv_dirty_add(s.get(), r);
    return s;
}

std::vector<kstv_rect> contents(const kstv_dirty_set* s) {
    std::vector<kstv_rect> out;
    for (int32_t i = 0; i < kstv_dirty_count(s); ++i) out.push_back(kstv_dirty_rect(s, i));
    return out;
}

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

}  // namespace

TEST(DirtySet, AddIgnoresEmptyRectangles) {
    // Zero width and negative height both count as empty and leave no entry, so the bounds stay
    // all zero.
    auto s = make_set({{0, 0, 0, 10}, {0, 0, 10, -1}});
    EXPECT_EQ(kstv_dirty_count(s.get()), 0);
    EXPECT_EQ(kstv_dirty_is_empty(s.get()), 1);
    EXPECT_EQ(kstv_dirty_bounds(s.get()), (kstv_rect{0, 0, 0, 0}));
    kstv_dirty_add(s.get(), {1, 2, 3, 4});
    EXPECT_EQ(kstv_dirty_is_empty(s.get()), 0);
    EXPECT_EQ(kstv_dirty_rect(s.get(), 0), (kstv_rect{1, 2, 3, 4}));
    // An index outside the set answers with the zero rectangle, so callers need no error path, but
    // cannot tell it apart from a real entry by a status.
    for (int32_t i : {-1, 1, kMax}) EXPECT_EQ(kstv_dirty_rect(s.get(), i), (kstv_rect{0, 0, 0, 0})) << i;
    kstv_dirty_clear(s.get());
    EXPECT_EQ(kstv_dirty_count(s.get()), 0);
}

TEST(DirtySet, NullSetGivesNeutralAnswers) {
    kstv_dirty_add(nullptr, {0, 0, 1, 1});
    kstv_dirty_clear(nullptr);
    kstv_dirty_destroy(nullptr);
    EXPECT_EQ(kstv_dirty_count(nullptr), 0);
    // A null set behaves like an empty one, so is_empty is 1 while the other queries answer 0.
    EXPECT_EQ(kstv_dirty_is_empty(nullptr), 1);
    EXPECT_EQ(kstv_dirty_rect(nullptr, 0), (kstv_rect{0, 0, 0, 0}));
    EXPECT_EQ(kstv_dirty_bounds(nullptr), (kstv_rect{0, 0, 0, 0}));
    EXPECT_EQ(kstv_dirty_hits(nullptr, {0, 0, 1, 1}), 0);
    EXPECT_EQ(kstv_dirty_coalesce(nullptr, 1), 0);
}

TEST(DirtySet, HitsUseStrictOverlap) {
    auto s = make_set({{0, 0, 10, 10}, {10, 0, 10, 10}});
    // Right and bottom edges are exclusive. The probe at (-1, -1) with size 1 ends at 0, where the
    // first rectangle begins, and misses; the one at (9, 9) covers that rectangle's last unit and
    // hits.
    const struct {
        kstv_rect probe;
        int32_t expected;
    } cases[] = {
        {{10, 0, 1, 1}, 1},    // only through the second rectangle
        {{20, 0, 1, 1}, 0},    // touches the second one's right edge
        {{5, 5, 0, 0}, 0},     // empty probe
        {{-1, -1, 1, 1}, 0},
        {{9, 9, 1, 1}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(kstv_dirty_hits(s.get(), c.probe), c.expected) << c.probe;
}

TEST(DirtySet, Coalesce) {
    // In the bridge case 0..10 joins 5..25 to give 0..25, which now overlaps 20..30 and ends as
    // 0..30. In the first corner case the union would run from INT32_MIN to 5, a width of
    // 2147483653, which is clamped to INT32_MAX.
    const struct {
        const char* label;
        std::vector<kstv_rect> input;
        // Applies after merging. If more rectangles than this remain, all collapse into their
        // bounds: three against a limit of 2 become {0, 0, 10, 6}. Exactly the limit is allowed,
        // and 0 or less sets none.
        int32_t max_rects;
        std::vector<kstv_rect> expected;
    } cases[] = {
        {"touching rectangles stay apart", {{0, 0, 10, 10}, {10, 0, 10, 10}}, 0, {{0, 0, 10, 10}, {10, 0, 10, 10}}},
        {"a bridge joins two", {{0, 0, 10, 10}, {20, 0, 10, 10}, {5, 0, 20, 5}}, 0, {{0, 0, 30, 10}}},
        {"overlap merges at the earlier place",
         {{100, 100, 5, 5}, {0, 0, 10, 10}, {5, 5, 10, 10}}, 0, {{100, 100, 5, 5}, {0, 0, 15, 15}}},
        // (0..10) grows over (30..40) only after the bridge merges in; then it overlaps the
        // rectangle at position 1 that the first pass already passed by: a second pass is needed.
        {"a later pass catches what the grown rectangle now covers",
         {{0, 0, 10, 10}, {30, 30, 10, 10}, {5, 5, 30, 4}, {32, 8, 4, 30}},
         0, {{0, 0, 40, 40}}},
        {"three disjoint over max_rects 2", {{0, 0, 1, 1}, {5, 5, 1, 1}, {9, 0, 1, 1}}, 2, {{0, 0, 10, 6}}},
        {"three disjoint with max_rects 0", {{0, 0, 1, 1}, {5, 5, 1, 1}, {9, 0, 1, 1}}, 0,
         {{0, 0, 1, 1}, {5, 5, 1, 1}, {9, 0, 1, 1}}},
        {"three disjoint with max_rects 3", {{0, 0, 1, 1}, {5, 5, 1, 1}, {9, 0, 1, 1}}, 3,
         {{0, 0, 1, 1}, {5, 5, 1, 1}, {9, 0, 1, 1}}},
        {"negative max_rects means no limit", {{0, 0, 1, 1}, {5, 5, 1, 1}}, -1, {{0, 0, 1, 1}, {5, 5, 1, 1}}},
        {"int32 corners merge with clamped size",
         {{kMin, kMin, kMax, kMax}, {-5, -5, 10, 10}, {kMax - 10, kMax - 10, 10, 10}}, 0,
         {{kMin, kMin, kMax, kMax}, {kMax - 10, kMax - 10, 10, 10}}},
        {"int32 corners under max_rects", {{kMin, kMin, 1, 1}, {kMax - 1, kMax - 1, 1, 1}}, 1,
         {{kMin, kMin, kMax, kMax}}},
    };
    for (const auto& c : cases) {
        auto s = make_set(c.input);
        // The return value is the number of rectangles left, not the number merged.
        EXPECT_EQ(kstv_dirty_coalesce(s.get(), c.max_rects), static_cast<int32_t>(c.expected.size())) << c.label;
        const auto got = contents(s.get());
        // Must stop the test on a mismatch, because the next loop indexes the expected list with
        // positions from the result.
        ASSERT_EQ(got.size(), c.expected.size()) << c.label;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.expected[i]) << c.label << " #" << i;
        for (std::size_t i = 0; i < got.size(); ++i)
            for (std::size_t j = i + 1; j < got.size(); ++j)
                EXPECT_EQ(kstv_rect_intersects(got[i], got[j]), 0) << c.label;
    }
}

TEST(DirtySet, CoalescedSetCoversEveryInput) {
    // A staircase of overlapping tiles plus scattered ones, in a shuffled order.
    std::vector<kstv_rect> input;
    // A fixed seed repeats the same input in each run. The arithmetic is unsigned, so its wrap is
    // well defined, and the shift discards the low bits, which repeat quickly in this kind of
    // generator.
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    // Sizes run from 1 to 60 and so are never empty; an empty rectangle would be dropped on adding
    // and would count as contained anyway.
    for (int i = 0; i < 300; ++i)
        input.push_back({static_cast<int32_t>(next() % 2000), static_cast<int32_t>(next() % 2000),
                         static_cast<int32_t>(next() % 60 + 1), static_cast<int32_t>(next() % 60 + 1)});
    auto s = make_set(input);
    kstv_dirty_coalesce(s.get(), 0);
    const auto got = contents(s.get());
    // Each input must lie inside one single result rectangle. That is stricter than being covered
    // by several together, and it holds because merging replaces rectangles by their union.
    for (const kstv_rect& r : input) {
        bool covered = false;
        for (const kstv_rect& g : got) covered = covered || kstv_rect_contains(g, r);
        EXPECT_TRUE(covered) << r;
    }
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t j = i + 1; j < got.size(); ++j) ASSERT_EQ(kstv_rect_intersects(got[i], got[j]), 0);
}
