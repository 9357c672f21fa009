// Cells, names, the data-model row context, calls and the argument accessors.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine.hpp"
#include "host_bridge.hpp"

namespace kestova::compute::internal {

// An empty sheet name goes to cell_getter, any other to sheet_cell_getter. With no getter for it,
// a named sheet gives "#REF!", but an unnamed one gives a plain Value(), since a null cell_getter
// is how parse_name and name_value recognise an analysis pass.
Value Engine::read_cell(const std::string& sheet, int32_t col, int32_t row) {
    if (!sheet.empty()) {
        if (!sheet_cell_getter) return Value::error("#REF!");
        return (*sheet_cell_getter)(sheet, col, row);
    }
    if (!cell_getter) return Value();
    return (*cell_getter)(col, row);
}

// Appends to out row by row, after whatever it already holds. For columns 2 to 3 from row 5, the
// cell at column 2, row 6 lands two places after the block's first value.
void Engine::read_block(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                        std::vector<Value>& out) {
    if (block_reader && cell_getter && range_cell_count(c1, r1, c2, r2) > kSparseReadCells) {
        const size_t start = out.size();
        if ((*block_reader)(sheet, c1, r1, c2, r2, out)) return;
        // The reader may have appended some values before giving up; they are cut off so that the
        // cell-by-cell read below starts at the block's first position.
        out.resize(start);
    }
    out.reserve(out.size() + static_cast<size_t>(range_cell_count(c1, r1, c2, r2)));
    for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c) out.push_back(read_cell(sheet, c, r));
}

// The reference is recorded before the read, so it is kept even when the read gives an error or
// there is no getter at all.
Value Engine::ref_value(const std::string& sheet, int32_t col, int32_t row) {
    if (refs) refs->cells.push_back(CellRef{col, row, sheet});
    return read_cell(sheet, col, row);
}

namespace {

// The cell whose formula is inside a host call on this thread; -1, -1 outside one.
thread_local int32_t t_asking_col = -1, t_asking_row = -1;

// Names the asking cell for the length of one host call; a nested call restores the outer one.
class AskingCell {
public:
    // The initialisers save the outer cell before the body overwrites it; the destructor depends
    // on that order.
    AskingCell(int32_t col, int32_t row) : col_(t_asking_col), row_(t_asking_row) {
        t_asking_col = col;
        t_asking_row = row;
    }
    ~AskingCell() {
        t_asking_col = col_;
        t_asking_row = row_;
    }
    // A copy's destructor would put the outer cell back while the host call is still running.
    AskingCell(const AskingCell&) = delete;
    AskingCell& operator=(const AskingCell&) = delete;

private:
    int32_t col_, row_;
};

}  // namespace

// The guard lives until the service has returned, so host_asking_cell, called on the same thread
// during the call, sees this engine's cell. Work the host moves to another thread does not see it.
Value Engine::host_call(const std::string& kind, const std::string& text, const std::string& payload) {
    if (!host_service) return Value::error("#N/A");
    const AskingCell asking(cur_col, cur_row);
    return (*host_service)(kind, text, payload);
}

void host_asking_cell(int32_t& col, int32_t& row) {
    col = t_asking_col;
    row = t_asking_row;
}

// Each prefix is tried once, in this order: "_XLFN._XLWS.SORT" moves at from 0 to 6 to 12 and
// gives "SORT". The size test leaves a name that is nothing but a prefix whole.
std::string bare_function_name(const std::string& name) {
    static const std::string kPrefixes[] = {"_XLFN.", "_XLWS."};
    size_t at = 0;
    for (const std::string& p : kPrefixes)
        if (name.compare(at, p.size(), p) == 0 && name.size() > at + p.size()) at += p.size();
    return at == 0 ? name : name.substr(at);
}

bool is_volatile_name(const std::string& n) {
    static const char* const names[] = {"TODAY",  "NOW",  "RAND",      "RANDBETWEEN",
                                        "RANDARRAY", "INDIRECT", "OFFSET", "INFO",
                                        "TRANSLATE", "COPILOT", "IMAGE"};
    for (const char* v : names)
        if (n == v) return true;
    return false;
}

namespace {

// A volatile name anywhere in the body counts, called or not. Captured lambdas are searched too,
// while other captured values are already computed and cannot change. Going past kMaxDepth or
// meeting a lambda without a body answers false, the cautious result.
bool pure_lambda(const LambdaData& fn, int depth) {
    if (depth > kMaxDepth) return false;
    for (const Tok& t : fn.body)
        if (t.kind == TokKind::Name && is_volatile_name(t.text)) return false;
    if (fn.captured_scope)
        for (const auto& [name, v] : *fn.captured_scope)
            if (v.is_lambda() && (!v.fn || !pure_lambda(*v.fn, depth + 1))) return false;
    return true;
}

}  // namespace

bool lambda_is_pure(const LambdaData& fn) { return pure_lambda(fn, 0); }

bool same_value(const Value& a, const Value& b) {
    if (a.kind != b.kind || a.is_logical != b.is_logical || a.is_omitted != b.is_omitted) return false;
    // Numbers are compared by their bits: 0.0 and -0.0 differ, while a NaN equals one with the
    // same bits, which == would deny.
    if (std::memcmp(&a.num, &b.num, sizeof a.num) != 0 || a.str != b.str) return false;
    return a.arr == b.arr && a.fn == b.fn;
}

Value Engine::parse_name() {
    // A call from the first token to the end is the whole formula; kept in the engine, not in
    // this frame, which deep nesting repeats on a worker's stack.
    compact_candidate_ = compact_result_allowed && pos == 0;
    compact_call_ = false;
    const std::string n = cur().text;
    const std::string sheet = cur().sheet;
    advance();
    // Sheet1!name: a name of that sheet's scope, never a LET name or a function.
    if (!sheet.empty()) return name_value(sheet + "!" + n);
    if (cur().kind == TokKind::LParen) {
        advance();
        // The bare name serves the comparisons here; the scope lookup and apply still get the name
        // as written.
        const std::string fn = bare_function_name(n);
        if (fn == "LET") return eval_let(*this, split_args());
        if (fn == "LAMBDA") return define_lambda(*this, split_args());
        if (fn == "GROUPBY" || fn == "PIVOTBY") return eval_groupby(*this, fn, split_args());
        const Value* bound = nullptr;
        if (scope) {
            auto it = scope->find(n);
            // Only a lambda hides a function of the same name; a name bound to a number leaves the
            // call to apply.
            if (it != scope->end() && it->second.is_lambda()) bound = &it->second;
        }
        const Args args = split_args();
        if (cell_getter) {
            if (bound) return call_named_lambda(*this, *bound, args);
            // split_args has moved past the call, so End here means nothing follows it:
            // "SUM(A1:A3)" qualifies, "SUM(A1:A3)+1" does not.
            compact_call_ = compact_candidate_ && cur().kind == TokKind::End;
            return apply(n, args);
        }
        // Analysis: the call is recorded, not run.
        if (!bound && refs && is_volatile_name(fn)) refs->is_volatile = true;
        for (const TokenVector& a : args) record_refs(a);
        return Value();
    }
    if (scope) {
        auto it = scope->find(n);
        if (it != scope->end()) return it->second;
    }
    if (n == "TRUE" || n == "FALSE") return Value::boolean(n == "TRUE");
    // A name nobody defines is "#NAME?" where it stands, as other programs show it.
    return name_value(n);
}

// Sources are tried in a fixed order: the current data-model row, a name's formula, the name
// getter, then a measure. An earlier one hides a later one of the same name. Analysis stops once
// the name is recorded.
Value Engine::name_value(const std::string& name) {
    if (refs) refs->names.push_back(name);
    if (!cell_getter) return Value();
    if (!row_table.empty() && resolver) {
        Value v;
        if (row_context_value(name, v)) return v;
    }
    if (name_formula_getter && name.find('[') == std::string::npos) {
        std::string formula;
        if ((*name_formula_getter)(name, formula)) return eval_name_formula(formula);
    }
    if (!name_getter) return Value::error("#NAME?");
    Value v = (*name_getter)(name, cur_col, cur_row);
    // A measure is looked up only after the getter reports the name unknown; a name with a bracket
    // is a column reference and keeps the error.
    if (v.is_error("#NAME?") && name.find('[') == std::string::npos) {
        Value m;
        if (measure_value(name, m)) return m;
    }
    return v;
}

// False means there is no such measure, and the caller keeps its "#NAME?". Past kMaxDepth the
// measure still counts as found, with "#NUM!" as its value, which bounds nested evaluation.
bool Engine::measure_value(const std::string& name, Value& out) {
    if (!resolver || !resolver->measure_expression) return false;
    const std::string expression = resolver->measure_expression(to_lower(name));
    if (expression.empty()) return false;
    out = depth <= kMaxDepth ? eval_measure(expression) : Value::error("#NUM!");
    return true;
}

// "Sales[Net]" and "Sales[[Net]]" both give "sales" and "net". Without a bracket the table comes
// back empty, and the callers put the row's table in its place. The outputs are meaningful only on
// true.
bool split_table_column(const std::string& text, std::string& table, std::string& column) {
    const size_t open = text.find('[');
    if (open == std::string::npos) {
        table.clear();
        column = text;
    } else {
        if (text.empty() || text.back() != ']') return false;
        table = text.substr(0, open);
        // The text has a '[' at open and ends in ']', so its size is at least open + 2 and the
        // length cannot wrap below zero.
        std::string inner = text.substr(open + 1, text.size() - open - 2);
        if (!inner.empty() && inner.front() == '[') {
            const size_t close = inner.find(']');
            if (close == std::string::npos) return false;
            inner = inner.substr(1, close - 1);
        }
        column = inner;
    }
    table = to_lower(table);
    column = to_lower(column);
    trim_spaces(table);
    trim_spaces(column);
    return !column.empty();
}

bool Engine::row_context_value(const std::string& name, Value& out) {
    if (row_table.empty() || !resolver) return false;
    std::string table, column;
    if (!split_table_column(name, table, column)) return false;
    if (table.empty()) table = row_table;
    // The table was lower-cased by the split, so row_table must be lower case to match. A column
    // of another table has no current row here and is left to name_value's later sources.
    if (table != row_table || row_index < 0) return false;
    if (!resolver->column_index) return false;
    const int32_t index = resolver->column_index(table, column);
    if (index < 0) return false;
    out = resolver->table_cell ? resolver->table_cell(table, row_index, index) : Value();
    return true;
}

// Reads the argument's single token without evaluating it, and sets the outputs only when the
// resolver knows the column. Ref is accepted because a column name such as Q1 looks like a cell
// address.
bool Engine::column_arg(const TokenVector& arg, std::string& table, std::string& column) {
    if (arg.size() != 1) return false;
    const TokKind k = arg[0].kind;
    if (k != TokKind::Name && k != TokKind::StructRef && k != TokKind::Ref) return false;
    std::string t, c;
    if (!split_table_column(arg[0].text, t, c)) return false;
    if (t.empty()) t = row_table;
    if (t.empty()) return false;
    if (!resolver || !resolver->column_index || resolver->column_index(t, c) < 0) return false;
    table = t;
    column = c;
    return true;
}

// "6-30" and "6/30" give 6 and 30. The day is checked against 31 whatever the month, so "2-30"
// passes. The outputs stay untouched on false.
bool parse_month_day(const std::string& text, int32_t& month, int32_t& day) {
    const size_t sep = text.find_first_of("-/");
    if (sep == std::string::npos || sep == 0 || sep + 1 >= text.size()) return false;
    auto read = [](const std::string& part, long& out) {
        const char* begin = part.c_str();
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an older error would otherwise
        // reject a good number.
        errno = 0;
        out = std::strtol(begin, &end, 10);
        return end != begin && errno == 0;
    };
    long m = 0, d = 0;
    if (!read(text.substr(0, sep), m) || !read(text.substr(sep + 1), d)) return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    month = static_cast<int32_t>(m);
    day = static_cast<int32_t>(d);
    return true;
}

Value Engine::arg_value(const Args& args, size_t i) {
    if (i >= args.size()) return Value();
    return eval_arg_with_tail(args[i]);
}

// The fallback serves only an argument missing from the list; one that is present must convert. On
// false, err is set and out is left as it was.
bool Engine::arg_number(const Args& args, size_t i, double fallback, double& out, Value& err) {
    if (i >= args.size()) {
        out = fallback;
        return true;
    }
    Value v = eval_arg_with_tail(args[i]);  // only its first element is read
    // Tested before the conversion, so that the argument's own error, such as "#N/A", reaches the
    // caller instead of "#VALUE!".
    if (v.is_error()) {
        err = std::move(v);
        return false;
    }
    double x = 0;
    if (!to_number(v, x)) {
        err = Value::error("#VALUE!");
        return false;
    }
    out = x;
    return true;
}

// There is no separate way to report an error: an error value goes through to_text like any other.
// A caller that must pass errors on needs arg_value.
std::string Engine::arg_text(const Args& args, size_t i) {
    if (i >= args.size()) return std::string();
    return eval_arg_with_tail(args[i]).to_text();
}

}  // namespace kestova::compute::internal
