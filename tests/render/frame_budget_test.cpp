/*
 * Checks the per-frame time account: begin sets the budget and clears the spending, add
 * accumulates amounts, and the two queries compare them. Odd input such as zero, negatives, NaN
 * and infinity must leave usable numbers behind.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "kstv_render.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(FrameBudget, Begin) {
    // Budgets that are not above zero, NaN included, become 16, while infinity is kept.
    const struct {
        double ms, expected;
    } cases[] = {{0, 16}, {-5, 16}, {kNaN, 16}, {-kInf, 16}, {8.5, 8.5}, {kInf, kInf}};
    for (const auto& c : cases) {
        // Begins with leftover values so that both fields must be overwritten.
        kstv_frame_budget b{1, 99};
        kstv_frame_budget_begin(&b, c.ms);
        EXPECT_EQ(b.budget_ms, c.expected) << c.ms;
        EXPECT_EQ(b.spent_ms, 0) << c.ms;
    }
}

TEST(FrameBudget, SpendingAndRemaining) {
    // Reaching the budget exactly already counts as exceeded: 10 + 6 of 16. Infinity spent from
    // infinity must leave 0, although plain subtraction would give NaN.
    const struct {
        const char* label;
        double budget;
        std::vector<double> amounts;
        int32_t exceeded;
        double remaining;
    } cases[] = {
        {"10 and 6 of 16", 0, {10, 6}, 1, 0},
        {"under budget", 16, {10, 5}, 0, 1},
        {"zero and negative ignored", 16, {0, -30, 4}, 0, 12},
        {"NaN ignored", 16, {kNaN, 10, kNaN, 7}, 1, 0},  // NaN must not stop later amounts counting
        {"infinity exceeds", 16, {kInf}, 1, 0},
        {"infinite budget with infinite spending", kInf, {kInf}, 1, 0},
    };
    for (const auto& c : cases) {
        kstv_frame_budget b{};
        kstv_frame_budget_begin(&b, c.budget);
        for (double ms : c.amounts) kstv_frame_budget_add(&b, ms);
        EXPECT_EQ(kstv_frame_budget_exceeded(&b), c.exceeded) << c.label;
        EXPECT_EQ(kstv_frame_budget_remaining(&b), c.remaining) << c.label;
    }
}

TEST(FrameBudget, NullRecord) {
    kstv_frame_budget_begin(nullptr, 5);
    kstv_frame_budget_add(nullptr, 5);
    EXPECT_EQ(kstv_frame_budget_exceeded(nullptr), 0);
    EXPECT_EQ(kstv_frame_budget_remaining(nullptr), 0.0);
}
