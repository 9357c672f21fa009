// CONCAT, CONCATENATE, LEN, LENB, PHONETIC, UPPER, LOWER, TRIM, PROPER, LEFT, RIGHT, MID, REPT,
// SUBSTITUTE, REPLACE, EXACT, CLEAN and the byte variants LEFTB, RIGHTB, MIDB, REPLACEB (which
// count characters like the others).
//
// Texts are UTF-8 bytes; characters are cut by utf8_chars, case maps every letter (utf8proc).
// Counts and starts are whole numbers; a positive one beyond 32 bits saturates instead of
// wrapping.
#include <algorithm>

#include "functions/dispatcher.hpp"
#include "kernels/rounding_kernels.hpp"
#include "kernels/text_kernels.hpp"
#include "kernels/text_limit.hpp"
#include "unicode_text.hpp"

namespace kestova::compute::internal {

namespace {

// REPT's count is refused above this before the text is measured.
constexpr double kMaxReptTimes = 32767;

std::string join(const std::vector<std::string>& chars, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < chars.size(); ++i) out += chars[i];
    return out;
}

// Characters [from, to) of a cut text, measured on the way.
bool append_chars(CappedText& out, const std::vector<std::string>& chars, size_t from, size_t to) {
    for (size_t i = from; i < to && i < chars.size(); ++i)
        if (!out.append(chars[i])) return false;
    return true;
}

// The cells of a reference, column by column. The rows past the host's occupied ones read as the
// column's last cell, so that cell's text is added once for each of them.
Value concat_reference(Engine& e, const TokenVector& arg, CappedText& out) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(e, arg, c1, r1, c2, r2)) return Value::error("#REF!");
    if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) return Value::error("#NUM!");
    if (!e.cell_getter) {  // analysis: the reference is recorded, not each of its cells
        e.record_refs(arg);
        return Value();
    }
    const std::string sheet = token_sheet(arg);
    int32_t last = r2;
    if (e.block_extent && range_cell_count(c1, r1, c2, r2) > kSparseReadCells)
        last = std::clamp((*e.block_extent)(sheet, c1, r1, c2, r2), r1 - 1, r2);
    for (int32_t c = c1; c <= c2; ++c) {
        for (int32_t r = r1; r <= last; ++r) {
            const Value v = e.ref_value(sheet, c, r);
            if (v.is_error()) return v;
            if (!out.append(v.to_text())) return value_error();
        }
        if (last == r2) continue;
        const Value v = e.read_cell(sheet, c, r2);
        if (v.is_error()) return v;
        if (!out.append_repeated(v.to_text(), r2 - last)) return value_error();
    }
    return Value();
}

// References are read column by column from their own sheet; other arguments are evaluated and
// an array contributes all of its elements, row by row.
Value fn_concat(Engine& e, const std::string&, const Args& args) {
    CappedText out;
    for (const TokenVector& arg : args) {
        if (is_single_reference(arg) || is_simple_range(arg)) {
            const Value bad = concat_reference(e, arg, out);
            if (bad.is_error()) return bad;
            continue;
        }
        const Value v = e.eval_arg_with_tail(arg);
        if (v.is_error()) return v;
        if (v.is_array() && v.arr) {
            const ArrayData& a = *v.arr;
            for (const Value& item : a.values) {
                if (item.is_error()) return item;
                if (!out.append(item.to_text())) return value_error();
            }
            CappedText row;
            for (const Value& item : a.tail) {
                if (item.is_error()) return item;
                if (!row.append(item.to_text())) return value_error();
            }
            if (a.has_tail() && !out.append_repeated(row.text(), a.rows - a.stored_rows())) return value_error();
            continue;
        }
        if (!out.append(v.to_text())) return value_error();
    }
    return Value::text(out.take());
}

// LEN, LENB, PHONETIC, UPPER, LOWER, TRIM, PROPER, CLEAN: one text argument.
Value fn_one_text(Engine& e, const std::string& name, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    if (name == "LEN") return make_number_value(static_cast<double>(utf8_chars(s).size()));
    if (name == "LENB") {
        double n = 0;
        for (const std::string& ch : utf8_chars(s)) n += ch.size() < 4 && code_point(ch) < 256 ? 1 : 2;
        return make_number_value(n);
    }
    if (name == "UPPER") return Value::text(to_upper(s));
    if (name == "LOWER") return Value::text(to_lower(s));
    if (name == "TRIM") {
        std::string out;
        for (char c : s) {
            if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
            out += c;
        }
        if (!out.empty() && out.back() == ' ') out.pop_back();
        return Value::text(std::move(out));
    }
    if (name == "PROPER") return Value::text(unicode_proper(s));
    if (name == "CLEAN") {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                s.end());
        return Value::text(std::move(s));
    }
    return Value::text(std::move(s));  // PHONETIC
}

// LEFT, RIGHT, LEFTB, RIGHTB: text, count (1).
Value fn_left_right(Engine& e, const std::string& name, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    double count = 1;
    if (!e.arg_number(args, 1, 1, count, err)) return err;
    const std::vector<std::string> chars = utf8_chars(s);
    const auto n = static_cast<size_t>(std::clamp<int64_t>(saturated_count(count), 0, static_cast<int64_t>(chars.size())));
    if (name[0] == 'L') return Value::text(join(chars, 0, n));
    return Value::text(join(chars, chars.size() - n, chars.size()));
}

// MID, MIDB: text, start (1), count (0).
Value fn_mid(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    double start = 1, count = 0;
    if (!e.arg_number(args, 1, 1, start, err) || !e.arg_number(args, 2, 0, count, err)) return err;
    const int64_t from = static_cast<int64_t>(saturated_count(start)) - 1;
    if (from < 0) return value_error();
    const int64_t n = std::max<int64_t>(0, saturated_count(count));
    const std::vector<std::string> chars = utf8_chars(s);
    const auto size = static_cast<int64_t>(chars.size());
    if (from >= size) return Value::text("");
    return Value::text(join(chars, static_cast<size_t>(from), static_cast<size_t>(std::min(size, from + n))));
}

Value fn_rept(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    double times = 0;
    if (!e.arg_number(args, 1, 0, times, err)) return err;
    if (!(times >= 0 && times <= kMaxReptTimes)) return value_error();
    CappedText out;
    if (!out.append_repeated(s, static_cast<int64_t>(times))) return value_error();
    return Value::text(out.take());
}

// Non-overlapping occurrences of `old_text` in `s` (not empty).
int64_t count_occurrences(const std::string& s, const std::string& old_text) {
    int64_t n = 0;
    for (size_t at = s.find(old_text); at != std::string::npos; at = s.find(old_text, at + old_text.size())) ++n;
    return n;
}

Value fn_substitute(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    const std::string old_text = e.arg_value(args, 1).to_text();
    const std::string new_text = e.arg_value(args, 2).to_text();
    int64_t instance = 0;  // 0: every occurrence
    if (arg_count(args) >= 4) {
        double x = 1;
        if (!e.arg_number(args, 3, 1, x, err)) return err;
        if (!(x >= 1)) return value_error();
        instance = whole_number_64(x);
        if (instance < 1) instance = INT64_MAX;  // beyond 64 bits: no such occurrence
    }
    if (old_text.empty()) return Value::text(std::move(s));
    // The result's length from the number of replacements, before anything is built.
    const int64_t found = count_occurrences(s, old_text);
    const int64_t replaced = instance == 0 ? found : (instance <= found ? 1 : 0);
    if (replaced == 0) return Value::text(std::move(s));
    const int64_t grow = utf16_units(new_text) - utf16_units(old_text);
    if (grow > 0 && replaced > (kMaxTextUnits - std::min(utf16_units(s), kMaxTextUnits)) / grow)
        return value_error();
    CappedText out;
    int64_t seen = 0;
    size_t from = 0;
    for (size_t at = s.find(old_text); at != std::string::npos; at = s.find(old_text, at + old_text.size())) {
        ++seen;
        if (instance != 0 && seen != instance) continue;
        if (!out.append(std::string_view(s).substr(from, at - from)) || !out.append(new_text)) return value_error();
        from = at + old_text.size();
        if (instance != 0) break;
    }
    if (!out.append(std::string_view(s).substr(from))) return value_error();
    return Value::text(out.take());
}

// REPLACE, REPLACEB: text, start (1), count (0), new text.
Value fn_replace(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    double start = 1, count = 0;
    if (!e.arg_number(args, 1, 1, start, err)) return err;
    if (!(start >= 1)) return value_error();
    if (!e.arg_number(args, 2, 0, count, err)) return err;
    const std::string new_text = e.arg_value(args, 3).to_text();
    const std::vector<std::string> chars = utf8_chars(s);
    const auto c = static_cast<int64_t>(chars.size());
    const int64_t from = std::min<int64_t>(static_cast<int64_t>(saturated_count(start)) - 1, c);
    const int64_t n = std::min<int64_t>(std::max<int64_t>(0, saturated_count(count)), c - from);
    CappedText out;
    if (!append_chars(out, chars, 0, static_cast<size_t>(from)) || !out.append(new_text) ||
        !append_chars(out, chars, static_cast<size_t>(from + n), chars.size()))
        return value_error();
    return Value::text(out.take());
}

Value fn_exact(Engine& e, const std::string&, const Args& args) {
    const std::string a = e.arg_value(args, 0).to_text();
    const std::string b = e.arg_value(args, 1).to_text();
    return Value::boolean(a == b);
}

}  // namespace

void register_text_functions(FunctionTable& table) {
    table.add("CONCAT", fn_concat);
    table.add("CONCATENATE", fn_concat);
    for (const char* n : {"LEN", "LENB", "PHONETIC", "UPPER", "LOWER", "TRIM", "PROPER", "CLEAN"})
        table.add(n, fn_one_text);
    for (const char* n : {"LEFT", "RIGHT", "LEFTB", "RIGHTB"}) table.add(n, fn_left_right);
    table.add("MID", fn_mid);
    table.add("MIDB", fn_mid);
    table.add("REPT", fn_rept);
    table.add("SUBSTITUTE", fn_substitute);
    table.add("REPLACE", fn_replace);
    table.add("REPLACEB", fn_replace);
    table.add("EXACT", fn_exact);
}

}  // namespace kestova::compute::internal
