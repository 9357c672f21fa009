// kstv-eval as a user runs it: output lines and exit codes.
#include <gtest/gtest.h>

#include "eval_tool_run.hpp"

namespace eval_tool_cases {

// Drives kstv-eval through a shell command for its three modes: evaluating, listing tokens and
// listing references. Output and exit status are compared together, where 0 covers error values
// too, 1 means the formula could not be read and 2 means the command line was wrong. The later
// tests repeat a few cases under a comma locale and try bad command lines.
TEST(EvalTool, EvaluatesTokenizesAndAnalyses) {
    struct Case { std::string args; std::string out; int status; };
    const std::string cells = "--cell A1=1 --cell B1=2 --cell A2=3 --cell B2=4 ";
    // Whole columns and rows are rewritten to bounded ranges before tokenizing, so A:C becomes
    // A$1:C$1048576 and the printed tokens are those of the rewritten text. The analysis groups
    // its lines by kind, not by position: Sheet2!C3 comes before A1:B2 although the formula names
    // it later.
    const Case cases[] = {
        {quote("1+2*3^2"), "ok\nnumber 19\n", 0},
        {quote("=\"a\"&1+1"), "ok\ntext a2\n", 0},
        {quote("{1,2;3,4}*2"), "ok\narray 2x2\n2\t4\n6\t8\n", 0},
        {quote("1e308*10"), "ok\nerror #NUM!\n", 0},
        {quote("1 2"), "fail: trailing tokens\nerror #ERROR!\n", 1},
        {cells + quote("B2:A1"), "ok\narray 2x2\n1\t2\n3\t4\n", 0},
        {cells + quote("Sheet2!A1"), "ok\nerror #REF!\n", 0},
        {"--cell Sheet2!A1='\"x\"' " + quote("sheet2!A1&Sheet2!B1"), "ok\ntext x\n", 0},
        {"--cell A1=TRUE " + quote("A1"), "ok\nlogical TRUE\n", 0},
        {"--cell A1=#N/A " + quote("IFNA(A1,\"none\")"), "ok\ntext none\n", 0},
        {"--cell A1= " + quote("A1"), "ok\nempty\n", 0},
        {"--cell A1=4 --name Rate=A1*2 " + quote("rate+1"), "ok\nnumber 9\n", 0},
        {quote("FOO(1)"), "ok\nerror #NAME?\n", 0},
        {quote("_xlfn.FOOBAR(1)"), "ok\nerror #NAME?\n", 0},
        {quote("SUM({1,#N/A})"), "ok\nerror #N/A\n", 0},
        {cells + quote("AGGREGATE(14,6,A1:A4)"), "ok\nerror #VALUE!\n", 0},
        {cells + quote("AGGREGATE(14,6,{1,2;3,4},1)"), "ok\nnumber 4\n", 0},
        {quote("SUM(FILTER({1,2,3},{\"a\",1,1}))"), "ok\nerror #VALUE!\n", 0},
        {cells + quote("MATCH(1,(A1:A2>1)*(A1:A2<4),0)"), "ok\nnumber 2\n", 0},
        {"--name tax_rate=0.2 " + quote("tax_rate*2"), "ok\nnumber 0.4\n", 0},
        {"--name Sales.2024=21 --name rate2=2 " + quote("Sales.2024*rate2"), "ok\nnumber 42\n", 0},
        {"--tokens " + quote("sum(a1)"), "ok\nName SUM\nLParen\nRef A1\nRParen\nEnd\n", 0},
        {"--tokens " + quote("1.2.3"), "ok\nNumber 1.2\nNumber 0.3\nEnd\n", 0},
        {"--tokens " + quote("A:C"), "ok\nrewritten A$1:C$1048576\nRef A1\nColon\nRef C1048576\nEnd\n", 0},
        {"--tokens " + quote("3:$3"), "ok\nrewritten $A3:$XFD$3\nRef A3\nColon\nRef XFD3\nEnd\n", 0},
        {"--tokens " + quote("Sheet1!$B$2"), "ok\nRef B2 sheet=Sheet1\nEnd\n", 0},
        {"--tokens " + quote("Sheet1!A:A"),
         "ok\nrewritten Sheet1!A$1:A$1048576\nRef A1 sheet=Sheet1\nColon\nRef A1048576\nEnd\n", 0},
        {"--tokens " + quote("RATE_2+A1#"), "ok\nName RATE_2\nOp +\nRef A1\nSpill\nEnd\n", 0},
        {"--tokens " + quote("1+?"), "fail: bad char: ?\n", 1},
        {"--analyze " + quote("SUM(A1:B2)+Sheet2!C3+Sales[Qty]*NOW()"),
         "ok\ncell Sheet2!C3\nrange A1:B2\nname Sales[Qty]\nvolatile\n", 0},
        {"--analyze " + quote("SUM(A:XFD)"), "ok\nrange A1:XFD1048576\n", 0},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
    }
}

// Each line takes a different path that a decimal comma could upset: printing a number, converting
// text to a number inside a sum, and splitting a formula into tokens. The last one checks that
// rewriting whole columns is unaffected.
TEST(EvalTool, SameResultsUnderACommaLocale) {
    const std::string env = "LC_ALL=de_DE.UTF-8";
    EXPECT_EQ(run(quote("1/3"), env).out, "ok\nnumber 0.333333333333333\n");
    EXPECT_EQ(run(quote("1.5+\"2.25\""), env).out, "ok\nnumber 3.75\n");
    EXPECT_EQ(run("--tokens " + quote("1.2.3"), env).out, "ok\nNumber 1.2\nNumber 0.3\nEnd\n");
    EXPECT_EQ(run("--tokens " + quote("A:C"), env).out,
              "ok\nrewritten A$1:C$1048576\nRef A1\nColon\nRef C1048576\nEnd\n");
}

TEST(EvalTool, BadUsage) {
    // Unquoted, 1 2 reaches the tool as two arguments and is a usage error, whereas the quoted
    // form in the first test is one formula that fails to parse with status 1. XFE1 lies one
    // column past the last, XFD.
    const std::string bad[] = {"", "--frobnicate 1", "--cell A1 1", "--cell XFE1=1 1", "--at", "1 2",
                               "--name =1 1",
                               // A1 is always the cell: no name may look like one, in either notation.
                               "--name A1=5 A1", "--name R1C1=5 1", "--name rc=5 1", "--name TRUE=1 1",
                               "--name 2x=1 1", "--name a-b=1 1"};
    for (const std::string& args : bad) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("usage: kstv-eval"), std::string::npos) << args;
    }
    // Asking for help is a successful run, so it exits with 0 although bad usage prints a usage
    // text too.
    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--analyze"), std::string::npos);
}

}  // namespace eval_tool_cases
