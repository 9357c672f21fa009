// ALL, ALLEXCEPT and FILTER as filter arguments of CALCULATE: recognised by their tokens, never
// evaluated, and turned into keys of removed filters or a row predicate.
#include "engine.hpp"
#include "model/model_context.hpp"

namespace kestova::compute::internal {

namespace {

bool single_token_column(const TokenVector& arg, bool allow_cell_ref, std::string& table, std::string& column) {
    if (arg.size() != 1) return false;
    const TokKind k = arg[0].kind;
    if (k != TokKind::Name && k != TokKind::StructRef && !(allow_cell_ref && k == TokKind::Ref)) return false;
    return split_table_column(arg[0].text, table, column);
}

}  // namespace

bool column_naming_arg(const TokenVector& arg, std::string& table, std::string& column) {
    return single_token_column(arg, true, table, column);
}

bool value_pair_column_arg(const TokenVector& arg, std::string& table, std::string& column) {
    return single_token_column(arg, false, table, column);
}

// Copies the tokens between the parentheses, from index 2 up to the one before the last, and lets
// a child engine split them: FILTER ( Sales , x ) leaves Sales , x and gives two arguments. The
// child points into the local copy, so it must not outlive this function.
bool inner_call_args(const Engine& parent, const TokenVector& arg, Args& inner) {
    if (arg.size() < 3 || arg[1].kind != TokKind::LParen || arg.back().kind != TokKind::RParen) return false;
    const TokenVector middle(arg.begin() + 2, arg.end() - 1);
    Engine child;
    child.depth = parent.depth;
    child.tokens = &middle;
    inner = child.split_inner_args();
    return true;
}

// A false result with recognised unset means that the argument is of another kind; with recognised
// set it is an error. The two collections may then already hold some entries, so the caller must
// pass copies that it can drop, as calculate does.
bool Engine::table_filter_arg(const TokenVector& arg, ClearedFilterSet& cleared, RowPredicateSet& predicates,
                              Value& error, bool& recognised) {
    recognised = false;
    if (arg.size() < 3 || arg[0].kind != TokKind::Name) return false;
    const std::string name = to_upper(arg[0].text);
    if (name != "ALL" && name != "ALLEXCEPT" && name != "FILTER") return false;
    recognised = true;
    // Set in advance, so that the failing returns below all report #VALUE!.
    error = Value::error("#VALUE!");
    Args inner;
    if (!inner_call_args(*this, arg, inner)) return false;
    std::string table, column;
    auto table_known = [&](const std::string& t) {
        // A negative row count marks an unknown table; a table with zero rows is still known.
        return resolver && resolver->table_rows && resolver->table_rows(t) >= 0;
    };

    if (name == "FILTER") {
        if (inner.size() < 2 || inner[0].empty() || !column_naming_arg(inner[0], table, column)) return false;
        // A bare table name is split as a column without a table, so the name then arrives in
        // column.
        const std::string t = table.empty() ? column : table;
        if (!table_known(t)) return false;
        // Only the tokens of the condition are stored; row_predicate_holds evaluates them later
        // for the row being tested.
        predicates.items.push_back(RowPredicate{t, inner[1]});
        return true;
    }
    if (name == "ALL") {
        if (inner.empty() || inner[0].empty() || !column_naming_arg(inner[0], table, column)) return false;
        if (table.empty()) {
            cleared.keys.insert(cleared_key(column, "*"));
            return true;
        }
        cleared.keys.insert(cleared_key(table, column));
        for (size_t i = 1; i < inner.size(); ++i) {
            std::string t, c;
            if (!column_naming_arg(inner[i], t, c)) return false;
            // A further column written without a table belongs to the table of the first argument.
            cleared.keys.insert(cleared_key(t.empty() ? table : t, c));
        }
        return true;
    }
    // ALLEXCEPT(table, column, ...)
    if (inner.size() < 2 || !column_naming_arg(inner[0], table, column)) return false;
    const std::string t = table.empty() ? column : table;
    if (!table_known(t)) return false;
    cleared.keys.insert(cleared_key(t, "*"));
    for (size_t i = 1; i < inner.size(); ++i) {
        std::string other_table, kept;
        if (!column_naming_arg(inner[i], other_table, kept)) return false;
        // The "+" marks an exception to the "*" key added above. ALLEXCEPT over Sales with the
        // column Region stores both, and is_filter_cleared looks for the "+" key first, so filters
        // on Region stay while those on other columns of Sales are removed.
        cleared.keys.insert(cleared_key(t, "+" + kept));
    }
    return true;
}

}  // namespace kestova::compute::internal
