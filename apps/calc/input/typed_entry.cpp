#include "typed_entry.hpp"

#include <algorithm>

#include "edit_routines.hpp"
#include "sheet_state.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kMaxDecimals = 30;
constexpr char kEuro[] = "\xE2\x82\xAC";

bool typed_digit(char c) { return c >= '0' && c <= '9'; }

bool same_letters(const std::string& text, const char* upper) {
    const size_t n = std::char_traits<char>::length(upper);
    if (text.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// The number part of an entry once its sign, symbol and percent are taken off.
struct Amount {
    std::string plain;  // digits, "." and exponent without grouping, as strtod reads them
    int32_t decimals = 0;
    bool grouped = false, exponent = false;
};

// Digits grouped by "," in threes after a first group of one to three ("1,234,567"), or plain
// digits; then "." and digits; then an exponent. False for anything else.
bool read_amount(const std::string& s, size_t& i, Amount& out) {
    size_t group = 0;
    bool any_digit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (typed_digit(c)) {
            out.plain += c;
            ++group;
            any_digit = true;
        } else if (c == ',') {
            // The first group holds one to three digits, every later one exactly three.
            if (group == 0 || (out.grouped ? group != 3 : group > 3)) return false;
            out.grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (out.grouped && group != 3) return false;
    if (i < s.size() && s[i] == '.') {
        out.plain += '.';
        for (++i; i < s.size() && typed_digit(s[i]); ++i, ++out.decimals) {
            out.plain += s[i];
            any_digit = true;
        }
    }
    if (!any_digit) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        out.plain += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.plain += s[i++];
        size_t digits = 0;
        for (; i < s.size() && typed_digit(s[i]); ++i, ++digits) out.plain += s[i];
        if (digits == 0) return false;
        out.exponent = true;
    }
    return true;
}

std::string zeros(int32_t n) { return std::string(static_cast<size_t>(std::max(n, 0)), '0'); }

}  // namespace

TypedEntry read_typed_entry(const std::string& text) {
    TypedEntry entry;
    std::string s = trim_blanks(text);
    if (same_letters(s, "TRUE") || same_letters(s, "FALSE")) {
        entry.kind = TypedEntry::Kind::logical;
        entry.value = same_letters(s, "TRUE") ? 1 : 0;
        return entry;
    }
    const bool parenthesised = s.size() >= 3 && s.front() == '(' && s.back() == ')';
    if (parenthesised) s = s.substr(1, s.size() - 2);

    // A sign and a currency symbol, in either order.
    bool negative = false, signed_ = false;
    std::string symbol;
    size_t i = 0;
    for (int pass = 0; pass < 2 && i < s.size(); ++pass) {
        if (!signed_ && (s[i] == '-' || s[i] == '+')) {
            negative = s[i] == '-';
            signed_ = true;
            ++i;
        } else if (symbol.empty() && s[i] == '$') {
            symbol = "$";
            ++i;
        } else if (symbol.empty() && s.compare(i, 3, kEuro) == 0) {
            symbol = kEuro;
            i += 3;
        }
    }
    Amount amount;
    if (!read_amount(s, i, amount)) return entry;
    const bool percent = i < s.size() && s[i] == '%';
    if (percent) ++i;
    if (i != s.size()) return entry;
    // A sign inside parentheses, an exponent beside any other decoration, or a symbol with a
    // percent is no number a user means.
    if (parenthesised && signed_) return entry;
    if (amount.exponent && (amount.grouped || percent || !symbol.empty())) return entry;
    if (!symbol.empty() && percent) return entry;
    if (!parenthesised && symbol.empty() && !percent && !amount.grouped && !amount.exponent) return entry;

    double value = 0;
    if (!parse_number(amount.plain, &value)) return entry;
    if (percent) value /= 100;
    if (negative != parenthesised) value = -value;
    entry.kind = TypedEntry::Kind::number;
    entry.value = value + 0.0;  // no negative zero
    entry.decimals = std::min(amount.decimals, kMaxDecimals);
    const std::string places = entry.decimals > 0 ? "." + zeros(entry.decimals) : std::string();
    if (amount.exponent) entry.custom_code = "0" + places + "E+00";
    else if (symbol == kEuro) entry.custom_code = kEuro + std::string("#,##0") + places;
    else if (symbol == "$") entry.format_kind = kFormatCurrency;
    else if (percent) entry.format_kind = kFormatPercent;
    else if (amount.grouped) entry.format_kind = kFormatThousands;
    return entry;
}

}  // namespace kestova::calc
