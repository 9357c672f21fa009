/*
 * Fits y by the normal equations and turns the resulting ratios into probabilities.
 * fit_least_squares gathers XᵀX with an identity beside it, eliminates in place, and takes from
 * the result both the coefficients and the inverse whose diagonal gives their standard errors. Its
 * t and F ratios then go through t_test_p_value and f_test_p_value, which both reduce to
 * incomplete_beta and its continued fraction. No state is kept between calls, and a collinear
 * outcome leaves the caller's struct untouched.
 */
#include "regression_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kestova::calc {

namespace {

constexpr double kTiny = 1e-300;
constexpr double kConverged = 3e-12;
constexpr int32_t kMaxTerms = 200;
constexpr double kPivotFloor = 1e-12;

// Keeps the divisions of the continued fraction finite. The sign of a tiny value is dropped.
double floored(double v) { return std::fabs(v) < kTiny ? kTiny : v; }

}  // namespace

// h is the running product of the ratios d * c. Each pass applies the even and then the odd term
// of the fraction, and convergence is judged on the odd step's correction alone.
double beta_continued_fraction(double a, double b, double x) {
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1;
    double d = 1 / floored(1 - qab * x / qap);
    double h = d;
    for (int32_t m = 1; m <= kMaxTerms; ++m) {
        const double m2 = 2.0 * m;
        const double even = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 / floored(1 + even * d);
        c = floored(1 + even / c);
        h *= d * c;
        const double odd = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 / floored(1 + odd * d);
        c = floored(1 + odd / c);
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < kConverged) break;
    }
    return h;
}

double incomplete_beta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // Computes x^a (1 - x)^b / B(a, b) through logarithms, since the gamma function itself
    // overflows a double above about 171. The two returns above keep log(0) out of it.
    const double front =
        std::exp(a * std::log(x) + b * std::log(1 - x) - (std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b)));
    // For a = 3.5 and b = 0.5 the border is 4.5 / 6 = 0.75. Beyond it the identity I_x(a, b) = 1 -
    // I_(1-x)(b, a) moves the work to the fast side.
    if (x < (a + 1) / (a + b + 2)) return front * beta_continued_fraction(a, b, x) / a;
    return 1 - front * beta_continued_fraction(b, a, 1 - x) / b;
}

double t_test_p_value(double t, double df) {
    if (!(df > 0)) return std::numeric_limits<double>::quiet_NaN();
    // Squaring t makes the result two-sided. t = 0 gives x = 1 and p = 1; t = 1 with df = 1 gives
    // x = 0.5 and p = 0.5.
    return incomplete_beta(df / 2, 0.5, df / (df + t * t));
}

double f_test_p_value(double f, double df1, double df2) {
    if (!(f > 0) || !(df1 > 0) || !(df2 > 0)) return std::numeric_limits<double>::quiet_NaN();
    // The upper tail comes directly, without a subtraction from 1 that would lose small values: F
    // = 3 with 2 and 2 degrees gives x = 2 / 8 and p = 0.25.
    return incomplete_beta(df2 / 2, df1 / 2, df2 / (df2 + df1 * f));
}

FitOutcome fit_least_squares(const std::vector<double>& y, const std::vector<double>& x, int32_t k,
                             RegressionFit* fit) {
    const size_t n = y.size();
    const size_t p = static_cast<size_t>(k) + 1;
    // Row i of the design is (1, x[i*k], ..., x[i*k + k - 1]).
    auto design = [&](size_t i, size_t a) { return a == 0 ? 1.0 : x[i * static_cast<size_t>(k) + a - 1]; };

    // The left half holds XᵀX, the right half the identity; the vector holds Xᵀy.
    std::vector<std::vector<double>> m(p, std::vector<double>(2 * p, 0.0));
    std::vector<double> v(p, 0.0);
    for (size_t i = 0; i < n; ++i)
        for (size_t a = 0; a < p; ++a) {
            const double xa = design(i, a);
            v[a] += y[i] * xa;
            for (size_t b = 0; b < p; ++b) m[a][b] += xa * design(i, b);
        }
    for (size_t a = 0; a < p; ++a) m[a][p + a] = 1.0;

    for (size_t c = 0; c < p; ++c) {
        size_t pivot = c;
        for (size_t q = c + 1; q < p; ++q)
            if (std::fabs(m[q][c]) > std::fabs(m[pivot][c])) pivot = q;
        // Written as a negated >= so that a NaN pivot is refused as well.
        if (!(std::fabs(m[pivot][c]) >= kPivotFloor)) return FitOutcome::kCollinear;
        std::swap(m[c], m[pivot]);
        std::swap(v[c], v[pivot]);
        // Copied first, because the loop below turns m[c][c] itself into 1 on its way along the
        // row.
        const double divisor = m[c][c];
        for (double& e : m[c]) e /= divisor;
        v[c] /= divisor;
        // Clears column c above the pivot as well as below it, so no back substitution follows: at
        // the end the left half is the identity, the right half the inverse of XᵀX, and v the
        // coefficients.
        for (size_t r = 0; r < p; ++r) {
            const double f = m[r][c];
            if (r == c || f == 0) continue;
            for (size_t e = 0; e < 2 * p; ++e) m[r][e] -= f * m[c][e];
            v[r] -= f * v[c];
        }
    }

    RegressionFit out;
    out.n = static_cast<int32_t>(n);
    out.k = k;
    out.coefficient = v;
    double mean_y = 0;
    for (double value : y) mean_y += value;
    mean_y /= static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        double predicted = 0;
        for (size_t a = 0; a < p; ++a) predicted += v[a] * design(i, a);
        out.sse += (y[i] - predicted) * (y[i] - predicted);
        out.sst += (y[i] - mean_y) * (y[i] - mean_y);
    }
    out.ssr = out.sst - out.sse;
    const double d = static_cast<double>(n) - static_cast<double>(p);
    out.mse = out.sse / d;
    out.msr = out.ssr / k;
    // A constant y has no variation to explain, so R² is set to 0 instead of dividing by 0.
    out.r_square = out.sst > 0 ? out.ssr / out.sst : 0.0;
    out.multiple_r = std::sqrt(std::max(0.0, out.r_square));
    // With n = 10, k = 2 and R² = 0.9, this is 1 - 0.1 * 9 / 7, about 0.871.
    out.adjusted_r_square = 1 - (1 - out.r_square) * (static_cast<double>(n) - 1) / d;
    out.standard_error = std::sqrt(std::max(0.0, out.mse));
    // When mse is 0, F is set to 0, for which f_test_p_value returns NaN.
    out.f = out.mse > 0 ? out.msr / out.mse : 0.0;
    out.significance_f = f_test_p_value(out.f, k, d);
    for (size_t j = 0; j < p; ++j) {
        // m[j][p + j] is the diagonal of the inverse. The floor at 0 keeps a rounding error below
        // zero from making the root NaN.
        const double se = std::sqrt(std::max(0.0, out.mse * m[j][p + j]));
        const double t = se > 0 ? v[j] / se : 0.0;
        out.coefficient_se.push_back(se);
        out.t_stat.push_back(t);
        out.p_value.push_back(t_test_p_value(t, d));
    }
    *fit = std::move(out);
    return FitOutcome::kFitted;
}

}  // namespace kestova::calc
