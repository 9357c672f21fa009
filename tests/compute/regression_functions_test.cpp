// Pair statistics and the fitting functions: pairing after drops, row-major ranges, the result
// shapes and the failures of each.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace regression_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Evaluates paired statistics and line or curve fits on small data whose answers can be worked out
// by hand. The first test covers functions that return one number and the way they match up
// values; the second covers fits that return arrays. Results are compared as text where that is
// stable, and element by element with a tolerance where logarithms or an infinite value are
// involved.
TEST(RegressionFunctions, PairStatistics) {
    TestSheet sheet;
    // A1:B3 read row-major as 1, 2, 3, 4, 5, 6; C1:C6 with a text cell dropping its pair.
    for (int i = 0; i < 6; ++i) sheet.set(std::string(1, "AB"[i % 2]) + std::to_string(i / 2 + 1), Value::number(i + 1));
    // The 0 in third place is not used, because that cell gets text. The pairs left are 1, 2, 4,
    // 5, 6 with 2, 4, 8, 10, 12, which give slope 2 and intercept 0 only if the partner of the
    // text is dropped as well.
    const double cs[] = {2, 4, 0, 8, 10, 12};
    for (int i = 0; i < 6; ++i) sheet.set("C" + std::to_string(i + 1), i == 2 ? Value::text("x") : Value::number(cs[i]));
    sheet.set("D1", Value::error("#N/A"));
    struct Case { const char* formula; const char* expected; };
    // The known y values come first. A surplus x is ignored, as in the first row. For {1,2,3} and
    // {2,4,7} the products of deviations sum to 5, so the covariance is 5/3 over the population
    // and 5/2 over the sample. STEYX tells two pairs (#N/A) from none (#DIV/0!).
    const Case cases[] = {
        {"SLOPE({2,4,6},{1,2,3,4})", "ok number 2"},
        {"SLOPE(C1:C6,A1:B3)", "ok number 2"},
        {"INTERCEPT(C1:C6,A1:B3)", "ok number 0"},
        {"CORREL({1,2,3},{2,4,7})", "ok number 0.993399267798783"},
        {"PEARSON({1,2,3},{2,4,7})", "ok number 0.993399267798783"},
        {"RSQ({1,2,3},{2,4,7})", "ok number 0.986842105263158"},
        {"COVARIANCE.P({1,2,3},{2,4,7})", "ok number 1.66666666666667"},
        {"COVAR({1,2,3},{2,4,7})", "ok number 1.66666666666667"},
        {"COVARIANCE.S({1,2,3},{2,4,7})", "ok number 2.5"},
        {"COVARIANCE.P(1,2)", "ok number 0"},
        {"COVARIANCE.S(1,2)", "ok error #DIV/0!"},
        {"STEYX({1,2,4},{1,2,3})", "ok number 0.40824829046386"},
        {"STEYX({1,2},{3,4})", "ok error #N/A"},
        {"STEYX({\"a\"},{1})", "ok error #DIV/0!"},
        {"CORREL({1,2,3},{5,5,5})", "ok error #DIV/0!"},
        {"FORECAST(4,{2,4,6},{1,2,3})", "ok number 8"},
        {"FORECAST.LINEAR(4,{2,4,6},{1,2,3})", "ok number 8"},
        {"FORECAST(4,{2,4,6})", "ok error #N/A"},
        {"FORECAST(1/0,{2,4,6})", "ok error #DIV/0!"},
        {"SLOPE({1,2})", "ok error #N/A"},
        {"SLOPE(D1,D1)", "ok error #DIV/0!"},  // errors in the data only drop out
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST(RegressionFunctions, FittingFunctions) {
    TestSheet sheet;
    sheet.set("D1", Value::error("#N/A"));
    struct Case { const char* formula; const char* expected; };
    // Missing x values count as 1, 2, 3, so GROWTH({1,2,4},,8) follows 2^(x - 1) to 2^7 = 128. A
    // zero y has no logarithm and gives #NUM!. Without an intercept, LINEST of {2,4,7} has slope
    // (2 + 8 + 21)/14 = 2.2142857.
    const Case cases[] = {
        {"TREND({1,2,3})", "ok array 3x1: 1; 2; 3"},
        {"TREND({1,2,3},{1,2,3},5)", "ok number 5"},
        {"TREND({1,2,3},{1,2,3},{4,5})", "ok array 2x1: 4; 5"},
        {"TREND({1,2,3},{1,2})", "ok error #REF!"},
        {"TREND({\"a\"})", "ok error #REF!"},
        {"TREND({1,2},{3,3})", "ok error #DIV/0!"},
        {"GROWTH({1,2,4},,8)", "ok number 128"},
        {"GROWTH({1,0,4})", "ok error #NUM!"},
        {"LINEST({1,2,3},{1,2,3})", "ok array 1x2: 1 0"},
        {"LINEST({2,4,6},{1,2,3},0)", "ok array 1x2: 2 0"},
        {"LINEST({2,4,7},{1,2,3},0,1)", "ok array 5x2: 2.21428571428571 0; 0.112938487863155 0; 0.994824016563147 0.422577127364252; 384.400000000011 2; 68.6428571428572 0.357142857142847"},
        {"LINEST({1,2,3},{1,2,3},1/0)", "ok error #DIV/0!"},
        {"LINEST({1,2,3},{1,2,3},1,D1)", "ok error #N/A"},
        {"LOGEST({1,0})", "ok error #NUM!"},
        {"LOGEST()", "ok error #REF!"},
        {"LINEST()", "ok error #REF!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
    // LINEST with statistics of an exact line; F is infinite.
    const EvalResult r = sheet.eval("LINEST({1,2,3},{1,2,3},1,1)");
    ASSERT_TRUE(r.value.is_array());
    // Five rows of two: slope and intercept, their standard errors, R squared and the error of y,
    // F and degrees of freedom, then the regression and residual sums of squares. The 2 is (1 -
    // 2)^2 + (3 - 2)^2.
    const double want[] = {1, 0, 0, 0, 1, 0, INFINITY, 1, 2, 0};
    // F is tested apart, because the difference of two infinities is NaN and EXPECT_NEAR would
    // fail.
    for (int i = 0; i < 10; ++i)
        if (i == 6) EXPECT_TRUE(std::isinf(r.value.arr->values[i].num));
        else EXPECT_NEAR(r.value.arr->values[i].num, want[i], 1e-12) << i;
    const EvalResult g = sheet.eval("LOGEST({2,4,8},{1,2,3})");
    // Stops before the elements are read through arr, which needs an array result.
    ASSERT_TRUE(g.value.is_array());
    // 2, 4, 8 is 1 * 2^x, so the base is 2 and the factor 1.
    EXPECT_NEAR(g.value.arr->values[0].num, 2, 1e-12);
    EXPECT_NEAR(g.value.arr->values[1].num, 1, 1e-12);
    const EvalResult grow = sheet.eval("GROWTH({1,2,4})");
    ASSERT_TRUE(grow.value.is_array());
    // The fit goes through logarithms and back, so powers of two may return slightly rounded; a
    // tolerance replaces the text comparison.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(grow.value.arr->values[i].num, std::pow(2.0, i), 1e-12);
}

}  // namespace regression_functions_cases
}  // namespace kestova::compute::internal
