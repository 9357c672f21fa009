// Incomplete beta and gamma complements, Student's t, the standard normal and mass functions.
#include "kernels/probability.hpp"

#include <algorithm>
#include <cmath>

#include "kernels/incomplete_gamma.hpp"

namespace kestova::compute::internal {

namespace {

// Lentz's method divides by these values, so one too close to zero is replaced by the positive
// floor whatever its sign; -1e-310 becomes 1e-300. NaN fails the comparison and passes through.
double guard(double v) { return std::fabs(v) < kLentzFloor ? kLentzFloor : v; }

long double log_gamma_long(long double x) {
    int sign = 0;
    return ::lgammal_r(x, &sign);
}

// Prefactor x^a y^b / B(a, b) of the incomplete beta. The exponent is a difference of terms as
// large as the shapes; it is formed in extended precision so large shapes keep their digits.
double beta_front(double a, double b, double x, double y) {
    const long double la = a, lb = b;
    return static_cast<double>(std::exp(log_gamma_long(la + lb) - log_gamma_long(la) - log_gamma_long(lb) +
                                        la * std::log(static_cast<long double>(x)) +
                                        lb * std::log(static_cast<long double>(y))));
}

}  // namespace

double log_gamma(double x) {
    int sign = 0;
    return ::lgamma_r(x, &sign);
}

int64_t series_step_limit(double shape) {
    // The negated comparison also catches NaN, which would otherwise reach the integer cast.
    if (!(shape > 0) || !std::isfinite(shape)) return 500;
    const double grown = 500.0 + 20.0 * std::sqrt(shape);
    // Shape 10000 gives 500 + 20 * 100 = 2500. The cap is tested before the cast, so a huge double
    // is never converted to an integer.
    return grown >= 25000.0 ? 25000 : static_cast<int64_t>(grown);
}

double incomplete_beta_cf(double a, double b, double x) {
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1.0;
    double d = 1.0 / guard(1.0 - qab * x / qap);
    double h = d;
    const int64_t limit = series_step_limit(std::max(a, b));
    for (int64_t m = 1; m <= limit; ++m) {
        const double md = static_cast<double>(m);
        const double m2 = 2 * md;
        // Each pass takes two terms of the fraction, this one and the negative one below. With a =
        // 2, b = 3, x = 0.4 and m = 1 they are 0.8 / 12 = 0.067 and -7.2 / 20 = -0.36.
        double aa = md * (b - md) * x / ((qam + m2) * (a + m2));
        d = 1.0 / guard(1.0 + aa * d);
        c = guard(1.0 + aa / c);
        h *= d * c;
        aa = -(a + md) * (qab + md) * x / ((a + m2) * (qap + m2));
        d = 1.0 / guard(1.0 + aa * d);
        c = guard(1.0 + aa / c);
        const double del = d * c;
        h *= del;
        // Only the factor of the second term is tested. If the limit is reached first, h is
        // returned as it stands.
        if (std::fabs(del - 1.0) < kLentzEpsilon) break;
    }
    return h;
}

double incomplete_beta(double a, double b, double x) {
    if (x <= 0) return 0.0;
    if (x >= 1) return 1.0;
    return incomplete_beta(a, b, x, 1.0 - x);
}

double incomplete_beta(double a, double b, double x, double y) {
    if (x <= 0) return 0.0;
    if (y <= 0) return 1.0;
    const double bt = beta_front(a, b, x, y);
    // The fraction converges quickly only below this point, which is 3/7 for a = 2, b = 3. Above
    // it the symmetry I_x(a, b) = 1 - I_y(b, a) is used; bt serves both branches because the
    // prefactor is unchanged when a, x and b, y swap together.
    if (x < (a + 1) / (a + b + 2)) return bt * incomplete_beta_cf(a, b, x) / a;
    return 1.0 - bt * incomplete_beta_cf(b, a, y) / b;
}

double incomplete_beta_complement(double a, double b, double x, double y) {
    return incomplete_beta(b, a, y, x);
}

double inverse_incomplete_beta(double a, double b, double p) {
    if (p <= 0) return 0.0;
    if (p >= 1) return 1.0;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        // Bisection relies on I_x(a, b) rising with x: the root stays between lo and hi, and
        // equality moves hi.
        if (p > incomplete_beta(a, b, mid)) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2;
}

double incomplete_gamma_complement(double a, double x) {
    if (!(a > 0)) return std::isnan(a) ? a : 0.0;
    if (std::isnan(x)) return x;
    if (x <= 0) return 1.0;
    // Must precede the exponent below, where an infinite x would give infinity minus infinity, a
    // NaN.
    if (std::isinf(x)) return 0.0;
    if (x < a + 1) return 1.0 - regularized_gamma_p(a, x);
    return std::exp(a * std::log(x) - x - log_gamma(a)) * upper_gamma_fraction(a, x);
}

double t_dist_two_tailed(double df, double x) {
    const double xx = x * x;
    // w = df / (df + x^2) and 1 - w = x^2 / (df + x^2), each without cancellation.
    const double den = df + xx;
    // For df = 4 and x = 2, den is 8 and this is I_0.5(2, 0.5). Both fractions are passed because
    // 1 - w would lose digits when x * x is small beside df.
    return incomplete_beta(df / 2, 0.5, df / den, xx / den);
}

double t_dist_central(double df, double x) {
    const double xx = x * x;
    const double den = df + xx;
    return incomplete_beta(0.5, df / 2, xx / den, df / den);
}

double t_dist_cdf(double df, double x) {
    // The two-tailed area depends only on x * x, so the sign of x decides whether half of it is
    // the left tail or must be taken from 1. At x = 0 both forms give 0.5.
    const double half_tail = 0.5 * t_dist_two_tailed(df, x);
    return x >= 0 ? 1.0 - half_tail : half_tail;
}

double t_dist_upper(double df, double x) {
    const double half_tail = 0.5 * t_dist_two_tailed(df, x);
    return x >= 0 ? half_tail : 1.0 - half_tail;
}

// erfc gives a far left tail directly, where 1 + erf would cancel to zero.
double norm_s_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double norm_s_pdf(double x) { return std::exp(-0.5 * x * x) / std::sqrt(6.283185307179586); }

double log_binomial_coefficient(int64_t a, int64_t b) {
    const double da = static_cast<double>(a), db = static_cast<double>(b);
    return log_gamma(da + 1) - log_gamma(db + 1) - log_gamma(static_cast<double>(a - b) + 1);
}

double binomdist_pmf::operator()(int64_t k) const {
    // The guard keeps 0 * log(0) from becoming NaN: with p = 0 and k = 0 the product is 0 and the
    // result is 1, while k > 0 gives practically 0.
    const double pp = p == 0.0 ? kProbabilityGuard : p;
    const double qq = 1.0 - p == 0.0 ? kProbabilityGuard : 1.0 - p;
    const double kd = static_cast<double>(k);
    return std::exp(log_gamma(n + 1) - log_gamma(kd + 1) - log_gamma(n - kd + 1) + kd * std::log(pp) +
                    (n - kd) * std::log(qq));
}

double hypgeom_log_pmf_extended(int64_t M, int64_t n, int64_t N, int64_t k) {
    auto log_choose = [](int64_t a, int64_t b) {
        const long double la = static_cast<long double>(a), lb = static_cast<long double>(b);
        return log_gamma_long(la + 1) - log_gamma_long(lb + 1) - log_gamma_long(la - lb + 1);
    };
    return static_cast<double>(log_choose(M, k) + log_choose(N - M, n - k) - log_choose(N, n));
}

double hypgeom_pmf::operator()(int64_t k) const {
    // Besides 0 <= k <= min(M, n), the n - k remaining draws must fit among the N - M others. With
    // N = 10, M = 4, n = 8, k = 1 would need 7 of 6, so it gives 0.
    if (k < 0 || M < k || n - k < 0 || N - M < n - k) return 0.0;
    return std::exp(log_binomial_coefficient(M, k) + log_binomial_coefficient(N - M, n - k) -
                    log_binomial_coefficient(N, n));
}

double negbinom_pmf::operator()(double x) const {
    const double pp = p == 0.0 ? kProbabilityGuard : p;
    const double qq = 1.0 - p == 0.0 ? kProbabilityGuard : 1.0 - p;
    // Gamma functions stand in for factorials, so x and r need not be integers.
    return std::exp(log_gamma(x + r) - log_gamma(x + 1) - log_gamma(r) + r * std::log(pp) + x * std::log(qq));
}

}  // namespace kestova::compute::internal
