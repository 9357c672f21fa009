// The database functions and their row selection.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace database_functions_cases {

using testing::outcome;
using testing::TestSheet;

// A1:C5 labels Name, Qty, Qty over (a,1,10), (b,5,20), (a,3,30), (c,4,40); criteria blocks in
// E, G, I and K.
void database(TestSheet& s) {
    s.set("A1", Value::text("Name"));
    s.set("B1", Value::text("Qty"));
    // C1 repeats the label of B1, so a lookup by label has two candidates. The expected results
    // settle on the later one: DSUM over "Qty" with E1:E2 gives 30 + 40 = 70 from column C, not 3
    // + 4 = 7 from B.
    s.set("C1", Value::text("Qty"));
    const char* names[] = {"a", "b", "a", "c"};
    const double first[] = {1, 5, 3, 4};
    // Row 1 holds the labels, so record i lands in row i + 2 and column C gets 10, 20, 30 and 40.
    for (int i = 0; i < 4; ++i) {
        const std::string row = std::to_string(i + 2);
        s.set("A" + row, Value::text(names[i]));
        s.set("B" + row, Value::number(first[i]));
        s.set("C" + row, Value::number(10.0 * (i + 1)));
    }
    // Lower case, because labels match whatever their case. The condition tests the second Qty
    // column, as no value in B exceeds 25.
    s.set("E1", Value::text("qty"));
    s.set("E2", Value::text(">25"));
    // Conditions stacked under one label are alternatives: a or c sums column C to 10 + 30 + 40 =
    // 80.
    s.set("G1", Value::text("Name"));
    s.set("G2", Value::text("a"));
    s.set("G3", Value::text("c"));
    // A label with no condition below it selects every record.
    s.set("I1", Value::text("Name"));
    s.set("K1", Value::text("Name"));
    s.set("K2", Value::text("b"));
    s.set("M1", Value::text("Name"));
    s.set("N1", Value::text("Qty"));
    // Conditions side by side must hold together: the a with 10 fails the second one, which leaves
    // the a with 30.
    s.set("M2", Value::text("a"));
    s.set("N2", Value::text(">15"));
    s.set("M3", Value::text("zzz"));  // second row of M1:N3 keeps only one condition set
    s.set("P1", Value::text("Name"));
    s.set("P2", Value::text("b"));     // P1:P3 has a blank last row: everything selected
    // No database column has this label, so the condition filters nothing and the sum stays 100.
    s.set("R1", Value::text("Nothing"));
    s.set("R2", Value::text("x"));
}

TEST(DatabaseFunctions, Results) {
    TestSheet s;
    database(s);
    struct Case { const char* formula; const char* expected; };
    // Column numbers count from 1 and drop their fraction, so 2.9 reads column 2. A bad field
    // gives #VALUE!, even when it is 1/0. DGET needs exactly one record. Without numbers DAVERAGE
    // and DMAX give #NUM!, but DPRODUCT gives 0.
    const Case cases[] = {
        {"DSUM(A1:C5,\"Qty\",E1:E2)", "ok number 70"},
        {"DSUM(A1:C5,2,E1:E2)", "ok number 7"},
        {"DSUM(A1:C5,2.9,E1:E2)", "ok number 7"},
        {"DSUM(A1:C5,3,G1:G3)", "ok number 80"},
        {"DSUM(A1:C5,3,I1)", "ok number 100"},
        {"DSUM(A1:C5,3,R1:R2)", "ok number 100"},
        {"DSUM(A1:C5,3,P1:P3)", "ok number 100"},
        {"DSUM(A1:C5,3,M1:N3)", "ok number 30"},
        {"DGET(A1:C5,3,E1:E2)", "ok error #NUM!"},
        {"DGET(A1:C5,3,K1:K2)", "ok number 20"},
        {"DGET(A1:C5,1,G1:G2)", "ok error #NUM!"},
        {"DVAR(A1:C5,\"Qty\",K1:K2)", "ok error #DIV/0!"},
        {"DVARP(A1:C5,\"Qty\",K1:K2)", "ok number 0"},
        {"DVAR(A1:C5,3,I1)", "ok number 166.666666666667"},
        {"DSTDEVP(A1:C5,2,I1)", "ok number 1.4790199457749"},
        {"DCOUNT(A1:C5,1,I1)", "ok number 0"},
        {"DCOUNTA(A1:C5,1,I1)", "ok number 4"},
        {"DAVERAGE(A1:C5,1,I1)", "ok error #NUM!"},
        {"DMAX(A1:C5,1,I1)", "ok error #NUM!"},
        {"DPRODUCT(A1:C5,1,I1)", "ok number 0"},
        {"DPRODUCT(A1:C5,2,G1:G2)", "ok number 3"},
        {"DAVERAGE(A1:C5,3,G1:G3)", "ok number 26.6666666666667"},
        {"DMIN(A1:C5,2,G1:G3)", "ok number 1"},
        {"DMAX(A1:C5,2,I1)", "ok number 5"},
        {"DSUM(A1:C5,0,I1)", "ok error #VALUE!"},
        {"DSUM(A1:C5,4,I1)", "ok error #VALUE!"},
        {"DSUM(A1:C5,-1,I1)", "ok error #VALUE!"},
        {"DSUM(A1:C5,3e9,I1)", "ok error #VALUE!"},
        {"DSUM(A1:C5,\"price\",I1)", "ok error #VALUE!"},
        {"DSUM(A1:C5,,I1)", "ok error #VALUE!"},
        {"DSUM(A1:C5,3)", "ok error #VALUE!"},
        {"DSUM(1+1,3,I1)", "ok error #VALUE!"},
        {"DSUM(A1:C5,3,{1})", "ok error #VALUE!"},
        {"DSUM(A1:C5,1/0,I1)", "ok error #VALUE!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

TEST(DatabaseFunctions, ErrorsInsideTheDatabaseAreData) {
    TestSheet s;
    database(s);
    // Replaces the 20 of record b. DSUM skips the error (10 + 30 + 40 = 80), DCOUNTA still counts
    // the cell, and DGET returns the error as the value it found.
    s.set("C3", Value::error("#N/A"));
    EXPECT_EQ(outcome(s.eval("DSUM(A1:C5,3,I1)")), "ok number 80");
    EXPECT_EQ(outcome(s.eval("DCOUNTA(A1:C5,3,I1)")), "ok number 4");
    EXPECT_EQ(outcome(s.eval("DGET(A1:C5,3,K1:K2)")), "ok error #N/A");
}

}  // namespace database_functions_cases
}  // namespace kestova::compute::internal
