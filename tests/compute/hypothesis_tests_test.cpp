// PROB and the hypothesis tests: reference p-values (mpmath), far tails computed directly,
// the degrees of freedom of a 2-D reference, and the failures of each.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace hypothesis_tests_cases {

using testing::outcome;
using testing::TestSheet;

// The check is not fatal, so a failing formula still returns its num field and the caller's
// comparison runs as well.
double number_of(TestSheet& sheet, const std::string& formula) {
    const EvalResult r = sheet.eval(formula);
    EXPECT_TRUE(r.ok && r.value.is_number()) << formula << ": " << outcome(r);
    return r.value.num;
}

// The bound scales with want, so tiny tail probabilities are held to the same number of digits as
// large ones. A want of 0 would demand an exact match, and a NaN fails because the comparison is
// false.
void expect_relative(double got, double want, double tolerance, const std::string& what) {
    EXPECT_LE(std::fabs(got - want), tolerance * std::fabs(want)) << what << " got " << got << " want " << want;
}

TEST(HypothesisTests, ReferenceValues) {
    TestSheet sheet;
    // The observed counts go to A1:C2; the expected ones, 15, 20 and 25 in both rows, go to D1:F2.
    // The statistic is twice 25/15 + 0 + 25/25, which is 16/3.
    const double block[2][3] = {{10, 20, 30}, {20, 20, 20}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            sheet.set(std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1), Value::number(block[r][c]));
            sheet.set(std::string(1, static_cast<char>('D' + c)) + std::to_string(r + 1), Value::number(15 + 5 * c));
        }
    // df = (2 - 1)(3 - 1) = 2 from the reference; chi2 = 16/3: exp(-8/3).
    expect_relative(number_of(sheet, "CHISQ.TEST(A1:C2,D1:F2)"), 0.06948345122280154, 1e-13, "chisq block");
    // The first argument is still a 2-D reference, so the degrees of freedom stay at 2 although
    // the expected values are a constant.
    expect_relative(number_of(sheet, "CHITEST(A1:C2,{15,20,25;15,20,25})"), 0.06948345122280154, 1e-13, "chitest");
    // The same values as an array constant count k - 1 = 5 degrees of freedom.
    const double chi2 = 16.0 / 3;
    // Closed form of the upper chi-square tail for 5 degrees of freedom, so this reference does
    // not come from the code under test.
    const double df5 = std::erfc(std::sqrt(chi2 / 2)) +
                       std::exp(-chi2 / 2) * std::sqrt(2 * chi2 / M_PI) * (1 + chi2 / 3);
    expect_relative(number_of(sheet, "CHISQ.TEST({10,20,30,20,20,20},{15,20,25,15,20,25})"), df5, 1e-12, "df 5");
    // The statistic is 100 + 100 = 200 with 1 degree of freedom, so the tail is erfc(sqrt(100)).
    // It is far below double rounding near 1, so one minus the lower part would give nothing
    // usable.
    expect_relative(number_of(sheet, "CHISQ.TEST({0,200},{100,100})"), std::erfc(10.0), 1e-11, "far tail");
    // Here z is (0 + 1) / 0.1 = 10, again too far out for a subtraction from 1.
    expect_relative(number_of(sheet, "Z.TEST({0},-1,0.1)"), 7.619853024160525e-24, 1e-12, "z far tail");
    // The mean equals the tested value, so z is 0 and the result must be exactly one half.
    EXPECT_EQ(number_of(sheet, "Z.TEST({1,2,3},2)"), 0.5);
    expect_relative(number_of(sheet, "T.TEST({1,2,3,4},{2,4,5,9},2,2)"), 0.1708443980966123, 1e-12, "t type 2");
    // The tails argument 1.9 is cut to 1. The paired differences 1, 2, 2, 5 have mean 2.5, giving
    // t of about 2.89 with 3 degrees of freedom.
    expect_relative(number_of(sheet, "TTEST({1,2,3,4},{2,4,5,9},1.9,1)"), 0.03159003748272302, 1e-12, "t paired");
    expect_relative(number_of(sheet, "F.TEST({1,2,3,4},{2,4,5,9})"), 0.20896403525190596, 1e-12, "f");
    expect_relative(number_of(sheet, "FTEST({1,2,3},{4,5,6})"), 1, 1e-12, "equal variances");
    EXPECT_EQ(number_of(sheet, "CHISQ.TEST({1,2,3},{1,2,3})"), 1);
}

TEST(HypothesisTests, ProbAndFailures) {
    TestSheet sheet;
    sheet.set("A1", Value::number(1));
    sheet.set("A2", Value::number(2));
    sheet.set("B1", Value::number(0.5));  // B2 blank
    sheet.set("C1", Value::text("x"));
    sheet.set("C2", Value::number(3));
    struct Case { const char* formula; const char* expected; };
    // PROB lets the probabilities miss 1 slightly: a sum of 0.9999995 passes and 0.999 does not.
    // Bounds given as 3,1 are taken in either order and cover all three values. Paired samples
    // that differ by a constant have no variance and give #NUM!. A single value works in Z.TEST
    // when sigma is given, with z = (4 - 3) / 2 = 0.5, but has no deviation of its own otherwise.
    const Case cases[] = {
        {"PROB({1,2,3},{0.2,0.3,0.4999995},2)", "ok number 0.3"},
        {"PROB({1,2,3},{0.2,0.3,0.499},2)", "ok error #NUM!"},
        {"PROB({1,2,3},{0.2,0.3,0.5},3,1)", "ok number 1"},
        {"PROB({1,2,3},{0.2,1.5,0.5},3,1)", "ok error #NUM!"},
        {"PROB(A1:A2,B1:B2,1)", "ok error #VALUE!"},
        {"PROB({1,2},{0.5,0.5})", "ok error #N/A"},
        {"PROB({1,2},{1},1)", "ok error #N/A"},
        {"T.TEST({1,2},{3,4},3,1)", "ok error #NUM!"},
        {"T.TEST({1,2},{3,4},2,0)", "ok error #NUM!"},
        {"T.TEST({1,2},{3,4},2)", "ok error #N/A"},
        {"T.TEST({1,2,3},{2,3,4},2,1)", "ok error #NUM!"},
        {"T.TEST({5,5,5},{5,5,5},2,2)", "ok error #NUM!"},
        {"T.TEST({1},{2,3},2,3)", "ok error #DIV/0!"},
        // Text shifts the pairing: C1:C2 gives 3 alone.
        {"T.TEST(C1:C2,{1,2},2,1)", "ok error #DIV/0!"},
        {"F.TEST({1,1,1},{1,2,3})", "ok error #DIV/0!"},
        {"F.TEST({1},{1,2,3})", "ok error #DIV/0!"},
        {"Z.TEST({4},3,2)", "ok number 0.308537538725987"},
        {"Z.TEST({4},3)", "ok error #DIV/0!"},
        {"Z.TEST({4,5},3,0)", "ok error #DIV/0!"},
        {"Z.TEST(C1,3)", "ok error #N/A"},
        {"CHISQ.TEST({1,2},{0,1})", "ok error #DIV/0!"},
        {"CHISQ.TEST({1,2},{1})", "ok error #N/A"},
        {"CHISQ.TEST({1,\"a\"},{1,2})", "ok error #N/A"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

}  // namespace hypothesis_tests_cases
}  // namespace kestova::compute::internal
