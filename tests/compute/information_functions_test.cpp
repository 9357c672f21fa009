// The IS functions, N, T, NA, TYPE, ERROR.TYPE, ISREF, ISEVEN, ISODD, ISBETWEEN and AREAS.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace information_functions_cases {

using testing::outcome;
using testing::TestSheet;

TEST(InformationFunctions, Results) {
    TestSheet s;
    // Empty text is not a blank cell: ISBLANK(A1) is FALSE and ISTEXT(A1) is TRUE, while the unset
    // Z9 is blank.
    s.set("A1", Value::text(""));
    // An error value that is stored in a cell, not computed; ISERROR accepts it and ERROR.TYPE
    // numbers it 8.
    s.set("A2", Value::error("#BUSY!"));
    // A name standing for a constant: ISREF says FALSE, yet AREAS counts it as 1, and an unknown
    // name gives #NAME?.
    s.names["RATE"] = "0.5";
    struct Case { const char* formula; const char* expected; };
    // The IS functions answer about an error argument, whereas N passes it on and T turns it into
    // empty text. Parity drops the fraction first: -3.9 becomes -3, which is odd, and 2.5 becomes
    // 2. 1e300 is even because doubles that large are multiples of 2. The last two ISBETWEEN
    // arguments say whether the lower and upper ends count, so 5 in 1 to 5 fails with 1,0.
    // Reversed bounds are not swapped.
    const Case cases[] = {
        {"ISNUMBER(TRUE)", "ok logical TRUE"},
        {"ISLOGICAL(1)", "ok logical FALSE"},
        {"ISNUMBER(B1:B2)", "ok logical FALSE"},
        {"ISBLANK()", "ok logical TRUE"},
        {"ISBLANK(A1)", "ok logical FALSE"},
        {"ISBLANK(Z9)", "ok logical TRUE"},
        {"ISTEXT(A1)", "ok logical TRUE"},
        {"ISNONTEXT(1/0)", "ok logical TRUE"},
        {"ISERR(NA())", "ok logical FALSE"},
        {"ISNA(NA())", "ok logical TRUE"},
        {"ISERR(1/0)", "ok logical TRUE"},
        {"ISERROR(A2)", "ok logical TRUE"},
        {"N(\"5\")", "ok number 0"},
        {"N(TRUE)", "ok number 1"},
        {"N(1/0)", "ok error #DIV/0!"},
        {"N({7,8})", "ok number 7"},
        {"T(1/0)", "ok text "},
        {"T(\"a\")", "ok text a"},
        {"NA(1/0)", "ok error #N/A"},
        {"TYPE(TRUE)", "ok number 4"},
        {"TYPE(Z9)", "ok number 1"},
        {"TYPE({1,2})", "ok number 64"},
        {"TYPE(\"x\")", "ok number 2"},
        {"TYPE(1/0)", "ok number 16"},
        {"ERROR.TYPE(NA())", "ok number 7"},
        {"ERROR.TYPE(A2)", "ok number 8"},
        {"ERROR.TYPE(5)", "ok error #N/A"},
        {"ERROR.TYPE(1/0)", "ok number 2"},
        {"ISREF(A1:B2)", "ok logical TRUE"},
        {"ISREF(RATE)", "ok logical FALSE"},
        {"ISREF(A1,B1)", "ok logical FALSE"},
        {"ISREF(1/0)", "ok logical FALSE"},
        {"ISEVEN(-3.9)", "ok logical FALSE"},
        {"ISODD(2.5)", "ok logical FALSE"},
        {"ISEVEN()", "ok logical TRUE"},
        {"ISODD(1e300)", "ok logical FALSE"},
        {"ISEVEN(\"x\")", "ok error #VALUE!"},
        {"ISBETWEEN(5,1,5)", "ok logical TRUE"},
        {"ISBETWEEN(5,1,5,1,0)", "ok logical FALSE"},
        {"ISBETWEEN(3,5,1)", "ok logical FALSE"},
        {"ISBETWEEN(1,1,5,0)", "ok logical FALSE"},
        {"ISBETWEEN(1,1/0,5)", "ok error #DIV/0!"},
        {"AREAS((A1:B2,C3))", "ok number 2"},
        {"AREAS(A1:B2)", "ok number 1"},
        {"AREAS((A1,(B1)))", "ok error #VALUE!"},
        {"AREAS(5)", "ok error #VALUE!"},
        {"AREAS(RATE)", "ok number 1"},
        {"AREAS(NOPE)", "ok error #NAME?"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

// A wrong argument count fails the whole formula, so the message is read from error_text and not
// from a cell error value.
TEST(InformationFunctions, ArityMessages) {
    TestSheet s;
    struct Case { const char* formula; const char* message; };
    // Too many arguments to AREAS get the same message as none; two areas need the doubled
    // parentheses used above.
    const Case cases[] = {
        {"ISBETWEEN(1,2)", "ISBETWEEN needs >=3 args"},
        {"AREAS()", "AREAS needs 1 arg"},
        {"AREAS(A1,B1)", "AREAS needs 1 arg"},
        {"ISOMITTED()", "ISOMITTED needs 1 arg"},
    };
    for (const Case& c : cases) EXPECT_EQ(s.eval(c.formula).error_text, c.message) << c.formula;
}

}  // namespace information_functions_cases
}  // namespace kestova::compute::internal
