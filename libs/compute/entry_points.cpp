// Evaluating whole formulas, arguments, measures and context expressions, and small helpers.
#include <cmath>
#include <exception>
#include <limits>

#include "engine.hpp"

namespace kestova::compute::internal {

namespace {

// Runs token lists through the engine's parser and turns the outcome into a value or an error. The
// evaluate_formula overloads tokenize text and hand over to evaluate_tokens, which fills a
// top-level Engine with pointers to the caller's callbacks, parses one comparison expression and
// requires the tokens to end there. Arguments, measures, names and context expressions follow the
// same path in a short-lived child Engine that first takes its parent's context through
// inherit_context, so overrides must come after that call. The token-shape tests and small text
// and calendar helpers at the end keep no state.
Value finite_or_num(Value v) {
    if (v.is_number() && !std::isfinite(v.num)) return Value::error("#NUM!");
    return v;
}

}  // namespace

// The getters, scanners and resolver are borrowed pointers, so what they point to must outlive the
// child as well. The tokens, ok, error and compact_result_allowed are not taken over: a child's
// failure stays its own until the caller turns it into a value. A new context field on Engine has
// to be added here, or nested evaluation will not see it.
void Engine::inherit_context(const Engine& parent) {
    cell_getter = parent.cell_getter;
    sheet_cell_getter = parent.sheet_cell_getter;
    name_getter = parent.name_getter;
    cell_info_getter = parent.cell_info_getter;
    resolver = parent.resolver;
    host_service = parent.host_service;
    range_scanner = parent.range_scanner;
    number_scanner = parent.number_scanner;
    span_scanner = parent.span_scanner;
    block_reader = parent.block_reader;
    block_extent = parent.block_extent;
    spill_getter = parent.spill_getter;
    name_formula_getter = parent.name_formula_getter;
    cur_col = parent.cur_col;
    cur_row = parent.cur_row;
    row_table = parent.row_table;
    row_index = parent.row_index;
    filters = parent.filters;
    refs = parent.refs;
    depth = parent.depth;
    scope = parent.scope;
}

// Three layers, each stripping one more compact form: eval_arg_with_runs gives the raw result,
// eval_arg_with_tail passes it through without_runs, and this one also through dense_value.
Value Engine::eval_arg(const TokenVector& arg) { return dense_value(eval_arg_with_tail(arg)); }

Value Engine::eval_arg_with_tail(const TokenVector& arg) { return without_runs(eval_arg_with_runs(arg)); }

// An empty argument is a default Value, not an error. The child keeps the parent's depth
// unchanged; the test only stops an engine that is already too deep.
Value Engine::eval_arg_with_runs(const TokenVector& arg) {
    if (arg.empty()) return Value();
    if (depth > kMaxDepth) return Value::error("#NUM!");
    Engine child;
    child.inherit_context(*this);
    child.tokens = &arg;  // parsed in place: cur() is End one past the last token
    Value v = child.parse_comparison();
    if (child.cur().kind != TokKind::End) child.fail("trailing tokens in argument");
    if (!child.ok) return Value::error("#ERROR!");
    return finite_or_num(std::move(v));
}

// Unlike eval_name_formula, this does not catch what the tokenizer throws; the exception unwinds
// to the catch in evaluate_tokens when that began the evaluation.
Value Engine::eval_measure(const std::string& expression) {
    Engine child;
    child.inherit_context(*this);
    // Set after inherit_context, which would otherwise overwrite it. Counting 16 levels per
    // measure makes nested expressions reach kMaxDepth sooner than plain nesting does.
    child.depth = depth + 16;
    child.set_tokens(tokenize_cached(expression));  // a bad measure text ends the whole formula
    Value v = child.parse_comparison();
    if (child.cur().kind != TokKind::End) child.fail("trailing tokens in measure");
    if (!child.ok) return Value::error("#ERROR!");
    return dense_value(std::move(v));
}

Value Engine::eval_name_formula(const std::string& formula) {
    if (depth > kMaxDepth) return Value::error("#NUM!");
    Engine child;
    child.inherit_context(*this);
    // The formula of a name is evaluated without the scope of the place that uses the name.
    child.scope = nullptr;
    child.depth = depth + 16;
    try {
        child.set_tokens(tokenize_cached(formula));
    } catch (const std::exception&) {
        // Only a tokenizing failure is caught here, and like a parse failure below it becomes
        // #VALUE!. An exception thrown during evaluation itself passes on to the caller.
        return Value::error("#VALUE!");
    }
    Value v = child.parse_comparison();
    if (child.cur().kind != TokKind::End) child.fail("trailing tokens in name");
    if (!child.ok) return Value::error("#VALUE!");
    return finite_or_num(std::move(v));
}

// Replaces the filters for this one evaluation. The parent's own filters stay as they were, while
// its row and scope still apply.
Value Engine::eval_in_context(const TokenVector& toks, FilterState new_filters) {
    Engine child;
    child.inherit_context(*this);
    child.filters = std::move(new_filters);
    child.depth = depth + 16;
    child.tokens = &toks;
    Value v = child.parse_comparison();
    if (child.cur().kind != TokKind::End) child.fail("trailing tokens in context expr");
    if (!child.ok) return Value::error("#ERROR!");
    return dense_value(std::move(v));
}

EvalResult evaluate_formula(const std::string& text, const CellGetter& cells,
                            const SheetCellGetter& sheet_cells, const NameGetter& names,
                            int32_t col, int32_t row, const CellInfoGetter& cell_info,
                            const ModelResolver& resolver, const HostServiceFn& host_service) {
    return evaluate_formula(text, cells, sheet_cells, names, col, row, cell_info, resolver,
                            host_service, RangeScanner());
}

EvalResult evaluate_formula(const std::string& text, const CellGetter& cells,
                            const SheetCellGetter& sheet_cells, const NameGetter& names,
                            int32_t col, int32_t row, const CellInfoGetter& cell_info,
                            const ModelResolver& resolver, const HostServiceFn& host_service,
                            const RangeScanner& scanner) {
    SharedTokens tokens;
    try {
        tokens = tokenize_cached(text);
    } catch (const std::exception& ex) {
        // Tokenizing happens before evaluate_tokens and so outside its try block; this catch
        // reports the failure in the same form.
        EvalResult result;
        result.value = Value::error("#ERROR!");
        result.error_text = ex.what();
        return result;
    }
    return evaluate_tokens(std::move(tokens), cells, sheet_cells, names, col, row, cell_info, resolver,
                           host_service, scanner);
}

EvalResult evaluate_tokens(SharedTokens tokens, const CellGetter& cells, const SheetCellGetter& sheet_cells,
                           const NameGetter& names, int32_t col, int32_t row, const CellInfoGetter& cell_info,
                           const ModelResolver& resolver, const HostServiceFn& host_service,
                           const RangeScanner& scanner, const NumberScanner* numbers,
                           const NumberSpanScanner* spans, const BlockReader* blocks,
                           const BlockExtent* extent, bool keep_tail, const SpillGetter* spill,
                           const NameFormulaGetter* name_formulas) {
    EvalResult result;
    try {
        Engine e;
        e.set_tokens(std::move(tokens));
        // Both the pointer and the callable behind it are tested, so an empty callable leaves the
        // engine's field unset. The same holds for the optional callbacks below; only cells is
        // taken without a test.
        if (numbers && *numbers) e.number_scanner = numbers;
        if (spans && *spans) e.span_scanner = spans;
        if (blocks && *blocks) e.block_reader = blocks;
        if (extent && *extent) e.block_extent = extent;
        if (spill && *spill) e.spill_getter = spill;
        if (name_formulas && *name_formulas) e.name_formula_getter = name_formulas;
        e.cell_getter = &cells;
        if (sheet_cells) e.sheet_cell_getter = &sheet_cells;
        if (names) e.name_getter = &names;
        if (cell_info) e.cell_info_getter = &cell_info;
        if (resolver.any()) e.resolver = &resolver;
        if (host_service) e.host_service = &host_service;
        if (scanner) e.range_scanner = &scanner;
        e.cur_col = col;
        e.cur_row = row;
        e.compact_result_allowed = keep_tail;
        Value v = e.parse_comparison();
        if (e.cur().kind != TokKind::End) e.fail("trailing tokens");
        if (e.ok) {
            // ok means the formula parsed to its end, not that it gave a usable result: an
            // overflow to infinity comes back as ok with the value #NUM!. Only a plain number is
            // checked for this, not the elements of an array.
            result.ok = true;
            result.value = finite_or_num(keep_tail ? std::move(v) : dense_value(std::move(v)));
        } else {
            result.value = Value::error("#ERROR!");
            result.error_text = e.error;
        }
    } catch (const std::exception& ex) {
        // Needed because dense_value can run after ok was set to true and may throw.
        result.ok = false;
        result.value = Value::error("#ERROR!");
        result.error_text = ex.what();
    }
    return result;
}

EvalResult evaluate_formula(const std::string& text, const CellGetter& cells) {
    return evaluate_formula(text, cells, SheetCellGetter(), NameGetter(), -1, -1, CellInfoGetter(),
                            ModelResolver(), HostServiceFn());
}

bool selftest_eval_number(const CellGetter& cells, const std::string& text, double& out) {
    const EvalResult r = evaluate_formula(text, cells);
    if (!r.ok || !r.value.is_number()) return false;
    out = r.value.num;
    return true;
}

// A result that is no array counts as one element at row 0, column 0. Array elements are stored
// row by row: with 3 columns, row 1 and column 2 give index 1 * 3 + 2 = 5.
bool selftest_eval_element(const CellGetter& cells, const std::string& text, int32_t row,
                           int32_t col, double& out) {
    const EvalResult r = evaluate_formula(text, cells);
    if (!r.ok) return false;
    if (r.value.is_array() && r.value.arr) {
        const ArrayData& a = *r.value.arr;
        if (row < 0 || col < 0 || row >= a.rows || col >= a.cols) return false;
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(a.cols) + static_cast<size_t>(col);
        // The stored values are checked too, since they may be fewer than rows times columns.
        return i < a.values.size() && to_number(a.values[i], out);
    }
    if (row != 0 || col != 0) return false;
    return to_number(r.value, out);
}

// Judges the token shape alone and evaluates nothing, so a reference in parentheses does not
// count.
bool is_single_reference(const TokenVector& arg) {
    return arg.size() == 1 && arg[0].kind == TokKind::Ref;
}

bool is_simple_range(const TokenVector& arg) {
    return arg.size() == 3 && arg[0].kind == TokKind::Ref && arg[1].kind == TokKind::Colon &&
           arg[2].kind == TokKind::Ref;
}

// A lone Ref token gives false here; is_single_reference covers that case.
bool stands_for_cells(const TokenVector& arg) {
    if (arg.size() == 1) return arg[0].kind == TokKind::Name || arg[0].kind == TokKind::StructRef;
    return arg.size() == 2 && arg[0].kind == TokKind::Ref && arg[1].kind == TokKind::Spill;
}

// 1900 divides by 100 but not by 400, so it is false; 2000 divides by 400 and is true.
bool is_leap_year(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Both indexes are zero-based: column 0, row 0 gives "A1". A negative column leaves the letters
// out, so column -1, row 4 gives "5".
std::string cell_address_text(int32_t col, int32_t row) {
    std::string letters = col >= 0 ? column_letters_from_index(col) : std::string();
    // Widened before adding 1, so the largest 32-bit row does not overflow.
    return letters + std::to_string(static_cast<int64_t>(row) + 1);
}

double positive_infinity() { return std::numeric_limits<double>::infinity(); }

}  // namespace kestova::compute::internal
