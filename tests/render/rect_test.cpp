/*
 * Checks the plain rectangle functions: emptiness, overlap, union and containment. Rectangles are
 * half open, so shared edges do not overlap, and a width or height of zero or less means empty.
 * Many cases sit at the ends of int32, where x + w does not fit in 32 bits and results too wide to
 * store are clamped.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "kstv_render.h"
#include "rect_print.hpp"

namespace {

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

constexpr kstv_rect kZero{0, 0, 0, 0};

}  // namespace

// Compares the constant compiled in from the header with the one the linked library reports, so a
// mismatched pair shows up here.
TEST(Rect, AbiVersion) { EXPECT_EQ(kstv_render_abi_version(), KSTV_RENDER_ABI_VERSION); }

TEST(Rect, EmptyAndIntersects) {
    // {kMin, kMin, kMax, kMax} ends at -1, since INT32_MIN + INT32_MAX is -1. Against a rectangle
    // from -2 to 3 that leaves an overlap one unit wide, at -2.
    const struct {
        kstv_rect a, b;
        int32_t intersects;
        kstv_rect overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, 0, kZero},   // touching at x = 10
        {{0, 0, 10, 10}, {0, 10, 10, 10}, 0, kZero},   // touching at y = 10
        {{0, 0, 10, 10}, {2, 2, 3, 3}, 1, {2, 2, 3, 3}},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, 0, kZero},     // empty a
        {{0, 0, 10, 10}, {0, 0, 10, -1}, 0, kZero},    // empty b
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, 1, {0, 0, 5, 5}},
        // int32 edges: right = x + w would overflow in 32 bits
        {{kMax - 1, 0, kMax, 10}, {kMax - 1, 5, 1, 1}, 1, {kMax - 1, 5, 1, 1}},
        {{kMin, kMin, kMax, kMax}, {-2, -2, 5, 5}, 1, {-2, -2, 1, 1}},
        {{kMax, kMax, kMax, kMax}, {kMin, kMin, kMax, kMax}, 0, kZero},
        {{0, 0, kMax, kMax}, {kMax - 10, kMax - 10, kMax, kMax}, 1, {kMax - 10, kMax - 10, 10, 10}},
        // the overlap of two huge rectangles is wider than int32 can hold: clamped
        {{-10, 0, kMax, 1}, {-10, 0, kMax, 1}, 1, {-10, 0, kMax, 1}},
        {{kMin, 0, kMax, 1}, {kMin, 0, kMax, 1}, 1, {kMin, 0, kMax, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kstv_rect_intersects(c.a, c.b), c.intersects) << c.a << " " << c.b;
        // Overlap must not depend on the order of the operands, so the swapped call expects the
        // same answer.
        EXPECT_EQ(kstv_rect_intersects(c.b, c.a), c.intersects) << c.b << " " << c.a;
        EXPECT_EQ(kstv_rect_intersection(c.a, c.b), c.overlap) << c.a << " " << c.b;
    }
    EXPECT_EQ(kstv_rect_is_empty({0, 0, 0, 10}), 1);
    EXPECT_EQ(kstv_rect_is_empty({0, 0, 10, -1}), 1);
    EXPECT_EQ(kstv_rect_is_empty({kMin, kMin, 1, 1}), 0);
}

TEST(Rect, UnionKeepsEmptyOperandsAndClampsWideResults) {
    // An empty operand adds nothing, not even its position: {3, 4, 0, 5} with {1, 1, 2, 2} gives
    // the second unchanged.
    const struct {
        kstv_rect a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 5, 10, 10}, {0, 0, 30, 15}},
        {{3, 4, 0, 0}, {7, 8, -1, 2}, {7, 8, -1, 2}},  // both empty: b unchanged
        {{3, 4, 0, 5}, {1, 1, 2, 2}, {1, 1, 2, 2}},
        {{1, 1, 2, 2}, {3, 4, 5, 0}, {1, 1, 2, 2}},
        {{kMax - 5, 0, 10, 10}, {kMax - 20, 0, 5, 10}, {kMax - 20, 0, 25, 10}},
        // spanning more than int32 allows: the width is clamped to INT32_MAX
        {{kMin, kMin, 10, 10}, {kMax - 10, kMax - 10, 10, 10}, {kMin, kMin, kMax, kMax}},
    };
    for (const auto& c : cases) EXPECT_EQ(kstv_rect_union(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(Rect, Contains) {
    // In the pair of cases with edges beyond int32 the outer right edge is 4294967284. The inner
    // edge first equals it and is contained, then lies one further and is not.
    const struct {
        kstv_rect outer, inner;
        int32_t expected;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1},
        {{0, 0, 10, 10}, {5, 5, 6, 5}, 0},
        {{0, 0, 0, 0}, {5, 5, 0, 0}, 1},   // empty inner, even in an empty outer
        {{0, 0, 0, 0}, {0, 0, 1, 1}, 0},
        {{kMax - 10, 0, kMax, 10}, {kMax - 1, 0, kMax - 9, 10}, 1},  // edges beyond int32
        {{kMax - 10, 0, kMax, 10}, {kMax - 1, 0, kMax - 8, 10}, 0},
        {{0, 0, kMax, kMax}, {kMax - 1, kMax - 1, 2, 2}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kstv_rect_contains(c.outer, c.inner), c.expected) << c.outer << " " << c.inner;
}
