/*
 * Writes a query's source and steps as line-based text and reads that text back. On the way out,
 * serialize_steps emits one line per record and runs text through escape_spec_field, so raw LF and
 * 0x1F occur only as separators. On the way in, parse_spec_text therefore cuts lines first, then
 * fields, and unescapes last; changing that order would split inside texts. The parsers fill a
 * local object and move it to the caller only on success. The function literal pair is a second,
 * separate coding that reuses the same separator byte.
 */
#include "step_list.hpp"

#include "numbers.hpp"

namespace kestova::query {

namespace {
constexpr char kUnit = '\x1F';
}

std::string escape_spec_field(std::string_view text) {
    std::string out;
    // A lower bound only: each escaped byte grows the result by one.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case kUnit: out += "\\u"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string unescape_spec_field(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash in last position has no partner and is kept as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out.push_back(c);
            continue;
        }
        // Taking the partner byte here keeps it from being read as the start of another escape:
        // two backslashes and an n give a backslash and an n, not a LF.
        const char e = text[++i];
        switch (e) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 'u': out.push_back(kUnit); break;
            default: out.push_back(e);  // a second backslash, or any other byte as itself
        }
    }
    return out;
}

// The pieces are views into the caller's buffer and must not outlive it. The result has at least
// one element, even for an empty line, so index 0 can be read without a size check.
std::vector<std::string_view> split_spec_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t from = 0;
    for (;;) {
        const size_t at = line.find(kUnit, from);
        if (at == std::string_view::npos) break;
        fields.push_back(line.substr(from, at - from));
        from = at + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

std::optional<int32_t> read_spec_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_space(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // One sign at most is consumed, so "+-5" stops at the minus and reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && is_digit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Leaving early also keeps the int64 from overflowing on long digit runs. 2147483648
        // itself must pass here, since it is the magnitude of the smallest int32.
        if (value > int64_t{2147483648}) return std::nullopt;  // past int32 whatever follows
    }
    if (negative) value = -value;
    // The sign decides the boundary case: "-2147483648" is accepted, "2147483648" is not.
    if (value > 2147483647 || value < -int64_t{2147483648}) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<std::vector<int32_t>> parse_step_int_list(std::string_view text) {
    std::vector<int32_t> list;
    size_t from = 0;
    // Equality is allowed so that the piece after a final comma is visited; the last round sets
    // from to size + 1, which ends the loop.
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view piece = text.substr(from, comma - from);
        // "3,,5" gives 3 and 5, and an empty text gives an empty list. A piece holding just a
        // space is not empty and reads as 0.
        if (!piece.empty()) {
            const auto value = read_spec_int(piece);
            if (!value) return std::nullopt;
            list.push_back(*value);
        }
        from = comma + 1;
    }
    return list;
}

std::string join_int_list(const std::vector<int32_t>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out.push_back(',');
        out += integer_text(list[i]);
    }
    return out;
}

std::string format_step_line(const QueryStep& s) {
    std::string line;
    // Ends a field with its separator. The table text is appended without it, which leaves eleven
    // separators and twelve fields.
    auto field = [&line](const std::string& text) {
        line += text;
        line.push_back(kUnit);
    };
    // The order written here is the order parse_step_line indexes, 0 to 11; change both together.
    field(integer_text(s.kind));
    field(integer_text(s.int_a));
    field(integer_text(s.int_b));
    field(integer_text(s.int_c));
    field(join_int_list(s.int_list));
    field(escape_spec_field(s.text_a));
    field(escape_spec_field(s.text_b));
    field(escape_spec_field(s.text_c));
    field(escape_spec_field(s.text_d));
    field(integer_text(s.table_delimiter));
    field(integer_text(s.table_header));
    line += escape_spec_field(s.table_text);
    return line;
}

bool parse_step_line(std::string_view line, QueryStep& out) {
    const std::vector<std::string_view> f = split_spec_fields(line);
    // Further fields are accepted and ignored.
    if (f.size() < 12) return false;
    QueryStep step;
    int32_t* const numbers[] = {&step.kind, &step.int_a, &step.int_b, &step.int_c};
    for (int i = 0; i < 4; ++i) {
        const auto value = read_spec_int(f[static_cast<size_t>(i)]);
        if (!value) return false;
        *numbers[i] = *value;
    }
    auto list = parse_step_int_list(f[4]);
    if (!list) return false;
    step.int_list = std::move(*list);
    step.text_a = unescape_spec_field(f[5]);
    step.text_b = unescape_spec_field(f[6]);
    step.text_c = unescape_spec_field(f[7]);
    step.text_d = unescape_spec_field(f[8]);
    const auto delimiter = read_spec_int(f[9]);
    const auto header = read_spec_int(f[10]);
    if (!delimiter || !header) return false;
    step.table_delimiter = *delimiter;
    step.table_header = *header;
    step.table_text = unescape_spec_field(f[11]);
    out = std::move(step);
    return true;
}

std::string serialize_steps(const kstv_query& q) {
    // The literal is split because a hex escape takes every hex digit after it, and would swallow
    // the 1.
    std::string text = "KSTVQSPEC\x1F" "1\n";
    text += "SRC\x1F" + integer_text(q.source_kind) + kUnit + integer_text(q.source_delimiter) + kUnit +
            integer_text(q.source_has_header) + kUnit + escape_spec_field(q.source_text) + "\n";
    // Lets the reader notice lost or added step lines.
    text += "NSTEPS\x1F" + integer_text(static_cast<int64_t>(q.steps.size())) + "\n";
    for (const QueryStep& step : q.steps) {
        text += format_step_line(step);
        text.push_back('\n');
    }
    return text;
}

bool parse_spec_text(kstv_query& q, const char* text, ParsedSpec& out) {
    if (!text) return fail(q, "apply_spec: null spec");
    std::vector<std::string_view> lines;
    {
        // The text ends at its first NUL. The collected lines point into the caller's buffer.
        const std::string_view all(text);
        size_t from = 0;
        for (;;) {
            const size_t lf = all.find('\n', from);
            if (lf == std::string_view::npos) break;
            lines.push_back(all.substr(from, lf - from));
            from = lf + 1;
        }
        // Keeps a last line that lacks its LF; a text ending in LF adds no empty line.
        if (from < all.size()) lines.push_back(all.substr(from));
    }
    if (lines.empty()) return fail(q, "apply_spec: empty spec");
    if (split_spec_fields(lines[0])[0] != "KSTVQSPEC") return fail(q, "apply_spec: not a query spec");

    ParsedSpec spec;
    size_t index = 1;
    if (index < lines.size()) {
        const auto f = split_spec_fields(lines[index]);
        // The source line is optional. A line that doesn't match is not consumed, but is tried as
        // the step count and then as a step.
        if (f.size() >= 5 && f[0] == "SRC") {
            const auto kind = read_spec_int(f[1]), delimiter = read_spec_int(f[2]), header = read_spec_int(f[3]);
            if (!kind || !delimiter || !header) return fail(q, "apply_spec: not a query spec");
            spec.source_kind = *kind;
            spec.delimiter = *delimiter;
            spec.has_header = *header;
            spec.source_text = unescape_spec_field(f[4]);
            ++index;
        }
    }
    // Stays empty when there is no NSTEPS line, and the count check is then skipped.
    std::optional<int32_t> expected;
    if (index < lines.size()) {
        const auto f = split_spec_fields(lines[index]);
        if (f.size() >= 2 && f[0] == "NSTEPS") {
            expected = read_spec_int(f[1]);
            if (!expected) return fail(q, "apply_spec: not a query spec");
            ++index;
        }
    }
    for (; index < lines.size(); ++index) {
        if (lines[index].empty()) continue;
        QueryStep step;
        if (!parse_step_line(lines[index], step)) return fail(q, "apply_spec: malformed step record");
        spec.steps.push_back(std::move(step));
    }
    // The sign is tested before the cast, as -1 would turn into a huge size_t. Blank lines were
    // skipped and don't count.
    if (expected && (*expected < 0 || static_cast<size_t>(*expected) != spec.steps.size()))
        return fail(q, "apply_spec: step count mismatch");
    out = std::move(spec);
    return true;
}

// LF and CR pass through unchanged, unlike in escape_spec_field. A backslash has to be doubled so
// that a literal backslash and u in a piece is not read back as the separator.
std::string join_function_literals(const std::vector<std::string>& pieces) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out.push_back(kUnit);
        for (char c : pieces[i]) {
            if (c == '\\') out += "\\\\";
            else if (c == kUnit) out += "\\u";
            else out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> split_function_literals(std::string_view text) {
    // Starts with one piece, so back() is valid from the first byte and an empty text yields one
    // empty piece.
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kUnit) {
            pieces.emplace_back();
        } else if (c == '\\') {
            if (i + 1 == text.size()) break;  // a trailing backslash is dropped
            const char e = text[++i];
            pieces.back().push_back(e == 'u' ? kUnit : e);
        } else {
            pieces.back().push_back(c);
        }
    }
    return pieces;
}

}  // namespace kestova::query
