// CALCULATE: an expression under the filter context extended by its filter arguments; RELATED:
// a column of another table for the current row, through a relationship.
#include "engine.hpp"
#include "model/model_context.hpp"
#include "model/time_intelligence.hpp"

namespace kestova::compute::internal {

// Works on copies of the four filter collections, so this engine's own context stays as it was,
// also when an argument fails halfway. The arguments after the first are read from left to right:
// a date or table filter takes one slot, a column and value pair takes two. The expression in
// args[0] comes last, under the finished context.
Value Engine::calculate(const Args& args) {
    if (!resolver) return Value::error("#NAME?");
    if (args.empty()) {
        fail("CALCULATE needs an expression");
        return Value::error("#ERROR!");
    }
    if (depth >= kModelDepthLimit) return Value::error("#NUM!");
    auto values = copy_of(filters.value_filters);
    auto dates = copy_of(filters.date_filters);
    auto cleared = copy_of(filters.cleared_filters);
    auto predicates = copy_of(filters.row_predicates);
    size_t i = 1;
    while (i < args.size()) {
        DateFilter date;
        Value err;
        bool recognised = false;
        // The date range is worked out under this engine's filters, not under the copies being
        // built, so earlier filter arguments of the same call do not narrow it.
        if (date_filter_for(*this, args[i], date, err, recognised)) {
            auto& items = dates->items;
            // A row has to pass all date filters, so an older one on the same column must go
            // first. With an inherited filter for March left in place, a new range of January to
            // March would still let only March through.
            std::erase_if(items, [&](const DateFilter& f) { return f.column == date.column; });
            items.push_back(std::move(date));
            ++i;
            continue;
        }
        // The helpers return false in two cases: the argument is of another kind, or it is of
        // their kind but unusable. Only in the second case is recognised set and err meaningful.
        if (recognised) return err;
        if (table_filter_arg(args[i], *cleared, *predicates, err, recognised)) {
            ++i;
            continue;
        }
        if (recognised) return err;
        std::string table, column;
        if (i + 1 >= args.size() || !value_pair_column_arg(args[i], table, column)) return Value::error("#VALUE!");
        const Value v = eval_arg(args[i + 1]);
        if (v.is_error()) return v;
        // The value is stored in lower case because row_passes_filters compares it with
        // lower-cased cell text.
        values->items.push_back(ValueFilter{column, to_lower(v.to_text())});
        i += 2;
    }
    FilterState context;
    context.value_filters = std::move(values);
    context.date_filters = std::move(dates);
    context.cleared_filters = std::move(cleared);
    context.row_predicates = std::move(predicates);
    // A failed expression gives #ERROR!; its message stays with the nested evaluation.
    return eval_in_context(args[0], std::move(context));
}

// Reads the current row's key from the linking column, then scans the target table for a row with
// the same key and returns its cell in the wanted column.
Value Engine::related(const Args& args) {
    if (!resolver) return Value::error("#NAME?");
    // The current row is set by iterate_rows or row_predicate_holds; outside of them there is none
    // to start from.
    if (row_table.empty() || row_index < 0) return Value::error("#ERROR!");
    if (args.size() != 1 || args[0].size() != 1 || args[0][0].kind != TokKind::StructRef)
        return Value::error("#VALUE!");
    std::string target, column;
    if (!split_table_column(args[0][0].text, target, column) || target.empty()) return Value::error("#VALUE!");
    const ModelResolver& m = *resolver;
    if (!m.related_columns || !m.column_index || !m.table_cell || !m.table_rows) return Value::error("#REF!");
    std::string from_column, to_column;
    if (!m.related_columns(row_table, target, from_column, to_column)) return Value::error("#REF!");
    const int32_t from_index = m.column_index(row_table, to_lower(from_column));
    if (from_index < 0) return Value::error("#REF!");
    const std::string key = to_lower(m.table_cell(row_table, row_index, from_index).to_text());
    const int32_t key_index = m.column_index(target, to_lower(to_column));
    if (key_index < 0) return Value::error("#REF!");
    const int32_t value_index = m.column_index(target, column);
    if (value_index < 0) return Value::error("#REF!");
    const int32_t n = m.table_rows(target);
    // Keys are compared as lower-cased text and the first match wins when the target holds
    // duplicates. The scan runs again on each call, so inside a row iterator the cost grows with
    // the product of both row counts.
    for (int32_t j = 0; j < n; ++j)
        if (to_lower(m.table_cell(target, j, key_index).to_text()) == key) return m.table_cell(target, j, value_index);
    return Value::error("#N/A");
}

}  // namespace kestova::compute::internal
