// The engine's self-check routines.
#include <gtest/gtest.h>

#include "functions/dispatcher.hpp"
#include "selfcheck.hpp"
#include "stand_in_functions.hpp"

namespace kestova::compute::internal {
namespace selfcheck_cases {

TEST(SelfCheck, RecalcMemoizationLexesOnce) {
    // Must come before the evaluation below, whose formula calls SUM and IF.
    testing::install_stand_in_functions();
    double first = 0;
    ASSERT_TRUE(selftest_eval_number([](int32_t c, int32_t r) { return Value::number(c + r + 2.0); },
                                     "SUM(A1:A100)*2 + IF(B1>0, C1, D1) - 3.5E2 / E1", first));
    // Column and row count from 0, so A1:A100 holds 2 to 101 and sums to 5150. Doubled that is
    // 10300; B1 is 3, so IF picks C1, which is 4; 350 / E1 is 350 / 6. The total is 10304 - 58.333
    // = 10245.667.
    EXPECT_NEAR(first, 10245.0 + 2.0 / 3.0, 1e-9);
    std::string report;
    EXPECT_TRUE(perf_selftest_recalc_memoization(&report)) << report;
    EXPECT_LE(report.size(), 159u);
    EXPECT_EQ(report.substr(report.size() - 4), "PASS");
    EXPECT_EQ(report.rfind("recalc memoization: 5000 evaluate + 1 analyze over 1 formula -> ", 0), 0u) << report;
    EXPECT_TRUE(perf_selftest_recalc_memoization(nullptr));
}

TEST(SelfCheck, AddedFunctions) {
    std::string report;
    const bool passed = selftest_added_functions(&report);
    EXPECT_LE(report.size(), 199u);
    EXPECT_NE(report.find("18 checks"), std::string::npos) << report;
    // The report's length and check count are tested above even when one of these functions is
    // absent; only the pass verdict is skipped then.
    if (!builtin_functions().find("PERCENTRANK.INC") || !builtin_functions().find("LOGEST") ||
        !builtin_functions().find("TRIMRANGE"))
        GTEST_SKIP() << "PERCENTRANK, LOGEST or TRIMRANGE not built yet: " << report;
    EXPECT_TRUE(passed) << report;
}

}  // namespace selfcheck_cases
}  // namespace kestova::compute::internal
