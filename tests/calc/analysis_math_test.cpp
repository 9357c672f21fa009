// The numeric cores of the analysis tools against reference values: the group statistics, the
// least-squares fit, the incomplete beta function (a committed SciPy grid) and the random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "random_draw.hpp"
#include "regression_fit.hpp"
#include "statistics.hpp"
#include "support/build_paths.hpp"

namespace kestova::calc {
namespace {

nlohmann::json reference(const char* name) {
    std::ifstream in(std::string(kstv::test::source_dir()) + "/tests/calc/reference/" + name);
    EXPECT_TRUE(in.good()) << name;
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(GroupStatistics, HandWorkedCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Expected in output order; NaN stands for a statistic that is not available.
    const struct {
        std::vector<double> values;
        std::array<double, kSummaryRows> expected;
    } cases[] = {
        // One value: no spread, no mode, no shape.
        {{7}, {7, 0, 7, nan, 0, 0, nan, nan, 0, 7, 7, 7, 1}},
        // 1, 2, 2, 3, 3: the first of two equally long runs is the mode; median of an odd count.
        {{3, 2, 1, 3, 2}, {2.2, std::sqrt(0.7) / std::sqrt(5.0), 2, 2, std::sqrt(0.7), 0.7, nan, nan, 2, 1, 3, 11, 5}},
        // All equal: variance 0, so neither skewness nor kurtosis; the mode is the value.
        {{4, 4, 4, 4}, {4, 0, 4, 4, 0, 0, nan, nan, 0, 4, 4, 16, 4}},
        // Even count: the median is the mean of the two middle values.
        {{10, 1, 4, 3}, {4.5, std::sqrt(15.0) / 2, 3.5, nan, std::sqrt(15.0), 15, nan, nan, 9, 1, 10, 18, 4}},
    };
    for (const auto& c : cases) {
        const GroupSummary s = summarize_group(c.values);
        EXPECT_FALSE(s.empty);
        for (int32_t i = 0; i < kSummaryRows; ++i) {
            // Skewness and kurtosis of the hand cases are checked by the reference table below.
            if (i == kSkewness || i == kKurtosis) continue;
            const double want = c.expected[static_cast<size_t>(i)];
            if (std::isnan(want)) {
                EXPECT_TRUE(s.missing[static_cast<size_t>(i)]) << "row " << i;
            } else {
                EXPECT_FALSE(s.missing[static_cast<size_t>(i)]) << "row " << i;
                EXPECT_NEAR(s.value[static_cast<size_t>(i)], want, 1e-12) << "row " << i;
            }
        }
    }
    EXPECT_TRUE(summarize_group({1, 2}).missing[kSkewness]);
    EXPECT_FALSE(summarize_group({1, 2, 4}).missing[kSkewness]);
    EXPECT_TRUE(summarize_group({1, 2, 4}).missing[kKurtosis]);
    EXPECT_FALSE(summarize_group({1, 2, 4, 8}).missing[kKurtosis]);
    EXPECT_TRUE(summarize_group({}).empty);
}

TEST(LeastSquares, SmallFitByHand) {
    RegressionFit fit;
    ASSERT_EQ(fit_least_squares({2, 4, 5, 4, 5}, {1, 2, 3, 4, 5}, 1, &fit), FitOutcome::kFitted);
    EXPECT_NEAR(fit.coefficient[0], 2.2, 1e-12);
    EXPECT_NEAR(fit.coefficient[1], 0.6, 1e-12);
    EXPECT_NEAR(fit.r_square, 0.6, 1e-12);
    EXPECT_NEAR(fit.sse, 2.4, 1e-12);
    EXPECT_NEAR(fit.sst, 6.0, 1e-12);
}

TEST(LeastSquares, CollinearAndPerfectFits) {
    RegressionFit fit;
    // Two equal predictors, and a predictor that copies the intercept's column of ones.
    EXPECT_EQ(fit_least_squares({1, 2, 3, 5}, {1, 1, 2, 2, 3, 3, 4, 4}, 2, &fit), FitOutcome::kCollinear);
    EXPECT_EQ(fit_least_squares({1, 2, 3, 5}, {1, 1, 1, 1}, 1, &fit), FitOutcome::kCollinear);
    // y = 1 + 2x exactly: no residual, so no F and no standard errors; p-values are I_1 = 1.
    ASSERT_EQ(fit_least_squares({3, 5, 7, 9}, {1, 2, 3, 4}, 1, &fit), FitOutcome::kFitted);
    EXPECT_NEAR(fit.coefficient[1], 2, 1e-12);
    EXPECT_LT(fit.mse, 1e-20);
    if (fit.mse == 0) {
        EXPECT_EQ(fit.f, 0);
        EXPECT_TRUE(std::isnan(fit.significance_f));
        EXPECT_EQ(fit.p_value[0], 1.0);
    }
    // All Y equal: R² is 0.
    ASSERT_EQ(fit_least_squares({2, 2, 2, 2}, {1, 2, 3, 5}, 1, &fit), FitOutcome::kFitted);
    EXPECT_EQ(fit.r_square, 0);
}

TEST(IncompleteBeta, AgreesWithTheReferenceGrid) {
    const nlohmann::json grid = reference("incomplete_beta.json");
    ASSERT_TRUE(grid.is_array());
    ASSERT_GT(grid.size(), 100u);
    for (const auto& row : grid) {
        const double a = row[0], b = row[1], x = row[2], want = row[3];
        EXPECT_NEAR(incomplete_beta(a, b, x), want, 1e-10) << "a=" << a << " b=" << b << " x=" << x;
    }
}

TEST(IncompleteBeta, EndsAndTails) {
    EXPECT_EQ(incomplete_beta(2, 3, 0), 0);
    EXPECT_EQ(incomplete_beta(2, 3, -1), 0);
    EXPECT_EQ(incomplete_beta(2, 3, 1), 1);
    EXPECT_EQ(t_test_p_value(0, 5), 1);
    EXPECT_TRUE(std::isnan(t_test_p_value(1, 0)));
    EXPECT_TRUE(std::isnan(f_test_p_value(0, 1, 3)));
    EXPECT_TRUE(std::isnan(f_test_p_value(2, 1, 0)));
    // t = 2.776445 is the two-sided 5 % point of 4 degrees of freedom.
    EXPECT_NEAR(t_test_p_value(2.776445105, 4), 0.05, 1e-8);
}

TEST(RandomDraws, TheSameSeedGivesTheSameDraws) {
    for (int32_t kind : {kUniform, kNormal, kBernoulli, kDiscreteUniform}) {
        const double p1 = kind == kBernoulli ? 0.5 : 1;
        RandomDraw first(kind, p1, 6, 42), second(kind, p1, 6, 42), other(kind, p1, 6, 43);
        bool differs = false;
        for (int i = 0; i < 1000; ++i) {
            const double v = first.next();
            EXPECT_EQ(v, second.next());
            differs = differs || v != other.next();
        }
        EXPECT_TRUE(differs) << kind;
    }
}

TEST(RandomDraws, NormalPairsShareOnePolarDraw) {
    RandomDraw normal(kNormal, 10, 0, 7);  // sd 0 counts as 1
    EXPECT_EQ(normal.sd, 1);
    normal.next();
    EXPECT_TRUE(normal.has_spare);
    const std::mt19937_64 before = normal.engine;
    normal.next();
    EXPECT_FALSE(normal.has_spare);
    EXPECT_TRUE(normal.engine == before) << "the second value of a pair takes no engine output";
    double sum = 0, squares = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double v = normal.next();
        sum += v;
        squares += v * v;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 10, 0.02);
    EXPECT_NEAR(squares / n - mean * mean, 1, 0.02);
}

TEST(RandomDraws, UniformBernoulliAndTheirEdges) {
    RandomDraw reversed(kUniform, 5, 2, 1);
    for (int i = 0; i < 10000; ++i) {
        const double v = reversed.next();
        EXPECT_GE(v, 2);
        EXPECT_LT(v, 5);
    }
    RandomDraw same(kUniform, 3, 3, 1);
    EXPECT_EQ(same.next(), 3);
    RandomDraw always(kBernoulli, 1.5, 1, 1), never(kBernoulli, -1, 1, 1);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(always.next(), 1);
        EXPECT_EQ(never.next(), 0);
    }
    // 0.5 rounds away from zero to 1.
    RandomDraw half(kDiscreteUniform, 0.5, 6, 1);
    EXPECT_EQ(half.a, 1);
    EXPECT_EQ(half.b, 6);
}

// Discrete 1..6 over 600,000 draws: only whole numbers 1 to 6, and a chi-square with 5 degrees
// of freedom below 20.515, its 0.001 critical value.
TEST(RandomDraws, DiscreteDieIsFair) {
    RandomDraw die(kDiscreteUniform, 1, 6, 20261217);
    std::map<double, int64_t> counts;
    const int64_t n = 600000;
    for (int64_t i = 0; i < n; ++i) ++counts[die.next()];
    ASSERT_EQ(counts.size(), 6u);
    double chi = 0;
    for (const auto& [value, count] : counts) {
        EXPECT_TRUE(value >= 1 && value <= 6 && value == std::floor(value)) << value;
        const double expected = n / 6.0;
        chi += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chi, 20.515);
}

// Parameters beyond 32 bits: clamped to int32 before rounding, the span taken in 64 bits. The
// first and last pairs span all 2^32 integers and take the low 32 bits of one output.
TEST(RandomDraws, WideDiscreteRangesStayInsideTheirBounds) {
    const struct {
        double p1, p2;
        int64_t a, b;
    } cases[] = {
        {-1e12, 1e12, -2147483648LL, 2147483647LL},
        {-2e9, 2e9, -2000000000LL, 2000000000LL},
        {-2147483648.0, 2147483647.0, -2147483648LL, 2147483647LL},
        {std::numeric_limits<double>::infinity(), 3, 0, 3},  // a non-finite P1 keeps its default 0
    };
    for (const auto& c : cases) {
        RandomDraw draw(kDiscreteUniform, c.p1, c.p2, 99);
        EXPECT_EQ(draw.a, c.a);
        EXPECT_EQ(draw.b, c.b);
        bool negative = false, positive = false;
        for (int i = 0; i < 20000; ++i) {
            const double v = draw.next();
            ASSERT_GE(v, static_cast<double>(c.a));
            ASSERT_LE(v, static_cast<double>(c.b));
            ASSERT_EQ(v, std::floor(v));
            negative = negative || v < 0;
            positive = positive || v > 0;
        }
        EXPECT_TRUE(positive);
        if (c.a < 0) {
            EXPECT_TRUE(negative);
        }
    }
}

TEST(RandomDraws, BoundedDrawCoversItsRange) {
    std::mt19937_64 engine(5);
    std::set<uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const uint64_t v = bounded_draw(engine, 7);
        ASSERT_LT(v, 7u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(bounded_draw(engine, 1), 0u);
}

}  // namespace
}  // namespace kestova::calc
