// LET and LAMBDA: bindings, captured scopes, optional parameters, calls and their failures.
#include <gtest/gtest.h>

#include <pthread.h>

#include "formula_fixture.hpp"
#include "stand_in_functions.hpp"

namespace kestova::compute::internal {
namespace let_lambda_cases {

using testing::outcome;

// Shared by the two table tests of this fixture; the expected text starts with "ok" or "fail" as
// outcome prints it.
struct Case {
    std::string formula;
    std::string expected;
};

class LetLambda : public ::testing::Test {
protected:
    void SetUp() override {
        testing::install_stand_in_functions();
        sheet.set("A1", Value::number(5));
        sheet.set("A2", Value::text("t"));
    }
    testing::TestSheet sheet;
};

TEST_F(LetLambda, BindingsAndCalls) {
    // Passing f to itself is how recursion works here: f(f,3) adds 3 + 2 + 1 + 0 = 6. An omitted
    // [b] counts as 0 in a+b, giving 1, but the empty argument in (1,) counts as supplied, so
    // ISOMITTED is FALSE. An error argument ends the call even if the body never uses it. A result
    // past the double range, 1e308 * 10, becomes #NUM!.
    const Case cases[] = {
        {"LET(x,2,y,x*3,x+y)", "ok number 8"},
        {"LET(x,1,x,2,x)", "ok number 2"},
        {"let(Rate,A1,rate*2)", "ok number 10"},
        {"LET(x,1,LET(x,2,x)+x)", "ok number 3"},  // the inner binding ends with its LET
        {"LET(x,1/0,5)", "ok error #DIV/0!"},
        {"LET(x,1/0,y,FOO(1),5)", "ok error #DIV/0!"},  // nothing after the error is evaluated
        {"LAMBDA(x,x+1)(2)", "ok number 3"},
        {"LAMBDA(x,LAMBDA(y,x+y))(1)(2)", "ok number 3"},
        {"LET(f,LAMBDA(x,x*2),f(4))", "ok number 8"},
        {"LET(a,10,f,LAMBDA(x,x+a),f(1))", "ok number 11"},
        {"LET(a,10,f,LAMBDA(x,x+a),a,20,f(1))", "ok number 11"},  // a snapshot, not the later a
        {"LET(x,3,f,LAMBDA(x,x*10),f(1)+x)", "ok number 13"},      // a parameter hides x
        {"LET(f,LAMBDA(g,n,IF(n=0,0,n+g(g,n-1))),f(f,3))", "ok number 6"},
        {"LET(f,LAMBDA(n,f(n)),f(1))", "ok error #NAME?"},  // its own LET name is unknown inside
        {"LAMBDA(a,[b],IF(ISOMITTED(b),a,a+b))(1)", "ok number 1"},
        {"LAMBDA(a,[b],IF(ISOMITTED(b),a,a+b))(1,2)", "ok number 3"},
        {"LAMBDA(a,[b],ISOMITTED(b))(1,)", "ok logical FALSE"},
        {"LAMBDA(a,[b],a+b)(1)", "ok number 1"},
        {"LAMBDA(a,[b],a+b)(1,2,3)", "ok error #VALUE!"},
        {"LAMBDA(a,b,a)(1)", "ok error #VALUE!"},
        {"LAMBDA(a,a)(1/0)", "ok error #DIV/0!"},
        {"LAMBDA(a,b,a)(1,1/0)", "ok error #DIV/0!"},
        {"LAMBDA(x,x)", "ok lambda"},
        {"LAMBDA(x,x 1)(2)", "ok error #ERROR!"},  // trailing tokens stay in the body's Engine
        {"LAMBDA(x,1e308*x)(10)", "ok error #NUM!"},
        {"LAMBDA(x,y,x)(A2,A1)", "ok text t"},
        {"LAMBDA(v,TEST.ROWS(v))({1;2;3})", "ok number 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST_F(LetLambda, DefinitionFailures) {
    // These mistakes in the definition fail the whole formula, unlike a wrong argument count in a
    // call, which is an ordinary #VALUE! result. A1 is refused as a name because it reads as a
    // cell.
    const Case cases[] = {
        {"LET(x,1)", "fail LET needs name/value pairs then a calc | error #ERROR!"},
        {"LET(x,1,y,2)", "fail LET needs name/value pairs then a calc | error #ERROR!"},
        {"LET(1,1,2)", "fail LET name must be a bare identifier | error #ERROR!"},
        {"LET(A1,1,2)", "fail LET name must be a bare identifier | error #ERROR!"},
        {"LAMBDA()", "fail LAMBDA needs a body | error #ERROR!"},
        {"LAMBDA([a],b,a)", "fail LAMBDA optional parameters must come last | error #ERROR!"},
        {"LAMBDA([1x],1)", "fail LAMBDA optional parameter must be [identifier] | error #ERROR!"},
        {"LAMBDA([a-b],1)", "fail LAMBDA optional parameter must be [identifier] | error #ERROR!"},
        {"LAMBDA(x+1,1)", "fail LAMBDA parameter must be a bare identifier | error #ERROR!"},
        {"LAMBDA(T[x],1)", "fail LAMBDA parameter must be a bare identifier | error #ERROR!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

// Nothing is evaluated here: references are gathered from bound values, lambda bodies and call
// arguments alike, while x, y, f and p must not be reported as workbook names.
TEST_F(LetLambda, AnalysisRecordsValuesAndBodiesNeverBoundNames) {
    FormulaRefs refs;
    std::string error;
    ASSERT_TRUE(analyze_formula("LET(x,A1,y,B2:C3,f,LAMBDA(p,p+E5),x+f(D4)+y)", refs, error)) << error;
    std::vector<std::string> cells;
    for (const CellRef& c : refs.cells) cells.push_back(cell_address_text(c.col, c.row));
    // The order is that of the text: E5 sits in the lambda body, which comes before the call with
    // D4. B2:C3 is kept apart in ranges.
    EXPECT_EQ(cells, (std::vector<std::string>{"A1", "E5", "D4"}));
    ASSERT_EQ(refs.ranges.size(), 1u);
    EXPECT_EQ(cell_address_text(refs.ranges[0].first_col, refs.ranges[0].first_row), "B2");
    EXPECT_TRUE(refs.names.empty());
    // A new object, so references from the first formula cannot satisfy these checks.
    FormulaRefs called;
    ASSERT_TRUE(analyze_formula("LAMBDA(x,x)(F6)", called, error)) << error;
    ASSERT_EQ(called.cells.size(), 1u);
    EXPECT_EQ(cell_address_text(called.cells[0].col, called.cells[0].row), "F6");
}

// Has the signature pthread_create needs and hands its result back through out, which must stay
// valid until the join. Each g(g) calls itself with the same argument, so only the depth limit can
// end it.
void* run_endless_recursion(void* out) {
    *static_cast<EvalResult*>(out) =
        evaluate_formula("LET(f,LAMBDA(g,g(g)),f(f))", [](int32_t, int32_t) { return Value(); });
    return nullptr;
}

TEST_F(LetLambda, EndlessSelfPassingStopsAtTheDepthLimitOnASmallStack) {
    EvalResult result;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 1 MiB, set before the thread starts; the limit has to act before this stack is used up.
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t worker;
    ASSERT_EQ(pthread_create(&worker, &attr, run_endless_recursion, &result), 0);
    // Waits for the worker to finish writing result, which is read next.
    pthread_join(worker, nullptr);
    pthread_attr_destroy(&attr);
    // Reaching the limit is an error value inside a formula that still counts as ok, not a failed
    // formula.
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_error()) << testing::describe(result.value);
    // Deep but finite recursion within the limit still answers.
    EXPECT_EQ(outcome(sheet.eval("LET(f,LAMBDA(g,n,IF(n=0,0,1+g(g,n-1))),f(f,40))")), "ok number 40");
}

// Calls call_lambda directly, without going through a formula, so the count and depth checks can
// be tried one at a time.
TEST_F(LetLambda, CallLambdaChecksCountAndDepth) {
    auto fn = std::make_shared<LambdaData>();
    fn->params = {"A", "B"};
    // Optional parameters come last, so this makes B optional and A required: one or two arguments
    // are accepted.
    fn->optional_count = 1;
    fn->body = tokens_of("IF(ISOMITTED(B),A,A*B)");
    fn->body.pop_back();  // the body has no End token
    const CellGetter cells = sheet.getter();
    Engine e;
    // The engine keeps a pointer, so cells must outlive it.
    e.cell_getter = &cells;
    // With one argument B is omitted and the body returns A, 4; with two it returns 4 * 2 = 8.
    EXPECT_EQ(testing::describe(call_lambda(e, *fn, {Value::number(4)})), "number 4");
    EXPECT_EQ(testing::describe(call_lambda(e, *fn, {Value::number(4), Value::number(2)})), "number 8");
    EXPECT_EQ(testing::describe(call_lambda(e, *fn, {})), "error #VALUE!");
    EXPECT_TRUE(e.ok);  // a wrong count records nothing
    // Puts the engine just past the limit without any recursion; the arguments are valid, so the
    // #NUM! comes from depth alone.
    e.depth = kMaxDepth + 1;
    EXPECT_EQ(testing::describe(call_lambda(e, *fn, {Value::number(4)})), "error #NUM!");
    e.depth = 0;
    EXPECT_FALSE(e.scope);  // calls leave the caller's scope alone
}

}  // namespace let_lambda_cases
}  // namespace kestova::compute::internal
