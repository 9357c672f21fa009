// Elementary, trigonometric and combinatorial functions evaluated as formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace math_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Evaluates number functions as formulas and sorts the expectations by how strictly they can be
// held. The first table demands the very same double, the second allows a small relative error for
// library-computed values, and the third expects error values from formulas that still evaluate as
// ok. The last test feeds GCD and LCM from cells, where text and blanks are treated differently
// from literal arguments.
TEST(MathFunctions, ExactResults) {
    struct Case { const char* formula; double expected; };
    // Counts are truncated, so FACT(3.9) is 3! = 6 and COMBIN(10.9,3.9) is COMBIN(10,3).
    // COMBINA(10,3) is COMBIN(12,3) = 220. LCM works from left to right and a running 0 is
    // replaced by the next value: LCM(4,0) is 0, but LCM(4,0,6) goes 4, 0, 6.
    const Case cases[] = {
        {"ABS()", 0},
        {"ABS(-2.5)", 2.5},
        {"SIGN(-0.0)", 0},
        {"SIGN(-3)", -1},
        {"SQRT(16)", 4},
        {"LOG(8,2)", 3},
        {"LOG(100)", 2},
        {"LOG10(1000)", 3},
        {"LN(1)", 0},
        {"POWER(0,0)", 1},
        {"POWER(2,10)", 1024},
        {"GAMMA(5)", 24},
        {"GAMMALN(1)", 0},
        {"GAMMALN.PRECISE(2)", 0},
        {"FACT(0)", 1},
        {"FACT(3.9)", 6},
        {"FACT(170)", 7.257415615307994e306},  // 2 * 3 * ... * 170 in order, in doubles
        {"FACTDOUBLE(6)", 48},
        {"FACTDOUBLE(7)", 105},
        {"FACTDOUBLE(0)", 1},
        {"FACTDOUBLE(-1)", 1},
        {"COMBIN(10,3)", 120},
        {"PERMUT(10,3)", 720},
        {"COMBIN(10.9,3.9)", 120},
        {"PERMUT(5,0)", 1},
        {"COMBIN(60,30)", 1.1826458156486146e17},  // not rounded: exact is 118264581564861424
        {"COMBINA(3,2)", 6},
        {"COMBINA(0,0)", 1},
        {"COMBINA(10,3)", 220},
        {"GCD(12,18)", 6},
        {"GCD(-12,18)", 6},
        {"GCD(2.5,5)", 1},  // 2.5 counts as 3
        {"GCD()", 0},
        {"LCM(4,6)", 12},
        {"LCM(0,4)", 4},
        {"LCM(4,0)", 0},
        {"LCM(4,0,6)", 6},
        {"LCM(2^61,2)", 2305843009213693952.0},
        {"GCD(2^62,2^61)", 2305843009213693952.0},
        {"PI(7)", 3.141592653589793},  // the argument is not evaluated
        {"ATAN2(1,1)", 0.7853981633974483},
        {"ATAN2(0,0)", 0},
        {"ATAN2(-1,0)", 3.141592653589793},  // x first: the point (-1, 0)
        {"SEC(0)", 1},
        {"ACOT(0)", 1.5707963267948966},
        {"ACOTH(2)", 0.5493061443340549},
        {"SQRTPI(1)", 1.7724538509055159},
        {"DEGREES(PI())", 180},
        {"RADIANS(180)", 3.141592653589793},
        {"SECH(0)", 1},
    };
    TestSheet sheet;
    for (const Case& c : cases) {
        const EvalResult r = sheet.eval(c.formula);
        // The number is only meaningful for a numeric result, so a wrong kind ends the test here,
        // before num is compared.
        ASSERT_TRUE(r.ok && r.value.is_number()) << c.formula << ": " << outcome(r);
        EXPECT_EQ(r.value.num, c.expected) << c.formula;
    }
}

TEST(MathFunctions, LibraryValuesWithinTolerance) {
    struct Case { const char* formula; double expected; };
    // GAMMA(-1.5) belongs here because only zero and the negative whole numbers are poles; those
    // are in the error table.
    const Case cases[] = {
        {"GAMMA(-1.5)", 2.3632718012073544},
        {"GAMMA(0.5)", 1.7724538509055159},
        {"GAMMALN(10)", 12.801827480081467},
        {"GAMMALN(0.1)", 2.2527126517342055},
        {"SIN(1)", 0.8414709848078965},
        {"TANH(0.5)", 0.46211715726000974},
        {"ASINH(1)", 0.881373587019543},
        {"ACOSH(2)", 1.3169578969248166},
        {"ATANH(0.5)", 0.5493061443340549},
        {"COT(1)", 0.6420926159343306},
        {"CSCH(1)", 0.8509181282393216},
        {"COTH(1)", 1.3130352854993315},
    };
    TestSheet sheet;
    for (const Case& c : cases) {
        const EvalResult r = sheet.eval(c.formula);
        ASSERT_TRUE(r.ok && r.value.is_number()) << c.formula << ": " << outcome(r);
        // The tolerance scales with the expected value, about 1.3e-12 for GAMMALN(10). An expected
        // 0 would leave no tolerance at all, so such rows belong in the exact table.
        EXPECT_NEAR(r.value.num, c.expected, 1e-13 * std::fabs(c.expected)) << c.formula;
    }
}

TEST(MathFunctions, Errors) {
    struct Case { const char* formula; const char* expected; };
    // Several rows sit just past a limit: 170! still fits in a double and 171! doesn't, and
    // GAMMA(172) is that same 171!. COMBIN(1000,500) would itself fit, at about 2.7e299. GCD
    // accepts 2^62 but not 2^63, and LCM(2^62,3) passes that bound in its result. FACT(-0.5) is
    // refused although truncation would make it 0. In LOG("x",1/0) the first argument's error
    // wins.
    const Case cases[] = {
        {"SQRT(-1)", "ok error #NUM!"},
        {"LN(0)", "ok error #NUM!"},
        {"LOG10(-1)", "ok error #NUM!"},
        {"ASIN(2)", "ok error #NUM!"},  // only through the common rule
        {"EXP(1000)", "ok error #NUM!"},
        {"LOG(0,2)", "ok error #NUM!"},
        {"LOG(8,1)", "ok error #NUM!"},
        {"POWER(0,-1)", "ok error #NUM!"},
        {"POWER(-8,1/3)", "ok error #NUM!"},
        {"GAMMA(0)", "ok error #NUM!"},
        {"GAMMA(-2)", "ok error #NUM!"},
        {"GAMMA(172)", "ok error #NUM!"},
        {"GAMMALN(0)", "ok error #NUM!"},
        {"FACT(171)", "ok error #NUM!"},
        {"FACT(-0.5)", "ok error #NUM!"},
        {"FACT(1e300)", "ok error #NUM!"},
        {"FACTDOUBLE(-1.5)", "ok error #NUM!"},
        {"FACTDOUBLE(400)", "ok error #NUM!"},
        {"FACTDOUBLE(1e300)", "ok error #NUM!"},
        {"FACTDOUBLE(9.3e18)", "ok error #NUM!"},
        {"COMBIN(3,10)", "ok error #NUM!"},
        {"COMBIN(1000,500)", "ok error #NUM!"},  // the falling product overflows first
        {"COMBIN(-1,0)", "ok error #NUM!"},
        {"COMBIN(2e15,1)", "ok error #NUM!"},
        {"PERMUT(1e15,1e15)", "ok error #NUM!"},  // more than a million factors
        {"PERMUT(1e15,999999)", "ok error #NUM!"},  // a million factors, overflowing at once
        {"COMBINA(0,1)", "ok error #NUM!"},
        {"COMBINA(5,2000000)", "ok error #NUM!"},
        {"GCD(1e19,5)", "ok error #NUM!"},
        {"GCD(2^63,1)", "ok error #NUM!"},
        {"LCM(2^62,3)", "ok error #NUM!"},
        {"LCM(2^40,3^25)", "ok error #NUM!"},
        {"GCD(1,\"x\")", "ok error #VALUE!"},
        {"GCD(1,1/0)", "ok error #DIV/0!"},
        {"COT(0)", "ok error #DIV/0!"},
        {"CSC(0)", "ok error #DIV/0!"},
        {"COTH(0)", "ok error #DIV/0!"},
        {"CSCH(0)", "ok error #DIV/0!"},
        {"ACOTH(1)", "ok error #NUM!"},
        {"ACOSH(0.5)", "ok error #NUM!"},
        {"ATANH(1)", "ok error #NUM!"},
        {"ATANH(-1)", "ok error #NUM!"},
        {"SQRTPI(-1)", "ok error #NUM!"},
        {"SIN(\"x\")", "ok error #VALUE!"},
        {"LOG(\"x\",1/0)", "ok error #VALUE!"},
    };
    TestSheet sheet;
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST(MathFunctions, GcdAndLcmReadRanges) {
    TestSheet sheet;
    sheet.set("A1", Value::number(12));
    // Text in a range is skipped, whereas the literal in GCD(1,"x") gives #VALUE!.
    sheet.set("A2", Value::text("skipped"));
    sheet.set("A3", Value::number(18));
    sheet.set("B1", Value::number(8));
    EXPECT_EQ(outcome(sheet.eval("GCD(A1:A3)")), "ok number 6");
    // The numbers are 12, 18 and 8: LCM(12,18) = 36 and LCM(36,8) = 72. The blank B2 and B3 must
    // be skipped, since a final 0 would turn the result into 0.
    EXPECT_EQ(outcome(sheet.eval("LCM(A1:B3)")), "ok number 72");
    // Unlike text, an error inside the range is passed on as the result.
    sheet.set("B2", Value::error("#N/A"));
    EXPECT_EQ(outcome(sheet.eval("LCM(A1:B3)")), "ok error #N/A");
}

}  // namespace math_functions_cases
}  // namespace kestova::compute::internal
