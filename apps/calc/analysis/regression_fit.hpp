// Ordinary least squares with an intercept, and the probabilities of its report: the regularised
// incomplete beta function by a continued fraction, Student's t and the F tail.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::calc {

// I_x(a, b) for a, b > 0: 0 for x <= 0, 1 for x >= 1, else the front factor times the continued
// fraction, taken on the side of (a + 1) / (a + b + 2) where it converges fast.
double incomplete_beta(double a, double b, double x);

// The continued fraction of I_x(a, b) by the modified Lentz method: magnitudes below 1e-300 are
// floored to 1e-300; it stops once a correction is within 3e-12 of 1, or after m = 200.
double beta_continued_fraction(double a, double b, double x);

// Two-sided p-value of Student's t with df degrees of freedom; NaN when df <= 0.
double t_test_p_value(double t, double df);

// Upper tail of F with df1 and df2 degrees of freedom ("Significance F"); NaN when F, df1 or
// df2 is not above 0.
double f_test_p_value(double f, double df1, double df2);

enum class FitOutcome { kFitted, kCollinear };

// The fit of y on k predictors; coefficient 0 is the intercept.
struct RegressionFit {
    int32_t n = 0, k = 0;
    double multiple_r = 0, r_square = 0, adjusted_r_square = 0, standard_error = 0;
    double ssr = 0, sse = 0, sst = 0, msr = 0, mse = 0, f = 0, significance_f = 0;
    std::vector<double> coefficient, coefficient_se, t_stat, p_value;
};

// Fits n = y.size() observations whose predictors are x[i * k + j]; the caller ensures n > k + 1.
// The normal equations are solved by Gauss-Jordan elimination with partial pivoting; a pivot
// below 1e-12 in magnitude means the predictors leave no unique fit.
FitOutcome fit_least_squares(const std::vector<double>& y, const std::vector<double>& x, int32_t k,
                             RegressionFit* fit);

}  // namespace kestova::calc
