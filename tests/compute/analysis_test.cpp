// Analysis: which cells, ranges, names and volatile calls a formula uses.
#include <gtest/gtest.h>

#include <chrono>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace analysis_cases {

// "cells A1 Sheet2!C3 | ranges A1:B2 | names X | volatile"
std::string analyse(const std::string& text) {
    FormulaRefs refs;
    std::string error;
    // A formula that does not parse gives only its error; the references are not printed.
    if (!analyze_formula(text, refs, error)) return "fail " + error;
    std::string out = "cells";
    // The sheet prefix appears only when the reference names a sheet.
    for (const CellRef& c : refs.cells)
        out += " " + (c.sheet.empty() ? "" : c.sheet + "!") + cell_address_text(c.col, c.row);
    out += " | ranges";
    for (const RangeRef& r : refs.ranges)
        out += " " + (r.sheet.empty() ? "" : r.sheet + "!") + cell_address_text(r.first_col, r.first_row) +
               ":" + cell_address_text(r.last_col, r.last_row);
    out += " | names";
    for (const std::string& n : refs.names) out += " " + n;
    if (refs.is_volatile) out += " | volatile";
    return out;
}

TEST(Analysis, RecordsReferencesNamesAndVolatility) {
    struct Case { const char* formula; const char* expected; };
    // Analysis covers every branch: INDIRECT marks the formula volatile even as an IFERROR
    // fallback that evaluation would not need, and its text argument is not recorded as a cell.
    // Reversed corners are put in order, names are upper-cased, and a whole column becomes rows 1
    // to 1048576. The arguments of an unknown function are still recorded.
    const Case cases[] = {
        {"A1+B1", "cells A1 B1 | ranges | names"},
        {"SUM(A1:B2)", "cells | ranges A1:B2 | names"},
        {"SUM(B2:A1, C3)", "cells C3 | ranges A1:B2 | names"},
        {"A1:B2*2", "cells | ranges A1:B2 | names"},
        {"SUM(A1:B2*2)", "cells | ranges A1:B2 | names"},
        {"NOW()+1", "cells | ranges | names | volatile"},
        {"IF(1,OFFSET(A1,1,1),2)", "cells A1 | ranges | names | volatile"},
        {"IFERROR(1,INDIRECT(\"A1\"))", "cells | ranges | names | volatile"},
        {"Sheet2!C3", "cells Sheet2!C3 | ranges | names"},
        {"Sales[Qty]*2", "cells | ranges | names Sales[Qty]"},
        {"rate*A1", "cells A1 | ranges | names RATE"},
        {"NOSUCHFUNCTION(A1)", "cells A1 | ranges | names"},
        {"SUM(A:A)", "cells | ranges A1:A1048576 | names"},
        {"SUM(A1:B2)+Sheet2!C3+Sales[Qty]*NOW()",
         "cells Sheet2!C3 | ranges A1:B2 | names Sales[Qty] | volatile"},
        {"1 2", "fail trailing tokens"},
        {"1+", "fail unexpected token"},
        {"\"open", "fail unterminated string"},
        {"(1", "fail expected )"},
    };
    for (const Case& c : cases) EXPECT_EQ(analyse(c.formula), c.expected) << c.formula;
}

TEST(Analysis, WholeSheetRangesReturnAtOnce) {
    // The clock covers analysis and evaluation together, up to the last check.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(analyse("SUM(A:XFD)"), "cells | ranges A1:XFD1048576 | names");
    EXPECT_EQ(analyse("A:XFD*2"), "cells | ranges A1:XFD1048576 | names");
    // Each cell reads as empty at almost no cost, so any long run would come from the number of
    // cells visited. The full sheet has 16,384 times 1,048,576 of them.
    const CellGetter cells = [](int32_t, int32_t) { return Value(); };
    EXPECT_EQ(testing::outcome(evaluate_formula("SUM(A:XFD)", cells)), "ok error #NUM!");
    EXPECT_EQ(testing::outcome(evaluate_formula("AND(A:XFD)", cells)), "ok error #NUM!");
    EXPECT_EQ(testing::outcome(evaluate_formula("A:XFD", cells)), "ok error #NUM!");
    // The same whole sheet, written as rows instead of columns.
    EXPECT_EQ(testing::outcome(evaluate_formula("1:1048576", cells)), "ok error #NUM!");
    // Just above the cap (A:D is exactly 4,194,304 cells): refused before a single read.
    long reads = 0;
    // Counts the reads, since the error alone would not show whether cells were visited before the
    // refusal.
    const CellGetter counting = [&reads](int32_t, int32_t) {
        ++reads;
        return Value();
    };
    // Five full columns are 5,242,880 cells, one column more than the cap allows.
    EXPECT_EQ(testing::outcome(evaluate_formula("A:E", counting)), "ok error #NUM!");
    EXPECT_EQ(testing::outcome(evaluate_formula("OR(A1,A:E)", counting)), "ok error #NUM!");
    // The single read is A1, the first argument of OR; neither use of A:E read a cell.
    EXPECT_EQ(reads, 1);
    // Generous bound: a cell-by-cell walk of 1.7e10 cells would take hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(Analysis, RecordRefsInEvaluationModeReadsTheCells) {
    testing::TestSheet sheet;
    const CellGetter cells = sheet.getter();
    Engine e;
    // The engine keeps a pointer, so the getter must be a named object that outlives the calls.
    e.cell_getter = &cells;
    TokenVector range = tokenize("A1:B2");
    // tokenize ends its list with an End token, which is dropped so that only the reference itself
    // is passed.
    range.pop_back();
    e.record_refs(range);
    // One read for each cell of the 2 by 2 range.
    EXPECT_EQ(sheet.reads.load(), 4);
    // Whole-column references are spelled out as A1:XFD1048576 before they are cut into tokens.
    TokenVector whole = tokenize(expand_whole_refs("A:XFD"));
    whole.pop_back();
    e.record_refs(whole);  // above the cap: nothing is read
    EXPECT_EQ(sheet.reads.load(), 4);
}

}  // namespace analysis_cases
}  // namespace kestova::compute::internal
