// Hostile cell input: huge and deeply nested formulas, huge spills and ranges, cycles, the grid's
// edges; the self-check of recalculation memoisation; kstv-sheet as a user runs it.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine.hpp"
#include "selfcheck.hpp"
#include "sheet_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"
#include "tokens.hpp"

namespace kestova::compute::testing {
namespace sheet_hostile_cases {

// Each set is expected to return KSTV_OK even for a formula that cannot be evaluated: the failure
// belongs to the cell, where kind or display shows it, and not to the call.
TEST(SheetHostile, HugeAndDeepFormulasFailSoftly) {
    TestSheet s;
    std::string deep(5000, '(');
    deep = "=" + deep + "1" + std::string(5000, ')');
    EXPECT_EQ(s.set("A1", deep), KSTV_OK);
    EXPECT_EQ(s.kind("A1"), 4);
    std::string long_sum = "=1";
    // A long but flat formula has to work where a deep one may fail: 1 plus 50000 more ones gives
    // 50001.
    for (int i = 0; i < 50000; ++i) long_sum += "+1";
    EXPECT_EQ(s.set("A2", long_sum), KSTV_OK);
    EXPECT_EQ(s.display("A2"), "50001");
    EXPECT_EQ(s.set("A3", std::string("=\"") + std::string(1 << 20, 'x')), KSTV_OK);  // unterminated
    EXPECT_EQ(s.display("A3"), "#ERROR!");
    // Prefix signs nest without a single parenthesis, so they are a second way to reach great
    // depth. The count is even, so a full evaluation would give 1; the expected outcome is kind 4
    // instead.
    EXPECT_EQ(s.set("A4", std::string("=") + std::string(100000, '-') + "1"), KSTV_OK);
    EXPECT_EQ(s.kind("A4"), 4);
    EXPECT_EQ(s.set("A5", std::string("=\x01\xff")), KSTV_OK);
    EXPECT_EQ(s.display("A5"), "#ERROR!");
}

TEST(SheetHostile, SpillsAtTheGridEdgeAndHugeSpills) {
    TestSheet s;
    // Three rows from row 1048575 would end one past the last row. The whole spill is refused, so
    // the one cell that would have fitted, A1048576, stays empty.
    s.set("A1048575", "={1;2;3}");
    EXPECT_EQ(s.display("A1048575"), "#SPILL!");
    EXPECT_EQ(s.kind("A1048576"), 0);
    // The same limit across: XFC is the last column but one, so the third value has no column.
    s.set("XFC1", "={1,2,3}");
    EXPECT_EQ(s.display("XFC1"), "#SPILL!");
    TestSheet big("BigSource"), user;
    user.set("B1", "=BigSource!A1:A200000");  // a tall spill, without edges per cell
    EXPECT_EQ(user.role("B1"), 1);
    // The source is still empty here, and an empty cell read through the spill shows as 0.
    EXPECT_EQ(user.display("B200000"), "0");
    // A change to the very last source cell has to reach the last spilled cell, although the
    // formula sits in B1.
    big.set("A200000", "7");
    EXPECT_EQ(user.display("B200000"), "7");
    // Overwriting the formula cell with a constant takes the whole spill away, down to its last
    // row.
    user.set("B1", "1");
    EXPECT_EQ(user.kind("B200000"), 0);
}

TEST(SheetHostile, LongChainsAndWideCyclesEnd) {
    TestSheet s;
    kstv_sheet_begin_bulk(s.h);
    // Rows passed to the call count from 0 while the formula text counts from 1, so row r holds
    // "=A<r>+1": A2 is A1+1, and so on to A20000, which is A19999+1.
    for (int r = 1; r < 20000; ++r)
        kstv_sheet_set_cell(s.h, 0, r, ("=A" + std::to_string(r) + "+1").c_str(), nullptr);
    kstv_sheet_set_cell(s.h, 0, 0, "=A20000", nullptr);  // closes one long cycle
    kstv_sheet_end_bulk(s.h);
    // A500 lies far from the cell that closed the loop, so the error has to reach the members in
    // the middle too.
    EXPECT_EQ(s.display("A500"), "#CYCLE!");
    // A constant in A1 cuts the loop, and the chain must recover by itself: 1 plus 19999 steps of
    // one gives 20000 in A20000.
    s.set("A1", "1");
    EXPECT_EQ(s.display("A20000"), "20000");
}

TEST(SheetHostile, EditsAtTheGridEdge) {
    TestSheet s;
    s.set("A1048576", "1");
    // Inserting one row would push the value in the last row off the grid, so the edit is refused
    // and the cell keeps its value.
    EXPECT_EQ(kstv_sheet_insert_rows(s.h, 5, 1), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(s.display("A1048576"), "1");
    // A count far beyond the grid is accepted for a deletion and simply takes everything from row
    // 0 down.
    EXPECT_EQ(kstv_sheet_delete_rows(s.h, 0, 2147483647), KSTV_OK);
    EXPECT_EQ(s.kind("A1048576"), 0);
    // Position plus count is 4294967294, more than 32 signed bits hold. No cell lies that far out,
    // so nothing would be pushed off and the call succeeds.
    EXPECT_EQ(kstv_sheet_insert_cols(s.h, 2147483647, 2147483647), KSTV_OK);
}

TEST(SheetSelfCheck, RecalcMemoization) {
    std::string report;
    EXPECT_TRUE(internal::perf_selftest_recalc_memoization(&report));
    EXPECT_NE(report.find("PASS"), std::string::npos) << report;
    EXPECT_LE(report.size(), 159u);

    TestSheet s;
    // Every copy has the same text and reads the same cells. With only E1 filled, the sum and the
    // IF give 0, and 350 / 7 leaves -50.
    const char* formula = "=SUM(A1:A100)*2 + IF(B1>0, C1, D1) - 3.5E2 / E1";
    kstv_sheet_begin_bulk(s.h);
    for (int i = 0; i < 5000; ++i) kstv_sheet_set_cell(s.h, 6, i, formula, nullptr);
    kstv_sheet_set_cell(s.h, 4, 0, "7", nullptr);
    kstv_sheet_end_bulk(s.h);
    const uint64_t before = internal::lex_pass_count();
    EXPECT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);
    // All 5000 cells share one formula text, so the whole recalculation may cost one lexing pass
    // at most, not one per cell.
    EXPECT_LE(internal::lex_pass_count() - before, 1u);
    EXPECT_EQ(s.display("G5000"), "-50");
}

// A formula is lexed at most once when it is entered (a plain one is compiled from its text and
// not lexed), never again by its recalculations; a plain one whose program gives up (it reads a
// text) is lexed once, and then never again.
TEST(SheetSelfCheck, FormulasAreLexedOnceEach) {
    TestSheet s;
    constexpr int kFormulas = 1000;
    const uint64_t start = internal::lex_pass_count();
    kstv_sheet_begin_bulk(s.h);
    s.set("A1", "1");
    // Fills A2 to A1000, each one more than the cell above, which makes 999 plain formulas below
    // the constant in A1.
    for (int i = 1; i < kFormulas; ++i) s.set("A" + std::to_string(i + 1), "=A" + std::to_string(i) + "+1");
    s.set("B1", "=SUM(A1:A10)*2");
    EXPECT_EQ(internal::lex_pass_count() - start, 1u);  // the SUM alone
    kstv_sheet_end_bulk(s.h);
    EXPECT_EQ(s.display("A1000"), "1000");
    // A1 to A10 hold 1 to 10, whose sum 55 doubled is 110.
    EXPECT_EQ(s.display("B1"), "110");
    const uint64_t loaded = internal::lex_pass_count();
    // A new number at the head runs through all 999 steps, 5 + 999 = 1004, and the counter must
    // stand still meanwhile.
    s.set("A1", "5");
    EXPECT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);
    EXPECT_EQ(s.display("A1000"), "1004");
    EXPECT_EQ(internal::lex_pass_count(), loaded);
    s.set("A1", "word");  // every plain formula now needs the evaluator
    EXPECT_EQ(s.display("A2"), "#VALUE!");
    EXPECT_EQ(s.display("A1000"), "#VALUE!");
    // The 999 plain formulas may each be lexed once now that they meet a text; the SUM was lexed
    // when it was entered. That keeps the total within 1000.
    EXPECT_LE(internal::lex_pass_count() - loaded, static_cast<uint64_t>(kFormulas));
    const uint64_t fallen_back = internal::lex_pass_count();
    // A second text sends the chain through the evaluator again, this time with what the first
    // fallback already lexed, so the counter must not move.
    s.set("A1", "other");
    EXPECT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);
    EXPECT_EQ(internal::lex_pass_count(), fallen_back);
    s.set("A1", "2");
    EXPECT_EQ(s.display("A1000"), "1001");
}

using kstv::test::ToolRun;

ToolRun run_tool(const std::string& script) { return kstv::test::run_script("kstv-sheet", script); }

TEST(SheetTool, RunsScriptsAndRefusesMalformedLines) {
    // C1 is 5*2+1 = 11 when first shown. Setting A1 to 3 then makes B1 6, which sheet T reads, and
    // after the row insertion the same formula stands in C2 with 6+1 = 7.
    const ToolRun ok = run_tool(
        "sheet S Sheet1\nset S A1 1\nset S B1 =A1*2\nset S C1 =B1+1\nset S A1 5\nshow S C1\n"
        "set S A5 ={1,2;3,4}\nspill S B6\nsheet T\nset T A1 =Sheet1!B1\nset S A1 3\nshow T A1\n"
        "insert_rows S 0 1\nshow S C2\nshift 1 0 XFD1\nbounds S\nrevision S\n");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("C1 kind=3 number=11 display=11 input==B1+1"), std::string::npos) << ok.out;
    // The last four numbers are the spill's corners counted from 0: column 0, row 4 to column 1,
    // row 5, which is A5:B6.
    EXPECT_NE(ok.out.find("spill B6 role=2 -> 0 0 4 1 5"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("A1 kind=3 number=6 display=6"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("C2 kind=3 number=7 display=7 input==B2+1"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("shift -> 0 #REF!"), std::string::npos) << ok.out;
    // Column 2 and row 6, counted from 0, are C and row 7, since the insertion moved the spill to
    // A6:B7. The 7 agrees with three cells in row 2 plus four in the spill.
    EXPECT_NE(ok.out.find("bounds -> 2 6 7"), std::string::npos) << ok.out;
    // One script for each kind of mistake: a sheet that was not declared, a row number of zero, an
    // unknown command, and a wrong argument to a known one.
    for (const char* bad : {"set Q A1 1\n", "sheet S\nshow S A0\n", "sheet S\nfly S\n", "sheet S\nbulk S x\n"}) {
        const ToolRun r = run_tool(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.out.find("malformed"), std::string::npos) << r.out;
    }
}

// The column edits users run, as a script: every formula, the name, the table, the rule and the
// validation stay on their data, and the values with them.
TEST(SheetTool, ColumnEditsKeepEverythingOnItsData) {
    // E and F hold 5 and 6 in row 1 and the table's 1 and 2 in row 3, so SUM(E:F) is 14. The rule
    // marks values above 5.5, which only F1 meets, and the validation there takes whole numbers
    // from 0 to 10.
    const std::string setup =
        "sheet S ToolSheet1\nsheet T ToolSheet2\nset S E1 5\nset S F1 6\nset S B1 =SUM(E:F)\n"
        "set T A1 =ToolSheet1!E1\nset T A2 =SUM(ToolSheet1!E1:F1)\nname S ToolPair E1:F1\nset T A3 =SUM(ToolPair)\n"
        "table S ToolTab 4 1 2 2 Five,Six\nset S E3 1\nset S F3 2\nset T A4 =SUM(ToolTab[Six])\n"
        "cf S add E1:F1 0 5.5 0 3\nvalidate S set F1 2 0 10\n";
    const ToolRun r = run_tool(setup +
                               "insert_cols S 0 1\nshow S C1\nshow T A1\nshow T A2\nshow T A3\nshow T A4\n"
                               "cf S match G1\nvalidate S check G1 11\n"
                               "delete_cols S 0 1\nshow S B1\nshow T A1\nshow T A4\ncf S match F1\n"
                               "name S ToolPair\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The search ignores the order of the output lines. The column letters tell the stages apart:
    // F:G and G1 can only come from after the insertion, E:F and F1 from after the deletion.
    for (const char* line : {"C1 kind=3 number=14 display=14 input==SUM(F:G)",
                             "A1 kind=3 number=5 display=5 input==ToolSheet1!F1",
                             "A2 kind=3 number=11 display=11 input==SUM(ToolSheet1!F1:G1)",
                             "A3 kind=3 number=11 display=11 input==SUM(ToolPair)",
                             "A4 kind=3 number=2 display=2 input==SUM(ToolTab[Six])", "cf match G1 -> 3",
                             "validate G1 -> 0 valid=0", "B1 kind=3 number=14 display=14 input==SUM(E:F)",
                             "A1 kind=3 number=5 display=5 input==ToolSheet1!E1", "cf match F1 -> 3"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace sheet_hostile_cases
}  // namespace kestova::compute::testing
