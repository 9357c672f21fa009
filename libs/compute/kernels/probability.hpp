// Special functions under the distribution functions: the regularised incomplete beta function
// and its inverse, the upper incomplete gamma function, Student's t, the standard normal, and
// the binomial, hypergeometric and negative binomial mass functions.
//
// No kernel keeps state or fails: outside its domain a kernel returns what its formula gives
// (NaN or an infinity) and the callers check domains. Log-gamma comes from lgamma_r, which
// leaves the process-wide sign alone, so sheets may recalculate on several threads.
#pragma once

#include <cstdint>

namespace kestova::compute::internal {

// ln |Gamma(x)| without touching the global sign.
double log_gamma(double x);

// Iterations a series or continued fraction may take for shapes up to `shape`: 500, growing
// with the square root of the shape (their convergence needs about that many terms), at most
// 25000 (enough for shapes up to 1e6; the work stays bounded beyond). NaN and infinite shapes get 500.
int64_t series_step_limit(double shape);

// The continued fractions (modified Lentz): a term nearer zero than the floor becomes the floor,
// and a step within the epsilon of 1 ends the fraction.
inline constexpr double kLentzFloor = 1e-300;
inline constexpr double kLentzEpsilon = 1e-15;

// Continued fraction of I_x(a, b) by the modified Lentz method (relative step 1e-15, floor
// 1e-300), for 0 < x < 1; at most series_step_limit(max(a, b)) steps.
double incomplete_beta_cf(double a, double b, double x);

// I_x(a, b) for a, b > 0: 0 for x <= 0, 1 for x >= 1.
double incomplete_beta(double a, double b, double x);
// I_x(a, b) with y = 1 - x given separately (exact for callers such as d1 x / (d1 x + d2));
// 0 when x <= 0, 1 when y <= 0.
double incomplete_beta(double a, double b, double x, double y);
// 1 - I_x(a, b) computed directly, that is I_y(b, a); tiny right tails keep their digits.
double incomplete_beta_complement(double a, double b, double x, double y);

// The x in [0, 1] with I_x(a, b) = p: 0 for p <= 0, 1 for p >= 1, else exactly 200 halvings
// of [0, 1] (the midpoint of the final bracket).
double inverse_incomplete_beta(double a, double b, double p);

// Q(a, x) = 1 - P(a, x), the regularised upper incomplete gamma function, computed directly
// by its continued fraction above x = a + 1 (a right tail such as Q(1, 50) = e^-50 keeps its
// digits) and as 1 - P below. 1 for x <= 0 with a > 0.
double incomplete_gamma_complement(double a, double x);

// P(T <= x) for Student's t with df degrees of freedom; each tail is computed directly.
double t_dist_cdf(double df, double x);
// P(T > x), computed directly (not as 1 - cdf).
double t_dist_upper(double df, double x);
// P(|T| >= |x|): I_{df/(df+x^2)}(df/2, 1/2).
double t_dist_two_tailed(double df, double x);

// P(|T| < |x|) = I_{x^2/(df+x^2)}(1/2, df/2): near x = 0 it keeps the digits that
// 1 - t_dist_two_tailed would lose.
double t_dist_central(double df, double x);

// Standard normal cumulative distribution 0.5 erfc(-x / sqrt 2) and density.
double norm_s_cdf(double x);
double norm_s_pdf(double x);

// ln C(a, b) for 64-bit a >= b >= 0, through log-gamma of the doubles.
double log_binomial_coefficient(int64_t a, int64_t b);

// Probability 0 (or a complement of exactly 0) stands as this before its logarithm is taken.
inline constexpr double kProbabilityGuard = 1e-300;

// P(X = k), X binomial with n trials (not rounded) and success probability p, both held by
// reference as the caller read them.
struct binomdist_pmf {
    const double& n;
    const double& p;
    double operator()(int64_t k) const;
};

// P(X = k), X hypergeometric: M successes in a population of N, sample size n. Exactly 0
// outside the support, without a logarithm.
struct hypgeom_pmf {
    const int64_t& M;
    const int64_t& n;
    const int64_t& N;
    double operator()(int64_t k) const;
};

// ln P(X = k) of the hypergeometric formed in extended precision, for k in the support; a
// starting term for long sums whose parameters are too large for the double form's digits.
double hypgeom_log_pmf_extended(int64_t M, int64_t n, int64_t N, int64_t k);

// P(X = x) failures before the r-th success with success probability p.
struct negbinom_pmf {
    const double& r;
    const double& p;
    double operator()(double x) const;
};

}  // namespace kestova::compute::internal
