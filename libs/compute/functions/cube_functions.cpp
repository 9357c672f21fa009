// CUBEMEMBER, CUBEVALUE, CUBESET, CUBESETCOUNT, CUBERANKEDMEMBER, CUBEKPIMEMBER and
// CUBEMEMBERPROPERTY, answered from the workbook's own data model: any non-empty connection
// text names it, and nothing outside the process is reached.
#include <algorithm>
#include <cmath>
#include <limits>

#include "functions/dispatcher.hpp"
#include "model/cube_members.hpp"

namespace kestova::compute::internal {

namespace {

// The connection argument: its error, or "#NAME?" for an empty text or no data model.
bool check_connection(Engine& e, const Args& args, Value& result) {
    const Value c = e.arg_value(args, 0);
    // The comma expression stores the error in result first and then yields false, so a caller
    // that sees false returns result as it stands.
    if (c.is_error()) return result = c, false;
    if (c.to_text().empty() || !e.resolver) return result = Value::error("#NAME?"), false;
    return true;
}

// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0. NaN, infinities and values outside 32
// bits all give the lowest int32_t, which CUBESET rejects as an unknown order and CUBERANKEDMEMBER
// as a rank below 1.
int32_t whole_32(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<int32_t>::min();
    const double t = std::trunc(x);
    // The range is tested while the value is still a double, because casting an out-of-range
    // double to an integer is undefined behaviour.
    if (t > std::numeric_limits<int32_t>::max() || t < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// An optional caption argument replaces `caption` when its text is not empty.
bool optional_caption(Engine& e, const Args& args, size_t i, std::string& caption, Value& result) {
    // A missing argument counts as success and leaves the caller's default caption in place; false
    // is kept for an argument that is an error.
    if (args.size() <= i) return true;
    const Value v = e.arg_value(args, i);
    if (v.is_error()) return result = v, false;
    const std::string text = v.to_text();
    if (!text.empty()) caption = text;
    return true;
}

// The cell shows only a caption, so the caption is also recorded with the member's unique name.
// That happens last, after every argument has been checked, so a call that ends in an error
// records nothing.
Value fn_cubemember(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "CUBEMEMBER needs (connection, member)");
    Value result;
    if (!check_connection(e, args, result)) return result;
    const Value m = e.arg_value(args, 1);
    if (m.is_error()) return m;
    CubeMember member;
    if (parse_cube_member(e, m.to_text(), member) != kCubeFound || member.kind == CubeKind::children)
        return Value::error("#N/A");
    std::string caption = member.caption;
    if (!optional_caption(e, args, 2, caption, result)) return result;
    remember_member_caption(caption, member.unique_name);
    return Value::text(caption);
}

// A set as one row predicate: OR(table[column]&""="key", ...), built as tokens so that a member
// value can never change the expression. Cells are compared by their text, as value filters do.
RowPredicate set_predicate(const std::vector<CubeMember>& members) {
    // The list must not be empty and its members must share one table, since the predicate takes
    // its table from the first; fn_cubevalue checks both before calling.
    RowPredicate p;
    p.table = members.front().table;
    auto token = [&](TokKind kind, std::string text) {
        Tok t;
        t.kind = kind;
        t.text = std::move(text);
        p.tokens.push_back(std::move(t));
    };
    token(TokKind::Name, "OR");
    token(TokKind::LParen, "(");
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) token(TokKind::Comma, ",");
        token(TokKind::StructRef, members[i].table + "[" + members[i].column + "]");
        token(TokKind::Op, "&");
        token(TokKind::String, "");
        token(TokKind::Op, "=");
        // The key travels as the text of a single String token, so quotes or operators inside it
        // are never read as syntax.
        token(TokKind::String, members[i].key);
    }
    token(TokKind::RParen, ")");
    return p;
}

// Sorts its arguments into one measure, single-member filters and set predicates, then evaluates
// the measure under all of them. Each text is tried as a member first and as a set only when that
// fails.
Value fn_cubevalue(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "CUBEVALUE needs a connection");
    Value result;
    if (!check_connection(e, args, result)) return result;
    std::string measure;
    std::vector<ValueFilter> values;
    std::vector<RowPredicate> predicates;
    for (size_t i = 1; i < args.size(); ++i) {
        const Value v = e.arg_value(args, i);
        if (v.is_error()) return v;
        const std::string text = v.to_text();
        // An empty text adds no filter and is not an error.
        if (text.empty()) continue;
        CubeMember member;
        // A children expression stands for several members, so it is passed on to the set branch
        // below.
        if (resolve_cube_member(e, text, member) == kCubeFound && member.kind != CubeKind::children) {
            if (member.kind == CubeKind::measure) {
                // An empty measure text means that none has been seen yet; a second measure makes
                // the call ambiguous and ends it.
                if (!measure.empty()) return Value::error("#VALUE!");
                measure = member.key;
            } else {
                values.push_back(ValueFilter{member.column, member.key});
            }
            continue;
        }
        CubeSetEntry set;
        if (resolve_cube_set(e, text, set) != kCubeFound) return Value::error("#N/A");
        std::vector<CubeMember> members;
        // A set entry holds only captions and unique names, so each unique name is parsed again to
        // get the table, column and key the predicate needs.
        for (const std::string& unique : set.unique_names) {
            CubeMember m;
            if (parse_cube_member(e, unique, m) != kCubeFound || m.kind != CubeKind::member) return Value::error("#N/A");
            // One predicate tests the rows of one table, so a set that spans tables cannot be
            // expressed.
            if (!members.empty() && m.table != members.front().table) return Value::error("#N/A");
            members.push_back(std::move(m));
        }
        if (members.empty()) return Value::error("#N/A");
        predicates.push_back(set_predicate(members));
    }
    // Tested after the loop because the measure may stand at any position among the arguments.
    if (measure.empty()) return Value::error("#N/A");
    return e.measure_under_filters(measure, values, predicates);
}

// Expands the set expression, orders its members, and records captions and unique names under the
// set's caption, which is the only thing the cell itself returns.
Value fn_cubeset(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "CUBESET needs (connection, set)");
    Value result;
    if (!check_connection(e, args, result)) return result;
    const Value s = e.arg_value(args, 1);
    if (s.is_error()) return s;
    std::vector<CubeMember> members;
    if (expand_cube_set(e, s.to_text(), members) != kCubeFound) return Value::error("#N/A");
    double order_number = 0;
    Value err;
    if (!e.arg_number(args, 3, 0, order_number, err)) return err;
    const int32_t order = whole_32(order_number);
    if (order == 3 || order == 4) {
        // Captions are compared in lower case, and the stable sort keeps members whose captions
        // differ only in case in their expanded order.
        std::stable_sort(members.begin(), members.end(), [&](const CubeMember& a, const CubeMember& b) {
            const std::string x = to_lower(a.caption), y = to_lower(b.caption);
            return order == 3 ? x < y : y < x;
        });
    } else if (order == 1 || order == 2) {
        // Orders 1 and 2 sort by a measure, so the fifth argument is required for them alone.
        if (args.size() < 5) return Value::error("#VALUE!");
        const Value by = e.arg_value(args, 4);
        if (by.is_error()) return by;
        CubeMember sort_measure;
        if (resolve_cube_member(e, by.to_text(), sort_measure) != kCubeFound || sort_measure.kind != CubeKind::measure)
            return Value::error("#N/A");
        // The measure is evaluated once per member before sorting, which keeps the comparator
        // cheap and lets an evaluation error be returned from here.
        std::vector<std::pair<double, CubeMember>> ranked;
        for (CubeMember& m : members) {
            double x = 0;
            // Entries of another kind have no column value to filter on and rank as 0, as do
            // results that do not convert to a number.
            if (m.kind == CubeKind::member) {
                const Value v = e.measure_under_filters(sort_measure.key, {ValueFilter{m.column, m.key}}, {});
                if (v.is_error()) return v;
                if (!to_number(v, x)) x = 0;
            }
            ranked.emplace_back(x, std::move(m));
        }
        // Descending order uses its own comparison instead of reversing the ascending result, so
        // ties keep their expanded order both ways: A=5, B=9, C=5 under order 2 gives B, A, C.
        std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
            return order == 1 ? a.first < b.first : a.first > b.first;
        });
        members.clear();
        for (auto& r : ranked) members.push_back(std::move(r.second));
    } else if (order != 0 && order != 5 && order != 6) {
        // Orders 0, 5 and 6 leave the members as expanded; any other number ends here.
        return Value::error("#N/A");
    }
    // Without a caption argument the set is recorded under its own expression text.
    std::string caption = s.to_text();
    if (!optional_caption(e, args, 2, caption, result)) return result;
    CubeSetEntry entry;
    // The two lists are filled in step, and CUBERANKEDMEMBER relies on this when it reads both at
    // one index.
    for (const CubeMember& m : members) {
        entry.captions.push_back(m.caption);
        entry.unique_names.push_back(m.unique_name);
    }
    remember_set_caption(caption, entry);
    return Value::text(caption);
}

// Takes the set as its first argument, with no connection before it, so check_connection is not
// used here. A resolved set without members counts as 0.
Value fn_cubesetcount(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "CUBESETCOUNT needs a set");
    const Value s = e.arg_value(args, 0);
    if (s.is_error()) return s;
    const std::string text = s.to_text();
    CubeSetEntry set;
    if (text.empty() || resolve_cube_set(e, text, set) != kCubeFound) return Value::error("#N/A");
    return Value::number(static_cast<double>(set.captions.size()));
}

Value fn_cuberankedmember(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "CUBERANKEDMEMBER needs (connection, set, rank)");
    Value result;
    if (!check_connection(e, args, result)) return result;
    const Value s = e.arg_value(args, 1);
    if (s.is_error()) return s;
    const std::string text = s.to_text();
    CubeSetEntry set;
    if (text.empty() || resolve_cube_set(e, text, set) != kCubeFound) return Value::error("#N/A");
    double rank = 0;
    Value err;
    if (!e.arg_number(args, 2, 0, rank, err)) return err;
    const int32_t k = whole_32(rank);
    // Ranks start at 1: in a set of three, 2.7 becomes 2 and reads index 1, while 0 and 4 give
    // "#N/A". Testing k < 1 first keeps a negative rank out of the unsigned cast.
    if (k < 1 || static_cast<size_t>(k) > set.captions.size()) return Value::error("#N/A");
    std::string caption = set.captions[static_cast<size_t>(k) - 1];
    if (!optional_caption(e, args, 3, caption, result)) return result;
    // The unique name is recorded under the caption finally shown, which the fourth argument may
    // have replaced.
    remember_member_caption(caption, set.unique_names[static_cast<size_t>(k) - 1]);
    return Value::text(caption);
}

// Has no successful result: the first argument error is returned, otherwise "#NAME?" for an empty
// connection text and "#N/A" for any other.
Value fn_cubekpimember(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "CUBEKPIMEMBER needs a connection");
    const Value c = e.arg_value(args, 0);
    if (c.is_error()) return c;
    for (size_t i = 1; i < args.size(); ++i) {
        const Value v = e.arg_value(args, i);
        if (v.is_error()) return v;
    }
    return Value::error(c.to_text().empty() ? "#NAME?" : "#N/A");
}

// The first row of `table` whose cell in column index c reads `key` (lower case), or -1.
int32_t first_row_with(const ModelResolver& m, const std::string& table, int32_t c, const std::string& key) {
    // Scans from row 0, so the first of several equal rows wins. Only the cell side is lowered
    // here; the caller must pass the key already in lower case.
    const int32_t rows = m.table_rows(table);
    for (int32_t r = 0; r < rows; ++r)
        if (to_lower(m.table_cell(table, r, c).to_text()) == key) return r;
    return -1;
}

// Answers caption and unique name from the member itself; any other property is a column read from
// the member's row, or from the matching row of a related table.
Value fn_cubememberproperty(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "CUBEMEMBERPROPERTY needs (connection, member, property)");
    Value result;
    if (!check_connection(e, args, result)) return result;
    const Value mv = e.arg_value(args, 1);
    if (mv.is_error()) return mv;
    CubeMember member;
    if (resolve_cube_member(e, mv.to_text(), member) != kCubeFound || member.kind == CubeKind::children)
        return Value::error("#N/A");
    const Value pv = e.arg_value(args, 2);
    if (pv.is_error()) return pv;
    std::string property = pv.to_text();
    trim_spaces(property);
    const std::string lower = to_lower(property);
    if (lower == "caption") return Value::text(member.caption);
    if (lower == "uniquename" || lower == "unique_name") return Value::text(member.unique_name);
    // A measure belongs to no table row, so no column can be read for it.
    if (member.kind == CubeKind::measure) return Value::error("#N/A");

    std::string table, column;
    std::vector<std::string> parts;
    if (split_member_path(property, parts) && parts.size() == 2) {
        table = to_lower(parts[0]);
        column = to_lower(parts[1]);
    } else if (!split_table_column(property, table, column)) {
        return Value::error("#N/A");
    }
    const ModelResolver& m = *e.resolver;
    // These callbacks may be unset, so they are tested before first_row_with or the lookups below
    // call them.
    if (!m.column_index || !m.table_rows || !m.table_cell) return Value::error("#N/A");
    const int32_t c = m.column_index(member.table, member.column);
    if (c < 0) return Value::error("#N/A");
    // When several rows carry the member's key, the property comes from the first.
    const int32_t row = first_row_with(m, member.table, c, member.key);
    if (row < 0) return Value::error("#N/A");
    if (table.empty() || table == member.table) {
        const int32_t p = m.column_index(member.table, column);
        if (p < 0) return Value::error("#N/A");
        return m.table_cell(member.table, row, p);
    }
    std::string from_column, to_column;
    // The relation is followed by value: the member's row gives the from_column value, the row of
    // the other table with that value in to_column is found, and the property is read there.
    if (!m.related_columns || !m.related_columns(member.table, table, from_column, to_column))
        return Value::error("#N/A");
    const int32_t f = m.column_index(member.table, to_lower(from_column));
    const int32_t k = m.column_index(table, to_lower(to_column));
    const int32_t p = m.column_index(table, column);
    // All three columns must exist before any cell is read through them.
    if (f < 0 || k < 0 || p < 0) return Value::error("#N/A");
    const std::string key = to_lower(m.table_cell(member.table, row, f).to_text());
    const int32_t target = first_row_with(m, table, k, key);
    if (target < 0) return Value::error("#N/A");
    return m.table_cell(table, target, p);
}

}  // namespace

void register_cube_functions(FunctionTable& table) {
    table.add("CUBEMEMBER", fn_cubemember);
    table.add("CUBEVALUE", fn_cubevalue);
    table.add("CUBESET", fn_cubeset);
    table.add("CUBESETCOUNT", fn_cubesetcount);
    table.add("CUBERANKEDMEMBER", fn_cuberankedmember);
    table.add("CUBEKPIMEMBER", fn_cubekpimember);
    table.add("CUBEMEMBERPROPERTY", fn_cubememberproperty);
}

}  // namespace kestova::compute::internal
