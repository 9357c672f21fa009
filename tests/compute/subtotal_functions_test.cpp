// SUBTOTAL and AGGREGATE: function numbers, error skipping, row-major reading and k.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace subtotal_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Evaluates each formula on one prepared sheet and compares the outcome text, which holds the ok
// flag, the kind of value and the value itself. The cases share the cells set below, so changing a
// cell can change the expected result of several cases at once.
TEST(SubtotalFunctions, Results) {
    TestSheet s;
    // A1:B2 holds two different errors so that the result shows the reading order. Row by row B1
    // comes before A2, so SUBTOTAL gives "#DIV/0!"; column by column A2 comes first, so SUM gives
    // "#N/A". With option 6 both are skipped and 1 + 4 = 5 is left.
    s.set("A1", Value::number(1));
    s.set("A2", Value::error("#N/A"));
    s.set("B1", Value::error("#DIV/0!"));
    s.set("B2", Value::number(4));
    // The values 1 to 4 make the interpolation easy to follow. Function 16 with k 0.4 lands at 1 +
    // 0.4 * 3 = 2.2. Function 19 with quart 1 takes position 1 * 5 / 4 = 1.25, while function 18
    // with k 0.1 would need position 0.5, before the first value, hence "#NUM!".
    for (int i = 1; i <= 4; ++i) s.set("D" + std::to_string(i), Value::number(i));
    // 1 and 2 both occur twice, a tie the two functions settle differently: MODE gives 1, SUBTOTAL
    // 13 gives 2.
    s.set("E1", Value::number(1));
    s.set("E2", Value::number(2));
    s.set("E3", Value::number(2));
    s.set("E4", Value::number(1));
    s.set("F1", Value::number(1));
    // Text that looks like a number is not summed: F1:F3 gives 1 + 2 = 3. Function 3 still counts
    // it, so F1:F3, G1 and the empty Z1 give 3 + 1 + 0 = 4.
    s.set("F2", Value::text("3"));
    s.set("F3", Value::number(2));
    // A range without numbers has a different answer per function: the maximum is "#NUM!", the
    // average "#DIV/0!" and the product 0.
    s.set("G1", Value::text("x"));
    struct Case { const char* formula; const char* expected; };
    const Case cases[] = {
        {"SUM(A1:B2)", "ok error #N/A"},
        {"SUBTOTAL(9,A1:B2)", "ok error #DIV/0!"},
        {"AGGREGATE(9,6,A1:B2)", "ok number 5"},
        {"AGGREGATE(9,4,A1:B2)", "ok error #DIV/0!"},
        {"AGGREGATE(16,0,D1:D4,0.4)", "ok number 2.2"},
        {"AGGREGATE(19,0,D1:D4,1)", "ok number 1.25"},
        {"AGGREGATE(17,0,D1:D4,4)", "ok number 4"},
        {"AGGREGATE(19,0,D1:D4,4)", "ok error #NUM!"},
        {"AGGREGATE(14,6,D1:D4,2)", "ok number 3"},
        {"AGGREGATE(14,0,D1:D3,3.5)", "ok number 1"},
        {"AGGREGATE(15,0,D1:D4,5)", "ok error #NUM!"},
        {"AGGREGATE(18,0,D1:D4,0.1)", "ok error #NUM!"},
        {"AGGREGATE(12,0,D1:D4)", "ok number 2.5"},
        {"SUBTOTAL(20,A1)", "ok error #VALUE!"},
        {"SUBTOTAL(0,D1)", "ok error #VALUE!"},
        {"SUBTOTAL(-1,D1)", "ok error #VALUE!"},
        {"SUBTOTAL(200,D1)", "ok error #VALUE!"},
        {"SUBTOTAL(20,A2)", "ok error #N/A"},
        {"SUBTOTAL(109,D1:D4)", "ok number 10"},
        {"SUBTOTAL(101.7,D1:D4)", "ok number 2.5"},
        {"SUBTOTAL(14,D1:D4)", "ok error #NUM!"},
        {"SUBTOTAL(16,D1:D4)", "ok number 1"},
        {"SUBTOTAL(13,E1:E4)", "ok number 2"},
        {"MODE(E1:E4)", "ok number 1"},
        {"SUBTOTAL(13,D1:D4)", "ok error #N/A"},
        {"SUBTOTAL(9,{1,2,3})", "ok number 0"},
        {"SUBTOTAL(2,{1,2,3})", "ok number 0"},
        {"SUBTOTAL(9,F1:F3)", "ok number 3"},
        {"SUBTOTAL(3,F1:F3,G1,Z1)", "ok number 4"},
        {"SUBTOTAL(4,G1)", "ok error #NUM!"},
        {"SUBTOTAL(1,G1)", "ok error #DIV/0!"},
        {"SUBTOTAL(6,G1)", "ok number 0"},
        {"SUBTOTAL(6,D1:D4)", "ok number 24"},
        {"SUBTOTAL(7,D1)", "ok error #DIV/0!"},
        {"SUBTOTAL(8,D1)", "ok number 0"},
        {"SUBTOTAL(10,D1:D4)", "ok number 1.66666666666667"},
        {"SUBTOTAL(11,D1:D4)", "ok number 1.25"},
        {"SUBTOTAL(5,D1:D4,0.5)", "ok number 0.5"},
        {"SUBTOTAL(1/0,D1)", "ok error #DIV/0!"},
        {"AGGREGATE(9,1/0,D1)", "ok error #DIV/0!"},
        {"AGGREGATE(14,0,D1:D4,1/0)", "ok error #DIV/0!"},
        // The array forms take computed arrays and array constants; the others ignore them.
        {"AGGREGATE(14,6,{1,2;3,4},1)", "ok number 4"},
        {"AGGREGATE(15,6,{5,#N/A,1},1)", "ok number 1"},
        {"AGGREGATE(14,0,{5,#N/A,1},1)", "ok error #N/A"},
        {"AGGREGATE(16,6,SEQUENCE(5),0.5)", "ok number 3"},
        {"AGGREGATE(9,6,{1,2,3})", "ok number 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

// Separates a formula that evaluates to an error value from one refused with a message in
// error_text, whose wording is compared exactly.
TEST(SubtotalFunctions, ArityMessages) {
    TestSheet s;
    // Without k the function gives its own error, and the formula stands.
    const EvalResult need_k = s.eval("AGGREGATE(14,6,A1:B2)");
    EXPECT_TRUE(need_k.ok);
    EXPECT_EQ(outcome(need_k), "ok error #VALUE!");
    EXPECT_EQ(s.eval("SUBTOTAL(9)").error_text, "SUBTOTAL needs func + range");
    EXPECT_EQ(s.eval("AGGREGATE()").error_text, "AGGREGATE needs func + range");
}

}  // namespace subtotal_functions_cases
}  // namespace kestova::compute::internal
