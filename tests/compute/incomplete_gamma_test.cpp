// The regularised incomplete gamma function against closed forms and reference values.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/incomplete_gamma.hpp"

namespace kestova::compute::internal {
namespace incomplete_gamma_cases {

// P(n, x) for a whole n from its closed form, in long double: 1 - e^-x sum_{k<n} x^k/k! where
// that does not cancel, else the tail e^-x sum_{k>=n} x^k/k!.
double closed_form_p(int n, double x) {
    // The wider type keeps rounding in the reference below the 1e-12 the comparisons allow.
    const long double lx = x;
    long double term = 1, head = 0;
    for (int k = 0; k < n; ++k) {
        head += term;
        // After the loop term is x^n/n!, exactly where the tail sum has to start. For n = 2 it
        // goes 1, x, x^2/2.
        term *= lx / (k + 1);
    }
    const long double p = 1 - std::exp(-lx) * head;
    // Below this the subtraction from 1 has cancelled too many digits, as with n = 30 and x = 0.1,
    // so the tail is summed directly.
    if (p >= 1e-3L) return static_cast<double>(p);
    long double tail = 0;
    // Ends once a term no longer matters to the sum, or after 400 terms. The first pass compares
    // with 0, so it runs for a positive term.
    for (int k = n; k < n + 400 && term > tail * 1e-22L; ++k) {
        tail += term;
        term *= lx / (k + 1);
    }
    return static_cast<double>(std::exp(-lx) * tail);
}

void expect_relative(double got, double want, const std::string& what) {
    EXPECT_LE(std::fabs(got - want), 1e-12 * std::fabs(want)) << what << " got " << got << " want " << want;
}

TEST(IncompleteGamma, ClosedFormsAndReferenceValues) {
    // The grid reaches both branches of the closed form, from x far below n to x far above it.
    for (int n : {1, 2, 3, 5, 10, 30})
        for (double x : {0.1, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 40.0})
            expect_relative(regularized_gamma_p(n, x), closed_form_p(n, x),
                            "P(" + std::to_string(n) + "," + std::to_string(x) + ")");
    // For a = 1/2 the function equals erf(sqrt(x)), which covers a value of a that is not whole.
    for (double x : {0.01, 0.25, 1.0, 2.5, 9.0, 30.0})
        expect_relative(regularized_gamma_p(0.5, x), std::erf(std::sqrt(x)), "P(0.5," + std::to_string(x) + ")");
    struct Ref { double a, x, p; };
    const Ref refs[] = {
        {1, 1, 0.6321205588285577},    {3, 2, 0.3233235838169365},
        {3, 10, 0.9972306042844884},   {100, 90, 0.15822098918643017},
    };
    for (const Ref& r : refs)
        expect_relative(incomplete_gamma(r.a, r.x), r.p, "P(" + std::to_string(r.a) + "," + std::to_string(r.x) + ")");
}

TEST(IncompleteGamma, InverseAndEdges) {
    expect_relative(inverse_regularized_gamma_p(2, 0.5), 1.6783469900166607, "inverse(2,0.5)");
    expect_relative(inverse_incomplete_gamma(5, 0.95), 9.153519026637573, "inverse(5,0.95)");
    // Checks that p comes back, not x, so no reference inverse is needed for these twelve pairs.
    for (double a : {0.5, 1.0, 7.0, 250.0})
        for (double p : {1e-6, 0.3, 0.999})
            expect_relative(regularized_gamma_p(a, inverse_regularized_gamma_p(a, p)), p, "round trip");
    // Edges are compared exactly: a zero or negative x or a, and a NaN a, give 0, while an
    // infinite x gives 1.
    EXPECT_EQ(regularized_gamma_p(3, 0), 0.0);
    EXPECT_EQ(regularized_gamma_p(3, -1), 0.0);
    EXPECT_EQ(regularized_gamma_p(0, 2), 0.0);
    EXPECT_EQ(regularized_gamma_p(-1, 2), 0.0);
    EXPECT_EQ(regularized_gamma_p(2, INFINITY), 1.0);
    EXPECT_EQ(regularized_gamma_p(NAN, 1), 0.0);
    EXPECT_EQ(inverse_regularized_gamma_p(2, 0), 0.0);
    EXPECT_EQ(inverse_regularized_gamma_p(2, -0.5), 0.0);
    // NaN never equals itself, so these need isnan. A p of 1 gives NaN, unlike a p of 0 or less,
    // which gives 0.
    EXPECT_TRUE(std::isnan(inverse_regularized_gamma_p(2, 1)));
    EXPECT_TRUE(std::isnan(inverse_regularized_gamma_p(0, 0.5)));
    EXPECT_TRUE(std::isnan(inverse_regularized_gamma_p(2, NAN)));
    // The log-gamma leaves the process-wide sign alone.
    signgam = 7;
    // The result is dropped on purpose; lgamma sets signgam to 1 or -1, so a surviving 7 shows
    // that nothing wrote to it.
    regularized_gamma_p(0.5, 0.3);
    EXPECT_EQ(signgam, 7);
}

}  // namespace incomplete_gamma_cases
}  // namespace kestova::compute::internal
