// The filter context and row context of the data-model functions: which filters are removed,
// whether a row passes, row predicates and the date range of a column under the filters.
#include <cmath>

#include "engine.hpp"
#include "model/model_context.hpp"

namespace kestova::compute::internal {

std::string cleared_key(const std::string& table, const std::string& column) {
    return table + kFilterKeySeparator + column;
}

// The order of the tests matters: a "+" key keeps a filter even if "*" clears the whole table, so
// it has to be looked up before the other two.
bool Engine::is_filter_cleared(const std::string& table, const std::string& column) const {
    const ClearedFilterSet* cleared = filters.cleared_filters.get();
    if (!cleared || cleared->keys.empty()) return false;
    if (cleared->keys.count(cleared_key(table, "+" + column))) return false;
    if (cleared->keys.count(cleared_key(table, "*"))) return true;
    return cleared->keys.count(cleared_key(table, column)) != 0;
}

// A row passes only if it meets all value filters, date filters and predicates that concern its
// table. A filter on a column that the table lacks does not restrict it.
bool Engine::row_passes_filters(const std::string& table, int32_t row) {
    const ValueFilterSet* values = filters.value_filters.get();
    const DateFilterSet* dates = filters.date_filters.get();
    const RowPredicateSet* predicates = filters.row_predicates.get();
    const bool any = (values && !values->items.empty()) || (dates && !dates->items.empty()) ||
                     (predicates && !predicates->items.empty());
    // Without filters the row passes before the model is asked for anything, which matters because
    // this runs once per row.
    if (!any) return true;
    if (!resolver || !resolver->column_index || !resolver->table_cell) return true;
    if (values)
        for (const ValueFilter& f : values->items) {
            if (is_filter_cleared(table, f.column)) continue;
            const int32_t c = resolver->column_index(table, f.column);
            if (c < 0) continue;
            if (to_lower(resolver->table_cell(table, row, c).to_text()) != f.value) return false;
        }
    if (dates)
        for (const DateFilter& f : dates->items) {
            if (is_filter_cleared(table, f.column)) continue;
            const int32_t c = resolver->column_index(table, f.column);
            if (c < 0) continue;
            double x = 0;
            if (!to_number(resolver->table_cell(table, row, c), x)) return false;
            // The time of day is dropped, so 45000.75 counts as day 45000 and still passes a range
            // that ends on 45000.
            const double day = std::floor(x);
            if (!(f.start <= day && day <= f.end)) return false;
        }
    // Predicates come last because each test evaluates an expression, which rows rejected above
    // are spared. Keys of removed filters are not consulted for them.
    if (predicates)
        for (const RowPredicate& p : predicates->items)
            if (p.table == table && !row_predicate_holds(p, row)) return false;
    return true;
}

// Evaluates the condition in a child engine whose current row is the tested one. A blank, an
// error, empty text, text that is no number and zero all reject the row, and so does a condition
// nested too deeply.
bool Engine::row_predicate_holds(const RowPredicate& predicate, int32_t row) {
    if (depth > kMaxDepth) return false;
    Engine child;
    child.inherit_context(*this);
    // The child must start without filters. If it kept them, a data-model function inside the
    // condition would test rows against this same predicate and so evaluate it again from within
    // itself.
    child.filters = FilterState();
    child.row_table = predicate.table;
    child.row_index = row;
    child.depth = depth + kModelDepthStep;
    child.tokens = &predicate.tokens;
    const Value v = child.parse_comparison();
    // Leftover tokens or a failed parse exclude the row without reporting an error to the caller.
    if (child.cur().kind != TokKind::End || !child.ok) return false;
    if (v.is_empty() || v.is_error()) return false;
    if (v.is_text() && v.str.empty()) return false;
    double x = 0;
    if (!to_number(v, x)) return false;
    return std::isnan(x) || x != 0;
}

// Finds the first and last whole day among the rows that pass the current filters, so the result
// changes with the context. Cells 45010.5, blank and 45002 give 45002 and 45010. When no usable
// date is found the result is false and min and max are left untouched.
bool Engine::column_date_range(const std::string& table, const std::string& column, double& min, double& max) {
    if (!resolver || !resolver->table_rows || !resolver->column_index || !resolver->table_cell) return false;
    const int32_t c = resolver->column_index(table, column);
    if (c < 0) return false;
    const int32_t n = resolver->table_rows(table);
    if (n <= 0) return false;
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
        if (!row_passes_filters(table, i)) continue;
        const Value cell = resolver->table_cell(table, i, c);
        // A blank date is no date: counting it as day 0 would stretch every range back to 1899.
        if (cell.is_empty() || (cell.is_text() && cell.str.empty())) continue;
        double x = 0;
        if (!to_number(cell, x) || !std::isfinite(x)) continue;
        const double f = std::floor(x);
        if (!found) {
            min = max = f;
            found = true;
        } else {
            if (f < min) min = f;
            if (f > max) max = f;
        }
    }
    return found;
}

}  // namespace kestova::compute::internal
