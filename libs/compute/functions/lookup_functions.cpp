// VLOOKUP, HLOOKUP, MATCH, INDEX, ROW, COLUMN, ROWS, COLUMNS, ADDRESS, CHOOSE, HYPERLINK, and
// XLOOKUP, XMATCH, LOOKUP, TEXTJOIN and COUNTBLANK. A lookup table that is a written reference is
// read on the sheet written on it, one cell at a time as far as the scan goes, and recorded once
// as a rectangle; any other (a name, a structured reference, a computed array) is evaluated once
// and searched as its values.
#include <algorithm>
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/array_keys.hpp"
#include "kernels/cell_list.hpp"
#include "kernels/lookup_search.hpp"
#include "kernels/text_limit.hpp"

namespace kestova::compute::internal {

namespace {

Value fn_vhlookup(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 3) return arity_error(e, name + " needs 3 args");
    const bool vertical = name == "VLOOKUP";
    const Value key = e.eval_arg_with_tail(args[0]);
    if (key.is_error()) return key;
    CellList t;
    Value err;
    if (!open_cell_list(e, args[1], t, err)) return err;
    double index = 1, approx = 1;
    if (!e.arg_number(args, 2, 1, index, err)) return err;
    if (args.size() >= 4 && !e.arg_number(args, 3, 1, approx, err)) return err;
    const bool approximate = approx != 0;
    const int64_t length = vertical ? t.rows() : t.width;
    int64_t found = -1;
    for (int64_t i = 0; i < length; ++i) {
        const int cmp = compare_values(vertical ? t.at(e, i, 0) : t.at(e, 0, i), key);
        if (!approximate) {
            if (cmp == 0) {
                found = i;
                break;
            }
            continue;
        }
        if (cmp > 0) break;
        found = i;
    }
    if (found < 0) return Value::error("#N/A");
    const int64_t k = static_cast<int64_t>(truncate_to_int32(index)) - 1;
    if (vertical) {
        if (k < 0 || k >= t.width) return Value::error("#REF!");
        return t.at(e, found, k);
    }
    if (k < 0 || k >= t.rows()) return Value::error("#REF!");
    return t.at(e, k, found);
}

Value fn_match(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "MATCH needs 2 args");
    const Value key = e.eval_arg_with_tail(args[0]);
    if (key.is_error()) return key;
    CellList t;
    Value err;
    if (!open_cell_list(e, args[1], t, err)) return err;
    double type = 1;
    if (!e.arg_number(args, 2, 1, type, err)) return err;
    // Down a single column; otherwise along the first row, whatever the number of rows.
    const bool down = t.width == 1;
    const int64_t length = down ? t.rows() : t.width;
    int64_t kept = -1;
    for (int64_t i = 0; i < length; ++i) {
        const int cmp = compare_values(down ? t.at(e, i, 0) : t.at(e, 0, i), key);
        if (type == 0) {
            if (cmp == 0) {
                kept = i;
                break;
            }
        } else if (type > 0) {
            if (cmp > 0) break;
            kept = i;
        } else {
            if (cmp < 0) break;
            kept = i;
        }
    }
    if (kept < 0) return Value::error("#N/A");
    return Value::number(static_cast<double>(kept + 1));
}

Value fn_index(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "INDEX needs >=2 args");
    CellList t;
    Value err;
    if (!open_cell_list(e, args[0], t, err)) return err;
    double row = 1, col = 1;
    if (!e.arg_number(args, 1, 1, row, err)) return err;
    if (args.size() >= 3 && !e.arg_number(args, 2, 1, col, err)) return err;
    int64_t r = 0, c = 0;
    if (args.size() == 2 && t.rows() == 1) {
        r = 1;
        c = truncate_to_int32(row);
    } else {
        r = truncate_to_int32(row);
        c = args.size() >= 3 ? truncate_to_int32(col) : 1;
        if (args.size() == 2 && t.width == 1) c = 1;
    }
    // 64-bit arithmetic: an INT32_MIN index stays far outside instead of wrapping.
    if (c < 1 || c > t.width || r < 1 || r > t.rows()) return Value::error("#REF!");
    return t.at(e, r - 1, c - 1);
}

Value fn_row_column(Engine& e, const std::string& name, const Args& args) {
    const bool is_row = name == "ROW";
    if (args.empty() || args[0].empty()) {
        if (e.cur_col < 0 || e.cur_row < 0) return Value::error("#N/A");
        return Value::number((is_row ? e.cur_row : e.cur_col) + 1.0);
    }
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(e, args[0], c1, r1, c2, r2)) return Value::error("#REF!");
    return Value::number((is_row ? r1 : c1) + 1.0);
}

Value fn_rows_columns(Engine& e, const std::string& name, const Args& args) {
    if (args.empty()) return arity_error(e, name + " needs a range");
    const bool rows = name == "ROWS";
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (ref_bounds(e, args[0], c1, r1, c2, r2)) return Value::number(rows ? r2 - r1 + 1.0 : c2 - c1 + 1.0);
    // Anything else by the shape of its value: an array, or a single value (1 by 1).
    const Value v = e.eval_arg(args[0]);
    if (v.is_error()) return v;
    if (v.is_array() && v.arr) return Value::number(rows ? v.arr->rows : v.arr->cols);
    return Value::number(1);
}

int64_t whole64(double x) {
    if (std::isnan(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(x);
}

Value fn_address(Engine& e, const std::string&, const Args& args) {
    double row = 0, col = 0, kind = 1, a1 = 1;
    Value err;
    if (!e.arg_number(args, 0, 0, row, err) || !e.arg_number(args, 1, 0, col, err)) return err;
    if (args.size() >= 3 && !e.arg_number(args, 2, 1, kind, err)) return err;
    if (args.size() >= 4 && !e.arg_number(args, 3, 1, a1, err)) return err;
    const int64_t r = whole64(row), c = whole64(col);
    const int32_t a = truncate_to_int32(kind);
    if (r < 1 || r > kMaxRows || c < 1 || c > kMaxColumns || a < 1 || a > 4) return Value::error("#VALUE!");
    const bool abs_row = a == 1 || a == 2, abs_col = a == 1 || a == 3;
    std::string address;
    if (a1 != 0) {
        if (abs_col) address += '$';
        address += column_name(static_cast<int32_t>(c - 1));
        if (abs_row) address += '$';
        address += std::to_string(r);
    } else {
        address += 'R';
        address += abs_row ? std::to_string(r) : '[' + std::to_string(r) + ']';
        address += 'C';
        address += abs_col ? std::to_string(c) : '[' + std::to_string(c) + ']';
    }
    std::string out;
    if (args.size() >= 5) {
        const Value sheet = e.arg_value(args, 4);
        if (sheet.is_error()) return sheet;
        const std::string s = sheet.to_text();
        if (s.find_first_of(" '!") != std::string::npos) {
            out += '\'';
            for (char ch : s) {
                out += ch;
                if (ch == '\'') out += '\'';
            }
            out += "'!";
        } else if (!s.empty()) {
            out += s;
            out += '!';
        }
    }
    out += address;
    return Value::text(out);
}

Value fn_choose(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "CHOOSE needs >=2 args");
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    const int64_t i = truncate_to_int32(x);
    if (i < 1 || i >= static_cast<int64_t>(args.size())) return Value::error("#VALUE!");
    return e.arg_value(args, static_cast<size_t>(i));
}

Value fn_hyperlink(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "HYPERLINK needs a link");
    const Value link = e.arg_value(args, 0);
    if (link.is_error()) return link;
    if (args.size() >= 2) {
        const Value friendly = e.arg_value(args, 1);
        if (friendly.is_error()) return friendly;
        if (!friendly.is_empty()) return Value::text(friendly.to_text());
    }
    return Value::text(link.to_text());
}

// A list argument read row-major on its own sheet, the rows past the host's occupied ones as a
// uniform tail; "#NUM!" (oversized) in err. Without `any_value` it must stand for cells (a
// reference, a name, a structured reference or a spill), else "#REF!"; with it anything is
// evaluated into the list.
bool lookup_list_with_tail(Engine& e, const TokenVector& arg, ArrayData& out, Value& err, bool any_value = false) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(e, arg, c1, r1, c2, r2)) {
        if (!any_value && !stands_for_cells(arg)) {
            err = Value::error("#REF!");
            return false;
        }
        const Value v = e.eval_arg_with_tail(arg);
        if (v.is_error()) {
            err = v;
            return false;
        }
        if (v.is_array() && v.arr) out = *v.arr;
        else out = ArrayData(1, 1, {v});
        return true;
    }
    if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) {
        err = Value::error("#NUM!");
        return false;
    }
    return e.eval_array_arg_with_tail(arg, out);
}

bool mode_arg(Engine& e, const Args& args, size_t i, double fallback, int32_t& out, Value& err) {
    double x = fallback;
    if (args.size() > i && !e.arg_number(args, i, fallback, x, err)) return false;
    out = truncate_to_int32(x);
    return true;
}

// match_search over the first n cells of a list. The first-match modes (exact and wildcard)
// read the list in blocks in search order and stop at the block holding the match; the others
// need every value.
int64_t search_list(Engine& e, const CellList& list, const Value& key, int32_t match, int32_t search,
                    int64_t n) {
    std::vector<Value> block;
    if (match != 0 && match != 2) {
        block.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) block.push_back(list.at(e, i));
        return match_search(block, key, match, search, n);
    }
    constexpr int64_t kBlock = 4096;
    const bool backwards = search < 0;
    for (int64_t done = 0; done < n; done += kBlock) {
        const int64_t len = std::min(kBlock, n - done);
        const int64_t first = backwards ? n - done - len : done;
        block.clear();
        for (int64_t i = 0; i < len; ++i) block.push_back(list.at(e, first + i));
        const int32_t p = match_search(block, key, match, search, len);
        if (p >= 0) return first + p;
    }
    return -1;
}

Value fn_xlookup(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "XLOOKUP needs >=3 args");
    const Value key = e.eval_arg_with_tail(args[0]);
    if (key.is_error()) return key;
    CellList lookup, ret;
    Value err;
    if (!open_cell_list(e, args[1], lookup, err) || !open_cell_list(e, args[2], ret, err)) return err;
    int32_t match = 0, search = 1;
    if (args.size() >= 5 && !mode_arg(e, args, 4, 0, match, err)) return err;
    if (args.size() >= 6 && !mode_arg(e, args, 5, 1, search, err)) return err;
    // A return block of several rows and columns gives the matched record: the row for a lookup
    // down a column, the column for one along a row. A single row or column gives a cell.
    const int64_t ret_rows = ret.rows();
    const bool along_row = lookup.width > 1 && lookup.size == lookup.width;
    const bool records = ret.width > 1 && ret_rows > 1 && (lookup.width == 1 || along_row);
    const int64_t limit = !records ? ret.size : along_row ? ret.width : ret_rows;
    const int64_t p = search_list(e, lookup, key, match, search, std::min(lookup.size, limit));
    if (p >= 0 && !records) return ret.at(e, p);
    if (p >= 0) {
        ArrayData record;
        record.rows = along_row ? static_cast<int32_t>(ret_rows) : 1;
        record.cols = along_row ? 1 : static_cast<int32_t>(ret.width);
        record.values.reserve(static_cast<size_t>(along_row ? ret_rows : ret.width));
        if (along_row) {
            for (int64_t r = 0; r < ret_rows; ++r) record.values.push_back(ret.at(e, r, p));
        } else {
            for (int64_t c = 0; c < ret.width; ++c) record.values.push_back(ret.at(e, p, c));
        }
        return array_value(std::move(record));
    }
    if (args.size() >= 4) return e.arg_value(args, 3);
    return Value::error("#N/A");
}

Value fn_xmatch(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "XMATCH needs >=2 args");
    const Value key = e.eval_arg_with_tail(args[0]);
    if (key.is_error()) return key;
    CellList lookup;
    Value err;
    if (!open_cell_list(e, args[1], lookup, err)) return err;
    int32_t match = 0, search = 1;
    if (!mode_arg(e, args, 2, 0, match, err) || !mode_arg(e, args, 3, 1, search, err)) return err;
    const int64_t p = search_list(e, lookup, key, match, search, lookup.size);
    if (p < 0) return Value::error("#N/A");
    return Value::number(static_cast<double>(p) + 1.0);
}

Value fn_lookup(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "LOOKUP needs >=2 args");
    const Value key = e.eval_arg_with_tail(args[0]);
    if (key.is_error()) return key;
    ArrayData lookup, result;
    Value err;
    if (!lookup_list_with_tail(e, args[1], lookup, err, true)) return err;
    if (args.size() >= 3 && !lookup_list_with_tail(e, args[2], result, err, true)) return err;
    const ArrayData& out = args.size() >= 3 ? result : lookup;
    // The last element not above the key; a tail's elements all compare alike, so either its
    // first one is above the key or the last element of all is the one.
    int64_t p = -1;
    for (size_t i = 0; i < lookup.values.size(); ++i) {
        if (compare_values(lookup.values[i], key) == 1) break;
        p = static_cast<int64_t>(i);
    }
    if (p + 1 == static_cast<int64_t>(lookup.values.size()) && lookup.has_tail()) {
        for (size_t c = 0; c < lookup.tail.size(); ++c) {
            if (compare_values(lookup.tail[c], key) == 1) break;
            p = static_cast<int64_t>(lookup.values.size() + c);
        }
        // Every later tail row repeats this one: past a whole row, the last element of all.
        if (p + 1 == static_cast<int64_t>(lookup.values.size() + lookup.tail.size()))
            p = static_cast<int64_t>(lookup.element_count()) - 1;
    }
    if (p < 0 || p >= static_cast<int64_t>(out.element_count())) return Value::error("#N/A");
    return out.at(static_cast<size_t>(p));
}

Value fn_textjoin(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "TEXTJOIN needs >=3 args");
    const std::string delimiter = e.arg_value(args, 0).to_text();
    double flag = 0;
    const bool ignore = to_number(e.arg_value(args, 1), flag) && flag != 0;
    CappedText out;
    bool any = false;
    // False when the joined text would pass the text limit.
    auto add = [&](const Value& v) {
        if (ignore && (v.is_empty() || v.to_text().empty())) return true;
        if (any && !out.append(delimiter)) return false;
        any = true;
        return out.append(v.to_text());
    };
    // Every element row by row; the rows of a uniform tail all add what the second of them adds
    // (the first may be the first text joined, without a delimiter before it).
    auto join = [&](const ArrayData& a) {
        for (const Value& v : a.values) {
            if (v.is_error()) return v;
            if (!add(v)) return value_error();
        }
        const int64_t repeats = a.has_tail() ? a.rows - a.stored_rows() : 0;
        for (const Value& v : a.tail)
            if (v.is_error()) return v;
        size_t mark = out.text().size();
        for (int64_t r = 0; r < std::min<int64_t>(repeats, 2); ++r) {
            mark = out.text().size();
            for (const Value& v : a.tail)
                if (!add(v)) return value_error();
        }
        if (repeats > 2 && mark < out.text().size()) {
            const std::string row = out.text().substr(mark);
            if (!out.append_repeated(row, repeats - 2)) return value_error();
        }
        return Value();
    };
    for (size_t i = 2; i < args.size(); ++i) {
        ArrayData values;
        if (is_single_reference(args[i]) || is_simple_range(args[i])) {
            if (!e.eval_array_arg_with_tail(args[i], values)) return Value::error("#REF!");
        } else {
            Value v = e.eval_arg_with_tail(args[i]);
            if (v.is_error()) return v;
            // A computed array joins all its elements, row by row.
            if (v.is_array() && v.arr) {
                const Value bad = join(*v.arr);
                if (bad.is_error()) return bad;
                continue;
            }
            values = ArrayData(1, 1, {std::move(v)});
        }
        const Value bad = join(values);
        if (bad.is_error()) return bad;
    }
    return Value::text(out.take());
}

Value fn_countblank(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return Value::error("#REF!");
    ArrayData values;
    Value err;
    if (!lookup_list_with_tail(e, args[0], values, err)) return err;
    auto blank = [](const Value& v) { return v.is_empty() || (v.is_text() && v.str.empty()); };
    double n = 0, per_tail_row = 0;
    for (const Value& v : values.values) n += blank(v) ? 1 : 0;
    for (const Value& v : values.tail) per_tail_row += blank(v) ? 1 : 0;
    if (values.has_tail()) n += per_tail_row * static_cast<double>(values.rows - values.stored_rows());
    return Value::number(n);
}

}  // namespace

void register_lookup_functions(FunctionTable& table) {
    table.add("VLOOKUP", fn_vhlookup);
    table.add("HLOOKUP", fn_vhlookup);
    table.add("MATCH", fn_match);
    table.add("INDEX", fn_index);
    table.add("ROW", fn_row_column);
    table.add("COLUMN", fn_row_column);
    table.add("ROWS", fn_rows_columns);
    table.add("COLUMNS", fn_rows_columns);
    table.add("ADDRESS", fn_address);
    table.add("CHOOSE", fn_choose);
    table.add("HYPERLINK", fn_hyperlink);
    table.add("XLOOKUP", fn_xlookup);
    table.add("XMATCH", fn_xmatch);
    table.add("LOOKUP", fn_lookup);
    table.add("TEXTJOIN", fn_textjoin);
    table.add("COUNTBLANK", fn_countblank);
}

}  // namespace kestova::compute::internal
