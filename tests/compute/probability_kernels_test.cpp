// Probability kernels, the normal quantile and the smoothing model against closed forms, exact
// sums written here, and reference values computed to 40 digits with mpmath (both tails).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernels/exponential_smoothing.hpp"
#include "kernels/incomplete_gamma.hpp"
#include "kernels/normal_quantile.hpp"
#include "kernels/probability.hpp"

namespace kestova::compute::internal {
namespace probability_kernels_cases {

// Checks numeric kernels against independently obtained values, mostly by relative error, so that
// a tail of 1e-89 must be as accurate in its digits as one near 1. With a wanted value of 0 the
// relative check turns into exact equality, and a NaN result fails it because the comparison is
// false. Lower and upper tails are tested through separate functions, since subtracting one from 1
// would lose the small one. The smoothing tests depend on order: series and length are set first,
// then the starting state is built, then parameters are searched, and the fit is rerun with the
// winners before a model reads it.
void expect_relative(double got, double want, double tolerance, const std::string& what) {
    EXPECT_LE(std::fabs(got - want), tolerance * std::fabs(want)) << what << " got " << got << " want " << want;
}

// I_x(a, b) for whole a, b as the binomial tail P(Bin(a + b - 1, x) >= a), in long double.
long double beta_by_binomial_sum(int a, int b, long double x, bool upper) {
    // Number of trials. For a = 2, b = 1, x = 0.5 there are 2 trials: the lower tail is the term j
    // = 2, which is 0.25 = x^2, and the upper tail is j = 0 and 1, which is 0.75.
    const int n = a + b - 1;
    long double sum = 0;
    // The two ranges split 0..n without overlap, so either tail is a sum of positive terms and
    // neither is formed as 1 minus the other. Working with logarithms keeps large factorials and
    // tiny powers in range until the final exp. x must lie strictly between 0 and 1, or a
    // logarithm becomes infinite.
    for (int j = upper ? 0 : a; j <= (upper ? a - 1 : n); ++j)
        sum += std::exp(std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) - std::lgamma(n - j + 1.0L) +
                        j * std::log(x) + (n - j) * std::log1p(-x));
    return sum;
}

TEST(ProbabilityKernels, IncompleteBetaBothTails) {
    for (int a : {1, 2, 5, 20, 60})
        for (int b : {1, 3, 10, 40})
            for (double x : {1e-4, 0.05, 0.3, 0.5, 0.8, 0.99}) {
                const std::string what = "I(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(x) + ")";
                const double lower = static_cast<double>(beta_by_binomial_sum(a, b, x, false));
                const double upper = static_cast<double>(beta_by_binomial_sum(a, b, x, true));
                // Below about 2.2e-308 doubles lose digits and a relative check stops meaning
                // much, hence the cutoff. The case a = 60, b = 1, x = 1e-4 gives x^60 = 1e-240 and
                // still passes it; larger shapes could fall below.
                if (lower > 1e-300) expect_relative(incomplete_beta(a, b, x), lower, 1e-12, what);
                // The complement takes 1 - x as its own argument, and the two have to agree.
                if (upper > 1e-300) expect_relative(incomplete_beta_complement(a, b, x, 1 - x), upper, 1e-12, what + " upper");
            }
    // Both tails are stored because one cannot be rebuilt from the other: for (10, 20, 0.9) the
    // lower tail is so close to 1 that subtracting it would leave only two or three correct digits
    // of 4.07e-14.
    struct Ref { double a, b, x, lower, upper; };
    const Ref refs[] = {
        {0.5, 0.5, 0.3, 0.36901011956554536, 0.6309898804344546},
        {10, 20, 0.9, 0.9999999999999593, 4.072505681094833e-14},
        {100, 100, 0.3, 1.8411141115800529e-09, 0.9999999981588858},
        {1000, 500, 0.7, 0.9973047634226494, 0.0026952365773506392},
        {0.3, 5, 1e-05, 0.05590341429867428, 0.9440965857013257},
        {50, 2, 0.999, 0.9987659096068829, 0.0012340903931170846},
        {250, 750, 0.2, 6.429872579759149e-05, 0.9999357012742024},
    };
    for (const Ref& r : refs) {
        const std::string what = "I(" + std::to_string(r.a) + "," + std::to_string(r.b) + "," + std::to_string(r.x) + ")";
        expect_relative(incomplete_beta(r.a, r.b, r.x), r.lower, 1e-11, what);
        expect_relative(incomplete_beta_complement(r.a, r.b, r.x, 1 - r.x), r.upper, 1e-11, what + " upper");
    }
    // x outside the open interval is clamped to the exact end values, so callers get 0 or 1 and no
    // NaN.
    for (double x : {-1.0, 0.0}) EXPECT_EQ(incomplete_beta(2, 3, x), 0.0);
    for (double x : {1.0, 2.0}) EXPECT_EQ(incomplete_beta(2, 3, x), 1.0);
    // Huge shapes and NaN stay bounded.
    EXPECT_TRUE(std::isnan(incomplete_beta(NAN, 2, 0.5)));
    const double big = incomplete_beta(1e12, 1e12, 0.5);
    // By symmetry the true value is 0.5, but at this size the test accepts any probability or NaN;
    // what it rules out is a result outside 0..1.
    EXPECT_TRUE(std::isnan(big) || (big >= 0 && big <= 1));
}

TEST(ProbabilityKernels, InverseIncompleteBeta) {
    // A probability at or below 0 maps to the left end and 1 to the right end, exactly and without
    // an iteration tolerance.
    EXPECT_EQ(inverse_incomplete_beta(2, 3, 0), 0.0);
    EXPECT_EQ(inverse_incomplete_beta(2, 3, -1), 0.0);
    EXPECT_EQ(inverse_incomplete_beta(2, 3, 1), 1.0);
    // I_x(1, 1) = x and I_x(a, 1) = x^a.
    for (double p : {1e-9, 0.25, 0.5, 0.9}) {
        expect_relative(inverse_incomplete_beta(1, 1, p), p, 1e-12, "uniform");
        expect_relative(inverse_incomplete_beta(3, 1, p), std::cbrt(p), 1e-12, "power");
    }
    // Near 0 the final bracket width is the absolute bound.
    EXPECT_LE(inverse_incomplete_beta(5, 5, 1e-320), 6e-61);
}

TEST(ProbabilityKernels, IncompleteGammaBothTailsAndLargeShapes) {
    // p is the lower tail and q the upper. In several rows p rounds to 1.0 while q is still a
    // meaningful number, such as e^-50 = 1.93e-22 for a = 1, x = 50.
    struct Ref { double a, x, p, q; };
    const Ref refs[] = {
        {1, 50, 1.0, 1.9287498479639178e-22},
        {0.5, 200, 1.0, 5.5072482372124675e-89},
        {100000, 100000, 0.5004205221103651, 0.4995794778896348},
        {10000, 10000, 0.5013298083399552, 0.4986701916600448},
        {3.5, 0.01, 8.530580469428509e-09, 0.9999999914694195},
        {100, 150, 0.9999940754596646, 5.924540335483916e-06},
        {1000, 1200, 0.9999999987118394, 1.2881606086281433e-09},
        {1000000.0, 1003000.0, 0.9986382593537824, 0.0013617406462175915},
        {2.5, 700, 1.0, 1.3765875143943704e-300},
    };
    for (const Ref& r : refs) {
        // Shapes above 1000 are held to 1e-8 only; the row with a = 1000 itself still has to meet
        // 1e-11.
        const double tolerance = r.a > 1000 ? 1e-8 : 1e-11;
        const std::string what = "(" + std::to_string(r.a) + "," + std::to_string(r.x) + ")";
        expect_relative(incomplete_gamma(r.a, r.x), r.p, tolerance, "P" + what);
        expect_relative(incomplete_gamma_complement(r.a, r.x), r.q, tolerance, "Q" + what);
    }
    // Whole shapes: Q(n, x) = e^-x sum_{k<n} x^k / k!, no cancellation.
    for (int n : {1, 2, 7, 30})
        for (double x : {0.5, 5.0, 60.0, 300.0}) {
            // term holds x^k / k! and is advanced after it is added. For n = 2, x = 5 the sum is 1
            // + 5 = 6, and Q is 6 e^-5 = 0.0404.
            long double term = 1, sum = 0;
            for (int k = 0; k < n; ++k) {
                sum += term;
                term *= x / (k + 1.0L);
            }
            expect_relative(incomplete_gamma_complement(n, x), static_cast<double>(std::exp(-x) * sum), 1e-12,
                            "Q(" + std::to_string(n) + "," + std::to_string(x) + ")");
        }
    EXPECT_EQ(incomplete_gamma_complement(2, 0), 1.0);
    EXPECT_EQ(incomplete_gamma_complement(2, INFINITY), 0.0);
    EXPECT_TRUE(std::isnan(incomplete_gamma_complement(NAN, 1)));
    const double huge = incomplete_gamma(1e300, 1e300);
    // As with the huge beta shapes, NaN is accepted, but a number must be a probability.
    EXPECT_TRUE(std::isnan(huge) || (huge >= 0 && huge <= 1));
}

TEST(ProbabilityKernels, StudentTBothTails) {
    // One and two degrees of freedom in closed form; lower tails without cancellation.
    for (double x : {-1e6, -300.0, -5.0, -1.0, -0.1, 0.0, 0.7, 4.0, 1e3}) {
        const double ax = std::fabs(x);
        // Tail area beyond |x|. Dividing 1 by a large |x| keeps full precision where 0.5 -
        // atan(|x|)/pi would cancel; |x| = 1 gives (pi/4)/pi = 0.25.
        const double lower1 = std::atan2(1.0, ax) / M_PI;
        // The textbook form (1 - |x|/s)/2 with s = sqrt(2 + x^2) cancels for large |x|. Since s^2
        // - x^2 = 2, it equals 1/(s(s + |x|)), which has no subtraction; at 0 it gives 1/2.
        const double lower2 = 1.0 / (std::sqrt(2 + ax * ax) * (std::sqrt(2 + ax * ax) + ax));
        const double cdf1 = x < 0 ? lower1 : 1 - lower1, cdf2 = x < 0 ? lower2 : 1 - lower2;
        expect_relative(t_dist_cdf(1, x), cdf1, 1e-12, "t1 cdf " + std::to_string(x));
        expect_relative(t_dist_cdf(2, x), cdf2, 1e-12, "t2 cdf " + std::to_string(x));
        // The distribution is symmetric, so the upper tail at -x must equal the lower tail at x.
        // This checks the upper function with the same closed form.
        expect_relative(t_dist_upper(1, -x), cdf1, 1e-12, "t1 upper " + std::to_string(x));
        expect_relative(t_dist_upper(2, -x), cdf2, 1e-12, "t2 upper " + std::to_string(x));
    }
    struct Ref { double df, x, cdf; };
    const Ref refs[] = {
        {1, -1e6, 3.1830988618368455e-07}, {5, -3, 0.015049623948731286},
        {5, 2.5, 0.9727549503288119},      {30, -10, 2.2876257041148064e-11},
        {1000, -4, 3.400495960439079e-05}, {3.7, 1.2, 0.8493538109240604},
        {100, -40, 1.2310538010700354e-63}, {1e6, -5, 2.866998935445371e-07},
    };
    for (const Ref& r : refs)
        expect_relative(t_dist_cdf(r.df, r.x), r.cdf, r.df > 1000 ? 1e-8 : 1e-11, "t " + std::to_string(r.df));
    // Exact equality: the centre must not pick up rounding, whatever the degrees of freedom.
    for (double df : {1.0, 2.5, 40.0}) EXPECT_EQ(t_dist_cdf(df, 0), 0.5);
}

TEST(ProbabilityKernels, NormalAndMassFunctions) {
    EXPECT_EQ(norm_s_cdf(0), 0.5);
    EXPECT_DOUBLE_EQ(norm_s_pdf(0), 1 / std::sqrt(2 * M_PI));
    expect_relative(norm_s_cdf(-10), 7.619853024160525e-24, 1e-12, "Phi(-10)");

    // Plain variables rather than literals, because the functor refers to them and later sees
    // their new values. They must stay alive as long as it is used.
    double n = 5, p = 0.5;
    binomdist_pmf binom{n, p};
    expect_relative(binom(2), 0.3125, 1e-14, "binom");
    n = 10;  // held by reference
    expect_relative(binom(5), 252.0 / 1024, 1e-14, "binom after change");
    // At p = 0 the functor behaves as if p were 1e-300: one success in 10 gives 10 * 1e-300, and
    // two would need 1e-600, which underflows to 0.
    p = 0;
    EXPECT_EQ(binom(0), 1.0);
    expect_relative(binom(1), 10 * 1e-300, 1e-12, "guarded p");
    EXPECT_EQ(binom(2), 0.0);

    int64_t M = 8, s = 4, N = 20;
    hypgeom_pmf hyp{M, s, N};
    // C(8,1) * C(12,3) / C(20,4) = 8 * 220 / 4845. Counts of -1 and 5 lie outside what 4 draws can
    // give, so they have probability 0 and not an error.
    expect_relative(hyp(1), 8.0 * 220 / 4845, 1e-13, "hypgeom");
    EXPECT_EQ(hyp(-1), 0.0);
    EXPECT_EQ(hyp(5), 0.0);
    int64_t M2 = 18, n2 = 4, N2 = 20;  // at most 2 failures available
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ((hypgeom_pmf{M2, n2, N2})(1), 0.0);

    double r = 3, q = 0.4;
    negbinom_pmf nb{r, q};
    // C(4,2) = 6 ways, times 0.4^3 = 0.064, times 0.6^2 = 0.36.
    expect_relative(nb(2), 6 * 0.064 * 0.36, 1e-13, "negbinom");
}

TEST(NormalQuantile, ReferenceValuesBreakPointsAndDomain) {
    struct Ref { double p, z; };
    // Rows at 0.02425 and 0.97575 are paired with rows just outside them, so that a jump between
    // neighbouring pieces of the approximation would show.
    const Ref refs[] = {
        {1e-300, -37.0470962993612}, {1e-20, -9.262340089798407}, {1e-10, -6.361340902404057},
        {0.001, -3.0902323061678136}, {0.02425, -1.972961051311885}, {0.0242, -1.9738394633131993},
        {0.2, -0.8416212335729142},  {0.7, 0.5244005127080407},   {0.97575, 1.972961051311885},
        {0.9758, 1.9738394633131993}, {0.999, 3.090232306167813},
    };
    for (const Ref& r : refs) expect_relative(norm_s_inv(r.p), r.z, 1e-12, "inv " + std::to_string(r.p));
    EXPECT_EQ(norm_s_inv(0.5), 0.0);
    // The ends 0 and 1 give NaN too, not an infinity.
    for (double p : {0.0, 1.0, -0.5, 1.5, std::nan("")}) EXPECT_TRUE(std::isnan(norm_s_inv(p))) << p;
    // 1 - p is rounded before the call, so the upper tail that reaches the function is not exactly
    // p; the wider tolerance leaves room for this.
    for (double p : {1e-5, 0.01, 0.3}) expect_relative(norm_s_inv(1 - p), -norm_s_inv(p), 1e-10, "antisymmetry");
}

// m must be between 1 and 8, the length of the season table. The first four offsets sum to 0, so
// with m = 4 the season adds no level of its own.
std::vector<double> seasonal_series(int n, int m, double slope) {
    const double s[] = {3, -1, -4, 2, 0.5, -0.5, 1, -1};
    std::vector<double> y;
    for (int i = 0; i < n; ++i) y.push_back(10 + slope * i + s[i % m]);
    return y;
}

TEST(ExponentialSmoothing, SeasonDetection) {
    std::vector<double> line;
    for (int i = 0; i < 40; ++i) line.push_back(3 - 0.25 * i);
    // A result of 0 means no season. A pure trend has to give it as well, so the slope must not be
    // taken for a pattern.
    EXPECT_EQ(ets_detect_season(40, line.data()), 0);
    std::vector<double> constant(30, 7.0);
    EXPECT_EQ(ets_detect_season(30, constant.data()), 0);
    const std::vector<double> y = seasonal_series(48, 4, 0.5);
    EXPECT_EQ(ets_detect_season(48, y.data()), 4);
    // Three points are too few to show a season, even though they come from a seasonal series.
    EXPECT_EQ(ets_detect_season(3, y.data()), 0);
    std::vector<double> twelve;
    for (int i = 0; i < 600; ++i) twelve.push_back(std::sin(2 * M_PI * i / 12) + 0.01 * i);
    EXPECT_EQ(ets_detect_season(600, twelve.data()), 12);
}

TEST(ExponentialSmoothing, ExactSeasonalTrendIsReproduced) {
    const double s[] = {3, -1, -4, 2};
    std::vector<double> y;
    for (int i = 0; i < 48; ++i) y.push_back(10 + 0.5 * i + s[i % 4]);
    EtsFit fit;
    // The fit holds a raw pointer into y, so the vector must neither be resized nor destroyed
    // while the fit is in use.
    fit.y = y.data();
    fit.n = 48;
    fit.m = 4;
    ets_initial_state(fit);
    // The starting level lies one step before the first point: 10 - 0.5 = 9.5.
    EXPECT_NEAR(fit.level0, 9.5, 1e-12);
    EXPECT_NEAR(fit.trend0, 0.5, 1e-12);
    EtsSearch search;
    search.fit = &fit;
    ets_search_parameters(search);
    EXPECT_NEAR(search.best_error, 0, 1e-20);
    // The search tries many parameter sets on the same fit, so the fit is run once more with the
    // chosen ones before its level, trend, season and fitted values are read.
    ets_fit_error(fit, search.alpha, search.beta, search.gamma, true);
    EtsModel model{fit};
    // Position 52 is past the data and falls on season index 52 % 4 = 0: 10 + 0.5 * 52 = 36, plus
    // 3.
    EXPECT_NEAR(model.value_at(52), 36 + s[0], 1e-9);
    EXPECT_NEAR(model.value_at(47), y[47], 1e-9);  // one-step prediction
    // Positions before the series are clamped to the first fitted value.
    EXPECT_EQ(model.value_at(-3), fit.fitted[0]);
    EXPECT_NEAR(model.value_at(48), fit.level + fit.trend + fit.season[0], 1e-12);
}

TEST(ExponentialSmoothing, TrendOnlyClampingAndNaN) {
    std::vector<double> y = {1, 3, 4, 8, 9, 13};
    EtsFit fit;
    fit.y = y.data();
    fit.n = 6;
    fit.m = 1;
    ets_initial_state(fit);
    // The starting slope is that of the line from first to last point, (13 - 1)/5 = 2.4, and the
    // level is one step back from the first value, 1 - 2.4 = -1.4.
    EXPECT_EQ(fit.trend0, 12.0 / 5);
    EXPECT_EQ(fit.level0, 1 - 12.0 / 5);
    EtsSearch search;
    search.fit = &fit;
    ets_search_parameters(search);
    // A period of 1 has no season, so its weight stays 0.
    EXPECT_EQ(search.gamma, 0.0);
    EXPECT_TRUE(std::isfinite(search.best_error));
    // Clamping: below 0 and NaN become 0, above 1 becomes 1.
    EtsSearch probe;
    probe.fit = &fit;
    // Starting from infinity lets the first trial with a finite error be recorded, whose clamped
    // parameters can then be read back.
    probe.best_error = INFINITY;
    ets_try_parameters(probe, -0.2, NAN, 1.4);
    EXPECT_EQ(probe.alpha, 0.0);
    EXPECT_EQ(probe.beta, 0.0);
    EXPECT_EQ(probe.gamma, 1.0);
    // A series of NaN keeps the starting constants and an infinite error.
    std::vector<double> bad(8, NAN);
    EtsFit nan_fit;
    nan_fit.y = bad.data();
    nan_fit.n = 8;
    ets_initial_state(nan_fit);
    EtsSearch nan_search;
    nan_search.fit = &nan_fit;
    ets_search_parameters(nan_search);
    EXPECT_EQ(nan_search.alpha, 0.5);
    EXPECT_EQ(nan_search.beta, 0.1);
    EXPECT_EQ(nan_search.gamma, 0.0);
    // No trial replaces the infinite start, because an ordered comparison with a NaN error is
    // false.
    EXPECT_TRUE(std::isinf(nan_search.best_error));
}

}  // namespace probability_kernels_cases
}  // namespace kestova::compute::internal
