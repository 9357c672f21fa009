// The continuous, discrete, t and F distribution functions: reference values in both tails
// (40-digit mpmath values and closed forms), the argument conventions, bad arguments, hostile
// sizes, and the closed forms of long cumulative sums against exact sums written here.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace distribution_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Evaluates a formula on a fresh, empty sheet and returns its number. A failed evaluation is
// recorded with EXPECT, so the test goes on with whatever value.num holds; look at the first
// failure reported for a formula.
double number_of(const std::string& formula) {
    TestSheet sheet;
    const EvalResult r = sheet.eval(formula);
    EXPECT_TRUE(r.ok && r.value.is_number()) << formula << ": " << outcome(r);
    return r.value.num;
}

// The tolerance is relative to the expected value, so tails near 1e-63 are checked to as many
// digits as values near 1.
struct Numeric { const char* formula; double expected; double tolerance; };

void check_numbers(const Numeric* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Numeric& c = cases[i];
        const double got = number_of(c.formula);
        // The floor of 1e-300 keeps the bound above zero if an expected value is 0. A NaN result
        // fails too, since no comparison with NaN holds.
        EXPECT_LE(std::fabs(got - c.expected), c.tolerance * std::max(std::fabs(c.expected), 1e-300))
            << c.formula << " got " << got << " want " << c.expected;
    }
}

// Several rows share a closed form: CHISQ.DIST.RT(100,2) and POISSON.DIST(0,50,TRUE) are both
// exp(-50), about 1.9e-22, which 1 - P would lose because P rounds to 1. T.INV(1-1e-7,1) has the
// looser 1e-9 because rounding 1-1e-7 to a double already shifts the small tail by up to about
// 5e-10 of itself, while TINV(2e-7,1) asks for the same quantile without that loss.
TEST(DistributionFunctions, ReferenceValuesBothTails) {
    // The discrete rows can be worked by hand. BINOM.DIST(2.9,5,0.5,0) truncates 2.9 to 2 and
    // gives 10/32 = 0.3125. HYPGEOM.DIST(1,4,8,20,1) adds C(12,4) = 495 and 8 * C(12,3) = 8 * 220,
    // over C(20,4) = 4845. The older names HYPGEOMDIST and NEGBINOMDIST give their number although
    // the extra last argument is 1/0.
    const Numeric cases[] = {
        {"NORMSDIST(1)", 0.841344746068543, 1e-14},
        {"NORM.DIST(1,0,1)", 0.841344746068543, 1e-14},
        {"NORM.S.DIST(-10,TRUE)", 7.619853024160525e-24, 1e-12},
        {"NORM.INV(0.975,10,2)", 10 + 2 * 1.959963984540054, 1e-13},
        {"NORMSINV(1e-10)", -6.361340902404057, 1e-12},
        {"LOGNORM.INV(0.2,0,1)", std::exp(-0.8416212335729142), 1e-12},
        {"EXPON.DIST(800,1,0)", std::exp(-800.0), 1e-12},
        {"WEIBULL.DIST(2,1.5,3,TRUE)", 1 - std::exp(-std::pow(2.0 / 3, 1.5)), 1e-14},
        // Right tails computed directly, not as 1 - P.
        {"CHISQ.DIST.RT(100,2)", 1.9287498479639178e-22, 1e-11},
        {"CHIDIST(100,2)", 1.9287498479639178e-22, 1e-11},
        {"POISSON.DIST(0,50,TRUE)", 1.9287498479639178e-22, 1e-11},
        {"CHISQ.DIST.RT(1400,1)", 1.3765875143943704e-300 * 0 + std::erfc(std::sqrt(700.0)), 1e-11},
        {"T.DIST(-1e6,1,TRUE)", 3.1830988618368455e-07, 1e-11},
        {"T.DIST(-40,100,TRUE)", 1.2310538010700354e-63, 1e-11},
        {"T.DIST.RT(40,100)", 1.2310538010700354e-63, 1e-11},
        {"T.DIST.2T(40,100)", 2 * 1.2310538010700354e-63, 1e-11},
        {"TDIST(3,5,1)", 0.015049623948731286, 1e-11},
        {"F.DIST.RT(1e4,5,5)", 5.430549002279985e-10, 1e-11},
        {"FDIST(1e4,5,5)", 5.430549002279985e-10, 1e-11},
        // Large shapes: the series runs as long as the shape needs.
        {"GAMMA.DIST(100000,100000,1,TRUE)", 0.5004205221103651, 1e-8},
        {"CHISQ.DIST(20000,20000)", 0.5013298083399552, 1e-8},
        {"GAMMA.DIST(1200,1000,1,TRUE)", 0.9999999987118394, 1e-11},
        // Quantiles.
        {"T.INV(1e-7,1)", -3183098.861837802, 1e-12},
        {"T.INV(1-1e-7,1)", 3183098.861837802, 1e-9},
        {"T.INV.2T(1e-17,5)", 4525.4391213627705, 1e-12},
        {"TINV(2e-7,1)", 3183098.861837802, 1e-12},
        {"T.INV(0.05,5)", -2.0150483733330242, 1e-12},
        {"F.INV(0.5,1,1)", 1, 1e-12},
        {"F.INV.RT(0.5,1,1)", 1, 1e-12},
        {"GAMMA.INV(0.5,2,3)", 3 * 1.6783469900166607, 1e-12},
        {"CHISQ.INV(0.5,2)", 2 * std::log(2.0), 1e-12},
        {"CHISQ.INV.RT(0.5,2)", 2 * std::log(2.0), 1e-12},
        // Discrete.
        {"BINOMDIST(2,5,0.5)", 0.3125, 1e-14},
        {"BINOM.DIST(2,5,0.5,1)", 0.5, 1e-14},
        {"BINOM.DIST(2.9,5,0.5,0)", 0.3125, 1e-14},
        {"BINOM.DIST.RANGE(10,0.5,3)", 120.0 / 1024, 1e-14},
        {"BINOM.DIST.RANGE(10,0.5,3,5)", (120.0 + 210 + 252) / 1024, 1e-14},
        {"POISSON.DIST(2.9,1,0)", std::exp(-1.0) / 2, 1e-14},
        {"POISSON.DIST(1,0,0)", 1e-300, 1e-12},
        {"HYPGEOM.DIST(1,4,8,20,1)", (495.0 + 8 * 220) / 4845, 1e-13},
        {"HYPGEOMDIST(1,4,8,20,1/0)", 8.0 * 220 / 4845, 1e-13},
        {"NEGBINOM.DIST(2,3,0.4,1)", 0.064 * (1 + 3 * 0.6 + 6 * 0.36), 1e-13},
        {"NEGBINOMDIST(2,3,0.4,1/0)", 0.064 * 6 * 0.36, 1e-13},
    };
    check_numbers(cases, sizeof(cases) / sizeof(cases[0]));
}

// The rows fix which problem wins when there are several. NORM.DIST(1,0,0,1/0) reports #NUM! for
// the zero deviation, but with a valid deviation the same flag gives #DIV/0!. NORM.DIST(A1,1/0,1)
// reports the error of its first argument. Reordering the argument checks of a function would
// change these answers.
TEST(DistributionFunctions, ExactResultsAndConventions) {
    TestSheet sheet;
    // A1 supplies an error that arrives through a reference. B1:B5 stays unset on purpose, so
    // MULTINOMIAL(B1:B5) sees a range without numbers and gives 1.
    sheet.set("A1", Value::error("#N/A"));
    struct Case { const char* formula; const char* expected; };
    // Worked values: MULTINOMIAL(2,3,4) is 9!/(2!*3!*4!) = 362880/288 = 1260.
    // PERMUTATIONA(3.7,2.2) truncates to 3^2 = 9, and PERMUTATIONA(10,400) would be 1e400, beyond
    // a double, hence #NUM!.
    const Case cases[] = {
        {"NORMSDIST(1,1/0)", "ok number 0.841344746068543"},
        {"NORMDIST(1,0,1)", "ok number 0.841344746068543"},
        {"NORM.DIST(1,0,0)", "ok error #NUM!"},
        {"NORM.DIST()", "ok error #NUM!"},
        {"NORM.DIST(1,0,0,1/0)", "ok error #NUM!"},
        {"NORM.DIST(1,0,1,1/0)", "ok error #DIV/0!"},
        {"NORM.DIST(\"a\",0,1)", "ok error #VALUE!"},
        {"NORM.DIST(A1,0,1)", "ok error #N/A"},
        {"NORM.DIST(A1,1/0,1)", "ok error #N/A"},
        {"NORM.S.DIST(1)", "ok error #N/A"},
        {"NORM.S.DIST(0,FALSE)", "ok number 0.398942280401433"},
        {"NORM.S.INV(0.5)", "ok number 0"},
        {"NORM.INV(1,0,1)", "ok error #NUM!"},
        {"CHISQ.DIST(2,0.5)", "ok error #NUM!"},
        {"LOGNORM.DIST(0,0,1)", "ok error #NUM!"},
        {"LOGNORMDIST(2,0,1,0)", "ok number 0.755891404214417"},
        {"GAMMA.INV(0,2,3)", "ok number 0"},
        {"CHISQ.INV(0,4)", "ok number 0"},
        {"CHISQ.INV.RT(1,4)", "ok number 0"},
        {"CHISQ.INV.RT(0,4)", "ok error #NUM!"},
        {"CHISQ.INV(1,4)", "ok error #NUM!"},
        {"GAMMA.DIST(0,1,2,0)", "ok number 0.5"},
        {"GAMMA.DIST(0,3,2,0)", "ok number 0"},
        {"GAMMA.DIST(0,0.5,2,0)", "ok error #NUM!"},  // +infinity leaves the formula as #NUM!
        {"EXPON.DIST(0,2,0)", "ok number 2"},
        {"WEIBULL.DIST(0,1,1,0)", "ok number 1"},
        {"T.DIST(0,5)", "ok number 0.5"},
        {"T.DIST.RT(0,5)", "ok number 0.5"},
        {"T.DIST.2T(0,5)", "ok number 1"},
        {"T.DIST.2T(-1,5)", "ok error #NUM!"},
        {"TDIST(1,5,3)", "ok error #NUM!"},
        {"TDIST(1,5)", "ok error #NUM!"},
        {"T.INV(1,5)", "ok error #NUM!"},
        {"T.INV.2T(0,5)", "ok error #NUM!"},
        {"F.DIST(0,2,5,0)", "ok number 1"},
        {"F.DIST(0,1,5,0)", "ok error #NUM!"},
        {"F.INV(0,2,3)", "ok error #NUM!"},
        {"BINOM.DIST.RANGE(10,0.5,5,3)", "ok error #NUM!"},
        {"POISSON.DIST(0,0,0)", "ok number 1"},
        {"POISSON.DIST(3,0,1)", "ok number 1"},
        {"HYPGEOM.DIST(5,4,8,20)", "ok error #NUM!"},
        {"HYPGEOM.DIST(1,4,18,20)", "ok error #NUM!"},
        {"NEGBINOM.DIST(2,0.5,0.5)", "ok error #NUM!"},
        {"BINOM.INV(10,0.5,0)", "ok number 0"},
        {"BINOM.INV(10,0.5,0.5)", "ok number 5"},
        {"CRITBINOM(10,0.5,1)", "ok number 10"},
        {"MULTINOMIAL(2,3,4)", "ok number 1260"},
        {"MULTINOMIAL(2.5)", "ok error #NUM!"},
        {"MULTINOMIAL(B1:B5)", "ok number 1"},
        {"PERMUTATIONA(3.7,2.2)", "ok number 9"},
        {"PERMUTATIONA(0,0)", "ok number 1"},
        {"PERMUTATIONA(10,400)", "ok error #NUM!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
    // The t quantile at 0.5 ends within one final bracket of 0, on either side as searched.
    EXPECT_LE(std::fabs(number_of("T.INV(0.5,3)")), 1.3e-54);
    // A two-tailed probability of 1 leaves one half in each tail, so this seeks the same zero
    // quantile as the line above.
    EXPECT_LE(std::fabs(number_of("T.INV.2T(1,3)")), 1.3e-54);
}

// These arguments would take billions of steps if summed term by term, so the test guards running
// time and integer range more than digits. A loop that follows the size of an argument would show
// up here as a hang.
TEST(DistributionFunctions, HostileSizesAnswerAtOnce) {
    TestSheet sheet;
    // Counts of 2e9 are accepted, and the sum over every possible outcome is 1. The next line
    // refuses 1e10 with #NUM!.
    EXPECT_EQ(outcome(sheet.eval("BINOM.DIST(2e9,2e9,0.5,TRUE)")), "ok number 1");
    EXPECT_EQ(outcome(sheet.eval("BINOM.DIST(1e10,1e10,0.5,TRUE)")), "ok error #NUM!");
    EXPECT_EQ(outcome(sheet.eval("BINOM.INV(1e10,0.5,0.5)")), "ok error #NUM!");
    EXPECT_EQ(outcome(sheet.eval("NEGBINOM.DIST(1e10,2,0.5,TRUE)")), "ok error #NUM!");
    EXPECT_EQ(outcome(sheet.eval("HYPGEOM.DIST(1e19,1e19,1e19,1e19,TRUE)")), "ok error #NUM!");
    const std::string big = outcome(sheet.eval("HYPGEOM.DIST(4e18,5e18,6e18,9e18,TRUE)"));
    // Either a number or #NUM! is accepted at this size; what matters is that the evaluation
    // returns. rfind from position 0 tests for the prefix.
    EXPECT_TRUE(big == "ok error #NUM!" || big.rfind("ok number ", 0) == 0) << big;
    // The mean is 5e18 * 6e18 / 9e18, about 3.33e18, so this count sits at the peak of the
    // distribution, where neighbouring terms hardly shrink and a sum cannot stop early on small
    // ones.
    const std::string near_mode = outcome(sheet.eval("HYPGEOM.DIST(3333333333333333333,5e18,6e18,9e18,TRUE)"));
    EXPECT_TRUE(near_mode == "ok error #NUM!" || near_mode.rfind("ok number ", 0) == 0) << near_mode;
    // Huge degrees of freedom and shapes stay bounded (their digits are not promised).
    for (const char* f : {"T.INV(0.3,1e300)", "T.INV.2T(0.3,1e300)", "F.INV(0.5,1e300,1e300)",
                          "GAMMA.INV(0.5,1e300,1)", "CHISQ.DIST(1e300,1e300)", "T.DIST(1,1e308)"})
        EXPECT_NE(outcome(sheet.eval(f)).rfind("ok ", 0), std::string::npos) << f;
}

// ln of the binomial, negative binomial and hypergeometric masses in long double.
long double log_choose(long double a, long double b) {
    // lgamma(a + 1) is ln a!, so C(5,2) comes out as ln 120 - ln 2 - ln 6 = ln 10. Logarithms are
    // needed because C(2400000,1200500) has several hundred thousand digits and overflows even a
    // long double.
    return std::lgamma(a + 1) - std::lgamma(b + 1) - std::lgamma(a - b + 1);
}

// Each block sums the masses one by one from 40 deviations below the mean and compares by ratio,
// so 1e-9 is a relative error. The loop counters are long double but hold whole numbers exactly at
// these sizes.
TEST(DistributionFunctions, LongCumulativeSumsMatchExactSums) {
    // Terms further than 40 standard deviations below the mean are below 1e-300 and skipped.
    {
        // The mean is 2400000 * 0.5 = 1200000 and the deviation is sqrt(600000), about 775. The
        // sum therefore starts at 1169000 and ends at k, 500 above the mean.
        const long double n = 2400000, p = 0.5, k = 1200500;
        long double sum = 0;
        for (long double i = 1200000 - 40 * 775; i <= k; ++i)
            sum += std::exp(log_choose(n, i) + i * std::log(p) + (n - i) * std::log(1 - p));
        EXPECT_NEAR(number_of("BINOM.DIST(1200500,2400000,0.5,TRUE)") / static_cast<double>(sum), 1, 1e-9);
        // A range that starts at 0 is the same cumulative sum, so the same reference serves both
        // functions.
        EXPECT_NEAR(number_of("BINOM.DIST.RANGE(2400000,0.5,0,1200500)") / static_cast<double>(sum), 1, 1e-9);
    }
    {
        // The mean number of failures is r(1-p)/p, about 2003003, and the deviation is
        // sqrt(r(1-p))/p, about 2453. f lies a little more than one deviation below the mean.
        const long double r = 1000000, p = 0.333, f = 2000000;
        long double sum = 0;
        for (long double i = 2003003 - 40 * 2453; i <= f; ++i)
            sum += std::exp(std::lgamma(i + r) - std::lgamma(i + 1) - std::lgamma(r) + r * std::log(p) +
                            i * std::log(1 - p));
        EXPECT_NEAR(number_of("NEGBINOM.DIST(2000000,1000000,0.333,TRUE)") / static_cast<double>(sum), 1, 1e-9);
    }
    {
        // The mean is n*M/N = 2000000 and the variance 4000000 * 0.5 * 0.5 * 0.6 = 600000, again a
        // deviation of about 775. If one of these constants changes, the start of the loops must
        // be worked out again.
        const long double s = 2000300, n = 4000000, M = 5000000, N = 10000000;
        long double sum = 0;
        for (long double k = 2000000 - 40 * 775; k <= s; ++k)
            sum += std::exp(log_choose(M, k) + log_choose(N - M, n - k) - log_choose(N, n));
        EXPECT_NEAR(number_of("HYPGEOM.DIST(2000300,4000000,5000000,10000000,TRUE)") / static_cast<double>(sum), 1,
                    1e-9);
        // The second sum stops 1000 below the mean, while the first ended 300 above it, so both
        // sides of the peak are covered.
        long double low = 0;
        for (long double k = 2000000 - 40 * 775; k <= 1999000; ++k)
            low += std::exp(log_choose(M, k) + log_choose(N - M, n - k) - log_choose(N, n));
        EXPECT_NEAR(number_of("HYPGEOM.DIST(1999000,4000000,5000000,10000000,TRUE)") / static_cast<double>(low), 1,
                    1e-9);
    }
    // The bisection of BINOM.INV agrees with the cumulative distribution around its answer.
    const double k = number_of("BINOM.INV(3000000,0.3,0.9)");
    // BINOM.INV must return the smallest count whose cumulative probability reaches 0.9, here
    // about 1.28 deviations of 794 above the mean 900000, near 901017. The cast to long writes the
    // count into the formula without decimals.
    EXPECT_GE(number_of("BINOM.DIST(" + std::to_string(static_cast<long>(k)) + ",3000000,0.3,TRUE)"), 0.9);
    // The count just below must fall short of 0.9. Since the cumulative probability does not
    // decrease, this one neighbour is enough to show that k is the smallest.
    EXPECT_LT(number_of("BINOM.DIST(" + std::to_string(static_cast<long>(k) - 1) + ",3000000,0.3,TRUE)"), 0.9);
}

}  // namespace distribution_functions_cases
}  // namespace kestova::compute::internal
