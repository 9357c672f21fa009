// FIND, SEARCH, FINDB, SEARCHB, TEXTBEFORE, TEXTAFTER, TEXTSPLIT, REGEXTEST, REGEXEXTRACT and
// REGEXREPLACE. Positions count characters (utf8_chars); the byte variants share the code.
// Regular expressions follow the ECMAScript grammar over bytes; an expression that exhausts its
// budget on a text ends the formula with "regular expression too complex".
#include <algorithm>
#include <string_view>

#include "functions/dispatcher.hpp"
#include "kernels/criteria.hpp"
#include "kernels/regex_engine.hpp"
#include "kernels/rounding_kernels.hpp"
#include "kernels/text_kernels.hpp"

namespace kestova::compute::internal {

namespace {

// A TEXTSPLIT or REGEXEXTRACT result above this many cells is refused ("#NUM!"); TEXTSPLIT
// measures before it builds anything.
constexpr int64_t kMaxSplitCells = 1000000;

Value na_error() { return Value::error("#N/A"); }

// FIND, FINDB, SEARCH, SEARCHB: find text, within text, start (1).
Value fn_find_search(Engine& e, const std::string& name, const Args& args) {
    std::string find, within;
    Value err;
    if (!text_arg(e, args, 0, find, err) || !text_arg(e, args, 1, within, err)) return err;
    double start = 1;
    if (!e.arg_number(args, 2, 1, start, err)) return err;
    const std::vector<std::string> pattern = utf8_chars(find);
    const std::vector<std::string> text = utf8_chars(within);
    if (!(start >= 1) || start > static_cast<double>(text.size()) + 1) return value_error();
    const auto s = static_cast<int64_t>(start) - 1;
    if (pattern.empty()) return make_number_value(static_cast<double>(s + 1));
    if (name[0] == 'S') {
        const int64_t at = wildcard_find(text, pattern, s);
        if (at < 0) return value_error();
        return make_number_value(static_cast<double>(at + 1));
    }
    for (size_t i = static_cast<size_t>(s); i + pattern.size() <= text.size(); ++i) {
        if (std::equal(pattern.begin(), pattern.end(), text.begin() + static_cast<std::ptrdiff_t>(i)))
            return make_number_value(static_cast<double>(i + 1));
    }
    return value_error();
}

// TEXTBEFORE, TEXTAFTER: text, delimiter, instance (1); case is ignored in the search.
Value fn_text_before_after(Engine& e, const std::string& name, const Args& args) {
    std::string text, delimiter;
    Value err;
    if (!text_arg(e, args, 0, text, err) || !text_arg(e, args, 1, delimiter, err)) return err;
    double instance = 1;
    if (!e.arg_number(args, 2, 1, instance, err)) return err;
    if (delimiter.empty() || instance == 0) return value_error();
    // The search runs on the lower-cased texts; `origin` maps each character's start in the
    // lower-cased text (and its end) to the text's own, as lower case may change a length.
    std::string hay;
    std::vector<size_t> origin;
    size_t offset = 0;
    for (const std::string& ch : utf8_chars(text)) {
        origin.resize(hay.size() + 1, std::string::npos);
        origin[hay.size()] = offset;
        offset += ch.size();
        hay += to_lower(ch);
    }
    origin.resize(hay.size() + 1, std::string::npos);
    origin[hay.size()] = text.size();
    const std::string needle = to_lower(delimiter);
    auto whole = [&](size_t at) { return origin[at] != std::string::npos && origin[at + needle.size()] != std::string::npos; };
    size_t at = std::string::npos;
    if (instance > 0) {
        const int32_t k = saturated_count(instance);
        size_t from = 0;
        for (int32_t i = 0; i < k; ++i) {
            at = hay.find(needle, from);
            while (at != std::string::npos && !whole(at)) at = hay.find(needle, at + 1);
            if (at == std::string::npos) return na_error();
            from = at + needle.size();
        }
    } else {
        const int32_t k = saturated_count(-instance);
        size_t before = hay.size();  // occurrences must start before this
        for (int32_t i = 0; i < k; ++i) {
            if (before == 0) return na_error();
            at = hay.rfind(needle, before - 1);
            while (at != std::string::npos && !whole(at)) at = at == 0 ? std::string::npos : hay.rfind(needle, at - 1);
            if (at == std::string::npos) return na_error();
            before = at;
        }
    }
    if (name == "TEXTBEFORE") return Value::text(text.substr(0, origin[at]));
    return Value::text(text.substr(origin[at + needle.size()]));
}

// Pieces of a row split at a delimiter (an empty delimiter leaves one piece).
int64_t count_pieces(std::string_view row, const std::string& delimiter) {
    if (delimiter.empty()) return 1;
    int64_t pieces = 1;
    for (size_t q = row.find(delimiter); q != std::string_view::npos; q = row.find(delimiter, q + delimiter.size()))
        ++pieces;
    return pieces;
}

Value fn_textsplit(Engine& e, const std::string&, const Args& args) {
    std::string text;
    Value err;
    if (!text_arg(e, args, 0, text, err)) return err;
    const std::string column_delimiter = e.arg_value(args, 1).to_text();
    const std::string row_delimiter = arg_count(args) >= 3 ? e.arg_value(args, 2).to_text() : std::string();
    // Measure first: rows and the widest row, without building a piece.
    std::vector<std::pair<size_t, size_t>> rows;
    if (row_delimiter.empty()) {
        rows.emplace_back(0, text.size());
    } else {
        size_t p = 0;
        for (;;) {
            const size_t q = text.find(row_delimiter, p);
            if (q == std::string::npos) {
                rows.emplace_back(p, text.size());
                break;
            }
            rows.emplace_back(p, q);
            p = q + row_delimiter.size();
        }
    }
    int64_t width = 1;
    for (const auto& [begin, end] : rows)
        width = std::max(width, count_pieces(std::string_view(text).substr(begin, end - begin), column_delimiter));
    if (static_cast<int64_t>(rows.size()) * width > kMaxSplitCells) return Value::error("#NUM!");
    ArrayData out;
    out.rows = static_cast<int32_t>(rows.size());
    out.cols = static_cast<int32_t>(width);
    out.values.reserve(rows.size() * static_cast<size_t>(width));
    for (const auto& [begin, end] : rows) {
        std::vector<std::string> pieces = split_by_delimiter(text.substr(begin, end - begin), column_delimiter);
        for (std::string& piece : pieces) out.values.push_back(Value::text(std::move(piece)));
        for (auto i = static_cast<int64_t>(pieces.size()); i < width; ++i) out.values.push_back(Value::text(""));
    }
    return array_value(std::move(out));
}

// Text and pattern (convention 1) and the case flag at `case_position`; null with the error.
std::unique_ptr<Regex> regex_args(Engine& e, const Args& args, size_t case_position, std::string& text, Value& err) {
    std::string pattern;
    if (!text_arg(e, args, 0, text, err) || !text_arg(e, args, 1, pattern, err)) return nullptr;
    bool ignore_case = false;
    err = regex_case_arg(e, args, case_position, ignore_case);
    if (err.is_error()) return nullptr;
    std::unique_ptr<Regex> re = Regex::compile(pattern, ignore_case);
    if (!re) err = value_error();
    return re;
}

// Group 1 when the expression has groups and group 1 took part, else the whole match.
std::string first_group_or_match(const Regex& re, const RegexMatch& m, const std::string& text) {
    if (re.group_count() >= 1 && m.groups[1].matched()) return m.text(text, 1);
    return m.text(text, 0);
}

Value fn_regextest(Engine& e, const std::string&, const Args& args) {
    std::string text;
    Value err;
    const std::unique_ptr<Regex> re = regex_args(e, args, 2, text, err);
    if (!re) return err;
    RegexMatch m;
    return Value::boolean(re->search(text, 0, m));
}

Value fn_regexextract(Engine& e, const std::string&, const Args& args) {
    std::string text;
    Value err;
    const std::unique_ptr<Regex> re = regex_args(e, args, 3, text, err);
    if (!re) return err;
    double mode_arg = 0;
    if (arg_count(args) >= 3 && !e.arg_number(args, 2, 0, mode_arg, err)) return err;
    const int32_t mode = whole_number_32(mode_arg);
    if (mode < 0 || mode > 2) return value_error();
    RegexMatch m;
    if (mode == 1) {
        ArrayData out;
        bool too_many = false;
        re->for_each_match(text, [&](const RegexMatch& match) {
            too_many = static_cast<int64_t>(out.values.size()) >= kMaxSplitCells;
            if (!too_many) out.values.push_back(Value::text(first_group_or_match(*re, match, text)));
            return !too_many;
        });
        if (too_many) return Value::error("#NUM!");
        if (out.values.empty()) return na_error();
        out.rows = static_cast<int32_t>(out.values.size());
        out.cols = 1;
        return array_value(std::move(out));
    }
    if (!re->search(text, 0, m)) return na_error();
    if (mode == 0) return Value::text(first_group_or_match(*re, m, text));
    ArrayData out;
    out.rows = 1;
    out.cols = static_cast<int32_t>(re->group_count() + 1);
    for (size_t g = 0; g <= re->group_count(); ++g) out.values.push_back(Value::text(m.text(text, g)));
    return array_value(std::move(out));
}

Value fn_regexreplace(Engine& e, const std::string&, const Args& args) {
    std::string text;
    Value err;
    const std::unique_ptr<Regex> re = regex_args(e, args, 4, text, err);
    if (!re) return err;
    std::string replacement;
    if (!text_arg(e, args, 2, replacement, err)) return err;
    int64_t occurrence = 0;
    if (arg_count(args) >= 4) {
        double x = 0;
        if (!e.arg_number(args, 3, 0, x, err)) return err;
        if (x < 0) return value_error();
        occurrence = x >= 9.2e18 ? INT64_MAX : whole_number_64(x);  // beyond any match count
    }
    // Measured piece by piece: the matching stops at the first piece past the text limit.
    CappedText out;
    size_t copied = 0;  // text before this byte is already in out
    int64_t seen = 0;
    re->for_each_match(text, [&](const RegexMatch& m) {
        ++seen;
        if (occurrence != 0 && seen != occurrence) return true;
        if (!out.append(std::string_view(text).substr(copied, m.groups[0].begin - copied)) ||
            !expand_replacement(replacement, m, text, re->group_count(), out))
            return false;
        copied = m.groups[0].end;
        return occurrence == 0;
    });
    if (out.refused() || !out.append(std::string_view(text).substr(copied))) return value_error();
    return Value::text(out.take());
}

}  // namespace

void register_search_functions(FunctionTable& table) {
    for (const char* n : {"FIND", "FINDB", "SEARCH", "SEARCHB"}) table.add(n, fn_find_search);
    table.add("TEXTBEFORE", fn_text_before_after);
    table.add("TEXTAFTER", fn_text_before_after);
    table.add("TEXTSPLIT", fn_textsplit);
    table.add("REGEXTEST", fn_regextest);
    table.add("REGEXEXTRACT", fn_regexextract);
    table.add("REGEXREPLACE", fn_regexreplace);
}

}  // namespace kestova::compute::internal
