// Order statistics, ranks and percent ranks; moments, transforms, paired sums, confidence
// intervals and the beta distribution.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace order_and_moment_cases {

using testing::outcome;
using testing::TestSheet;

// Runs worksheet formulas through a TestSheet and compares the result, rendered as text by
// outcome(), with the text in a table row. Case is that row and serves both tests. A test first
// fills its cells, then walks its table in one loop, so the rows share a sheet and none of them
// changes it. Expected text covers value kind, shape and error code, and on a failed call also the
// message, so a change in wording breaks a row as surely as a wrong number.
struct Case { const char* formula; const char* expected; };

TEST(OrderStatistics, Results) {
    TestSheet sheet;
    // Descending with a triple 1, so ranks have to come from counting smaller values and not from
    // position. For 8, six values are smaller: the inclusive rank is 6/9, cut (not rounded) to
    // 0.666, and the exclusive one is 7/11, cut to 0.636. The absent 5 lies a quarter of the way
    // from 4 to 8, giving (5 + 0.25)/9 = 0.583.
    const double ten[] = {13, 12, 11, 8, 4, 3, 2, 1, 1, 1};
    for (int i = 0; i < 10; ++i) sheet.set("A" + std::to_string(i + 1), Value::number(ten[i]));
    sheet.set("B1", Value::number(1));
    // Text between two numbers is skipped inside a range, so the median of B1:B3 is that of 1 and
    // 3. Used alone as the bins of FREQUENCY it leaves no bin, and the three values fall into a
    // single overflow count.
    sheet.set("B2", Value::text("x"));
    sheet.set("B3", Value::number(3));
    // Unlike text, an error cell is not skipped here: SMALL(C1,1) hands back #N/A.
    sheet.set("C1", Value::error("#N/A"));
    // Several rows pin the order of checks. LARGE cuts k = 2.7 to 2 but rejects 3.5 for three
    // values, so the range test comes before the cut; QUARTILE treats 4.5 and 3.99 the same way.
    // TRIMMEAN with 0.25 or 0.3 of ten values drops one at each end, leaving 44/8 = 5.5. FREQUENCY
    // counts by ascending bin, so bins {3,1} give 1; 2; 2.
    const Case cases[] = {
        {"PERCENTRANK.INC(A1:A10,8)", "ok number 0.666"},
        {"PERCENTRANK.INC(A1:A10,13)", "ok number 1"},
        {"PERCENTRANK.INC(A1:A10,1)", "ok number 0"},
        {"PERCENTRANK.INC(A1:A10,2)", "ok number 0.333"},
        {"PERCENTRANK(A1:A10,8)", "ok number 0.666"},
        {"PERCENTRANK.EXC(A1:A10,8)", "ok number 0.636"},
        {"PERCENTRANK.EXC(A1:A10,2)", "ok number 0.363"},
        {"PERCENTRANK.EXC(A1:A10,13)", "ok number 0.909"},
        {"PERCENTRANK.EXC(A1:A10,1)", "ok number 0.09"},
        {"PERCENTRANK.EXC(A1:A10,0)", "ok error #N/A"},
        {"PERCENTRANK.INC(A1:A10,5)", "ok number 0.583"},
        {"PERCENTRANK(A1:A10,5,0)", "ok number 0.5"},
        {"PERCENTRANK(A1:A10,5,-2)", "ok number 0.5"},
        {"PERCENTRANK({4},4)", "ok error #NUM!"},
        {"PERCENTRANK({4},1/0)", "ok error #NUM!"},
        {"PERCENTRANK({1})", "fail PERCENTRANK needs (range,x) | error #ERROR!"},
        {"LARGE({3,1,2},1)", "ok number 3"},
        {"LARGE({3,1,2},2.7)", "ok number 2"},
        {"LARGE({3,1,2},3.5)", "ok error #NUM!"},
        {"LARGE({3,1,2})", "fail LARGE needs (range,k) | error #ERROR!"},
        {"SMALL({3,1,2},0)", "ok error #NUM!"},
        {"SMALL(3,1,2,2)", "ok number 2"},
        {"SMALL(C1,1)", "ok error #N/A"},
        {"QUARTILE({1,2,3,4,5},4.5)", "ok error #NUM!"},
        {"QUARTILE({1,2,3,4,5},3.99)", "ok number 4"},
        {"QUARTILE.EXC({1,2,3,4,5},0)", "ok error #NUM!"},
        {"QUARTILE.EXC({1,2,3,4,5},4)", "ok error #NUM!"},
        {"QUARTILE.EXC({1,2,3,4,5,6,7},1)", "ok number 2"},
        {"PERCENTILE.EXC({1,2,3},0.2)", "ok error #NUM!"},
        {"PERCENTILE.EXC({1,2,3},0.25)", "ok number 1"},
        {"PERCENTILE.EXC({1,2,3},0.5)", "ok number 2"},
        {"PERCENTILE.EXC({1,2,3},0.8)", "ok error #NUM!"},
        {"PERCENTILE({1,2,3,4},0.5)", "ok number 2.5"},
        {"PERCENTILE({1,2,3,4},1)", "ok number 4"},
        {"PERCENTILE({1,2,3,4},0)", "ok number 1"},
        {"PERCENTILE.INC(B1:B3,0.5)", "ok number 2"},
        {"PERCENTILE(\"a\",0.5)", "ok error #VALUE!"},
        {"PERCENTILE({1,\"a\"},0.5)", "ok number 1"},
        {"TRIMMEAN({1,2,3,4,5,6,7,8,9,100},0.25)", "ok number 5.5"},
        {"TRIMMEAN({1,2,3,4,5,6,7,8,9,100},0.3)", "ok number 5.5"},
        {"TRIMMEAN({1,2,3},1)", "ok error #NUM!"},
        {"TRIMMEAN({1})", "ok error #VALUE!"},
        {"RANK(2,{1,2,2,3})", "ok number 2"},
        {"RANK(2,{1,2,2,3},1)", "ok number 2"},
        {"RANK.AVG(2,{1,2,2,3})", "ok number 2.5"},
        {"RANK.AVG(2,{1,2,2,3},1)", "ok number 2.5"},
        {"RANK.EQ(5,{1,2,2,3})", "ok error #N/A"},
        {"RANK(1)", "fail RANK needs (number,ref) | error #ERROR!"},
        {"FREQUENCY({1,2,3,4,5},{3,1})", "ok array 3x1: 1; 2; 2"},
        {"FREQUENCY({1,2,3},B2)", "ok number 3"},
        {"FREQUENCY(B2,{1,2})", "ok array 3x1: 0; 0; 0"},
        {"FREQUENCY({1})", "fail FREQUENCY needs (data,bins) | error #ERROR!"},
        {"MODE.MULT(1,1,2,2,3)", "ok array 2x1: 1; 2"},
        {"MODE.MULT(1,1,2)", "ok number 1"},
        {"MODE.MULT(1,2,3)", "ok error #N/A"},
        {"MODE.MULT()", "ok error #N/A"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed formula tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST(MomentFunctions, Results) {
    TestSheet sheet;
    sheet.set("A1", Value::number(1));
    sheet.set("A2", Value::text("skip"));
    sheet.set("A3", Value::number(3));
    sheet.set("B1", Value::number(2));
    sheet.set("B2", Value::number(5));
    sheet.set("B3", Value::text("skip"));
    // A cell with only text leaves no data at all: DEVSQ then answers #NUM! and SUMXMY2 answers
    // #N/A.
    sheet.set("C1", Value::text("t"));
    // CONFIDENCE cuts the size 2.9 to 2, giving 1.95996/sqrt(2) = 1.3859, while 0.5 is refused.
    // BETA.DIST is cumulative when the flag is left out, and BETADIST has no flag, so its fourth
    // argument is already the lower bound. With bounds 2 and 4, x = 3 is rescaled to (3 - 2)/(4 -
    // 2) = 0.5. SKEW needs three values, KURT four, and equal values give #DIV/0! because the
    // spread is zero.
    const Case cases[] = {
        {"AVEDEV(1,2,3,6)", "ok number 1.5"},
        {"DEVSQ(1,2,3,6)", "ok number 14"},
        {"GEOMEAN(2,8)", "ok number 4"},
        {"HARMEAN(1,4,4)", "ok number 2"},
        {"HARMEAN(2,-2)", "ok error #NUM!"},
        {"HARMEAN(1,0)", "ok error #NUM!"},
        {"GEOMEAN(4,-1)", "ok error #NUM!"},
        {"AVEDEV()", "ok error #NUM!"},
        {"DEVSQ(C1)", "ok error #NUM!"},
        {"SKEW(1,2,3,10)", "ok number 1.76363261480389"},
        {"KURT(1,2,3,4,7)", "ok number 1.12851548593805"},
        {"SKEW(1,2)", "ok error #DIV/0!"},
        {"KURT(1,2,3)", "ok error #DIV/0!"},
        {"SKEW(5,5,5)", "ok error #DIV/0!"},
        {"SKEW.P(4)", "ok error #DIV/0!"},
        {"SKEW.P(1,2,6)", "ok number 0.595170064139497"},
        {"STANDARDIZE(5,1,2)", "ok number 2"},
        {"STANDARDIZE(5,1)", "ok error #NUM!"},
        {"FISHER(1)", "ok error #NUM!"},
        {"FISHER(-1)", "ok error #NUM!"},
        {"FISHERINV(0)", "ok number 0"},
        {"FISHERINV(1000)", "ok error #NUM!"},
        {"PHI(0)", "ok number 0.398942280401433"},
        {"GAUSS(0)", "ok number 0"},
        {"SUMXMY2({1,2},{1})", "ok error #N/A"},
        {"SUMXMY2(C1,C1)", "ok error #N/A"},
        // Each list skips its own text, so 1, 3 pairs with 2, 5.
        {"SUMXMY2(A1:A3,B1:B3)", "ok number 5"},
        {"SUMX2MY2({1,2},{3,4})", "ok number -20"},
        {"SUMX2PY2({1,2},{3,4})", "ok number 30"},
        {"SUMX2PY2({1})", "ok error #VALUE!"},
        {"CONFIDENCE.NORM(0.05,1,1)", "ok number 1.95996398454005"},
        {"CONFIDENCE(0.05,1,2.9)", "ok number 1.38590382434968"},
        {"CONFIDENCE.NORM(0.05,1,0.5)", "ok error #NUM!"},
        {"CONFIDENCE.T(0.05,1,1)", "ok error #DIV/0!"},
        {"CONFIDENCE.T(0.05,1,10)", "ok number 0.715356905970665"},
        {"CONFIDENCE.T(1e-17,1,6)", "ok number 1847.50278489464"},
        {"BETA.DIST(0.5,2,2,0)", "ok number 1.5"},
        {"BETA.DIST(0.5,2,2)", "ok number 0.5"},
        {"BETA.DIST(3,2,2,1,2,4)", "ok number 0.5"},
        {"BETADIST(3,2,2,2,4)", "ok number 0.5"},
        {"BETADIST(3,2,2,2)", "ok error #NUM!"},
        {"BETA.DIST(5,2,2,1,2,4)", "ok error #NUM!"},
        {"BETA.DIST(2,2,2,1,2,2)", "ok error #NUM!"},
        {"BETA.DIST(0.5,0,2)", "ok error #NUM!"},
        {"BETA.INV(0,1,1)", "ok error #NUM!"},
        {"BETA.INV(1,1,1)", "ok error #NUM!"},
        {"BETA.INV(0.5,1,1)", "ok number 0.5"},
        {"BETAINV(0.5,1,1,2,4)", "ok number 3"},
    };
    // The comparison is on text, whose longest numbers here have 15 significant digits, so
    // differences beyond those digits go unseen.
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

}  // namespace order_and_moment_cases
}  // namespace kestova::compute::internal
