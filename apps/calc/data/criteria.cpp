// The filters' criterion language.
#include "criteria.hpp"

#include <cstdlib>

#include "edit_routines.hpp"

namespace kestova::calc {

namespace {

// The operand as a complete number: strtod must take all of it (and at least one byte).
bool read_operand_number(const std::string& operand, double* value) {
    if (operand.empty()) return false;
    const char* begin = operand.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // "12abc" stops strtod after 2 of 5 bytes, so it is no number and the caller compares it as
    // text.
    if (end == begin || static_cast<size_t>(end - begin) != operand.size()) return false;
    *value = v;
    return true;
}

bool compare_numbers(const std::string& op, double x, double v) {
    if (op == ">") return x > v;
    if (op == ">=") return x >= v;
    if (op == "<") return x < v;
    if (op == "<=") return x <= v;
    if (op == "=") return x == v;
    return x != v;  // "<>"
}

// Compares byte by byte, and the caller has already lowered both sides. ASCII case therefore has
// no effect, while letters outside ASCII keep their case and, in UTF-8, sort after "z".
bool compare_texts(const std::string& op, const std::string& t, const std::string& p) {
    const int c = t.compare(p);
    if (op == "=") return c == 0;
    if (op == "<>") return c != 0;
    if (op == ">") return c > 0;
    if (op == ">=") return c >= 0;
    if (op == "<") return c < 0;
    return c <= 0;  // "<="
}

}  // namespace

std::string trim_criterion(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

bool wildcard_match(const std::string& text, const std::string& pattern) {
    // Greedy with one resume point: the last "*" seen and the text position it stands for. Each
    // mismatch moves that position on by one, so the walk is bounded by |text| x |pattern|.
    size_t t = 0, p = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        // A "*" in the pattern is kept out of the literal test, so it acts as a wildcard even
        // where the text itself has a "*" at that place.
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string::npos) {
            // Retries just after the last "*", which now takes in one more byte. With "abcbd" and
            // "a*bd", the "b" at 1 fits but "c" is not "d"; the retry at 2 fails too, and the one
            // at 3 matches "bd".
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool advanced_criterion_match(const std::string& criterion, const std::string& display, bool numeric, double x) {
    const std::string c = trim_criterion(criterion);
    if (c.empty()) return true;
    std::string op;
    // The two-byte operators are tested first; otherwise ">=5" would be read as ">" with the
    // operand "=5".
    if (c.size() >= 2 && (c.compare(0, 2, ">=") == 0 || c.compare(0, 2, "<=") == 0 || c.compare(0, 2, "<>") == 0))
        op = c.substr(0, 2);
    else if (c[0] == '>' || c[0] == '<' || c[0] == '=')
        op = c.substr(0, 1);
    const std::string operand = op.empty() ? c : trim_criterion(c.substr(op.size()));
    const std::string t = ascii_lower(display), p = ascii_lower(operand);
    if (!op.empty()) {
        double v = 0;
        // Against a number operand a text or empty cell meets only "<>": "<>5" accepts "abc",
        // while ">5" and "=5" refuse it.
        if (read_operand_number(operand, &v)) return numeric ? compare_numbers(op, x, v) : op == "<>";
        // After an operator "*" and "?" are plain bytes, so "=a*" matches only a cell showing "a*"
        // or "A*".
        return compare_texts(op, t, p);
    }
    if (p.find_first_of("*?") != std::string::npos) return wildcard_match(t, p);
    // Without an operator even a number is matched as a prefix of the display: "1" accepts 1, 10
    // and 125. A display shorter than the operand compares unequal.
    return t.compare(0, p.size(), p) == 0;
}

}  // namespace kestova::calc
