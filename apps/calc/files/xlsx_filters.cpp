/*
 * Translates one column's filter both ways between the file's record and a FilterCriterion. Coming
 * in, criterion_from_xlsx takes a value list itself, hands a lone comparison to single_from_xlsx,
 * and accepts a pair only as a closed number range. A lone comparison is tried as a number and as
 * a wildcard pattern, and what fits no kind is refused, not approximated. Going out,
 * criterion_to_xlsx fills the record with pointers into strings the caller holds, so those
 * containers must live as long as the record.
 */
#include "xlsx_filters.hpp"

#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

// The file's comparison operators.
enum FileOperator : int32_t { kEqual = 1, kNotEqual = 2, kGreater = 3, kGreaterOrEqual = 4, kLess = 5, kLessOrEqual = 6 };

// Calc's kinds that compare a number with the first operand, by file operator.
struct NumberKind {
    int32_t op, kind;
};
// The way back is the switch in criterion_to_xlsx, cases 4, 9, 10 and 11; a change here needs the
// same change there.
constexpr NumberKind kNumberKinds[] = {{kGreater, 4}, {kGreaterOrEqual, 9}, {kLess, 10}, {kLessOrEqual, 11}};

// A comparison text of the file: the literal text between an optional "*" in front and one at the
// end, escapes ("~*", "~?", "~~") undone; false when a wildcard stands anywhere else.
struct Pattern {
    std::string core;
    bool lead = false, trail = false;
};

// On false, p may already hold part of the text, so callers must drop it. "ab*" gives core "ab"
// with trail set, "a*b" fails at its inner star, and a lone "*" gives lead with an empty core.
bool read_pattern(const std::string& text, Pattern& p) {
    size_t i = 0;
    if (!text.empty() && text[0] == '*') {
        p.lead = true;
        i = 1;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the wildcards, so the star of "5~*" joins the core and does not set trail.
        // A "~" before any other character, or at the end, stays literal.
        if (c == '~' && i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '?' || text[i + 1] == '~')) {
            p.core += text[++i];
        } else if (c == '*' && i + 1 == text.size()) {
            p.trail = true;
        } else if (c == '*' || c == '?') {
            return false;
        } else {
            p.core += c;
        }
    }
    return true;
}

// The text as the file compares it literally.
std::string escaped(const std::string& text) {
    // Undoes read_pattern's unescaping: "5*" is written "5~*" and reads back as core "5*" without
    // a wildcard.
    std::string out;
    for (const char c : text) {
        if (c == '*' || c == '?' || c == '~') out += '~';
        out += c;
    }
    return out;
}

FilterCriterion criterion(int32_t kind, std::string text = {}, double a = 0, double b = 0) {
    FilterCriterion c;
    c.kind = kind;
    c.text = std::move(text);
    c.operand1 = a;
    c.operand2 = b;
    return c;
}

bool single_from_xlsx(int32_t op, const std::string& value, FilterCriterion& out) {
    double number = 0;
    const bool numeric = parse_number(value, &number);
    for (const NumberKind& k : kNumberKinds)
        if (k.op == op) {
            if (!numeric) return false;  // Calc compares numbers only
            out = criterion(k.kind, {}, number);
            return true;
        }
    Pattern p;
    if ((op != kEqual && op != kNotEqual) || !read_pattern(value, p)) return false;
    const bool wild = p.lead || p.trail;
    if (wild && p.core.empty()) return false;  // any text, not the empty one: no kind says that
    if (op == kEqual) {
        // A number becomes the range from itself to itself, so "5" gives kind 12 with both
        // operands 5. For text, "ab" gives kind 2, "*ab*" 3, "ab*" 6 and "*ab" 7.
        if (!wild) out = numeric ? criterion(12, {}, number, number) : criterion(2, p.core);
        else if (p.lead && p.trail) out = criterion(3, p.core);
        else out = criterion(p.lead ? 7 : 6, p.core);
        return true;
    }
    // Kind 8 takes a star on both sides and kind 5 takes none; a negated "ab*" or "*ab" has no
    // kind.
    if (wild && !(p.lead && p.trail)) return false;
    out = criterion(wild ? 8 : 5, p.core);
    return true;
}

}  // namespace

bool criterion_from_xlsx(const kstv_xlsx_filter_column& c, FilterCriterion& out) {
    if (c.kind == 1) {
        FilterCriterion f;
        f.kind = 1;
        for (int32_t i = 0; i < c.value_count && c.values != nullptr; ++i)
            if (c.values[i] != nullptr) f.allowed.insert(c.values[i]);
        // Blank cells are an empty string in the set, which criterion_to_xlsx turns back into the
        // blank flag.
        if (c.blank != 0) f.allowed.insert(std::string());
        // An empty set lets every row pass; the file's lets none.
        if (f.allowed.empty()) return false;
        out = std::move(f);
        return true;
    }
    if (c.kind != 2) return false;
    const std::string v1 = c.value1 != nullptr ? c.value1 : "", v2 = c.value2 != nullptr ? c.value2 : "";
    if (c.op2 == 0) return single_from_xlsx(c.op1, v1, out);
    // Two comparisons: a number between two bounds, both included.
    double a = 0, b = 0;
    if (c.join_and == 0 || !parse_number(v1, &a) || !parse_number(v2, &b)) return false;
    // The bounds may come in either order: ">=10, <=20" and "<=20, >=10" both give operands 10 and
    // 20.
    if (c.op1 == kGreaterOrEqual && c.op2 == kLessOrEqual) out = criterion(12, {}, a, b);
    else if (c.op1 == kLessOrEqual && c.op2 == kGreaterOrEqual) out = criterion(12, {}, b, a);
    else return false;
    return true;
}

FilterForFile criterion_to_xlsx(const FilterCriterion& f, int32_t col, kstv_xlsx_filter_column& out,
                                std::deque<std::string>& texts, std::vector<const char*>& values) {
    out = kstv_xlsx_filter_column{};
    out.col = col;
    auto text = [&](std::string t) { return texts.emplace_back(std::move(t)).c_str(); };
    auto compare = [&](int32_t op, std::string value) {
        out.kind = 2;
        out.op1 = op;
        out.value1 = text(std::move(value));
        return FilterForFile::written;
    };
    switch (f.kind) {
        case 1:
        case 13:
            if (f.allowed.empty()) return FilterForFile::nothing;
            out.kind = 1;
            for (const std::string& v : f.allowed) {
                if (v.empty()) out.blank = 1;
                else values.push_back(text(v));
            }
            // Taken after the loop, since a growing vector moves its array. The whole vector is
            // counted, so the caller must pass it in empty.
            out.values = values.empty() ? nullptr : values.data();
            out.value_count = static_cast<int32_t>(values.size());
            return FilterForFile::written;
        case 2: return compare(kEqual, escaped(f.text));
        case 5: return compare(kNotEqual, escaped(f.text));
        case 3:
        case 6:
        case 7:
            if (f.text.empty()) return FilterForFile::nothing;
            // With text "ab", kind 3 writes "*ab*", kind 6 "ab*" and kind 7 "*ab". Only the text
            // is escaped; the added stars must stay wildcards.
            return compare(kEqual, (f.kind == 6 ? "" : "*") + escaped(f.text) + (f.kind == 7 ? "" : "*"));
        case 8:
            // With an empty text it hides every data row, which no comparison of the file does.
            if (f.text.empty()) return FilterForFile::lost;
            return compare(kNotEqual, "*" + escaped(f.text) + "*");
        case 4: return compare(kGreater, number_input_text(f.operand1));
        case 9: return compare(kGreaterOrEqual, number_input_text(f.operand1));
        case 10: return compare(kLess, number_input_text(f.operand1));
        case 11: return compare(kLessOrEqual, number_input_text(f.operand1));
        case 12:
            // Equal bounds go out as one "equal" comparison, the form single_from_xlsx reads back
            // into the same range.
            if (f.operand1 == f.operand2) return compare(kEqual, number_input_text(f.operand1));
            compare(kGreaterOrEqual, number_input_text(f.operand1));
            out.op2 = kLessOrEqual;
            out.value2 = text(number_input_text(f.operand2));
            out.join_and = 1;
            return FilterForFile::written;
        default: return FilterForFile::nothing;
    }
}

}  // namespace kestova::calc
