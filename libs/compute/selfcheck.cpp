// The engine's self-check routines.
#include "selfcheck.hpp"

#include <cmath>
#include <cstdio>
#include <functional>

#include "engine.hpp"

namespace kestova::compute::internal {

namespace {

// Runs formulas through the evaluator over made-up cells and compares the outcome with fixed
// expectations. One routine evaluates a single formula many times and counts the lexer passes this
// took, stopping at the first failure; the other goes through a list of function checks to the end
// and names the first that failed. Both return the verdict and put a text, cut to a maximum
// length, into the report, which may be null.
void put_report(std::string* report, const std::string& text, size_t max) {
    if (report) *report = text.size() > max ? text.substr(0, max) : text;
}

}  // namespace

bool perf_selftest_recalc_memoization(std::string* report) {
    // Indexes start at zero, so A1 is 2, B1 is 3 and E1 is 6: the IF takes its C1 branch and the
    // division has a nonzero divisor.
    const CellGetter cells = [](int32_t c, int32_t r) { return Value::number(c + r + 2.0); };
    const std::string text = "SUM(A1:A100)*2 + IF(B1>0, C1, D1) - 3.5E2 / E1";
    const int evaluations = 5000;
    // The counter is read before the first evaluation so that its lexer pass is counted; taking
    // the difference leaves out passes made earlier.
    const uint64_t before = lex_pass_count();
    const EvalResult first = evaluate_formula(text, cells);
    if (!first.ok) {
        put_report(report, "first evaluate failed: " + first.error_text, 159);
        return false;
    }
    // Starts at 1 because the evaluation above is the first of the 5000.
    for (int i = 1; i < evaluations; ++i) {
        const EvalResult r = evaluate_formula(text, cells);
        if (!r.ok) {
            put_report(report, "iteration evaluate failed", 159);
            return false;
        }
        // Numbers are compared exactly, with no tolerance: the same formula over the same cells
        // has to repeat its result.
        if (r.value.kind != first.value.kind ||
            (r.value.is_number() && r.value.num != first.value.num)) {
            put_report(report, "result diverged across iterations", 159);
            return false;
        }
    }
    FormulaRefs refs;
    std::string error;
    // Analysis lies inside the measured span, so a lexer pass of its own would count against the
    // limit of one.
    if (!analyze_formula(text, refs, error)) {
        put_report(report, "analyze failed: " + error, 159);
        return false;
    }
    const uint64_t passes = lex_pass_count() - before;
    // Zero passes are accepted too, as when the text was already lexed before this call.
    const bool pass = passes <= 1;
    char line[256];
    std::snprintf(line, sizeof line,
                  "recalc memoization: %d evaluate + 1 analyze over 1 formula -> %llu lex pass(es) "
                  "(want <=1) : %s",
                  evaluations, static_cast<unsigned long long>(passes), pass ? "PASS" : "FAIL");
    put_report(report, line, 159);
    return pass;
}

bool selftest_added_functions(std::string* report) {
    // A holds ten falling values with 1 three times, B holds 1 to 5, C holds 2 * 3^x for the x in
    // B, and D has a negative value. E2:G4 holds 1 to 9 down the columns, leaving rows 1 and 5 and
    // column H of E1:H5 without numbers.
    const CellGetter cells = [](int32_t c, int32_t r) -> Value {
        static const double a[] = {13, 12, 11, 8, 4, 3, 2, 1, 1, 1};
        static const double cc[] = {6, 18, 54, 162, 486};
        static const double d[] = {1, -2, 3};
        if (c == 0 && r < 10) return Value::number(a[r]);
        if (c == 1 && r < 5) return Value::number(r + 1.0);
        if (c == 2 && r < 5) return Value::number(cc[r]);
        if (c == 3 && r < 3) return Value::number(d[r]);
        if (c >= 4 && c <= 6 && r >= 1 && r <= 3) return Value::number((c - 4) * 3 + r);
        return Value();
    };
    int ran = 0, failed = 0;
    std::string first_failure;
    auto check = [&](bool passed, const char* label) {
        ++ran;
        if (passed) return;
        if (failed++ == 0) first_failure = label;
    };
    auto near = [&](const std::string& f, double want) {
        double x = 0;
        return selftest_eval_number(cells, f, x) && std::fabs(x - want) <= 1e-9;
    };
    auto element = [&](const std::string& f, int32_t r, int32_t c, double want) {
        double x = 0;
        return selftest_eval_element(cells, f, r, c, x) && std::fabs(x - want) <= 1e-9;
    };
    // An error such as #N/A is a value of a successful evaluation, so `ok` must hold as well.
    auto error_is = [&](const std::string& f, const char* code) {
        const EvalResult r = evaluate_formula(f, cells);
        return r.ok && r.value.is_error(code);
    };
    // A negative `cols` leaves the width unchecked.
    auto shape_is = [&](const std::string& f, int32_t rows, int32_t cols) {
        const EvalResult r = evaluate_formula(f, cells);
        return r.ok && r.value.is_array() && r.value.arr && r.value.arr->rows == rows &&
               (cols < 0 || r.value.arr->cols == cols);
    };
    // Six of the ten values lie below 8, so the rank is 6/9 = 0.6667, cut rather than rounded to
    // 0.666; the tolerance of 1e-9 would reject 0.667.
    check(near("PERCENTRANK.INC(A1:A10, 8)", 0.666), "PERCENTRANK.INC(8)");
    check(near("PERCENTRANK.INC(A1:A10, 13)", 1), "PERCENTRANK.INC(max)");
    check(near("PERCENTRANK.INC(A1:A10, 1)", 0), "PERCENTRANK.INC(min)");
    check(near("PERCENTRANK.INC(A1:A10, 2)", 0.333), "PERCENTRANK.INC(2)");
    check(near("PERCENTRANK(A1:A10, 8)", 0.666), "PERCENTRANK(8)==INC");
    // The exclusive form gives (6 + 1) / (10 + 1) = 0.6363..., cut to 0.636; the smallest value
    // gives 1/11, cut to 0.09.
    check(near("PERCENTRANK.EXC(A1:A10, 8)", 0.636), "PERCENTRANK.EXC(8)");
    check(near("PERCENTRANK.EXC(A1:A10, 2)", 0.363), "PERCENTRANK.EXC(2)");
    check(near("PERCENTRANK.EXC(A1:A10, 13)", 0.909), "PERCENTRANK.EXC(max)");
    check(near("PERCENTRANK.EXC(A1:A10, 1)", 0.09), "PERCENTRANK.EXC(min)");
    check(error_is("PERCENTRANK.EXC(A1:A10, 0)", "#N/A"), "PERCENTRANK.EXC(<min)=#N/A");
    // The C values are 2 * 3^x exactly, so the fit returns base 3 and then factor 2.
    check(element("LOGEST(C1:C5, B1:B5)", 0, 0, 3), "LOGEST m");
    check(element("LOGEST(C1:C5, B1:B5)", 0, 1, 2), "LOGEST b");
    // D2 is -2, which has no logarithm to fit.
    check(error_is("LOGEST(D1:D3)", "#NUM!"), "LOGEST y<=0=#NUM!");
    // Trimming leaves E2:G4, whose corners are 1 and 9.
    check(element("TRIMRANGE(E1:H5)", 0, 0, 1), "TRIMRANGE topleft");
    check(element("TRIMRANGE(E1:H5)", 2, 2, 9), "TRIMRANGE bottomright");
    check(shape_is("TRIMRANGE(E1:H5)", 3, 3), "TRIMRANGE shape 3x3");
    check(shape_is("TRIMRANGE(E1:H5, 3)", 4, -1), "TRIMRANGE trailing-only rows=4");
    check(shape_is("TRIMRANGE(E1:H5, 0, 0)", 5, 4), "TRIMRANGE no-trim 5x4");
    std::string line = "added functions: " + std::to_string(ran) + " checks, " +
                       std::to_string(failed) + " failed";
    if (failed > 0) line += ", first: " + first_failure;
    line += failed == 0 ? " : PASS" : " : FAIL";
    put_report(report, line, 199);
    return failed == 0;
}

}  // namespace kestova::compute::internal
