// BESSELJ, BESSELI, BESSELK and BESSELY against an independent table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formula_fixture.hpp"
#include "kernels/bessel.hpp"

namespace kestova::compute::internal {
namespace bessel_cases {

using testing::outcome;
using testing::TestSheet;

// From bessel_reference.py beside this file: each function summed from its textbook series in
// 60-digit decimals, orders above 1 of K and Y from their closed series (no recurrence).
struct Reference {
    const char* formula;
    double expected;
};

const Reference reference_table[] = {
    {"BESSELJ(1,0)", 7.65197686557966551e-1},
    {"BESSELJ(2.5,1)", 4.97094102464274038e-1},
    {"BESSELJ(1.9,1)", 5.81157072713434073e-1},
    {"BESSELJ(4,3)", 4.30171473875621940e-1},
    {"BESSELJ(0.5,6)", 3.36068462861884880e-7},
    {"BESSELI(2,0)", 2.27958530233606727e+0},
    {"BESSELI(1.5,1)", 9.81666428577907586e-1},
    {"BESSELI(3,2)", 2.24521244092995115e+0},
    {"BESSELI(4.5,4)", 2.73472227669303786e+0},
    {"BESSELK(1,0)", 4.21024438240708333e-1},
    {"BESSELK(1,1)", 6.01907230197234575e-1},
    {"BESSELK(2,1)", 1.39865881816522427e-1},
    {"BESSELK(2.5,2)", 1.21460206278563837e-1},
    {"BESSELK(1.5,3)", 1.83380370247457935e+0},
    {"BESSELK(0.5,5)", 1.20979794760963934e+4},
    {"BESSELK(5,2)", 5.30894371222345996e-3},
    {"BESSELY(3,0)", 3.76850010012790382e-1},
    {"BESSELY(1,1)", -7.81212821300288717e-1},
    {"BESSELY(2.5,2)", -3.81335849241803249e-1},
    {"BESSELY(5,2)", 3.67662882605524518e-1},
    {"BESSELY(0.1,4)", -3.05832297933531603e+5},
    {"BESSELY(4.5,3)", -9.01368159368827348e-3},
};

// The x of "BESSELx(x,n)", for the tolerance: the K series loses digits to cancellation as x
// grows (about 1.5e-12 relative at x = 5).
double argument_of(const std::string& formula) {
    return std::stod(formula.substr(formula.find('(') + 1));
}

TEST(Bessel, AgreesWithTheReferenceTable) {
    TestSheet sheet;
    for (const Reference& r : reference_table) {
        const EvalResult got = sheet.eval(r.formula);
        ASSERT_TRUE(got.ok && got.value.is_number()) << r.formula << ": " << outcome(got);
        const double tolerance = argument_of(r.formula) <= 4 ? 1e-12 : 1e-11;
        EXPECT_NEAR(got.value.num, r.expected, tolerance * std::fabs(r.expected)) << r.formula;
    }
}

TEST(Bessel, KernelEdgeCases) {
    EXPECT_EQ(bessel_j(0, 0), 1);
    EXPECT_EQ(bessel_j(3, 0), 0);
    EXPECT_EQ(bessel_i(0, 0), 1);
    EXPECT_EQ(bessel_j(1, -1.9), -bessel_j(1, 1.9));  // odd orders change sign
    EXPECT_EQ(bessel_i(2, -1.5), bessel_i(2, 1.5));
    EXPECT_FALSE(std::isfinite(bessel_k(1000, 1)));  // the recurrence overflows and stops
    EXPECT_FALSE(std::isfinite(bessel_y(1000, 1)));
    EXPECT_FALSE(std::isfinite(bessel_k(2147483647, 0.001)));
    EXPECT_EQ(bessel_j(171, 1), 0);  // the first term's tgamma overflows
}

}  // namespace bessel_cases
}  // namespace kestova::compute::internal
