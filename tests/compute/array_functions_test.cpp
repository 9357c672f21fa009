// Dynamic arrays, lambda helpers, reshaping and matrices through formulas: results, argument
// errors, hostile sizes, and the mended cases.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "formula_fixture.hpp"
#include "functions/dispatcher.hpp"
#include "stand_in_functions.hpp"

namespace kestova::compute::internal {
namespace array_functions_cases {

using testing::outcome;
using testing::TestSheet;

// The expected string is what testing::outcome prints: "ok", the kind and the value, or "fail",
// the message and the error left behind. Arrays print as rows x columns, with spaces between the
// cells of a row and semicolons between rows. Blank cells and empty texts both print as nothing,
// so "; 1" starts with an empty row and a stray space in an expectation is significant.
struct Case { const char* formula; const char* expected; };

// The formulas run in list order against one sheet. EXPECT_EQ does not stop at a mismatch, so one
// run reports every failing formula, each named by its own text.
void expect_all(TestSheet& s, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

// A1:A5 3, "b", 1, "A", blank; B1:B3 FALSE; C1:C3 1, 2, 3; D1:D3 10, 20, 30; E1:F3 a 2x3 block
// with blank corners and 0 in the middle; G1:H2 1, "a", TRUE, "".
void fill(TestSheet& s) {
    // A5 is deliberately not set: the sorting cases need a real blank beside numbers and texts,
    // and A1:A5 takes it in as the fifth row.
    s.set("A1", Value::number(3));
    s.set("A2", Value::text("b"));
    s.set("A3", Value::number(1));
    s.set("A4", Value::text("A"));
    for (const char* b : {"B1", "B2", "B3"}) s.set(b, Value::boolean(false));
    // D is ten times C in the same row, so an expected result shows at once which row a value came
    // from: "2 20; 3 30" is rows 2 and 3 kept whole.
    for (int i = 1; i <= 3; ++i) {
        s.set("C" + std::to_string(i), Value::number(i));
        s.set("D" + std::to_string(i), Value::number(10 * i));
    }
    s.set("E2", Value::number(0));
    // F2 holds an empty text while E1, F1, E3 and F3 are unset. The difference shows in the
    // reshaping cases: TOROW(E1:F2,1) skips the unset cells but keeps this text, giving two cells,
    // whereas TRIMRANGE(E1:F3) treats column F as blank and ends with the single 0.
    s.set("F2", Value::text(""));
    // G1:H2 mixes a number, a text, a logical and an empty text, so that one range shows how
    // ARRAYTOTEXT writes each kind and how BYROW reduces a returned row to its first cell.
    s.set("G1", Value::number(1));
    s.set("H1", Value::text("a"));
    s.set("G2", Value::boolean(true));
    s.set("H2", Value::text(""));
}

TEST(DynamicArrays, GenerationSortingAndFiltering) {
    TestSheet s;
    fill(s);
    // Ascending order puts the blank first, then numbers, then texts without regard to case;
    // descending reverses that, blank last. In SORTBY(C1:C3,{1;1;0},1,D1:D3,-1) the key 0 brings
    // row 3 to the front, and the tie between rows 1 and 2 is settled by D descending, 20 before
    // 10, giving 3, 2, 1. FILTER takes its direction from the shape of include: a column picks
    // rows, a row picks columns. RANDARRAY with equal bounds is predictable, and whole numbers
    // between 0.2 and 0.8 do not exist, hence #NUM!.
    expect_all(s, {
        {"SEQUENCE(2,3)", "ok array 2x3: 1 2 3; 4 5 6"},
        {"SEQUENCE(3,1,10,-5)", "ok array 3x1: 10; 5; 0"},
        {"SEQUENCE()", "ok number 1"},
        {"SEQUENCE(2.9)", "ok array 2x1: 1; 2"},
        {"SEQUENCE(0)", "ok error #VALUE!"},
        {"SEQUENCE(1,-1)", "ok error #VALUE!"},
        {"SEQUENCE(1025,1024)", "ok error #NUM!"},
        {"SEQUENCE(\"x\")", "ok error #VALUE!"},
        {"SEQUENCE(1/0)", "ok error #DIV/0!"},
        {"INDEX(SEQUENCE(10,1,0,0.1),10)", "ok number 0.9"},
        {"RANDARRAY(2,2,5,5)", "ok array 2x2: 5 5; 5 5"},
        {"RANDARRAY(1,1,3,1)", "ok error #VALUE!"},
        {"RANDARRAY(0)", "ok error #VALUE!"},
        {"RANDARRAY(1025,1024)", "ok error #NUM!"},
        {"RANDARRAY(1,1,0.2,0.8,TRUE)", "ok error #NUM!"},
        {"RANDARRAY(1,1,0.9,0.2,TRUE)", "ok error #VALUE!"},
        {"TRANSPOSE(NA())", "ok error #N/A"},
        {"TRANSPOSE(5)", "ok number 5"},
        {"TRANSPOSE({1,2,3})", "ok array 3x1: 1; 2; 3"},
        {"TRANSPOSE(C1:D2)", "ok array 2x2: 1 2; 10 20"},
        {"TRANSPOSE()", "fail TRANSPOSE needs a range | error #ERROR!"},
        {"UNIQUE({1;2;1;3})", "ok array 3x1: 1; 2; 3"},
        {"UNIQUE({1;2;1;3},FALSE,TRUE)", "ok array 2x1: 2; 3"},
        {"UNIQUE({\"a\";\"A\"})", "ok text a"},
        {"UNIQUE({\"é\";\"É\";\"e\"})", "ok array 2x1: é; e"},
        {"SORT({\"é\";\"F\";\"E\"})", "ok array 3x1: E; F; é"},
        {"UNIQUE({1;1},FALSE,TRUE)", "ok error #CALC!"},
        {"UNIQUE({1,2,1},TRUE)", "ok array 1x2: 1 2"},
        {"UNIQUE({1,2;1,2;1,3})", "ok array 2x2: 1 2; 1 3"},
        {"UNIQUE()", "fail UNIQUE needs an array | error #ERROR!"},
        {"SORT(A1:A5)", "ok array 5x1: ; 1; 3; A; b"},
        {"SORT(A1:A5,1,-1)", "ok array 5x1: b; A; 3; 1; "},
        {"SORT(A1:A5,1,0.5)", "ok array 5x1: ; 1; 3; A; b"},
        {"SORT({1;2},3)", "ok error #VALUE!"},
        {"SORT({1;2},0)", "ok error #VALUE!"},
        {"SORT({2,1;1,2;2,0},1,1)", "ok array 3x2: 1 2; 2 1; 2 0"},
        {"SORT({3,1,2;9,8,7},2,1,TRUE)", "ok array 2x3: 2 1 3; 7 8 9"},
        {"SORT()", "fail SORT needs an array | error #ERROR!"},
        {"SORTBY(C1:C3,D1:D3,-1)", "ok array 3x1: 3; 2; 1"},
        {"SORTBY(C1:C3,{3,1,2})", "ok array 3x1: 2; 3; 1"},
        {"SORTBY(C1:C3,{1;1;0},1,D1:D3,-1)", "ok array 3x1: 3; 2; 1"},
        {"SORTBY(C1:C3,C1:C4)", "ok error #VALUE!"},
        {"SORTBY(C1:C3,D1:D3,1/0)", "ok error #DIV/0!"},
        {"SORTBY(C1:C3)", "fail SORTBY needs >=2 args | error #ERROR!"},
        {"FILTER(C1:D3,C1:C3>1)", "ok array 2x2: 2 20; 3 30"},
        {"FILTER(C1:D3,{1,0})", "ok array 3x1: 1; 2; 3"},
        {"FILTER({1,2,3;4,5,6},{1,0,1})", "ok array 2x2: 1 3; 4 6"},
        {"FILTER(C1:C3,B1:B3,\"none\")", "ok text none"},
        {"FILTER(C1:C3,B1:B3,NA())", "ok error #N/A"},
        {"FILTER(C1:C3,B1:B3)", "ok error #CALC!"},
        {"FILTER(C1:D3,C1:C2)", "ok error #VALUE!"},
        {"FILTER(5,TRUE)", "ok number 5"},
        {"FILTER({1,2},{1})", "ok array 1x2: 1 2"},
        {"FILTER({7},{1})", "ok number 7"},
        // A text element of include is "#VALUE!", an error element that error, the first one met.
        {"FILTER(C1:C3,VSTACK(1,\"x\",1/0))", "ok error #VALUE!"},
        {"FILTER(C1:C3,VSTACK(1,0,1/0))", "ok error #DIV/0!"},
        {"FILTER({1,2,3},{\"a\",1,1})", "ok error #VALUE!"},
        {"SUM(FILTER({1,2,3},{\"a\",1,1}))", "ok error #VALUE!"},
        {"FILTER({1,2,3},{1,#N/A,1})", "ok error #N/A"},
        {"FILTER(C1:C3,A1:A3)", "ok error #VALUE!"},  // a reference includes as its values would
        {"FILTER(C1:C3,VSTACK(A1,A3,A3))", "ok array 3x1: 1; 2; 3"},
        {"FILTER(G1:H2,G1:H1)", "ok error #VALUE!"},
        {"FILTER(G1:H2,HSTACK(G2,0))", "ok array 2x1: 1; TRUE"},  // columns kept by a row
        {"FILTER({1,2},{1;1})", "ok error #VALUE!"},
        {"FILTER(C1)", "fail FILTER needs >=2 args | error #ERROR!"},
    });
}

TEST(DynamicArrays, RandomWholeNumbersStayWithinTheBounds) {
    TestSheet s;
    // The only whole number from 0.5 to 1 is 1, so all 50 draws are known in advance. Rounding the
    // lower bound down instead of up would let 0 through.
    const EvalResult r = s.eval("RANDARRAY(50,1,0.5,1,TRUE)");
    // The loop below dereferences value.arr, so the test must stop here if the result is not an
    // array.
    ASSERT_TRUE(r.ok && r.value.is_array());
    for (const Value& v : r.value.arr->values) EXPECT_EQ(v.num, 1.0);
    const EvalResult d = s.eval("RANDARRAY(200,1,1,6,TRUE)");
    ASSERT_TRUE(d.ok && d.value.is_array());
    // Both ends of the range must turn up, which catches a draw that leaves out 1 or 6. With even,
    // independent draws the chance of missing a given end in 200 tries is (5/6)^200, about
    // 1.5e-16, so a random failure is not a practical concern.
    bool low = false, high = false;
    for (const Value& v : d.value.arr->values) {
        // Equality with its own floor is the test for a whole number; the bounds alone would
        // accept 2.5.
        EXPECT_TRUE(v.num >= 1 && v.num <= 6 && v.num == std::floor(v.num)) << v.num;
        low = low || v.num == 1;
        high = high || v.num == 6;
    }
    EXPECT_TRUE(low && high);
}

// The addition of step to the previous value, never start + i * step.
TEST(DynamicArrays, SequenceAccumulates) {
    TestSheet s;
    // Ten rows from 0 in steps of 0.1 make the last element the outcome of nine additions, enough
    // for rounding to become visible.
    const EvalResult r = s.eval("SEQUENCE(10,1,0,0.1)");
    ASSERT_TRUE(r.ok && r.value.is_array());
    double x = 0;
    // Nine additions in the same order as the function performs them, so the comparison below can
    // demand the identical double instead of a tolerance.
    for (int i = 0; i < 9; ++i) x += 0.1;
    EXPECT_EQ(r.value.arr->values[9].num, x);
    // The accumulated sum is 0.8999999999999999, not 0.9. The earlier INDEX case prints "0.9" for
    // the same element because the text form hides the last digits, so only this check tells
    // accumulation from multiplication.
    EXPECT_NE(r.value.arr->values[9].num, 0.9);
}

std::atomic<int> g_calls{0};

// Counts first and then passes its first argument through, so wrapping a lambda body in it leaves
// the result unchanged. A call whose argument is an error is counted too, which the expected
// counts below rely on.
Value counting(Engine& e, const std::string&, const Args& args) {
    ++g_calls;
    return e.arg_value(args, 0);
}

// Lambda helpers check the shape of the call before the work: a missing argument fails with a
// message, whereas a value that is no lambda gives #VALUE! and an error in the lambda's place
// gives that error.
TEST(LambdaHelpers, Results) {
    TestSheet s;
    fill(s);
    add_stand_in_function("TEST.COUNTED", counting);
    testing::install_stand_in_functions();
    // The lambda must declare as many parameters as the helper passes. An optional one counts:
    // LAMBDA(a,[b],a+1) suits REDUCE, which passes two, but LAMBDA(r,[x],1) is refused by BYROW,
    // which passes one. Arrays given to MAP must agree in size, so 3 rows beside 2 is #VALUE!.
    // Each call yields one cell, so a lambda returning {7,8} contributes 7. REDUCE with an empty
    // first argument starts from a blank, and joining "x" to a blank E1 gives "x". In
    // MAKEARRAY(1/0,2,5) the size error wins over the bad lambda.
    expect_all(s, {
        {"MAP({1,2;3,4},LAMBDA(x,x*10))", "ok array 2x2: 10 20; 30 40"},
        {"MAP(C1:C3,D1:D3,LAMBDA(a,b,a+b))", "ok array 3x1: 11; 22; 33"},
        {"MAP(C1:C3,D1:D2,LAMBDA(a,b,a+b))", "ok error #VALUE!"},
        {"MAP(C1:C3,LAMBDA(a,b,a))", "ok error #VALUE!"},
        {"MAP({1,0},LAMBDA(x,1/x))", "ok error #DIV/0!"},
        {"MAP({1,2},5)", "ok error #VALUE!"},
        {"MAP({1,2},NA())", "ok error #N/A"},
        {"MAP({1,2},LAMBDA(x,{7,8}))", "ok array 1x2: 7 7"},
        {"MAP(LAMBDA(x,x))", "fail MAP needs array(s)+lambda | error #ERROR!"},
        {"MAP(C1)", "fail MAP needs array(s)+lambda | error #ERROR!"},
        {"REDUCE(0,{1,2,3},LAMBDA(a,v,a+v))", "ok number 6"},
        {"REDUCE(0,5,LAMBDA(a,v,a+v))", "ok number 5"},
        {"REDUCE(,C1:C2,LAMBDA(a,v,ISOMITTED(a)))", "ok logical FALSE"},
        {"REDUCE(,E1,LAMBDA(a,v,a&\"x\"))", "ok text x"},
        {"REDUCE(1/0,{1},LAMBDA(a,v,a))", "ok error #DIV/0!"},
        {"REDUCE(0,{1},LAMBDA(a,a))", "ok error #VALUE!"},
        {"REDUCE(0,{1},LAMBDA(a,[b],a+1))", "ok number 1"},
        {"REDUCE(0,{1})", "fail REDUCE needs (init,array,lambda) | error #ERROR!"},
        {"SCAN(0,{1,2,3},LAMBDA(a,v,a+v))", "ok array 1x3: 1 3 6"},
        {"SCAN(\"\",{\"a\";\"b\"},LAMBDA(a,v,a&v))", "ok array 2x1: a; ab"},
        {"SCAN(0,{1,2},LAMBDA(a,v,a+v),1)", "fail SCAN needs (init,array,lambda) | error #ERROR!"},
        {"BYROW({1,2;3,4},LAMBDA(r,SUM(r)))", "ok array 2x1: 3; 7"},
        {"BYCOL({1,2;3,4},LAMBDA(c,SUM(c)))", "ok array 1x2: 4 6"},
        {"BYROW(G1:H2,LAMBDA(r,r))", "ok array 2x1: 1; TRUE"},
        {"BYROW({5},LAMBDA(r,TEST.ROWS(r)))", "ok number 1"},
        {"BYROW({1,2},LAMBDA(r,[x],1))", "ok error #VALUE!"},
        {"BYCOL({1,2})", "fail BYCOL needs (array,lambda) | error #ERROR!"},
        {"MAKEARRAY(2,3,LAMBDA(i,j,i*j))", "ok array 2x3: 1 2 3; 2 4 6"},
        {"MAKEARRAY(0,3,LAMBDA(i,j,1))", "ok error #VALUE!"},
        {"MAKEARRAY(1025,1024,LAMBDA(i,j,1))", "ok error #NUM!"},
        {"MAKEARRAY(2,2,5)", "ok error #VALUE!"},
        {"MAKEARRAY(1/0,2,5)", "ok error #DIV/0!"},
        {"MAKEARRAY(2,2,LAMBDA(i,j,IF(j=2,NA(),i)))", "ok error #N/A"},
        {"MAKEARRAY(2,2)", "fail MAKEARRAY needs (rows,cols,lambda) | error #ERROR!"},
    });
}

// A helper that kept going after an error would return the same value, so the result alone proves
// nothing here; the number of lambda calls does.
TEST(LambdaHelpers, TheFirstErrorEndsTheWork) {
    TestSheet s;
    add_stand_in_function("TEST.COUNTED", counting);
    struct Count { const char* formula; const char* expected; int calls; };
    // In the MAP case 1/1 is call one and 1/0 is call two, and the remaining two elements are not
    // visited. In the REDUCE case the total goes 1, then 1.5, and the third call divides by 0, so
    // the 4 is not reached. The last case has no error and shows the full count, one call for each
    // of the 2 x 2 cells.
    const Count cases[] = {
        {"MAP({1,0,1,1},LAMBDA(x,TEST.COUNTED(1/x)))", "ok error #DIV/0!", 2},
        {"REDUCE(0,{1,2,0,4},LAMBDA(a,v,TEST.COUNTED(a+1/v)))", "ok error #DIV/0!", 3},
        {"SCAN(0,{0,2},LAMBDA(a,v,TEST.COUNTED(1/v)))", "ok error #DIV/0!", 1},
        {"BYROW({1;0;1},LAMBDA(r,TEST.COUNTED(1/r)))", "ok error #DIV/0!", 2},
        {"MAKEARRAY(3,3,LAMBDA(i,j,TEST.COUNTED(IF(i*j=2,NA(),1))))", "ok error #N/A", 2},
        {"MAKEARRAY(2,2,LAMBDA(i,j,TEST.COUNTED(i)))", "ok array 2x2: 1 1; 2 2", 4},
    };
    for (const Count& c : cases) {
        // Without this reset the counts of earlier formulas would add up and every case after the
        // first would fail.
        g_calls = 0;
        EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
        // Valid only after the line above, because evaluating the formula is what raises the
        // counter.
        EXPECT_EQ(g_calls.load(), c.calls) << c.formula;
    }
}

// Selections that leave nothing, such as TAKE with 0 or DROP with 5 of 3 rows, are #CALC!, since
// an empty array cannot be returned. Counts are clamped, so TAKE with 1e10 returns everything, but
// an index has to exist, so CHOOSEROWS with 1e10, 0, 4 or -4 on three rows is #VALUE!.
TEST(Reshaping, Results) {
    TestSheet s;
    fill(s);
    // Uneven pieces are filled with #N/A unless a filler is given: five values wrapped by 2 make
    // three rows ending in "5 #N/A", or with WRAPCOLS and filler 0 three columns ending in 0.
    // Negative indexes count from the end, so CHOOSEROWS with -1,1,1 gives 3, 1, 1. EXPAND only
    // grows; a size below the array's own is #VALUE!. ARRAYTOTEXT with 1 writes an array literal,
    // with commas between columns, semicolons between rows, texts in quotes and inner quotes
    // doubled, while the plain form joins all cells with ", ".
    expect_all(s, {
        {"HSTACK({1;2},{3})", "ok array 2x2: 1 3; 2 #N/A"},
        {"VSTACK({1,2},{3})", "ok array 2x2: 1 2; 3 #N/A"},
        {"HSTACK(5)", "ok number 5"},
        {"VSTACK(C1:C2,D3)", "ok array 3x1: 1; 2; 30"},
        {"HSTACK()", "fail HSTACK needs >=1 array | error #ERROR!"},
        {"TOCOL({1,2;3,4})", "ok array 4x1: 1; 2; 3; 4"},
        {"TOCOL({1,2;3,4},0,TRUE)", "ok array 4x1: 1; 3; 2; 4"},
        {"TOROW(E1:F2,1)", "ok array 1x2: 0 "},
        {"TOROW(E1:E1,1)", "ok error #CALC!"},
        {"TOROW(HSTACK(1,NA(),2),2)", "ok array 1x2: 1 2"},
        {"TOROW({1,2},1/0)", "ok error #DIV/0!"},
        {"TOCOL()", "fail TOCOL needs an array | error #ERROR!"},
        {"CHOOSEROWS({1;2;3},-1,1,1)", "ok array 3x1: 3; 1; 1"},
        {"CHOOSEROWS({1;2;3},0)", "ok error #VALUE!"},
        {"CHOOSEROWS({1;2;3},4)", "ok error #VALUE!"},
        {"CHOOSEROWS({1;2;3},-4)", "ok error #VALUE!"},
        {"CHOOSEROWS({1;2;3},\"x\")", "ok error #VALUE!"},
        {"CHOOSEROWS({1;2;3},1e10)", "ok error #VALUE!"},
        {"CHOOSECOLS(C1:D1,{2,1})", "ok array 1x2: 10 1"},
        {"CHOOSECOLS({1,2})", "fail CHOOSECOLS needs array+index(es) | error #ERROR!"},
        {"TAKE({1;2;3},2)", "ok array 2x1: 1; 2"},
        {"TAKE({1;2;3},-1)", "ok number 3"},
        {"DROP({1;2;3},1)", "ok array 2x1: 2; 3"},
        {"TAKE({1;2;3},0)", "ok error #CALC!"},
        {"DROP({1;2;3},5)", "ok error #CALC!"},
        {"TAKE(C1:D3,,1)", "ok array 3x1: 1; 2; 3"},
        {"DROP(C1:D3,-1,-1)", "ok array 2x1: 1; 2"},
        {"TAKE(C1:D3,1e10)", "ok array 3x2: 1 10; 2 20; 3 30"},
        {"TAKE({1})", "fail TAKE needs array+count | error #ERROR!"},
        {"TRIMRANGE(E1:E3)", "ok number 0"},
        {"TRIMRANGE(E1:E3,2)", "ok array 2x1: 0; "},
        {"TRIMRANGE(E1:E3,4)", "ok error #VALUE!"},
        {"TRIMRANGE(E1:F3)", "ok number 0"},
        {"TRIMRANGE(E1:F3,0,0)", "ok array 3x2:  ; 0 ;  "},
        {"TRIMRANGE(F1:F3)", "ok error #CALC!"},
        {"TRIMRANGE({\"\",1;2,\"\"},0,1)", "ok array 2x2:  1; 2 "},
        {"TRIMRANGE()", "fail TRIMRANGE needs a range | error #ERROR!"},
        {"EXPAND({1,2},2)", "ok array 2x2: 1 2; #N/A #N/A"},
        {"EXPAND({1,2},2,3,0)", "ok array 2x3: 1 2 0; 0 0 0"},
        {"EXPAND({1,2},1,1)", "ok error #VALUE!"},
        {"EXPAND({1,2},,3)", "ok error #VALUE!"},
        {"EXPAND({1,2},1,,\"p\")", "ok array 1x2: 1 2"},
        {"EXPAND({1,2},1025,1024)", "ok error #NUM!"},
        {"EXPAND({1})", "fail EXPAND needs array+rows | error #ERROR!"},
        {"WRAPROWS({1,2,3,4,5},2)", "ok array 3x2: 1 2; 3 4; 5 #N/A"},
        {"WRAPCOLS({1,2,3,4,5},2,0)", "ok array 2x3: 1 3 5; 2 4 0"},
        {"WRAPROWS({1,2;3,4},2)", "ok error #VALUE!"},
        {"WRAPROWS({1,2},0)", "ok error #NUM!"},
        {"WRAPCOLS(C1:C3,1)", "ok array 1x3: 1 2 3"},
        {"WRAPROWS({1})", "fail WRAPROWS needs vector+wrap | error #ERROR!"},
        {"ARRAYTOTEXT(G1:H2)", "ok text 1, a, TRUE, "},
        {"ARRAYTOTEXT(G1:H2,1)", "ok text {1,\"a\";TRUE,\"\"}"},
        {"ARRAYTOTEXT(HSTACK(\"say \"\"hi\"\"\",NA()),1)", "ok text {\"say \"\"hi\"\"\",#N/A}"},
        {"ARRAYTOTEXT()", "fail ARRAYTOTEXT needs an array | error #ERROR!"},
        {"VALUETOTEXT(\"x\",1)", "ok text \"x\""},
        {"VALUETOTEXT(\"a\"\"b\",1)", "ok text \"a\"\"b\""},
        {"VALUETOTEXT(\"a\"\"b\")", "ok text a\"b"},
        {"VALUETOTEXT(12)", "ok text 12"},
        {"VALUETOTEXT(NA())", "ok error #N/A"},
        {"VALUETOTEXT()", "ok text "},
    });
}

TEST(Matrices, Results) {
    TestSheet s;
    fill(s);
    // A text that is no number, read from a cell: MMULT rejects it with #VALUE!, while the text
    // "2" in an array literal is converted and gives 2 x 3 = 6.
    s.set("J1", Value::text("x"));
    // {1,2;3,4} times {5;6} is 1x5+2x6 = 17 and 3x5+4x6 = 39. A determinant of 1e400 overflows to
    // #NUM! and one of 1e-400 becomes 0, yet the matrix with 1e-200 on its diagonal still has an
    // inverse, so a zero determinant must not be used as the sign of a singular matrix. Column ALM
    // is number 1001 and ALL is 1000: the first range is square and too large, #NUM!, the second
    // is not square, #VALUE!. DKJ is 3000, again square and too large.
    expect_all(s, {
        {"MUNIT(3)", "ok array 3x3: 1 0 0; 0 1 0; 0 0 1"},
        {"MUNIT(1)", "ok number 1"},
        {"MUNIT(2.9)", "ok array 2x2: 1 0; 0 1"},
        {"MUNIT(0)", "ok error #VALUE!"},
        {"MUNIT()", "ok error #VALUE!"},
        {"MUNIT(1001)", "ok error #VALUE!"},
        {"MMULT({1,2;3,4},{5;6})", "ok array 2x1: 17; 39"},
        {"MMULT({1,2},{3,4})", "ok error #VALUE!"},
        {"MMULT({1,2},{3;4})", "ok number 11"},
        {"MMULT(E1:E2,{1,2})", "ok array 2x2: 0 0; 0 0"},
        {"MMULT(J1,1)", "ok error #VALUE!"},
        {"MMULT(HSTACK(1,NA()),{1;1})", "ok error #VALUE!"},
        {"MMULT({\"2\"},{3})", "ok number 6"},
        {"MMULT(SEQUENCE(1025),SEQUENCE(1,1024))", "ok error #NUM!"},
        {"MMULT({1})", "fail MMULT needs (A,B) | error #ERROR!"},
        {"MDETERM({1,2;3,4})", "ok number -2"},
        {"MDETERM({1,2;2,4})", "ok number 0"},
        {"MDETERM({5})", "ok number 5"},
        {"MDETERM({1,2,3})", "ok error #VALUE!"},
        {"MDETERM({2,1,1;1,3,2;1,0,0})", "ok number -1"},
        {"MDETERM({1e200,0;0,1e200})", "ok error #NUM!"},
        {"MDETERM({1e-200,0;0,1e-200})", "ok number 0"},
        {"MDETERM(MUNIT(300))", "ok number 1"},
        {"MDETERM(A1:ALM1001)", "ok error #NUM!"},
        {"MINVERSE(A1:ALL1001)", "ok error #VALUE!"},
        {"MINVERSE(A1:DKJ3000)", "ok error #NUM!"},
        {"MDETERM()", "fail MDETERM needs a matrix | error #ERROR!"},
        {"MINVERSE({2})", "ok number 0.5"},
        {"MINVERSE({1,2;2,4})", "ok error #NUM!"},
        {"MINVERSE({1e-200,0;0,1e-200})", "ok array 2x2: 1e+200 0; 0 1e+200"},
        {"MINVERSE({1,\"x\"})", "ok error #VALUE!"},
        {"MINVERSE({1,2})", "ok error #VALUE!"},
    });
}

TEST(Matrices, InverseMatchesExactFractions) {
    // {2,1,1;1,3,2;1,0,0}: determinant -1 and inverse {0,0,1;-2,1,3;3,-1,-5} by exact rational
    // arithmetic.
    TestSheet s;
    const EvalResult r = s.eval("MINVERSE({2,1,1;1,3,2;1,0,0})");
    ASSERT_TRUE(r.ok && r.value.is_array());
    // Row by row, the order in which the result array stores its values.
    const double exact[] = {0, 0, 1, -2, 1, 3, 3, -1, -5};
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(r.value.arr->values[i].num, exact[i], 1e-12) << i;
    const EvalResult inv = s.eval("MINVERSE({4,7;2,6})");
    ASSERT_TRUE(inv.ok && inv.value.is_array());
    // The determinant is 4x6 - 7x2 = 10, so the inverse is {6,-7;-2,4} divided by 10. These
    // fractions have no exact binary form, hence a tolerance instead of equality.
    const double want[] = {0.6, -0.7, -0.2, 0.4};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(inv.value.arr->values[i].num, want[i], 1e-15) << i;
    // A product with the inverse gives the identity back.
    const EvalResult id = s.eval("MMULT({4,7;2,6},MINVERSE({4,7;2,6}))");
    ASSERT_TRUE(id.ok && id.value.is_array());
    // In a 2x2 array stored row by row the diagonal sits at indexes 0 and 3, the ones divisible by
    // 3; these must be near 1 and the other two near 0.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(id.value.arr->values[i].num, i % 3 == 0 ? 1 : 0, 1e-15) << i;
}

// Sizes that a careless check would wrap, multiply or allocate: each ends at once with an error.
TEST(ArrayFunctions, HostileSizesEndWithAnError) {
    TestSheet s;
    // None of the formulas below refers to a cell, so the sheet is not filled and cell tracking is
    // switched off.
    s.track_cells = false;
    // 2^32 x 2^32 is 2^64, which wraps to 0 in 64 bits, and 65536 x 65536 wraps to 0 in 32, so an
    // unchecked product would look tiny. HSTACK and VSTACK get acceptable pieces whose bounding
    // shape is too large: 1024 + 1 rows by 1025 columns in the second. CHOOSEROWS repeats row 1 a
    // total of 1025 times. In MAKEARRAY(-1,2^32,...) the negative size is reported before the
    // excessive one. The UNIQUE case subtracts infinities from the second element on, leaving one
    // 0 and 99,999 NaNs, all equal to that 0.
    expect_all(s, {
        {"SEQUENCE(2^32,2^32)", "ok error #NUM!"},
        {"SEQUENCE(2^63,2^63)", "ok error #VALUE!"},  // beyond 64 bits: the smallest integer,
        {"SEQUENCE(1e300,1)", "ok error #VALUE!"},
        {"SEQUENCE(2^62,2^62)", "ok error #NUM!"},
        {"RANDARRAY(2^32,2^32)", "ok error #NUM!"},
        {"MAKEARRAY(2^32,2^32,LAMBDA(i,j,1))", "ok error #NUM!"},
        {"MAKEARRAY(-1,2^32,LAMBDA(i,j,1))", "ok error #VALUE!"},
        {"EXPAND(1,65536,65536)", "ok error #NUM!"},
        {"EXPAND(1,2^31,1)", "ok error #VALUE!"},
        {"WRAPROWS({1},1e9)", "ok error #NUM!"},
        {"WRAPCOLS({1},1e9)", "ok error #NUM!"},
        {"WRAPROWS({1},1e10)", "ok error #NUM!"},
        {"HSTACK(SEQUENCE(1000000),SEQUENCE(1,1000000))", "ok error #NUM!"},
        {"VSTACK(SEQUENCE(1024),SEQUENCE(1,1025))", "ok error #NUM!"},
        {"CHOOSEROWS(SEQUENCE(1,1024),SEQUENCE(1025,1,1,0))", "ok error #NUM!"},
        {"MUNIT(2^40)", "ok error #VALUE!"},
        // NaN elements (equal to every number) must not make UNIQUE compare every pair.
        {"UNIQUE(SEQUENCE(100000,1,1e308,1e308)-SEQUENCE(100000,1,1e308,1e308))", "ok number 0"},
        {"MINVERSE(SEQUENCE(1001,999))", "ok error #VALUE!"},
    });
}

}  // namespace array_functions_cases
}  // namespace kestova::compute::internal
