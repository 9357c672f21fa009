// The criteria, database and lookup functions end to end through kstv-eval, with cells on
// other sheets and the mended cases of error cells and huge indexes.
#include <gtest/gtest.h>

#include "eval_tool_run.hpp"

namespace eval_tool_functions_cases {

// Runs lookup, criteria and text functions through kstv-eval with cells given on the command line,
// comparing output and status. The shared cell strings are prefixes, so their trailing space
// separates them from the formula.
TEST(EvalToolFunctions, SheetsErrorsAndHugeIndexes) {
    // Sheet1 holds 9 in the same positions, so a VLOOKUP that ignored the sheet name would not
    // find 2.
    const std::string other = "--cell Sheet1!A1=9 --cell Sheet1!A2=9 --cell Sheet2!A1=1 --cell Sheet2!A2=2 "
                              "--cell Sheet2!A3=3 --cell 'Sheet2!B2=\"second\"' ";
    // The error in A1 must neither match 0 nor end the search, so MATCH goes on to position 2.
    const std::string errs = "--cell 'A1=#DIV/0!' --cell A2=0 --cell A3=5 ";
    struct Case { std::string args; std::string out; };
    // The index 3e9 does not fit a signed 32-bit integer and must give #REF! rather than wrap.
    const Case cases[] = {
        {other + "'VLOOKUP(2,Sheet2!A1:B3,2,0)'", "ok\ntext second\n"},
        {other + "'COUNTIF(Sheet2!A1:A3,\">1\")'", "ok\nnumber 2\n"},
        {other + "--analyze 'COUNTIF(Sheet2!A1:A3,\">1\")'", "ok\nrange Sheet2!A1:A3\n"},
        {errs + "'COUNTIF(A1:A3,0)'", "ok\nnumber 1\n"},
        {errs + "'MATCH(0,A1:A3,0)'", "ok\nnumber 2\n"},
        {errs + "'XMATCH(0,A1:A3)'", "ok\nnumber 2\n"},
        {"--cell A1=1 'VLOOKUP(1,A1:B3,1e12)'", "ok\nerror #REF!\n"},
        {"--cell A1=1 'INDEX(A1:B5,1,3e9)'", "ok\nerror #REF!\n"},
        {"--cell A1=1 --cell A2=-2 --cell A3=3 --cell B1=2 --cell B2=3 --cell B3=4 'SUMPRODUCT((A1:A3>0)*B1:B3)'",
         "ok\nnumber 6\n"},
        {"--cell 'A1=\"Nan\"' --cell A2=1 'COUNTIF(A1:A2,\"Nan\")'", "ok\nnumber 1\n"},
        {"'TEXTJOIN(\", \",TRUE,{\"a\",\"b\"})'", "ok\ntext a, b\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.status, 0) << c.args;
    }
}

}  // namespace eval_tool_functions_cases
