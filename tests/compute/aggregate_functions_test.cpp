// The sum family, the A family, COUNTA and PERCENTOF.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace aggregate_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Evaluates one table of formulas over a small sheet and compares a text form of each outcome. The
// same value can count differently as a cell, a literal argument or an array element, so the cells
// mix numbers, logicals, texts and errors.
TEST(AggregateFunctions, Results) {
    TestSheet s;
    s.set("A1", Value::number(1));
    s.set("A2", Value::boolean(true));
    s.set("A3", Value::text("x"));
    // Text in a cell is not converted, so SUM(B1) is 0, while the literal argument \"5\" adds 5.
    s.set("B1", Value::text("5"));
    // Empty text still counts as a filled cell for COUNTA, unlike the unset Z1.
    s.set("B2", Value::text(""));
    s.set("B3", Value::error("#N/A"));
    s.set("C1", Value::number(2));
    // SUM(B1:C3) gives the #N/A of B3 and not this error, because column B is read before column
    // C.
    s.set("C2", Value::error("#DIV/0!"));
    s.set("D1", Value::error("#REF!"));
    struct Case { const char* formula; const char* expected; };
    // The eight sample numbers have mean 5 and squared deviations adding up to 32: 32/7 is the
    // sample variance, and the root of 32/8 is the 2 of STDEVP. Over A1:A3 the A functions see 1,
    // 1 and 0, which gives the mean 2/3 and the variance 1/3. Equality cases stand beside printed
    // ones because the printed text keeps only 15 digits, showing 0.3 for 0.30000000000000004.
    // MODE.SNGL(3,3,1,1) shows that the smallest value wins a tie.
    const Case cases[] = {
        {"SUM(0.1,0.1,0.1)", "ok number 0.3"},
        {"SUM(0.1,0.1,0.1)=0.30000000000000004", "ok logical TRUE"},
        {"STDEV(2,4,4,4,5,5,7,9)", "ok number 2.1380899352994"},
        {"STDEV(2,4,4,4,5,5,7,9)=2.138089935299395", "ok logical TRUE"},
        {"STDEVP(2,4,4,4,5,5,7,9)", "ok number 2"},
        {"VAR.S(2,4,4,4,5,5,7,9)=4.571428571428571", "ok logical TRUE"},
        {"MEDIAN(2,4,4,4,5,5,7,9)", "ok number 4.5"},
        {"MEDIAN(3,1,2)", "ok number 2"},
        {"MODE(1,2,2,3,3)", "ok number 2"},
        {"MODE.SNGL(3,3,1,1)", "ok number 1"},
        {"MODE(1,2,3)", "ok error #N/A"},
        {"STDEV(5)", "ok error #DIV/0!"},
        {"STDEVP(5)", "ok number 0"},
        {"PRODUCT()", "ok number 0"},
        {"PRODUCT(2,3)", "ok number 6"},
        {"SUM()", "ok number 0"},
        {"COUNT()", "ok number 0"},
        {"AVERAGE()", "ok error #DIV/0!"},
        {"MAX(A3)", "ok error #DIV/0!"},
        {"MINA()", "ok number 0"},
        {"MINA(A3)", "ok number 0"},
        {"SUM(A1:A3)", "ok number 2"},
        {"COUNT(A1:A3)", "ok number 2"},
        {"SUM(B1)", "ok number 0"},
        {"SUM(\"5\")", "ok number 5"},
        {"SUM(\"x\")", "ok error #VALUE!"},
        {"COUNT(\"\")", "ok number 1"},
        {"SUMSQ(3,4)", "ok number 25"},
        {"AVERAGE(1,2,{3,\"t\"})", "ok number 2"},
        {"AVERAGEA(A1:A3)", "ok number 0.666666666666667"},
        {"MAXA(A3,-1)", "ok number 0"},
        {"VARA(A1:A3)", "ok number 0.333333333333333"},
        {"STDEVPA(1,1)", "ok number 0"},
        {"SUM(B1:C3)", "ok error #N/A"},
        {"COUNT(C1:D1)", "ok error #REF!"},
        {"SUM(A1,1/0)", "ok error #DIV/0!"},
        {"COUNTA(A1:B3,Z1)", "ok number 6"},
        {"COUNTA({1,\"\"},1/0)", "ok number 3"},
        {"COUNTA()", "ok number 0"},
        {"PERCENTOF(1,4)", "ok number 0.25"},
        {"PERCENTOF(1,0)", "ok error #DIV/0!"},
        {"PERCENTOF(1,2,3)", "ok error #VALUE!"},
        {"PERCENTOF(C2,B3)", "ok error #DIV/0!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

}  // namespace aggregate_functions_cases
}  // namespace kestova::compute::internal
