// EUROCONVERT: rates, target rounding and triangulation.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace euro_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Runs EUROCONVERT formulas through a TestSheet and compares each number exactly, with the second
// test doing the same for errors through the text that outcome builds. The table covers three
// separate steps: rounding to the target currency, the flag that turns that rounding off, and the
// optional rounding of the intermediate euro amount. No cells are set, since the formulas carry
// their own inputs.
TEST(EuroFunctions, Conversions) {
    struct Case { const char* formula; double expected; };
    // Without a precision, 100 FRF is 15.2449 euros and gives 29.82 DEM. With precision 3 the euro
    // amount first becomes 15.2, so the result is 29.73. Full precision skips the last rounding
    // but keeps that middle one.
    const Case cases[] = {
        {"EUROCONVERT(1,\"DEM\",\"EUR\")", 0.51},
        {"EUROCONVERT(1,\"DEM\",\"EUR\",1)", 1 / 1.95583},
        {"EUROCONVERT(1,\"dem\",\"eur\")", 0.51},
        {"EUROCONVERT(100.123,\"FRF\",\"FRF\")", 100.123},  // equal codes: untouched
        {"EUROCONVERT(100.123,\"FRF\",\"frf\",0,3)", 100.123},
        {"EUROCONVERT(1000,\"ITL\",\"EUR\")", 0.52},
        {"EUROCONVERT(1,\"EUR\",\"ITL\")", 1936},
        {"EUROCONVERT(100,\"FRF\",\"DEM\",0,3)", 29.73},  // 15.2 euros * 1.95583
        {"EUROCONVERT(100,\"FRF\",\"DEM\")", 29.82},
        {"EUROCONVERT(100,\"FRF\",\"EUR\",0,3)", 15.24},  // no triangulation through EUR
        {"EUROCONVERT(100,\"FRF\",\"DEM\",0,20)", 29.82},  // 20 acts as 15
        {"EUROCONVERT(100,\"FRF\",\"DEM\",1,3)", 15.2 * 1.95583},
        {"EUROCONVERT(-100,\"FRF\",\"DEM\",0,3)", -29.73},
        {"EUROCONVERT(0,\"FRF\",\"DEM\",0,3)", 0},
        {"EUROCONVERT(1,\"EUR\",\"BEF\")", 40},
        {"EUROCONVERT(1,\"EUR\",\"SIT\")", 239.64},
    };
    TestSheet sheet;
    for (const Case& c : cases) {
        const EvalResult r = sheet.eval(c.formula);
        ASSERT_TRUE(r.ok && r.value.is_number()) << c.formula << ": " << outcome(r);
        // The comparison is exact, so the unrounded cases spell out the arithmetic instead of a
        // shortened decimal.
        EXPECT_EQ(r.value.num, c.expected) << c.formula;
    }
}

TEST(EuroFunctions, Errors) {
    struct Case { const char* formula; const char* expected; };
    // These rows also fix the order of checks: an error in the amount wins over an unknown code,
    // and an unknown code wins over an error in the flag. The last row overflows a double when
    // multiplied by the lira rate.
    const Case cases[] = {
        {"EUROCONVERT(1,\"USD\",\"EUR\")", "ok error #VALUE!"},
        {"EUROCONVERT(1,\" DEM\",\"EUR\")", "ok error #VALUE!"},
        {"EUROCONVERT(1,\"DEM\",\"EUR \")", "ok error #VALUE!"},
        {"EUROCONVERT(1,1,\"EUR\")", "ok error #VALUE!"},
        {"EUROCONVERT(1,\"FRF\",\"DEM\",0,3.5)", "ok error #VALUE!"},
        {"EUROCONVERT(1,\"FRF\",\"DEM\",0,2)", "ok error #VALUE!"},
        {"EUROCONVERT(1,\"FRF\",\"FRF\",0,2)", "ok error #VALUE!"},  // checked before equal codes
        {"EUROCONVERT(\"x\",\"FRF\",\"DEM\")", "ok error #VALUE!"},
        {"EUROCONVERT(1/0,\"USD\",\"DEM\")", "ok error #DIV/0!"},
        {"EUROCONVERT(1,\"DEM\",1/0)", "ok error #DIV/0!"},
        {"EUROCONVERT(1,\"USD\",\"DEM\",1/0)", "ok error #VALUE!"},  // codes come first
        {"EUROCONVERT(1,\"FRF\",\"DEM\",1/0)", "ok error #DIV/0!"},
        {"EUROCONVERT(1e308,\"EUR\",\"ITL\")", "ok error #NUM!"},
    };
    TestSheet sheet;
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

}  // namespace euro_functions_cases
}  // namespace kestova::compute::internal
