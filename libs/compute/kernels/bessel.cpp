// Power series of J, I, K and Y. Each series adds at most 1000 terms and stops early only past
// its own threshold index, once the term is below 1e-17 of the sum.
#include "kernels/bessel.hpp"

#include <cmath>
#include <numbers>

namespace kestova::compute::internal {

namespace {

constexpr double kEuler = 0.5772156649015329;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kOneOverPi = 0.3183098861837907;
constexpr double kTolerance = 1e-17;
constexpr int kTerms = 1000;

// The comparison includes equality, so a sum and term that are both 0 count as converged. With NaN
// it is false, and the loop runs to its cap.
bool converged(double sum, double term) { return std::fabs(sum) * kTolerance >= std::fabs(term); }

// Sum of (±1)^k (h^2)^k h^n / (k! (n+k)!), stopping only for k > n.
double first_kind_series(int32_t n, double x, bool alternating) {
    const double h = x / 2;
    const double nd = static_cast<double>(n);
    double t = std::pow(h, nd) / std::tgamma(nd + 1);
    double sum = t;
    for (int k = 1; k < kTerms; ++k) {
        // Each term comes from the one before, with no new power or factorial. For n = 0 and x =
        // 2, h is 1 and the terms without alternation are 1, 1, 1/4, 1/36.
        t = t * (h * h) / ((nd + k) * k);
        if (alternating) t = -t;
        sum += t;
        if (k > n && converged(sum, t)) break;
    }
    return sum;
}

// Upward recurrence from orders 0 and 1 to n: next = (2j/x) f(j) + sign * f(j-1).
double recur_up(int32_t n, double x, double f0, double f1, double sign) {
    // Order 0 returns here and order 1 passes the loop without a step, giving f1; order 3 takes
    // two steps, j = 1 and 2.
    if (n == 0) return f0;
    double prev = f0, cur = f1;
    for (int32_t j = 1; j < n; ++j) {
        if (!std::isfinite(cur)) break;       // stays not finite: the caller's "#NUM!"
        if (cur == 0 && prev == 0) break;     // stays 0
        const double next = (2.0 * j / x) * cur + sign * prev;
        prev = cur;
        cur = next;
    }
    return cur;
}

}  // namespace

double bessel_i(int32_t n, double x) { return first_kind_series(n, x, false); }

double bessel_j(int32_t n, double x) { return first_kind_series(n, x, true); }

double bessel_k(int32_t n, double x) {
    // The logarithm is why x must be positive. L already includes Euler's constant, so the
    // formulas below do not add it again.
    const double h = x / 2, y = h * h, L = std::log(h) + kEuler;
    const double i0 = first_kind_series(0, x, false);
    const double i1 = first_kind_series(1, x, false);
    double s0 = 0, harmonic = 0, u = 0;
    for (int k = 1; k < kTerms; ++k) {
        harmonic += 1.0 / k;
        // u is y^k / (k!)^2, and each term weights it with the harmonic number: at k = 2 that is
        // 1.5 * y^2 / 4.
        u = k == 1 ? y : u * y / (static_cast<double>(k) * k);
        const double term = harmonic * u;
        s0 += term;
        if (k > 1 && converged(s0, term)) break;
    }
    double s1 = 0, hk = 0, v = h;
    for (int k = 0; k < kTerms; ++k) {
        if (k > 0) v = v * y / (static_cast<double>(k) * (k + 1));
        // Each term needs two neighbouring harmonic numbers, so hk1 is carried over as the next
        // hk. The first term is (0 + 1) * h and the second (1 + 1.5) * h * y / 2.
        const double hk1 = hk + 1.0 / (k + 1);
        const double term = (hk + hk1) * v;
        s1 += term;
        hk = hk1;
        if (k >= 1 && converged(s1, term)) break;
    }
    const double k0 = s0 - L * i0;
    const double k1 = L * i1 + 1 / x - s1 * 0.5;
    // The sign is +1 for K and -1 for Y; the recurrence is otherwise shared.
    return recur_up(n, x, k0, k1, 1.0);
}

double bessel_y(int32_t n, double x) {
    const double h = x / 2, y = h * h, L = std::log(h) + kEuler;
    const double j0 = first_kind_series(0, x, true);
    const double j1 = first_kind_series(1, x, true);
    double t0 = 0, harmonic = 0, m = 0;
    for (int k = 1; k < kTerms; ++k) {
        harmonic += 1.0 / k;
        // m carries the alternating sign itself, and the minus in the term makes the first one +y.
        m = k == 1 ? -y : m * (-y) / (static_cast<double>(k) * k);
        const double term = -m * harmonic;
        t0 += term;
        if (k > 1 && converged(t0, term)) break;
    }
    double t1 = 0, hk = 0, v = h;
    for (int k = 0; k < kTerms; ++k) {
        if (k > 0) v = v * y / (static_cast<double>(k) * (k + 1));
        const double hk1 = hk + 1.0 / (k + 1);
        // v stays positive here, unlike m above, so the sign is taken from the parity of k.
        const double term = (k % 2 == 0 ? 1.0 : -1.0) * (hk + hk1) * v;
        t1 += term;
        hk = hk1;
        if (k >= 1 && converged(t1, term)) break;
    }
    const double y0 = (L * j0 + t0) * kTwoOverPi;
    const double y1 = L * kTwoOverPi * j1 - 2 / (x * std::numbers::pi) - t1 * kOneOverPi;
    return recur_up(n, x, y0, y1, -1.0);
}

}  // namespace kestova::compute::internal
