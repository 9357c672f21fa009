// The rounding kernels and the bits of the random generator.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/random_generator.hpp"
#include "kernels/rounding_kernels.hpp"

namespace kestova::compute::internal {
namespace rounding_kernels_cases {

TEST(RoundingKernels, PlainNumberResult) {
    const Value v = make_number_value(1);
    EXPECT_TRUE(v.is_number());
    EXPECT_FALSE(v.is_logical);
    EXPECT_TRUE(std::isnan(make_number_value(std::nan("")).num));  // not checked here
}

TEST(RoundingKernels, HalfAwayFromZeroAndSnap) {
    struct Case { double x, half_away, snapped; };
    const Case cases[] = {
        {2.5, 3, 2.5},
        {-2.5, -3, -2.5},
        {2.4999, 2, 2.4999},
        {-0.5, -1, -0.5},
        {2.9999999999, 3, 3},
        {2.9999, 3, 2.9999},
        {0.4, 0, 0.4},
        {1e-9, 0, 0},  // exactly the tolerance (floor 1) snaps: >=, not >
        {-1e-9, -0.0, -0.0},
        {1000 + 1e-6, 1000, 1000},  // 1000 * 1e-9 = 1e-6
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_half_away_from_zero(c.x), c.half_away) << c.x;
        EXPECT_EQ(snap_near_integer(c.x), c.snapped) << c.x;
    }
    EXPECT_EQ(snap_near_integer(1.0000000011), 1.0000000011);  // just past the tolerance
}

TEST(RoundingKernels, Multiples) {
    struct Case { double x, s, ceiling, floor; };
    const Case cases[] = {
        {2.1, 1, 3, 2},
        {-2.1, 1, -2, -3},
        {-2.1, -1, -3, -2},
        {2.9, 1, 3, 2},
        {0.07, 0.01, 0.07, 0.07},  // the quotient 7.000000000000001 snaps to 7
        {0.3, 0.1, 3 * 0.1, 3 * 0.1},  // 2.9999999999999996 snaps to 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ceiling_to_multiple(c.x, c.s), c.ceiling) << c.x << " " << c.s;
        EXPECT_EQ(floor_to_multiple(c.x, c.s), c.floor) << c.x << " " << c.s;
    }
    struct Near { double x, m, expected; };
    const Near nears[] = {
        {10, 3, 9}, {-10, -3, -9}, {1.5, 1, 2}, {0.15, 0.1, 2 * 0.1}, {0, 5, 0},
        // Integer quotients stay put, also where the nudge would be half a unit or more.
        {1e9, 1, 1e9}, {499999999, 1, 499999999}, {-1e9, -1, -1e9}, {1000000001, 1, 1000000001},
        {1e9 + 0.5, 1, 1e9 + 1}, {1e15, 1, 1e15},
    };
    for (const Near& c : nears) EXPECT_EQ(nearest_multiple(c.x, c.m), c.expected) << c.x << " " << c.m;
}

TEST(RandomGenerator, SequenceFromTheLoadState) {
    // First three outputs from the load state, checked with Python integers.
    uint64_t s = kRandomSeed;
    const double expected[] = {0.45318327158438665, 0.865004731731058, 0.4905896306318547};
    for (double x : expected) {
        s = xorshift_step(s);
        EXPECT_EQ(xorshift_output(s), x);
    }
    // The largest output: a state whose product has all 53 top bits set gives 1 - 2^-53.
    EXPECT_EQ(xorshift_output(0xA6F8E26927E132CBULL), 1.0 - 0x1p-53);
    EXPECT_EQ(xorshift_output(0), 0.0);
}

TEST(RandomGenerator, DrawsAdvanceTheSharedState) {
    const uint64_t before = xorshift_state();
    const double x = xorshift_random();
    EXPECT_EQ(xorshift_state(), xorshift_step(before));
    EXPECT_EQ(x, xorshift_output(xorshift_step(before)));
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
}

}  // namespace rounding_kernels_cases
}  // namespace kestova::compute::internal
