// INT, TRUNC, ROUND and its kin, MROUND, CEILING and FLOOR, EVEN, ODD, MOD, QUOTIENT, RAND and
// RANDBETWEEN, evaluated as formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"
#include "kernels/random_generator.hpp"

namespace kestova::compute::internal {
namespace rounding_functions_cases {

using testing::outcome;
using testing::TestSheet;

// One formula, without its leading equals sign, and the text outcome() must give for it, such as
// "ok error #NUM!". An error value still begins with "ok", because the evaluation itself
// succeeded.
struct Case {
    const char* formula;
    const char* expected;
};

// Results compared bit for bit, where 15 printed digits would hide the difference.
struct Exact {
    const char* formula;
    double expected;
};

// Evaluates the whole table on one sheet whose A1 holds text, so that a formula can name an
// operand that is not a number. A mismatch prints its formula and the loop goes on to the next
// row.
void check(const Case* begin, const Case* end) {
    TestSheet sheet;
    sheet.set("A1", Value::text("abc"));
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(outcome(sheet.eval(c->formula)), c->expected) << c->formula;
}

// Compares the raw doubles on a sheet with no cells set. The ASSERT leaves this function at the
// first result that is not a number, so the rows after it go unchecked; a merely wrong number does
// not stop the loop.
void check_exact(const Exact* begin, const Exact* end) {
    TestSheet sheet;
    for (const Exact* c = begin; c != end; ++c) {
        const EvalResult r = sheet.eval(c->formula);
        ASSERT_TRUE(r.ok && r.value.is_number()) << c->formula << ": " << outcome(r);
        // Plain equality with no tolerance, though 0 and -0 count as equal: MROUND(0,-3) passes
        // with either sign of zero.
        EXPECT_EQ(r.value.num, c->expected) << c->formula;
    }
}

// Halves go away from zero in ROUND and to the even neighbour in ROUNDBANK. ROUND(1.005,2) needs
// the nudge: 1.005 * 100 is 100.49999999999999 in doubles, which would round to 100 and give 1
// instead of 1.01.
TEST(RoundingFunctions, Round) {
    const Exact cases[] = {
        {"ROUND(2.675,2)", 2.68},
        {"ROUND(1.005,2)", 1.01},
        {"ROUND(2.5)", 3},
        {"ROUND(-2.5)", -3},
        {"ROUND(1234.5678,-2)", 1200},
        {"ROUND()", 0},
        {"ROUND(2.9999999999)", 3},
        {"ROUND(0.285,2)", 0.29},
        {"ROUND(-1.005,2)", -1.01},
        {"ROUND(1.25,0.5)", 4 / std::pow(10.0, 0.5)},  // digits not truncated: 1.25 * 10^0.5 rounds to 4
        // Integers stay where they are, also where the nudge would reach half a unit.
        {"ROUND(499999990)", 499999990},
        {"ROUND(499999971)", 499999971},
        {"ROUND(500000000)", 500000000},
        {"ROUND(-500000000)", -500000000},
        {"ROUND(1e15)", 1e15},
        {"ROUND(123456789.5)", 123456790},
        {"ROUNDUP(3.2)", 4},
        {"ROUNDUP(-3.2)", -4},
        {"ROUNDUP(0.1+0.2,1)", 0.4},
        {"ROUNDDOWN(-3.7)", -3},
        {"ROUNDDOWN(2.9999999999)", 2},  // no snap outside ROUND
        {"ROUNDBANK(2.5)", 2},
        {"ROUNDBANK(3.5)", 4},
        {"ROUNDBANK(-2.5)", -2},
        {"ROUNDBANK(-3.5)", -4},
        {"ROUNDBANK(0.125,2)", 0.12},
        {"ROUNDBANK(2.51)", 3},
        {"TRUNC(-8.9)", -8},
        {"TRUNC(1.2345,2)", 1.23},
        {"INT(-8.9)", -9},
        {"INT(\"3.5\")", 3},
    };
    check_exact(std::begin(cases), std::end(cases));
}

// Results are a rounded quotient times the multiple, which explains the signs: CEILING(-2.5,-1)
// has the quotient 2.5, rounds it up to 3 and gives -3. MOD takes the divisor's sign, so MOD(-3,2)
// is -3 - 2 * floor(-1.5) = 1.
TEST(RoundingFunctions, Multiples) {
    const Exact cases[] = {
        {"MROUND(10,3)", 9},
        {"MROUND(-1.5,-1)", -2},
        {"MROUND(5,0)", 0},
        {"MROUND(0,-3)", 0},
        {"MROUND(0.15,0.1)", 2 * 0.1},
        {"MROUND(1e9,1)", 1e9},
        {"MROUND(499999999,1)", 499999999},
        {"CEILING(2.5)", 3},
        {"CEILING(-2.5)", -2},
        {"CEILING(-2.5,-1)", -3},
        {"CEILING(5,0)", 0},
        {"CEILING(0.07,0.01)", 0.07},
        {"CEILING(2.5,)", 0},  // an empty argument is 0, not the default 1
        {"FLOOR(2.5)", 2},
        {"FLOOR(-2.5)", -3},
        {"FLOOR(-2.5,-1)", -2},
        {"FLOOR(0.3,0.1)", 0.30000000000000004},
        {"CEILING.MATH(-2.5)", -2},
        {"CEILING.MATH(-2.5,1,1)", -3},
        {"FLOOR.MATH(-2.5)", -3},
        {"FLOOR.MATH(-2.5,1,1)", -2},
        {"CEILING.MATH(2.5,-1)", 3},
        {"FLOOR.MATH(7,0)", 0},
        {"FLOOR.MATH(2.5,1,1)", 2},  // the mode matters for negatives only
        {"CEILING.PRECISE(-2.5)", -2},
        {"FLOOR.PRECISE(-2.5)", -3},
        {"ISO.CEILING(4.3,-2)", 6},
        {"EVEN(1.5)", 2},
        {"EVEN(3)", 4},
        {"EVEN(-1)", -2},
        {"EVEN(0)", 0},
        {"ODD(0)", 1},
        {"ODD(1)", 1},
        {"ODD(2)", 3},
        {"ODD(-1.5)", -3},
        {"MOD(-3,2)", 1},
        {"MOD(3,-2)", -1},
        {"MOD(5.5,2)", 1.5},
        {"QUOTIENT(-7,2)", -3},
        {"RANDBETWEEN(5,5)", 5},
    };
    check_exact(std::begin(cases), std::end(cases));
}

TEST(RoundingFunctions, Errors) {
    const Case cases[] = {
        {"MROUND(-10,3)", "ok error #NUM!"},
        {"MROUND(10,-3)", "ok error #NUM!"},
        {"CEILING(2.5,-1)", "ok error #NUM!"},
        {"FLOOR(2.5,-1)", "ok error #NUM!"},
        {"MOD(5,0)", "ok error #DIV/0!"},
        {"QUOTIENT(5,)", "ok error #DIV/0!"},
        {"RANDBETWEEN(1.2,1.8)", "ok error #NUM!"},
        {"RANDBETWEEN(3,1)", "ok error #NUM!"},
        {"ROUND(A1)", "ok error #VALUE!"},
        {"ROUND(1/0,2)", "ok error #DIV/0!"},
        {"ROUND(1,1/0)", "ok error #DIV/0!"},
        {"MOD(A1,1/0)", "ok error #VALUE!"},  // reading stops at the first failure
        {"ROUND(1e308,-400)", "ok error #NUM!"},  // pow(10, -400) is 0: a non-finite quotient
        {"ROUNDUP(1,400)", "ok error #NUM!"},
        {"RANDBETWEEN(-1e308,1e308)", "ok error #NUM!"},
        {"FLOOR.MATH(1e308,1e-308)", "ok error #NUM!"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(RoundingFunctions, RandomDrawsFollowTheSequence) {
    TestSheet sheet;
    // Starts from the current state and not from the seed, since earlier draws in the same process
    // may have moved it. From here s must take one step for each expected draw, or every later
    // comparison is off.
    uint64_t s = xorshift_state();
    for (int i = 0; i < 3; ++i) {
        s = xorshift_step(s);
        const EvalResult r = sheet.eval("RAND(1/0)");  // RAND reads no argument
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.value.num, xorshift_output(s));
    }
    s = xorshift_step(s);
    const EvalResult r = sheet.eval("RANDBETWEEN(1.5,3)");
    // The low bound 1.5 rounds up to 2, leaving the two integers 2 and 3, so the draw is scaled by
    // 2 and floored to 0 or 1.
    EXPECT_EQ(r.value.num, 2 + std::floor(xorshift_output(s) * 2));
    s = xorshift_step(s);
    const EvalResult wide = sheet.eval("RANDBETWEEN(-10,10)");
    // Both ends count, so -10 to 10 holds 21 integers.
    EXPECT_EQ(wide.value.num, -10 + std::floor(xorshift_output(s) * 21));
    EXPECT_EQ(sheet.eval("RANDBETWEEN(2,1)").value.str, "#NUM!");
    EXPECT_EQ(xorshift_state(), s);  // a refused range draws nothing
}

}  // namespace rounding_functions_cases
}  // namespace kestova::compute::internal
