// The regularised lower incomplete gamma function P(a, x) and its inverse in x.
#pragma once

namespace kestova::compute::internal {

// P(a, x) in [0, 1]; 0 when x <= 0 or a <= 0. A series below x = a + 1 (relative step 1e-15),
// a continued fraction by the modified Lentz method above (floor 1e-300), each at most
// series_step_limit(a) steps: 500, growing with sqrt(a) for large shapes. Thread-safe: the
// log-gamma does not touch the global sign.
double regularized_gamma_p(double a, double x);

// The continued fraction of the upper tail (modified Lentz, floor 1e-300, relative step 1e-15,
// series_step_limit(a) steps) for x >= a + 1: Q(a, x) = x^a e^-x / Gamma(a) times this value.
double upper_gamma_fraction(double a, double x);

// The x with P(a, x) = p: 0 for p <= 0; NaN for p >= 1 or a <= 0. Doubles an upper bound from
// max(a, 1) while P is below p (up to 1e300), then halves [0, bound] 200 times.
double inverse_regularized_gamma_p(double a, double p);

// The names the statistical functions use.
inline double incomplete_gamma(double a, double x) { return regularized_gamma_p(a, x); }
inline double inverse_incomplete_gamma(double a, double p) { return inverse_regularized_gamma_p(a, p); }

}  // namespace kestova::compute::internal
