// Incomplete gamma by series and continued fraction; its inverse by bisection.
#include "kernels/incomplete_gamma.hpp"

#include "kernels/probability.hpp"

#include <cmath>
#include <limits>

namespace kestova::compute::internal {

// Evaluates P(a, x) by whichever expansion suits x, and inverts it by bisection.
// regularized_gamma_p computes a common factor f, then multiplies it by a power series below a + 1
// or by the continued fraction here, which yields the upper tail and is subtracted from 1. The
// inverse calls regularized_gamma_p for each probe and relies on P not decreasing in x.
double upper_gamma_fraction(double a, double x) {
    double b = x + 1 - a;
    double c = 1.0 / kLentzFloor;
    double d = 1.0 / b;
    double h = d;
    const int64_t limit = series_step_limit(a);
    for (int64_t i = 1; i <= limit; ++i) {
        const double id = static_cast<double>(i);
        const double an = -id * (id - a);
        b += 2;
        d = an * d + b;
        // Both floors keep a vanishing c or d from becoming a zero divisor.
        if (std::fabs(d) < kLentzFloor) d = kLentzFloor;
        c = b + an / c;
        if (std::fabs(c) < kLentzFloor) c = kLentzFloor;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < kLentzEpsilon) break;
    }
    return h;
}

double regularized_gamma_p(double a, double x) {
    if (!(x > 0) || !(a > 0)) return 0.0;
    if (std::isinf(x) && std::isfinite(a)) return 1.0;
    // Combined as logarithms because x^a and Gamma(a) overflow separately for large a, although
    // their quotient is moderate.
    const double f = std::exp(a * std::log(x) - x - log_gamma(a));
    if (x < a + 1) {
        double term = 1.0 / a;
        double sum = term;
        const int64_t limit = series_step_limit(a);
        for (int64_t n = 1; n <= limit; ++n) {
            term *= x / (a + static_cast<double>(n));
            sum += term;
            if (std::fabs(term) < kLentzEpsilon * std::fabs(sum)) break;
        }
        return f * sum;
    }
    return 1.0 - f * upper_gamma_fraction(a, x);
}

double inverse_regularized_gamma_p(double a, double p) {
    if (p <= 0) return 0.0;
    if (!(p < 1) || !(a > 0)) return std::numeric_limits<double>::quiet_NaN();
    // For a = 1 and p = 0.95, P is 0.632 at 1, 0.865 at 2 and 0.982 at 4, so the bisection runs on
    // [0, 4] and closes in on about 2.996.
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
