/*
 * Adds a column whose cells are computed by a named function from each row's columns and from
 * literals. add_function_column looks up the function, checks the arguments, evaluates each row
 * into a separate list and only then changes the table, so a refused call leaves headers and rows
 * as they were. Evaluation goes by numeric id, with list and date functions in helpers of their
 * own. The ids in the table, the range tests and the switches have to change together.
 */
#include "column_functions.hpp"

#include <cmath>
#include <string>

#include "dates.hpp"
#include "eval_budget.hpp"
#include "number_summary.hpp"
#include "numbers.hpp"
#include "step_list.hpp"
#include "text_helpers.hpp"

namespace kestova::query {
namespace {

// Each entry has its id, full and short name, and the least and most arguments, -1 meaning no
// upper limit. Names are compared with a lower-cased input, so they must be lower case here.
constexpr ColumnFunctionInfo kFunctions[] = {
    {0, "text.upper", "upper", 1, 1},
    {1, "text.lower", "lower", 1, 1},
    {2, "text.proper", "proper", 1, 1},
    {3, "text.trim", "trim", 1, 1},
    {4, "text.clean", "clean", 1, 1},
    {5, "text.length", "length", 1, 1},
    {6, "text.start", "start", 2, 2},
    {7, "text.end", "end", 2, 2},
    {8, "text.middle", "middle", 2, 3},
    {9, "text.combine", "combine", 2, 3},
    {10, "text.replace", "replace", 3, 3},
    {11, "text.contains", "contains", 2, 2},
    {12, "number.round", "round", 1, 2},
    {13, "number.rounddown", "rounddown", 1, 2},
    {14, "number.roundup", "roundup", 1, 2},
    {15, "number.abs", "abs", 1, 1},
    {16, "number.sign", "sign", 1, 1},
    {17, "number.mod", "mod", 2, 2},
    {18, "number.integerdivide", "integerdivide", 2, 2},
    {19, "number.power", "power", 2, 2},
    {20, "number.from", "from", 1, 1},
    {21, "date.year", "year", 1, 1},
    {22, "date.month", "month", 1, 1},
    {23, "date.day", "day", 1, 1},
    {24, "date.quarter", "quarter", 1, 1},
    {25, "date.dayofweek", "dayofweek", 1, 1},
    {26, "date.dayofyear", "dayofyear", 1, 1},
    {27, "list.sum", "sum", 1, -1},
    {28, "list.average", "average", 1, -1},
    {29, "list.min", "min", 1, -1},
    {30, "list.max", "max", 1, -1},
    {31, "list.count", "count", 1, -1},
};

// Goes into step.kind; the id 31 of list.count belongs to a separate numbering.
constexpr int32_t kKindFunctionColumn = 31;

// Reads one call's arguments for one row, each from a column or a literal, as text or number. It
// keeps references, so both constructor arguments must outlive it. An index past the count reads
// as empty text or 0, which lets a function ask for an optional argument without checking.
class Arguments {
public:
    Arguments(const FunctionColumnArgs& args, const Row& row) : args_(args), row_(row) {}

    int32_t count() const { return args_.count; }
    // List functions take columns whatever the flags say. For the others, a null flag array makes
    // each argument a literal.
    bool is_column(int32_t i) const {
        return is_list_column_function(args_.id) || (args_.is_column && args_.is_column[i] != 0);
    }
    // Does not check i against the count; text() and number() do so before they call it.
    const QueryCell* cell(int32_t i) const { return args_.columns ? cell_at(row_, args_.columns[i]) : nullptr; }

    std::string text(int32_t i) const {
        if (i >= args_.count) return std::string();
        if (is_column(i)) {
            const QueryCell* c = cell(i);
            return c ? c->text : std::string();
        }
        const char* literal = args_.literals ? args_.literals[i] : nullptr;
        return literal ? literal : "";
    }

    double number(int32_t i) const {
        if (i >= args_.count) return 0;
        if (is_column(i)) {
            const QueryCell* c = cell(i);
            if (!c) return 0;
            if (c->is_number) return c->number;
            // Text that is not a number reads as 0, for columns and literals alike, so abs of "x"
            // is 0 and not empty.
            return parse_number_strict(c->text).value_or(0.0);
        }
        const char* literal = args_.literals ? args_.literals[i] : nullptr;
        return literal ? parse_number_strict(literal).value_or(0.0) : 0.0;
    }

    int32_t count_arg(int32_t i) const { return truncate_to_int32(number(i)); }

private:
    const FunctionColumnArgs& args_;
    const Row& row_;
};

QueryCell from_number(double x) { return number_cell(x); }

QueryCell eval_list(int32_t id, const Arguments& a) {
    NumberSummary collected;
    int64_t counted = 0;
    for (int32_t i = 0; i < a.count(); ++i) {
        const QueryCell* c = a.cell(i);
        // Absent and empty cells are skipped, but other text still counts: 2, "x", "" and 4 give
        // count 3, sum 6 and average 3.
        if (!c || c->text.empty()) continue;
        ++counted;
        if (c->is_number) collected.add(c->number);
    }
    // Answered before the test for numbers, because a count is due even when no cell is numeric.
    if (id == 31) return from_number(static_cast<double>(counted));
    if (collected.count() == 0) return QueryCell{};
    switch (id) {
        case 27: return from_number(collected.sum());
        case 28: return from_number(collected.mean());
        case 29: return from_number(collected.min());
        default: return from_number(collected.max());
    }
}

QueryCell eval_date(int32_t id, const Arguments& a) {
    int32_t y = 0, m = 0, d = 0;
    // Text that does not parse as a date gives the empty cell for each of the date functions.
    if (!parse_function_date(a.text(0), y, m, d)) return QueryCell{};
    switch (id) {
        case 21: return from_number(y);
        case 22: return from_number(m);
        case 23: return from_number(d);
        // Integer division: month 8 gives 7 / 3 + 1 = 3.
        case 24: return from_number((m - 1) / 3 + 1);
        case 25: return from_number(iso_weekday(y, m, d));
        default: return from_number(day_of_year(y, m, d));
    }
}

std::string replace_checked(const std::string& text, const std::string& find, const std::string& replacement) {
    // An empty search text would keep the counting loop below at the same place forever.
    if (find.empty()) return text;
    // Many short matches with a long replacement can ask for far more than the cell held.
    if (replacement.size() > find.size()) {
        uint64_t matches = 0;
        for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + find.size())) ++matches;
        // Each match adds the difference in length: 5 bytes with 2 matches of 1 byte, replaced by
        // 4 bytes, give 5 + 2 * 3 = 11.
        const uint64_t size = text.size() + matches * (replacement.size() - find.size());
        // Thrown before the large text is built; add_function_column turns it into an ordinary
        // error.
        if (size > EvalBudget::kTextBytes) throw BudgetExceeded{};
    }
    return replace_all_text(text, find, replacement);
}

}  // namespace

// The result points into the static table, so it stays valid and is not to be freed.
const ColumnFunctionInfo* lookup_column_function(std::string_view name) {
    const std::string lowered = to_lower(name);
    for (const auto& f : kFunctions)
        if (lowered == f.full_name || lowered == f.short_name) return &f;
    return nullptr;
}

bool is_list_column_function(int32_t id) { return id >= 27 && id <= 31; }

double round_to_digits(double x, int32_t digits) {
    // The limits keep the scale between 1e-15 and 1e15 and bound the loop below.
    if (digits < -15) digits = -15;
    if (digits > 15) digits = 15;
    double scale = 1;
    for (int32_t i = 0; i < std::abs(digits); ++i) scale *= 10;
    if (digits < 0) scale = 1 / scale;
    const double v = x * scale;
    // Halves go away from zero, because the rounding is done on the absolute value: -2.5 with 0
    // digits becomes floor(3.0) = 3, then -3. Negative digits round left of the point: 1260 with
    // -2 becomes 12.6, then 13, then 1300.
    return std::floor(std::fabs(v) + 0.5) * (v < 0 ? -1 : 1) / scale;
}

double round_toward_to_digits(double x, int32_t digits, bool upward) {
    if (digits < -15) digits = -15;
    if (digits > 15) digits = 15;
    double scale = 1;
    for (int32_t i = 0; i < std::abs(digits); ++i) scale *= 10;
    if (digits < 0) scale = 1 / scale;
    // Up means towards positive infinity, not away from zero: -2.5 gives -2 upward and -3
    // downward.
    return (upward ? std::ceil(x * scale) : std::floor(x * scale)) / scale;
}

QueryCell eval_function_column(const FunctionColumnArgs& args, const Row& row) {
    const Arguments a(args, row);
    const int32_t id = args.id;
    // The list and date ids leave here, so the switch below has no cases for them.
    if (is_list_column_function(id)) return eval_list(id, a);
    if (id >= 21 && id <= 26) return eval_date(id, a);
    switch (id) {
        case 0: return make_cell(to_upper(a.text(0)));
        case 1: return make_cell(to_lower(a.text(0)));
        case 2: return make_cell(proper_case(a.text(0)));
        case 3: return make_cell(trim_whitespace(a.text(0)));
        case 4: return make_cell(clean_text(a.text(0)));
        // Counts bytes, so a letter of two bytes adds 2.
        case 5: return from_number(static_cast<double>(a.text(0).size()));
        case 6:
        case 7: {
            const std::string text = a.text(0);
            const int32_t n = a.count_arg(1);
            // With this and the next test, n lies between 1 and the size less 1, so the
            // subtraction for the end of the text cannot wrap.
            if (n <= 0) return QueryCell{};
            if (static_cast<size_t>(n) >= text.size()) return make_cell(text);
            return make_cell(id == 6 ? text.substr(0, static_cast<size_t>(n)) : text.substr(text.size() - static_cast<size_t>(n)));
        }
        case 8: {
            const std::string text = a.text(0);
            // Positions start at 0 and a negative one reads as 0: "abcdef" with start 2 and length
            // 3 gives "cde".
            const int64_t start = std::max<int32_t>(0, a.count_arg(1));
            if (start >= static_cast<int64_t>(text.size())) return QueryCell{};
            std::string rest = text.substr(static_cast<size_t>(start));
            if (a.count() > 2) {
                const int32_t length = a.count_arg(2);
                // A negative length, or one beyond the rest, leaves the rest whole.
                if (length >= 0 && static_cast<size_t>(length) <= rest.size()) rest.resize(static_cast<size_t>(length));
            }
            return make_cell(std::move(rest));
        }
        // The third argument is the separator and goes in the middle: "a", "b", "-" give "a-b".
        // When absent it reads as empty.
        case 9: return make_cell(a.text(0) + a.text(2) + a.text(1));
        case 10: return make_cell(replace_checked(a.text(0), a.text(1), a.text(2)));
        // Case is folded on both sides. An empty search text is found in any text and gives "1".
        case 11: return make_cell(to_lower(a.text(0)).find(to_lower(a.text(1))) != std::string::npos ? "1" : "0");
        case 12: return from_number(round_to_digits(a.number(0), a.count() > 1 ? a.count_arg(1) : 0));
        case 13:
        case 14: return from_number(round_toward_to_digits(a.number(0), a.count() > 1 ? a.count_arg(1) : 0, id == 14));
        case 15: return from_number(std::fabs(a.number(0)));
        case 16: {
            const double x = a.number(0);
            return from_number(x < 0 ? -1 : x > 0 ? 1 : 0);
        }
        case 17: {
            const double divisor = a.number(1);
            // Also reached when the divisor is not a number, since number() then gives 0.
            if (divisor == 0) return QueryCell{};
            // The result takes the sign of the dividend: -7 and 3 give -1.
            return from_number(std::fmod(a.number(0), divisor));
        }
        case 18: {
            const double divisor = a.number(1);
            if (divisor == 0) return QueryCell{};
            // Cuts towards zero: -7 and 2 give -3, not -4.
            return from_number(std::trunc(a.number(0) / divisor));
        }
        case 19: {
            const double p = std::pow(a.number(0), a.number(1));
            // Covers overflow, 0 to a negative power, and a negative base with a fractional
            // exponent.
            if (!std::isfinite(p)) return QueryCell{};
            return from_number(p);
        }
        case 20: {
            // Parses the text itself instead of using number(), so that text which is no number
            // gives the empty cell and not 0.
            const auto value = parse_number_strict(a.text(0));
            return value ? from_number(*value) : QueryCell{};
        }
        default: return QueryCell{};
    }
}

bool add_function_column(kstv_query& q, const char* name, const char* function, const int32_t* arg_is_column,
                         const int32_t* arg_columns, const char* const* arg_literals, int32_t arg_count) {
    if (!name || !*name) return fail(q, "add_function_column: empty name");
    if (!function || !*function) return fail(q, "add_function_column: empty function");
    const ColumnFunctionInfo* info = lookup_column_function(function);
    if (!info) return fail(q, std::string("add_function_column: unknown function '") + function + "'");
    // A negative count becomes 0 and then fails the next check, as each function needs at least
    // one argument.
    if (arg_count < 0) arg_count = 0;
    if (arg_count < info->min_args || (info->max_args >= 0 && arg_count > info->max_args))
        return fail(q, std::string("add_function_column: wrong argument count for '") + function + "'");
    const bool list = is_list_column_function(info->id);
    // The same rule as Arguments::is_column. The two must agree, or evaluation could use a column
    // number that was not checked here.
    auto column_argument = [&](int32_t i) { return list || (arg_is_column && arg_is_column[i] != 0); };
    for (int32_t i = 0; i < arg_count; ++i) {
        if (!column_argument(i)) continue;
        if (!arg_columns) return fail(q, "add_function_column: null column args");
        if (!valid_column(q, arg_columns[i])) return fail(q, "add_function_column: bad column");
    }
    const FunctionColumnArgs args{info->id, arg_count, arg_is_column, arg_columns, arg_literals};
    // Results wait here until each row is done, so that running over the budget midway leaves no
    // row one cell longer than the others.
    std::vector<QueryCell> cells;
    cells.reserve(q.rows.size());
    try {
        for (const Row& row : q.rows) cells.push_back(eval_function_column(args, row));
    } catch (const BudgetExceeded&) {
        return fail(q, "add_function_column: evaluation exceeds memory limit");
    }
    q.headers.push_back(unique_column_name(q.headers, name));
    // cells[r] belongs to row r, because both loops go through q.rows in the same order.
    for (size_t r = 0; r < q.rows.size(); ++r) q.rows[r].push_back(std::move(cells[r]));
    normalize_row_widths(q);

    QueryStep step;
    step.kind = kKindFunctionColumn;
    step.int_a = arg_count;
    std::vector<std::string> pieces;
    for (int32_t i = 0; i < arg_count; ++i) {
        const bool column = column_argument(i);
        // Two entries per argument, the flag and then the column or 0: column 4 followed by a
        // literal gives 1, 4, 0, 0.
        step.int_list.push_back(column ? 1 : 0);
        step.int_list.push_back(column ? arg_columns[i] : 0);
        const char* literal = !column && arg_literals ? arg_literals[i] : nullptr;
        // A column argument adds an empty piece, which keeps piece i matched to argument i.
        pieces.push_back(literal ? literal : "");
    }
    // The step records the names as the caller gave them, not the header made unique above.
    step.text_a = name;
    step.text_b = function;
    step.text_c = join_function_literals(pieces);
    record_step(q, step);
    return true;
}

}  // namespace kestova::query
