/*
 * Adds columns worked out row by row, and drops rows that fail a comparison. The two expression
 * languages share one path: the arguments are checked, the text is parsed once into a tree,
 * evaluate_rows runs that tree on each row, and append_expression_column attaches the resulting
 * cells. The conditional column and the row filter instead prepare the right-hand value once and
 * hand each cell to compare_cell. Headers and rows are changed only after the checks and
 * evaluations have succeeded, and the step is recorded last.
 */
#include "computed_columns.hpp"

#include <cstring>
#include <memory>

#include "expr_language.hpp"
#include "mlang.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

// Stored in QueryStep::kind, so the numbers must stay distinct. The kind decides how the other
// fields of a step are read: text_a is the operator in a filter step but the column name in the
// other three.
constexpr int32_t kKindFilter = 0;
constexpr int32_t kKindConditional = 11;
constexpr int32_t kKindComputed = 21;
constexpr int32_t kKindMlang = 30;

// Appends the computed column (built beforehand, so a failure changes nothing) and records.
void append_column(kstv_query& q, const char* name, std::vector<QueryCell>&& cells, const QueryStep& step) {
    // The header comes from unique_column_name, while the step keeps the name as it was requested.
    // `cells` must hold one entry per row, because the loop indexes it by row number.
    q.headers.push_back(unique_column_name(q.headers, name));
    for (size_t r = 0; r < q.rows.size(); ++r) q.rows[r].push_back(std::move(cells[r]));
    normalize_row_widths(q);
    record_step(q, step);
}

// The null and empty checks come before strlen, which needs a real string. An expression of
// exactly 65536 bytes still passes.
bool check_name_and_expression(kstv_query& q, const char* export_name, const char* name, const char* expression) {
    const std::string prefix = export_name;
    if (!name || !*name) return fail(q, prefix + ": empty name");
    if (!expression || !*expression) return fail(q, prefix + ": empty expression");
    if (std::strlen(expression) > kMaxExpressionBytes) return fail(q, prefix + ": expression too long");
    return true;
}

}  // namespace

namespace {

// One new cell per row from `eval_row`, each row under a fresh budget.
template <class EvalRow>
bool evaluate_rows(kstv_query& q, const char* export_name, EvalRow eval_row, std::vector<QueryCell>& cells) {
    cells.reserve(q.rows.size());
    EvalBudget budget;
    try {
        for (const Row& row : q.rows) {
            // Without the reset, what earlier rows used up would count against later ones, and a
            // long table could fail although no single row is costly.
            budget.reset();
            cells.push_back(eval_row(row, budget));
        }
    } catch (const BudgetExceeded&) {
        // Cells of the rows before the failing one are still in `cells`; both callers return at
        // once and discard them, so no partial column reaches the table.
        return fail(q, std::string(export_name) + ": evaluation exceeds memory limit");
    }
    return true;
}

void append_expression_column(kstv_query& q, int32_t kind, const char* name, const char* expression,
                              std::vector<QueryCell>&& cells) {
    QueryStep step;
    step.kind = kind;
    step.text_a = name;
    step.text_b = expression;
    append_column(q, name, std::move(cells), step);
}

}  // namespace

bool add_computed(kstv_query& q, const char* name, const char* expression) {
    if (!check_name_and_expression(q, "add_computed", name, expression)) return false;
    // The parser gets the headers as they stand before the new column is added.
    ExprParser parser(expression, q.headers);
    std::unique_ptr<ExprNode> tree;
    if (!parser.parse(tree))
        return fail(q, parser.error().empty() ? "add_computed: parse error" : parser.error());
    // A successful parse may cover only the leading part of the text, so leftover characters need
    // a check of their own.
    if (!parser.at_end()) return fail(q, "add_computed: unexpected trailing characters");
    std::vector<QueryCell> cells;
    const bool evaluated = evaluate_rows(q, "add_computed", [&](const Row& row, EvalBudget& budget) {
        ExprValue value = eval_expr(*tree, row, 0, budget);
        return value.is_number ? number_cell(value.number) : make_cell(std::move(value.text));
    }, cells);
    if (!evaluated) return false;
    append_expression_column(q, kKindComputed, name, expression, std::move(cells));
    return true;
}

bool add_mlang(kstv_query& q, const char* name, const char* expression) {
    if (!check_name_and_expression(q, "add_mlang", name, expression)) return false;
    MlangParser parser(expression, q.headers);
    std::unique_ptr<MlangNode> tree;
    if (!parser.parse(tree))
        return fail(q, parser.error().empty() ? "add_mlang: parse error" : "add_mlang: " + parser.error());
    if (!parser.at_end()) return fail(q, "add_mlang: unexpected trailing characters");
    std::vector<QueryCell> cells;
    // Declared outside the lambda so that its storage can be reused from row to row; the clear at
    // the start of each evaluation drops whatever the previous row left.
    std::vector<MlangValue> stack;
    const bool evaluated = evaluate_rows(q, "add_mlang", [&](const Row& row, EvalBudget& budget) {
        stack.clear();
        MlangValue value = eval_mlang(*tree, row, stack, 0, budget);
        // Only a number result becomes a number cell. A text is moved out as it is, and the
        // remaining kinds go through mlang_value_to_text first.
        if (value.kind == MlangValueKind::Number) return number_cell(value.number);
        return make_cell(value.kind == MlangValueKind::Text ? std::move(value.text) : mlang_value_to_text(value));
    }, cells);
    if (!evaluated) return false;
    append_expression_column(q, kKindMlang, name, expression, std::move(cells));
    return true;
}

bool lookup_compare_op(std::string_view op, CompareOp& out) {
    static constexpr NamedValue<CompareOp> ops[] = {
        {"contains", CompareOp::Contains}, {"startswith", CompareOp::StartsWith}, {"endswith", CompareOp::EndsWith},
        {"=", CompareOp::Equal},           {"<>", CompareOp::NotEqual},           {"<", CompareOp::Less},
        {"<=", CompareOp::LessEqual},      {">", CompareOp::Greater},             {">=", CompareOp::GreaterEqual}};
    // `out` stays untouched for an unknown operator, so a caller must test the answer before using
    // it.
    const auto found = lookup_word(ops, op);
    if (found) out = *found;
    return found.has_value();
}

CompareValue prepare_compare_value(const char* text) {
    CompareValue value;
    const std::string_view given = text ? text : "";
    value.lowered = to_lower(given);
    // The lowered text is kept even when the value reads as a number, because the text operators
    // and cells that are not numbers still need it.
    if (const auto number = parse_number_strict(given)) {
        value.is_number = true;
        value.number = *number;
    }
    return value;
}

// Works in two stages: the three text operators answer directly from the lowered texts, even for
// number cells, while the other six first reduce the pair to an order of -1, 0 or 1 and then test
// its sign.
bool compare_cell(const QueryCell& cell, CompareOp op, const CompareValue& value) {
    const std::string lowered = to_lower(cell.text);
    switch (op) {
        case CompareOp::Contains: return lowered.find(value.lowered) != std::string::npos;
        // compare cuts the range at the cell's end, so a cell shorter than the value is simply
        // unequal. An empty value matches every cell here, as it does for the other two text
        // operators.
        case CompareOp::StartsWith: return lowered.compare(0, value.lowered.size(), value.lowered) == 0;
        case CompareOp::EndsWith:
            return lowered.size() >= value.lowered.size() &&
                   lowered.compare(lowered.size() - value.lowered.size(), value.lowered.size(), value.lowered) == 0;
        default: break;
    }
    int order;
    // Numeric order needs a number on both sides. A number cell 10 against "9" gives 1, but a text
    // cell "10" against "9" gives -1, because '1' sorts before '9'.
    if (cell.is_number && value.is_number) {
        order = cell.number < value.number ? -1 : cell.number > value.number ? 1 : 0;
    } else {
        const int c = lowered.compare(value.lowered);
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    switch (op) {
        case CompareOp::Equal: return order == 0;
        case CompareOp::NotEqual: return order != 0;
        case CompareOp::Less: return order < 0;
        case CompareOp::LessEqual: return order <= 0;
        case CompareOp::Greater: return order > 0;
        case CompareOp::GreaterEqual: return order >= 0;
        default: return false;
    }
}

bool conditional_column(kstv_query& q, const char* name, int32_t column, const char* op, const char* value,
                        const char* then_text, const char* else_text) {
    if (!name || !*name) return fail(q, "conditional_column: empty name");
    if (!valid_column(q, column)) return fail(q, "conditional_column: bad column");
    if (!op || !*op) return fail(q, "conditional_column: empty op");
    // The step keeps then and else in one field split at the first 0x1F.
    if (then_text && std::strchr(then_text, '\x1F')) return fail(q, "conditional_column: text may not contain 0x1F");
    // Lowering makes "Contains" acceptable here, whereas filter_rows looks the operator up exactly
    // as given.
    const std::string lowered_op = to_lower(op);
    CompareOp compare;
    if (!lookup_compare_op(lowered_op, compare)) return fail(q, std::string("conditional_column: unknown op '") + op + "'");
    const CompareValue prepared = prepare_compare_value(value);
    const std::string on_true = then_text ? then_text : "", on_false = else_text ? else_text : "";
    std::vector<QueryCell> cells;
    cells.reserve(q.rows.size());
    for (const Row& row : q.rows)
        cells.push_back(make_cell(compare_cell(cell_or_empty(row, column), compare, prepared) ? on_true : on_false));
    QueryStep step;
    step.kind = kKindConditional;
    step.int_a = column;
    // Bit 1 says that a then text was given and bit 2 an else text. The flags keep null apart from
    // "", which look the same in text_d: "yes" with a null else stores 1, with an empty else 3.
    step.int_c = (then_text ? 1 : 0) | (else_text ? 2 : 0);
    step.text_a = name;
    step.text_b = lowered_op;
    step.text_c = value ? value : "";
    step.text_d = on_true + '\x1F' + on_false;
    append_column(q, name, std::move(cells), step);
    return true;
}

bool filter_rows(kstv_query& q, int32_t column, const char* op, const char* value) {
    if (!valid_column(q, column) || !op || !value) return fail(q, "filter: bad args");
    CompareOp compare;
    if (!lookup_compare_op(op, compare)) return fail(q, std::string("filter: unknown op '") + op + "'");
    const CompareValue prepared = prepare_compare_value(value);
    // All rows are judged before any is removed, so the flags line up with the row numbers that
    // keep_flagged_rows works on.
    std::vector<char> keep(q.rows.size());
    for (size_t r = 0; r < q.rows.size(); ++r)
        keep[r] = compare_cell(q.rows[r][static_cast<size_t>(column)], compare, prepared);
    keep_flagged_rows(q, keep);
    QueryStep step;
    step.kind = kKindFilter;
    step.int_a = column;
    step.text_a = op;
    step.text_b = value;
    record_step(q, step);
    return true;
}

}  // namespace kestova::query
