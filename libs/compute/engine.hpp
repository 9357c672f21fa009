// The evaluation context of the formula engine: an evaluating recursive-descent parser over a
// token vector, the host callbacks it reads cells and names through, the analysis record, and
// the argument services the built-in functions read their arguments with.
//
// An Engine lives for one evaluation (or one argument, in a child Engine). A parse failure is
// recorded once (the first message wins) and parsing goes on; everything else travels as error
// Values. Only the tokenizer throws; the entry points catch it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tokens.hpp"
#include "value.hpp"

namespace kestova::compute::internal {

// Nesting of evaluation: levels 5 and 6 of the parser each count one, a measure or context
// expression sixteen.
inline constexpr int32_t kMaxDepth = 256;

// ---- Analysis record -----------------------------------------------------------------------

struct CellRef {
    int32_t col = 0;  // zero-based
    int32_t row = 0;
    std::string sheet;  // as written; empty for the formula's own sheet
};

// A rectangle read as a whole (corners ordered). Ranges are recorded as one entry, never as
// their cells, so a whole column costs one record.
struct RangeRef {
    int32_t first_col = 0;
    int32_t first_row = 0;
    int32_t last_col = 0;
    int32_t last_row = 0;
    std::string sheet;
};

struct FormulaRefs {
    std::vector<CellRef> cells;    // single cells, in the order met, duplicates kept
    std::vector<RangeRef> ranges;  // ranges, in the order met
    std::vector<std::string> names;
    bool is_volatile = false;
};

// ---- Host callbacks ------------------------------------------------------------------------

// What the cell-information provider answers; only carried by this layer.
struct CellInfo {
    bool found = false;
    bool has_formula = false;
    std::string formula;
    std::string spare_text;
    int32_t sheet_index = 1;
    int32_t sheet_count = 1;
    double column_width = 8.43;
    double spare_number = 0.0;
    std::string number_format = "G";
    std::string file_name;
};

using CellGetter = std::function<Value(int32_t col, int32_t row)>;
using SheetCellGetter = std::function<Value(const std::string& sheet, int32_t col, int32_t row)>;
// Answers "#NAME?" for a name it does not know.
using NameGetter = std::function<Value(const std::string& name, int32_t col, int32_t row)>;
using CellInfoGetter =
    std::function<CellInfo(const std::string& sheet, int32_t col, int32_t row, bool current)>;
// (service, argument text, option text) to the answer.
// The non-empty cells of a rectangle in column-major order, for aggregates over large ranges.
// False when the host cannot enumerate them; the rectangle is then read cell by cell.
using RangeScanner = std::function<bool(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2,
                                        int32_t r2, std::vector<Value>& out)>;
// The numbers of a rectangle's non-empty cells read in place, for aggregates over large ranges:
// appended to `numbers` in column-major order exactly as the RangeScanner's values would give
// them (`text_as_zero` the A rule of push_value_a, else numbers only and an error stops), with
// the first error met in `error`. False when the host cannot read the rectangle so; the
// RangeScanner or the cells are read then.
using NumberScanner = std::function<bool(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                         bool text_as_zero, std::vector<double>& numbers, Value& error)>;
// A run of numbers read in place from the host's storage; valid for the evaluation.
struct NumberSpan {
    const double* first = nullptr;
    size_t count = 0;
};
// The numbers of a rectangle's non-empty cells as runs read in place, in the NumberScanner's
// order, when every non-empty cell of it is a number; false when the host cannot give them so
// (the NumberScanner or the cells are read then). For aggregates that only add, count or
// compare their numbers.
using NumberSpanScanner = std::function<bool(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                             std::vector<NumberSpan>& spans)>;
// The cells of a rectangle appended to `out` row by row, each exactly as the cell getter (or, with
// a sheet name, the other-sheet getter) gives it, read along the host's occupied cells instead of
// one lookup a cell; false when the host cannot read the rectangle so (it is then read cell by
// cell). For array functions and lookups over large references.
using BlockReader = std::function<bool(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                       std::vector<Value>& out)>;
// The last row of the rectangle that may hold a cell (r1 - 1 when none may), from the host's
// occupied cells: every cell of a later row reads as the cell of the same column in the
// rectangle's last row does, so those rows are read as one uniform tail; r2 when the host cannot
// tell.
using BlockExtent = std::function<int32_t(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2)>;
// Aggregates read a reference of more cells than this through the RangeScanner when there is
// one, and are then not bound by kMaxRangeCells.
inline constexpr int64_t kSparseReadCells = 4096;
using HostServiceFn =
    std::function<Value(const std::string& kind, const std::string& text, const std::string& payload)>;
// The formula (without "=") a defined name stands for; false for a name defined otherwise or not
// at all (the name getter is asked then).
using NameFormulaGetter = std::function<bool(const std::string& name, std::string& formula)>;
// The spill anchored at a cell (sheet empty for the formula's own): its last column and row;
// false when the cell anchors no spill.
using SpillGetter = std::function<bool(const std::string& sheet, int32_t col, int32_t row, int32_t& last_col,
                                       int32_t& last_row)>;

// The data model seen through five callbacks, each possibly missing.
struct ModelResolver {
    std::function<int32_t(const std::string& table)> table_rows;
    std::function<int32_t(const std::string& table, const std::string& column)> column_index;
    std::function<Value(const std::string& table, int32_t row, int32_t column)> table_cell;
    std::function<bool(const std::string& a, const std::string& b, std::string& column_a,
                       std::string& column_b)>
        related_columns;
    std::function<std::string(const std::string& measure)> measure_expression;

    bool any() const {
        return table_rows || column_index || table_cell || related_columns || measure_expression;
    }
};

// ---- Data-model filter context ------------------------------------------------------------
// The filters that decide which rows of a model table count. Collections are never changed once
// an Engine holds them: a function that adds filters copies the one it extends.

// A row passes when the text of its cell in `column`, lower-cased, equals `value` (both lower case).
struct ValueFilter {
    std::string column;
    std::string value;
};
// A row passes when its cell in `column` is a number whose floor lies in [start, end].
struct DateFilter {
    std::string column;
    double start = 0.0;
    double end = 0.0;
};
// A row of `table` passes when the expression (tokens without their end token) is true for it.
struct RowPredicate {
    std::string table;
    TokenVector tokens;
};
struct ValueFilterSet {
    std::vector<ValueFilter> items;
};
struct DateFilterSet {
    std::vector<DateFilter> items;
};
// Keys of removed filters (US is the byte 0x1F): table US column, table US "*" for the whole
// table, and table US "+" column for a column ALLEXCEPT keeps.
struct ClearedFilterSet {
    std::set<std::string> keys;
};
struct RowPredicateSet {
    std::vector<RowPredicate> items;
};

struct FilterState {
    std::shared_ptr<const ValueFilterSet> value_filters;
    std::shared_ptr<const DateFilterSet> date_filters;
    std::shared_ptr<const ClearedFilterSet> cleared_filters;
    std::shared_ptr<const RowPredicateSet> row_predicates;
};

// One token list per argument, without commas and the closing ")".
using Args = std::vector<TokenVector>;

class Engine {
public:
    TokenVector own_tokens;
    SharedTokens shared_tokens;
    // The vector being parsed. It ends with an End token, or, for a child parsing an argument
    // list in place, the position stops one past its last token, where cur() is End.
    const TokenVector* tokens = &own_tokens;
    uint64_t pos = 0;
    const CellGetter* cell_getter = nullptr;  // null: analysis mode
    const SheetCellGetter* sheet_cell_getter = nullptr;
    const NameGetter* name_getter = nullptr;
    const CellInfoGetter* cell_info_getter = nullptr;
    const ModelResolver* resolver = nullptr;
    const HostServiceFn* host_service = nullptr;
    const RangeScanner* range_scanner = nullptr;
    const NumberScanner* number_scanner = nullptr;
    const NumberSpanScanner* span_scanner = nullptr;
    const BlockReader* block_reader = nullptr;
    const BlockExtent* block_extent = nullptr;
    const SpillGetter* spill_getter = nullptr;
    const NameFormulaGetter* name_formula_getter = nullptr;
    int32_t cur_col = -1;
    int32_t cur_row = -1;
    std::string row_table;
    int32_t row_index = -1;
    FilterState filters;
    FormulaRefs* refs = nullptr;
    bool ok = true;
    std::string error;
    int32_t depth = 0;
    std::shared_ptr<Scope> scope;
    // Set for a cell's own formula, whose result goes to the spill writer: a call that is the
    // whole formula may then give a compact array of numbers. Never inherited by child engines.
    bool compact_result_allowed = false;

    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Token stream and failure ----
    void set_tokens(SharedTokens shared);
    // The current token; past the end of a vector without an End token (an argument list
    // parsed in place), an End token.
    const Tok& cur() const { return pos < tokens->size() ? (*tokens)[pos] : end_token(); }
    static const Tok& end_token();
    const Tok& peek(uint64_t ahead) const;
    bool at_op(const char* op) const { return cur().kind == TokKind::Op && cur().text == op; }
    void advance();
    void fail(const std::string& message);

    // ---- The evaluator, lowest precedence first ----
    Value parse_comparison();
    Value parse_concat();
    Value parse_additive();
    Value parse_multiplicative();
    Value parse_power();
    Value parse_primary();

    // ---- References, names and calls ----
    Value ref_value(const std::string& sheet, int32_t col, int32_t row);
    // Reads one cell through the getters without recording it.
    Value read_cell(const std::string& sheet, int32_t col, int32_t row);
    // Appends the rectangle row by row, as read_cell would give each cell: in one read through the
    // BlockReader for a large rectangle when there is one, else cell by cell. The caller has
    // checked the rectangle against kMaxRangeCells.
    void read_block(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2, std::vector<Value>& out);
    Value cell_value(int32_t col, int32_t row) { return ref_value(std::string(), col, row); }
    // The whole spill anchored at the cell (A1#); "#REF!" when it anchors none.
    Value spill_value(const std::string& sheet, int32_t col, int32_t row);
    Value parse_name();
    Value name_value(const std::string& name);
    // A defined name's formula, evaluated where the name is used (its own references read from
    // there) but without the LET names around it; "#VALUE!" when it is not one expression.
    Value eval_name_formula(const std::string& formula);
    bool measure_value(const std::string& name, Value& out);
    bool row_context_value(const std::string& name, Value& out);
    bool column_arg(const TokenVector& tokens, std::string& table, std::string& column);
    Value host_call(const std::string& kind, const std::string& text, const std::string& payload);

    // ---- Data-model operations (model/) ----
    // Whether the filters on table.column are removed (a column kept by ALLEXCEPT never is).
    bool is_filter_cleared(const std::string& table, const std::string& column) const;
    // Whether a row of the table passes the value filters, date filters and row predicates.
    bool row_passes_filters(const std::string& table, int32_t row);
    // The predicate evaluated for the row, without filters, sixteen levels deeper.
    bool row_predicate_holds(const RowPredicate& predicate, int32_t row);
    // The floor of the smallest and largest dates of the column over the rows that pass the
    // filters; false when there is none. Blank cells are no dates.
    bool column_date_range(const std::string& table, const std::string& column, double& min, double& max);
    // ALL, ALLEXCEPT or FILTER as a CALCULATE filter argument (see filter_arguments.cpp).
    bool table_filter_arg(const TokenVector& arg, ClearedFilterSet& cleared, RowPredicateSet& predicates,
                          Value& error, bool& recognised);
    Value calculate(const Args& args);
    Value related(const Args& args);
    Value total_ytd(const Args& args);
    Value total_to_date(const Args& args, const std::string& name, char unit);
    Value iterate_rows(const std::string& name, const Args& args);
    // A measure evaluated under extra value filters and row predicates on top of this Engine's.
    Value measure_under_filters(const std::string& measure_key, const std::vector<ValueFilter>& extra_values,
                                const std::vector<RowPredicate>& extra_predicates);
    // What the cell-information provider knows of a cell (sheet empty for the formula's own;
    // `current` when no reference was given); the CellInfo defaults without a provider.
    CellInfo cell_info(const std::string& sheet, int32_t col, int32_t row, bool current) const;
    // Reads the rectangle of a range, row-major, as one Value; "#NUM!" above kMaxRangeCells.
    Value range_value(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2);
    // The same, with rows past the host's occupied ones as a blank uniform tail (ArrayData::tail).
    Value range_value_with_tail(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2);

    // ---- Arguments ----
    // A reference argument is exactly one Ref, or Ref Colon Ref; its sheet is the first token's.
    // Such arguments are read cell by cell through the getters; anything else is evaluated.
    // A reference above kMaxRangeCells cells is never read: see each reader for its answer.

    // From the token after a call's "(" past its ")": one list per argument. F() has none,
    // F(,) two empty ones. Without ")" fails "expected )" and returns what it collected.
    Args split_args();
    // The same over all remaining tokens (no ")" expected, no failure).
    Args split_inner_args();
    // Argument i evaluated; empty when i is past the end. An array keeps its uniform tail: callers
    // read its first element or hand it on as their result, never walk its `values`.
    Value arg_value(const Args& args, size_t i);
    // eval_arg keeping an array's uniform tail, for readers that know of tails.
    Value eval_arg_with_tail(const TokenVector& arg);
    // The same keeping an array's run too (ArrayData::runs), for readers that know of runs.
    Value eval_arg_with_runs(const TokenVector& arg);
    // Argument i as a number: `fallback` when absent, 0 when present but empty; false with the
    // argument's error or "#VALUE!" in err.
    bool arg_number(const Args& args, size_t i, double fallback, double& out, Value& err);
    std::string arg_text(const Args& args, size_t i);
    // Row-major. A reference argument's cells as they are; an oversized one gives 1 x 1 "#NUM!";
    // false only when a reference text is no cell.
    bool eval_array_arg(const TokenVector& arg, ArrayData& out);
    // The same keeping uniform tails (ArrayData::tail), for functions that read them.
    bool eval_array_arg_with_tail(const TokenVector& arg, ArrayData& out);
    // The same keeping a run too (ArrayData::runs), for functions that read runs.
    bool eval_array_arg_with_runs(const TokenVector& arg, ArrayData& out);
    // Row-major cells of a reference argument appended; false (nothing appended) for anything
    // else, including a range above kMaxRangeCells (callers answer "#NUM!" for that one).
    bool range_values(const TokenVector& arg, std::vector<Value>& out);
    // Numbers of all arguments, references column by column, arrays row by row. Returns empty,
    // or the first error met: a cell's or element's error, "#VALUE!" for a scalar argument that
    // is no number, "#REF!" for a bad reference text, "#NUM!" for an oversized range.
    Value collect_numbers(const Args& args, std::vector<double>& out);
    // The same, but the zeros of an array's repeated rows (a whole column's tail: A:A*2 past the
    // used rows) are counted in `repeated_zeros` instead of appended, so a sum or a count of a
    // whole column's result costs the used rows only.
    Value collect_numbers_counting_zeros(const Args& args, std::vector<double>& out, int64_t& repeated_zeros);
    // The same with text counting as 0 (push_value_a decides for each cell and element).
    Value collect_numbers_a(const Args& args, std::vector<double>& out);
    // Records a reference argument (one cell, or one rectangle), or walks any other argument
    // so that its references are recorded. In evaluation mode the cells are read and dropped.
    void record_refs(const TokenVector& arg);

    // ---- Child evaluations ----
    Value eval_arg(const TokenVector& arg);
    Value eval_measure(const std::string& expression);
    Value eval_in_context(const TokenVector& tokens, FilterState filters);

    // ---- The built-in dispatcher ----
    Value apply(const std::string& name, const Args& args);
    // True while the function being applied is the whole formula of an engine that allows a
    // compact result: nothing else reads what it gives (see ArrayData::numbers). Every engine
    // below (arguments, names, lambdas) is a child, which never allows one.
    bool compact_result_wanted() const { return compact_call_; }

private:
    friend Value call_lambda(Engine& e, const LambdaData& fn, const std::vector<Value>& args);
    void inherit_context(const Engine& parent);
    Value parse_array_constant();
    Value parse_reference();
    bool compact_candidate_ = false;  // the name being read is the first token
    bool compact_call_ = false;
};

// Raises an Engine's depth for one evaluator level and lowers it again on every way out.
class DepthGuard {
public:
    explicit DepthGuard(Engine& e) : e_(e) { ++e_.depth; }
    ~DepthGuard() { --e_.depth; }
    bool too_deep() const { return e_.depth > kMaxDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    Engine& e_;
};

// ---- Entry points ----------------------------------------------------------------------------

struct EvalResult {
    bool ok = false;
    Value value;
    std::string error_text;
};

// Evaluates formula text (without "="). Column and row are the cell evaluated, -1 outside one.
// Empty callables leave their slot unset. The callables are borrowed for the call only.
EvalResult evaluate_formula(const std::string& text, const CellGetter& cells,
                            const SheetCellGetter& sheet_cells, const NameGetter& names,
                            int32_t col, int32_t row, const CellInfoGetter& cell_info,
                            const ModelResolver& resolver, const HostServiceFn& host_service);

// The same with a RangeScanner (may be empty).
EvalResult evaluate_formula(const std::string& text, const CellGetter& cells,
                            const SheetCellGetter& sheet_cells, const NameGetter& names,
                            int32_t col, int32_t row, const CellInfoGetter& cell_info,
                            const ModelResolver& resolver, const HostServiceFn& host_service,
                            const RangeScanner& scanner);

// The same over tokens already lexed (a sheet keeps each formula's tokens with its cell). With an
// extent, whole-column reads past the occupied rows are uniform tails; the result keeps its tail
// only when `keep_tail` (the sheet's spill writer reads tails), which also lets a generator that
// is the whole formula give a compact array (ArrayData::numbers).
EvalResult evaluate_tokens(SharedTokens tokens, const CellGetter& cells, const SheetCellGetter& sheet_cells,
                           const NameGetter& names, int32_t col, int32_t row, const CellInfoGetter& cell_info,
                           const ModelResolver& resolver, const HostServiceFn& host_service,
                           const RangeScanner& scanner, const NumberScanner* numbers = nullptr,
                           const NumberSpanScanner* spans = nullptr, const BlockReader* blocks = nullptr,
                           const BlockExtent* extent = nullptr, bool keep_tail = false,
                           const SpillGetter* spill = nullptr, const NameFormulaGetter* name_formulas = nullptr);

// Convenience for callers with only a cell getter.
EvalResult evaluate_formula(const std::string& text, const CellGetter& cells);

// Records the cells, ranges, names and volatility of a formula without evaluating it. False
// with the first failure message when the text does not parse completely.
bool analyze_formula(const std::string& text, FormulaRefs& refs, std::string& error);
// The same over tokens already lexed.
bool analyze_tokens(SharedTokens tokens, FormulaRefs& refs, std::string& error);

// Self-check helpers: evaluate with only a cell getter at no cell. The number of an ok numeric
// result; for the element form, the number at (row, col) of an array result, or of a scalar
// result when row and col are both 0.
bool selftest_eval_number(const CellGetter& cells, const std::string& text, double& out);
bool selftest_eval_element(const CellGetter& cells, const std::string& text, int32_t row,
                           int32_t col, double& out);

// ---- Small shared helpers ----------------------------------------------------------------------

// A1 text (letters of either case, then digits, nothing else) to zero-based column and row;
// at most XFD1048576, row 0 refused.
bool parse_cell_ref(std::string_view text, int32_t& col, int32_t& row);
bool is_single_reference(const TokenVector& arg);
bool is_simple_range(const TokenVector& arg);
// An argument that is exactly a name, a structured reference or a spill reference (A1#): it
// stands for cells, though it evaluates to their values.
bool stands_for_cells(const TokenVector& arg);
bool is_comparison_operator(const std::string& op);
// Functions whose result may differ between two calls with the same arguments.
bool is_volatile_name(const std::string& name);
// An upper-cased function name without the prefixes workbook files store some functions with
// (_XLFN. and _XLWS., as in _XLFN._XLWS.SORT): the name the functions are known by.
std::string bare_function_name(const std::string& name);
// Whether calls of the lambda with equal arguments give equal results: no volatile function in
// its body or in the lambdas it captured.
bool lambda_is_pure(const LambdaData& fn);
// The same value: kind, flags, the number's bits and the text; arrays and lambdas only when shared.
bool same_value(const Value& a, const Value& b);
bool is_leap_year(int32_t year);
std::string cell_address_text(int32_t col, int32_t row);
double positive_infinity();

inline size_t arg_count(const Args& args) { return args.size(); }
std::string token_sheet(const TokenVector& arg);
// Corners of a reference argument, ordered per axis; false for anything else.
bool ref_bounds(const Engine& e, const TokenVector& arg, int32_t& c1, int32_t& r1, int32_t& c2,
                int32_t& r2);
// Cells of a rectangle, computed without overflow.
inline int64_t range_cell_count(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    return (static_cast<int64_t>(c2) - c1 + 1) * (static_cast<int64_t>(r2) - r1 + 1);
}
bool split_table_column(const std::string& text, std::string& table, std::string& column);
bool parse_month_day(const std::string& text, int32_t& month, int32_t& day);
Value push_value_a(std::vector<double>& out, const Value& v);
std::string host_arg_text(const Args& args, Value& first_error, Engine& e, size_t i);

// ---- Postfix percent -------------------------------------------------------------------------

// Divides by 100 for every "%" at the Engine's position, advancing past each.
Value apply_postfix_percent(Engine& e, Value v);

// ---- LET, LAMBDA, GROUPBY and PIVOTBY ------------------------------------------------------------
// Each installs its own copy of the scope for the time of its work and puts the previous one
// back on every way out; a lambda keeps a snapshot of the scope it was defined in.

// LET(name, value, ..., calculation). An error value ends the LET at once.
Value eval_let(Engine& e, const Args& args);
// LAMBDA(param, ..., [optional], ..., body): a Lambda value; the body is not evaluated.
Value define_lambda(Engine& e, const Args& args);
// Calls a lambda with argument values: "#VALUE!" for a wrong count (nothing recorded), "#NUM!"
// above kMaxDepth; omitted optional parameters are bound to Value::omitted(). The body runs in
// a child Engine one level deeper whose scope is the captured one plus the parameters.
Value call_lambda(Engine& e, const LambdaData& fn, const std::vector<Value>& args);
// Evaluates the argument lists in order (the first error is the result) and calls the lambda;
// in analysis mode records the arguments instead.
Value call_named_lambda(Engine& e, const Value& lambda, const Args& args);
// GROUPBY or PIVOTBY, by name.
Value eval_groupby(Engine& e, const std::string& name, const Args& args);
// While v is a Lambda and "(" follows, calls it with the argument list that follows.
Value apply_lambda_calls(Engine& e, Value v);

}  // namespace kestova::compute::internal
