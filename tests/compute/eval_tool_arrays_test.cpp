// The array, reference, lambda and matrix functions end to end through kstv-eval (the error
// and size cases in full are in array_functions_test.cpp).
#include <gtest/gtest.h>

#include "eval_tool_run.hpp"

namespace eval_tool_arrays_cases {

// Passes array, reference, lambda and matrix formulas to kstv-eval and compares the whole printed
// output, then the exit status. An array prints its size and then one line per row with tabs
// between columns, while a one-element result prints as a plain value. The random case stands
// apart because its expected text is built in a loop.
TEST(EvalToolArrays, ResultsErrorsAndHostileSizes) {
    // A5 is set but empty, and it sorts first, which is the blank line after the size in the
    // expected output.
    const std::string sort_cells = "--cell A1=3 --cell 'A2=\"b\"' --cell A3=1 --cell 'A4=\"A\"' --cell A5= ";
    const std::string falses = "--cell A1=1 --cell A2=2 --cell A3=3 --cell B1=FALSE --cell B2=FALSE --cell B3=FALSE ";
    struct Case { std::string args; std::string out; };
    // The huge sizes target integer arithmetic: 2^32 times 2^32 is 2^64, which wraps to 0 in 64
    // bits, and 9e18 plus 9e18 passes the signed 64-bit maximum.
    const Case cases[] = {
        {"'=SEQUENCE(3,1,10,-5)'", "ok\narray 3x1\n10\n5\n0\n"},
        {"'=UNIQUE({1;2;1;3},FALSE,TRUE)'", "ok\narray 2x1\n2\n3\n"},
        {"'=UNIQUE({\"a\";\"A\"})'", "ok\ntext a\n"},
        {sort_cells + "'=SORT(A1:A5)'", "ok\narray 5x1\n\n1\n3\nA\nb\n"},
        {falses + "'=FILTER(A1:A3,B1:B3,\"none\")'", "ok\ntext none\n"},
        {"'=TOCOL({1,2;3,4},0,TRUE)'", "ok\narray 4x1\n1\n3\n2\n4\n"},
        {"'=WRAPCOLS({1,2,3,4,5},2,0)'", "ok\narray 2x3\n1\t3\t5\n2\t4\t0\n"},
        {"'=CHOOSEROWS({1;2;3},-1,1,1)'", "ok\narray 3x1\n3\n1\n1\n"},
        {"'=SCAN(0,{1,2,3},LAMBDA(a,v,a+v))'", "ok\narray 1x3\n1\t3\t6\n"},
        {"'=MAKEARRAY(2,3,LAMBDA(i,j,i*j))'", "ok\narray 2x3\n1\t2\t3\n2\t4\t6\n"},
        {"'=MMULT({1,2;3,4},{5;6})'", "ok\narray 2x1\n17\n39\n"},
        {"'=MDETERM({1,2;3,4})'", "ok\nnumber -2\n"},
        {"'=MDETERM({2,1,1;1,3,2;1,0,0})'", "ok\nnumber -1\n"},
        {"'=MINVERSE({2,1,1;1,3,2;1,0,0})'", "ok\narray 3x3\n0\t0\t1\n-2\t1\t3\n3\t-1\t-5\n"},
        {"'=SEQUENCE(0)'", "ok\nerror #VALUE!\n"},
        {"'=MAP({1,0},LAMBDA(x,1/x))'", "ok\nerror #DIV/0!\n"},
        {"'=INDIRECT(\"A:A\")'", "ok\nerror #REF!\n"},
        {"'=TRANSPOSE()'", "fail: TRANSPOSE needs a range\nerror #ERROR!\n"},
        {"'=SEQUENCE(2^32,2^32)'", "ok\nerror #NUM!\n"},
        {"'=OFFSET(A1,9e18,0,9e18)'", "ok\nerror #REF!\n"},
        {"'=VALUETOTEXT(\"a\"\"b\",1)'", "ok\ntext \"a\"\"b\"\n"},
        {"--at B5 --cell C4=44 '=INDIRECT(\"R[-1]C[1]\",0)'", "ok\nnumber 44\n"},
        {"--analyze '=SUM(OFFSET(A1,0,0,3))'", "ok\ncell A1\nvolatile\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
        // An error value still counts as a successful run with status 0; status 1 goes with output
        // that begins with "fail".
        EXPECT_EQ(r.status, c.out.rfind("fail", 0) == 0 ? 1 : 0) << c.args;
    }
    // The one whole number between 0.5 and 1 is 1, so this random array has a fixed result.
    const ToolRun ones = run("'=RANDARRAY(50,1,0.5,1,TRUE)'");
    std::string expected = "ok\narray 50x1\n";
    for (int i = 0; i < 50; ++i) expected += "1\n";
    EXPECT_EQ(ones.out, expected);
}

}  // namespace eval_tool_arrays_cases
