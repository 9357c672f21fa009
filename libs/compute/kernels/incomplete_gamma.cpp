// Incomplete gamma by series and continued fraction; its inverse by bisection.
#include "kernels/incomplete_gamma.hpp"

#include <cmath>
#include <limits>

namespace kestova::compute::internal {

namespace {

constexpr double kEpsilon = 1e-15;
constexpr int kMaxSteps = 500;
constexpr double kFloor = 1e-300;

double log_gamma(double a) {
    int sign = 0;
    return ::lgamma_r(a, &sign);
}

}  // namespace

double regularized_gamma_p(double a, double x) {
    if (!(x > 0) || !(a > 0)) return 0.0;
    if (std::isinf(x) && std::isfinite(a)) return 1.0;
    const double f = std::exp(a * std::log(x) - x - log_gamma(a));
    if (x < a + 1) {
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n <= kMaxSteps; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < kEpsilon * std::fabs(sum)) break;
        }
        return f * sum;
    }
    double b = x + 1 - a;
    double c = 1.0 / kFloor;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kMaxSteps; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kFloor) d = kFloor;
        c = b + an / c;
        if (std::fabs(c) < kFloor) c = kFloor;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < kEpsilon) break;
    }
    return 1.0 - f * h;
}

double inverse_regularized_gamma_p(double a, double p) {
    if (p <= 0) return 0.0;
    if (!(p < 1) || !(a > 0)) return std::numeric_limits<double>::quiet_NaN();
    double hi = a > 1 ? a : 1;
    while (regularized_gamma_p(a, hi) < p && hi < 1e300) hi *= 2;
    double lo = 0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if (regularized_gamma_p(a, mid) < p) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2;
}

}  // namespace kestova::compute::internal
