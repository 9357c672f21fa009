// The financial families end to end through kstv-eval: one call per family, printed as a user
// sees them, and a hostile maturity answered at once.
#include <gtest/gtest.h>

#include "eval_tool_run.hpp"

namespace finance_eval_tool_cases {

TEST(FinanceEvalTool, OneCallPerFamily) {
    struct Case { std::string args; std::string out; };
    const Case cases[] = {
        {"'PMT(0.05,10,1000,0,2)'", "ok\nnumber -117.731431786779\n"},
        {"'DB(1000000,100000,6,1,7)'", "ok\nnumber 186083.333333333\n"},
        {"'TBILLPRICE(45000,45090,0.04)'", "ok\nnumber 99\n"},
        {"'COUPPCD(45427,47726,2)'", "ok\nnumber 45351\n"},
        {"--cell A1=-100 --cell 'A2=\"note\"' --cell A3=121 'IRR(A1:A3)'", "ok\nnumber 0.21\n"},  // the text is skipped
        {"'PRICE(45000,1e12,0.05,0.05)'", "ok\nerror #NUM!\n"},
        {"'NPV(0.1)'", "fail: NPV needs >=2 args\nerror #ERROR!\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

}  // namespace finance_eval_tool_cases
