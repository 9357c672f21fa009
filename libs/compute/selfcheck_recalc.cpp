// The recalculation memoisation self-check.
#include <cstdio>

#include "engine.hpp"
#include "selfcheck_recalc.hpp"

namespace kestova::compute::internal {

// Checks that evaluating one formula text 5000 times and then analysing it costs at most one lexer
// pass in total. The pass counter is read before the first evaluation and after the analysis, and
// every repeat must match the first result. A failed step returns false at once with its own
// message; otherwise the report carries the count and the verdict.
bool perf_selftest_recalc_memoization(std::string* report) {
    const CellGetter cells = [](int32_t c, int32_t r) { return Value::number(c + r + 2.0); };
    const std::string text = "SUM(A1:A100)*2 + IF(B1>0, C1, D1) - 3.5E2 / E1";
    auto say = [&](const std::string& line) {
        // substr stops at the end of a shorter line, so only longer ones are cut.
        if (report) *report = line.substr(0, 159);
    };
    const uint64_t before = lex_pass_count();
    const EvalResult first = evaluate_formula(text, cells);
    if (!first.ok) {
        say("first evaluate failed: " + first.error_text);
        return false;
    }
    for (int i = 1; i < 5000; ++i) {
        const EvalResult r = evaluate_formula(text, cells);
        if (!r.ok) {
            say("iteration evaluate failed");
            return false;
        }
        // The number is compared only for numeric results; for other kinds a matching kind is
        // enough.
        if (r.value.kind != first.value.kind || (r.value.is_number() && r.value.num != first.value.num)) {
            say("result diverged across iterations");
            return false;
        }
    }
    FormulaRefs refs;
    std::string error;
    if (!analyze_formula(text, refs, error)) {
        say("analyze failed: " + error);
        return false;
    }
    const uint64_t passes = lex_pass_count() - before;
    const bool pass = passes <= 1;
    char line[256];
    std::snprintf(line, sizeof line,
                  "recalc memoization: %d evaluate + 1 analyze over 1 formula -> %llu lex pass(es) (want <=1) : %s",
                  5000, static_cast<unsigned long long>(passes), pass ? "PASS" : "FAIL");
    say(line);
    return pass;
}

}  // namespace kestova::compute::internal
