// Criterion parsing and matching, and the wildcard matchers.
#include "kernels/criteria.hpp"

#include "kernels/lookup_search.hpp"
#include "unicode_text.hpp"

namespace kestova::compute::internal {

namespace {

// Codes are compared exactly, case included, so "#n/a" stays ordinary text.
const char* const kErrorCodes[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",   "#NAME?",  "#NUM!",
                                   "#N/A",   "#GETTING_DATA", "#SPILL!", "#CALC!", "#ERROR!", "#BUSY!"};

bool is_error_code(const std::string& s) {
    for (const char* code : kErrorCodes)
        if (s == code) return true;
    return false;
}

bool has_wildcard(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        // The character after "~" is skipped, so "~*" holds no wildcard while "~~*" does, its star
        // following an escaped tilde.
        if (s[i] == '~') {
            ++i;
            continue;
        }
        if (s[i] == '*' || s[i] == '?') return true;
    }
    return false;
}

std::string unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // "a~*b" becomes "a*b" and "~~" becomes "~"; a final "~" has nothing to escape and is
        // kept.
        if (s[i] == '~' && i + 1 < s.size()) ++i;
        out.push_back(s[i]);
    }
    return out;
}

bool is_empty_or_number(const Value& v) { return v.is_empty() || v.is_number(); }

}  // namespace

bool parse_criterion_number(const std::string& text, double& out) {
    size_t i = 0;
    while (i < text.size() && is_ascii_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return false;
    // Trailing white space is refused here, before to_number sees the text, so the outcome does
    // not depend on how to_number treats it.
    if (is_ascii_space(static_cast<unsigned char>(text.back()))) return false;
    // to_number takes exactly sign, digits, one point and an exponent in the classic form.
    return to_number(Value::text(text.substr(i)), out);
}

Criterion Criterion::parse(const Value& criterion) {
    Criterion k;
    const Value& c = criterion.scalar();
    if (!c.is_text()) {
        k.operand_ = c;
        return k;
    }
    const std::string& s = c.str;
    std::string rest;
    // Two-character operators are tried first; otherwise ">=5" would be read as ">" with the
    // operand "=5".
    if (s.size() >= 2 && (s.compare(0, 2, ">=") == 0 || s.compare(0, 2, "<=") == 0 || s.compare(0, 2, "<>") == 0)) {
        k.op_ = s[0] == '>' ? Op::Ge : (s[1] == '=' ? Op::Le : Op::Ne);
        rest = s.substr(2);
    } else if (!s.empty() && (s[0] == '>' || s[0] == '<' || s[0] == '=')) {
        k.op_ = s[0] == '>' ? Op::Gt : (s[0] == '<' ? Op::Lt : Op::Eq);
        rest = s.substr(1);
    } else {
        rest = s;
    }
    const bool equality = k.op_ == Op::Eq || k.op_ == Op::Ne;
    // This must come before the wildcard test, because "#NAME?" ends in "?" and would otherwise
    // become a pattern, which matches only text values and never the error itself.
    if (equality && is_error_code(rest)) {
        k.operand_ = Value::error(rest);
        return k;
    }
    if (equality && has_wildcard(rest)) {
        k.form_ = Form::Wildcard;
        k.pattern_ = std::move(rest);
        return k;
    }
    // Any "*" or "?" still present here is escaped, so plain comparison with the unescaped text is
    // enough. The result stays text even when it looks like a number: "~5" gives the text "5".
    if (equality && rest.find('~') != std::string::npos) {
        k.operand_ = Value::text(unescape(rest));
        return k;
    }
    double x = 0;
    if (parse_criterion_number(rest, x)) k.operand_ = Value::number(x);
    else k.operand_ = Value::text(std::move(rest));
    return k;
}

bool Criterion::matches(const Value& value) const {
    const Value& v = value.scalar();
    if (form_ == Form::Wildcard) {
        // A value that is not text is never a hit, so "<>a*" accepts numbers, blanks and errors.
        const bool hit = v.is_text() && wildcard_match(v.str, pattern_);
        return op_ == Op::Eq ? hit : !hit;
    }
    // Ordering operators compare only within one group, blanks and numbers on one side and
    // everything else on the other, so ">5" never selects a text. Equality skips this test, which
    // lets "<>5" accept texts.
    if (op_ != Op::Eq && op_ != Op::Ne && is_empty_or_number(v) != is_empty_or_number(operand_))
        return false;
    // Text against text is compare_values without its copies: bytes after ASCII lower-casing,
    // a prefix first.
    const int c = v.is_text() && operand_.is_text() ? compare_case_blind(v.str, operand_.str) : compare_values(v, operand_);
    switch (op_) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Le: return c <= 0;
        case Op::Gt: return c > 0;
        case Op::Ge: return c >= 0;
    }
    return false;
}

bool criteria_match(const Value& v, const Value& criterion) { return Criterion::parse(criterion).matches(v); }

bool wildcard_match(const std::string& text, const std::string& pattern) {
    // The arguments swap places: wildcard_match_text takes the pattern first.
    return wildcard_match_text(pattern, text);
}

int64_t wildcard_find(const std::vector<std::string>& text, const std::vector<std::string>& pattern,
                      int64_t start) {
    const int64_t tn = static_cast<int64_t>(text.size());
    const int64_t pn = static_cast<int64_t>(pattern.size());
    // A start equal to the text length is allowed, since an empty pattern or "*" can still match
    // the empty tail.
    if (start < 0 || start > tn) return -1;
    if (pn == 0) return start;
    std::vector<std::string> lt(text.size()), lp(pattern.size());
    for (size_t i = 0; i < text.size(); ++i) lt[i] = to_lower(text[i]);
    for (size_t i = 0; i < pattern.size(); ++i) lp[i] = to_lower(pattern[i]);
    for (int64_t a = start; a <= tn; ++a) {
        int64_t t = a, p = 0, star = -1, resume = 0;
        bool failed = false;
        while (p < pn) {
            const std::string& pc = lp[static_cast<size_t>(p)];
            bool hit = false;
            // A "~" at the very end of the pattern fails this test and falls through to the
            // literal comparison below.
            if (pc == "~" && p + 1 < pn) {
                if (t < tn && lt[static_cast<size_t>(t)] == lp[static_cast<size_t>(p + 1)]) {
                    ++t;
                    p += 2;
                    hit = true;
                }
            } else if (pc == "?") {
                if (t < tn) {
                    ++t;
                    ++p;
                    hit = true;
                }
            } else if (pc == "*") {
                // The star begins by covering nothing, with resume marking where the rest of the
                // pattern is first tried. A later star replaces this one, so only the latest is
                // ever widened.
                star = p;
                resume = t;
                ++p;
                continue;
            } else if (t < tn && lt[static_cast<size_t>(t)] == pc) {
                ++t;
                ++p;
                hit = true;
            }
            if (hit) continue;
            if (star < 0) {
                failed = true;
                break;
            }
            // After a mismatch the star takes in one more character and the pattern restarts just
            // behind it. With "a*c" on "abbc", resume goes from 1 to 2 to 3, where "c" matches and
            // the result is position 0.
            ++resume;
            if (resume > tn) {
                failed = true;
                break;
            }
            t = resume;
            p = star + 1;
        }
        // The inner loop ends once the pattern is used up, so text left over after the match does
        // not matter.
        if (!failed) return a;
    }
    return -1;
}

}  // namespace kestova::compute::internal
