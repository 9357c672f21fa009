// IF, IFERROR, IFNA, IFS, SWITCH, AND, OR, XOR, NOT, TRUE, FALSE and the dispatcher frame.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace logical_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Runs the logical functions as whole formulas on a TestSheet and compares the text that outcome
// makes of each result. Two kinds of failure are kept apart: a formula may evaluate to an error
// value such as #N/A and still count as ok, or fail outright with ok false and a message in
// error_text. Read counts then show which arguments were evaluated, and the last test drives an
// Engine directly to watch the volatile flag.
TEST(LogicalFunctions, Results) {
    TestSheet sheet;
    sheet.set("A1", Value::number(0));
    sheet.set("A2", Value::text("yes"));
    sheet.set("B1", Value::error("#N/A"));
    struct Case { const char* formula; const char* expected; };
    // An omitted third argument of IF gives FALSE, while an empty one gives an empty value. An
    // array condition counts by its first element, so {0,1} takes the else branch. IFS passes over
    // the text condition "x", where IF answers #VALUE! for "abc". Text inside a range is skipped,
    // so OR(A1:A2) sees just the 0, but the literal "x" in AND is an error.
    const Case cases[] = {
        {"IF(0,1)", "ok logical FALSE"},
        {"IF(0,1,)", "ok empty"},
        {"if(1,2,3)", "ok number 2"},
        {"IF(\"abc\",1,2)", "ok error #VALUE!"},
        {"IF(\"1\",1,2)", "ok number 1"},
        {"IF({0,1},1,2)", "ok number 2"},
        {"IF(1/0,1,2)", "ok error #DIV/0!"},
        {"IF(TRUE,1,1/0)", "ok number 1"},
        {"IF(TRUE,1/0,1)", "ok error #DIV/0!"},
        {"IF(1,IFS(1))", "ok error #ERROR!"},
        {"IFNA(B1,5)", "ok number 5"},
        {"IFNA(1/0,5)", "ok error #DIV/0!"},
        {"IFERROR(1/0,5)", "ok number 5"},
        {"IFERROR(3,5)", "ok number 3"},
        {"IFERROR(FOO(1),5)", "ok number 5"},
        {"IFS(\"x\",1,TRUE,2)", "ok number 2"},
        {"IFS(0,1,0,2)", "ok error #N/A"},
        {"IFS(1/0,1,TRUE,2)", "ok error #DIV/0!"},
        {"SWITCH(\"b\",\"A\",1,\"B\",2)", "ok number 2"},
        {"SWITCH(3,1,10,2,20)", "ok error #N/A"},
        {"SWITCH(3,1,10,2,20,30)", "ok number 30"},
        {"SWITCH(1/0,1,2)", "ok error #DIV/0!"},
        {"SWITCH(B1,0,1,2)", "ok error #N/A"},
        {"SWITCH(Z9,0,\"blank is 0\")", "ok text blank is 0"},
        {"AND(TRUE,1,2)", "ok logical TRUE"},
        {"AND(TRUE,0)", "ok logical FALSE"},
        {"AND(TRUE,\"x\")", "ok error #VALUE!"},
        {"OR(A1:A2)", "ok logical FALSE"},
        {"OR(A1,B1)", "ok error #N/A"},
        {"XOR(1,1,1)", "ok logical TRUE"},
        {"XOR(1,1)", "ok logical FALSE"},
        {"NOT()", "ok logical TRUE"},
        {"NOT(\"0\")", "ok logical TRUE"},
        {"NOT(5)", "ok logical FALSE"},
        {"NOT(\"x\")", "ok error #VALUE!"},
        {"TRUE()", "ok logical TRUE"},
        {"FALSE(1/0)", "ok logical FALSE"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST(LogicalFunctions, ArityFailures) {
    TestSheet sheet;
    struct Case { const char* formula; const char* message; };
    // A range of blank cells supplies no values, so AND(C1:C3) fails like a call without
    // arguments. In IF(1)+SWITCH(1) both operands are wrong and the first message is the one kept.
    const Case cases[] = {
        {"IF(1)", "IF needs >=2 args"},
        {"IFERROR(1)", "IFERROR needs 2 args"},
        {"IFNA()", "IFNA needs 2 args"},
        {"IFS(1,2,3)", "IFS needs cond/val pairs"},
        {"IFS(1)", "IFS needs cond/val pairs"},
        {"SWITCH(1,2)", "SWITCH needs >=3 args"},
        {"AND(C1:C3)", "AND needs args"},
        {"OR()", "OR needs args"},
        {"XOR(Z1:Z2)", "XOR needs args"},
        {"IF(1)+SWITCH(1)", "IF needs >=2 args"},
    };
    for (const Case& c : cases) {
        const EvalResult r = sheet.eval(c.formula);
        EXPECT_FALSE(r.ok) << c.formula;
        EXPECT_EQ(r.error_text, c.message) << c.formula;
    }
}

TEST(LogicalFunctions, OnlyTheNeededArgumentsAreRead) {
    TestSheet sheet;
    sheet.set("A1", Value::number(1));
    sheet.set("B1", Value::number(2));
    EXPECT_EQ(outcome(sheet.eval("IF(TRUE,A1,B1)")), "ok number 1");
    EXPECT_EQ(sheet.reads_by_cell["A1"], 1);
    // Uses count because indexing a map with [] would itself insert the key.
    EXPECT_EQ(sheet.reads_by_cell.count("B1"), 0u);
    sheet.reads_by_cell.clear();
    // The first condition is FALSE, so C1 is passed over; the second pair ends the search before
    // B1.
    EXPECT_EQ(outcome(sheet.eval("IFS(FALSE,C1,TRUE,A1,TRUE,B1)")), "ok number 1");
    EXPECT_EQ(sheet.reads_by_cell.count("C1"), 0u);
    EXPECT_EQ(sheet.reads_by_cell.count("B1"), 0u);
    sheet.reads_by_cell.clear();
    EXPECT_EQ(outcome(sheet.eval("SWITCH(1,1,A1,C1,B1)")), "ok number 1");
    EXPECT_EQ(sheet.reads_by_cell.count("C1"), 0u);
    sheet.reads_by_cell.clear();
    // An unknown name is rejected before its arguments are evaluated.
    EXPECT_EQ(outcome(sheet.eval("FOO(A1)")), "ok error #NAME?");
    EXPECT_EQ(sheet.reads_by_cell.count("A1"), 0u);
}

TEST(Dispatcher, VolatileMarkingAndUnknownNames) {
    TestSheet sheet;
    // The engine is given the getter's address, so the getter needs a name and must outlive both
    // engines.
    const CellGetter cells = sheet.getter();
    FormulaRefs refs;
    Engine e;
    e.cell_getter = &cells;
    e.refs = &refs;
    EXPECT_TRUE(e.apply("TODAY", {}).is_number());
    EXPECT_TRUE(refs.is_volatile);
    EXPECT_TRUE(e.ok);
    // A fresh record, so the mark left by TODAY can't satisfy the next check.
    FormulaRefs unknown;
    e.refs = &unknown;
    EXPECT_EQ(e.apply("INDIRECT", {}).str, "#ERROR!");  // a failed call is still marked volatile
    EXPECT_TRUE(unknown.is_volatile);
    EXPECT_EQ(e.error, "INDIRECT needs a ref text");

    FormulaRefs quiet;
    Engine f;
    f.cell_getter = &cells;
    f.refs = &quiet;
    // The value 1 is no error, so the fallback is parsed but TODAY is never applied and leaves no
    // volatile mark.
    f.own_tokens = tokenize("IFERROR(1,TODAY())");
    f.parse_comparison();
    EXPECT_FALSE(quiet.is_volatile);
    EXPECT_TRUE(f.ok);
}

}  // namespace logical_functions_cases
}  // namespace kestova::compute::internal
