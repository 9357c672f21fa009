// Recording the references, names and volatility of a formula without evaluating it.
#include <algorithm>
#include <exception>

#include "engine.hpp"

namespace kestova::compute::internal {

bool analyze_formula(const std::string& text, FormulaRefs& refs, std::string& error) {
    try {
        return analyze_tokens(tokenize_cached(text), refs, error);
    } catch (const std::exception& ex) {
        error = ex.what();
    }
    return false;
}

bool analyze_tokens(SharedTokens tokens, FormulaRefs& refs, std::string& error) {
    try {
        Engine e;
        e.set_tokens(std::move(tokens));
        e.refs = &refs;
        e.parse_comparison();
        if (e.cur().kind != TokKind::End) e.fail("trailing tokens");
        if (e.ok) return true;
        error = e.error;
    } catch (const std::exception& ex) {
        error = ex.what();
    }
    return false;
}

void Engine::record_refs(const TokenVector& arg) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (ref_bounds(*this, arg, c1, r1, c2, r2)) {
        const std::string& sheet = arg[0].sheet;
        if (c1 == c2 && r1 == r2 && arg.size() == 1) {
            ref_value(sheet, c1, r1);
            return;
        }
        if (refs) refs->ranges.push_back(RangeRef{c1, r1, c2, r2, sheet});
        // Evaluation mode reads the cells and drops them, as a read of the argument would;
        // a range above the cap is not read at all.
        if (!cell_getter || range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) return;
        for (int32_t c = c1; c <= c2; ++c)
            for (int32_t r = r1; r <= r2; ++r) read_cell(sheet, c, r);
        return;
    }
    eval_arg(arg);
}

}  // namespace kestova::compute::internal
