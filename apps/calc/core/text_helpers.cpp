/*
 * Turns cell positions, numbers and dates into text and back, and takes words, paths and formulas
 * apart. Nothing is remembered between calls, so the functions can be used in any order. Typed
 * numbers pass through trimming, then a strict syntax scan, and only then the C-number reader;
 * dates and formulas are scanned byte by byte here. Bad input is answered with false, an empty
 * string or a fallback value, and a result pointer is written only on success.
 */
#include "text_helpers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "kstv_platform/c_number.hpp"

namespace kestova::calc {

std::string column_letters(int32_t col) {
    std::string out;
    if (col < 0) return out;
    int64_t n = col;
    while (true) {
        out.insert(out.begin(), static_cast<char>('A' + n % 26));
        n = n / 26;
        if (n <= 0) break;
        // The letters have no zero digit, so each further place counts from "A" as 0 after taking
        // one off. Column 27 gives "B" (27 % 26 = 1), leaves 1, becomes 0 and gives "A" in front:
        // "AB".
        n -= 1;
    }
    return out;
}

std::string a1_reference(int32_t col, int32_t row) {
    // The row is widened before the 1 is added, so the largest int32 row does not overflow.
    return column_letters(col) + std::to_string(static_cast<int64_t>(row) + 1);
}

std::string range_text(int32_t first_col, int32_t first_row, int32_t last_col, int32_t last_row) {
    std::string text = a1_reference(first_col, first_row);
    if (first_col != last_col || first_row != last_row) text += ":" + a1_reference(last_col, last_row);
    return text;
}

std::string utf8_prefix(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[n] is the first byte left out. While it is a continuation byte the cut falls inside a
    // character, so n moves back to that character's lead byte: "aé" cut at 2 bytes gives "a".
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string number_input_text(double value) {
    if (!std::isfinite(value)) return "#NUM!";
    char buf[64];
    // Without a precision, to_chars picks the shortest form that reads back exactly. A double
    // needs far fewer than 64 characters that way, so the error code is not looked at.
    const auto done = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, done.ptr);
}

bool is_logical_constant(kstv_sheet* sheet, int32_t col, int32_t row) {
    return kstv_sheet_cell_kind(sheet, col, row) == 1 && kstv_sheet_cell_value_type(sheet, col, row) == 3;
}

// Unlike parse_number, this ignores how much of the text was read, so trailing characters do no
// harm.
double leading_number(const std::string& text) { return kstv::platform::read_c_number(text).value; }

int32_t leading_int32(const std::string& text) {
    // strtoll saturates at its own bounds; the clamp takes those to int32.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// True when the whole text is decimal number syntax.
bool decimal_syntax(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t int_digits = 0, frac_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
    if (int_digits + frac_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    // Any byte left over refuses the text: "0x10" stops at the "x" and "1 2" at the inner blank.
    return i == s.size();
}

}  // namespace

bool parse_number(const std::string& text, double* value) {
    const std::string s = trimmed(text);
    if (s.empty() || !decimal_syntax(s)) return false;
    const kstv::platform::CNumber number = kstv::platform::read_c_number(s);
    const double v = number.value;
    // The reader must have used the same characters the syntax scan accepted; a shorter read would
    // give the value of only part of the text.
    if (number.length != s.size() || !std::isfinite(v)) return false;
    if (number.out_of_range && v != 0.0) return false;  // overflow; underflow to 0 is a fine number
    if (value != nullptr) *value = v;
    return true;
}

namespace {

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1900-01-01 to the start of the year: 0 for 1900, 365 for 1901, as 1900 is not a leap
// year. The loop is short because the caller limits the year to 9999 first.
int64_t days_before_year(int64_t year) {
    int64_t days = 0;
    for (int64_t y = 1900; y < year; ++y) days += is_leap(y) ? 366 : 365;
    return days;
}

}  // namespace

bool parse_date_text(const std::string& text, bool day_first, double* serial) {
    int64_t parts[3] = {0, 0, 0};
    int count = 0;
    bool in_number = false;
    for (char c : text) {
        // A blank does not end a number, so "5 / 3 / 2024" reads like "5/3/2024".
        if (c == ' ' || c == '\t') continue;
        if (is_digit(c)) {
            if (count >= 3) continue;  // digits after the third number are ignored
            if (!in_number) in_number = true;
            // Growth stops once a part reaches 100000, so it stays below 1000000 however many
            // digits follow, and the range check below then refuses it.
            if (parts[count] < 100000) parts[count] = parts[count] * 10 + (c - '0');
            continue;
        }
        if (c == '-' || c == '.' || c == '/') {
            // Only a separator that follows digits closes a number, so leading or doubled
            // separators add no empty part.
            if (in_number) {
                ++count;
                in_number = false;
            }
            continue;
        }
        return false;
    }
    // The last number usually has no separator after it and is counted here.
    if (in_number && count < 3) ++count;
    if (count != 3) return false;
    int64_t year, month, day;
    if (parts[0] < 32) {
        if (day_first) day = parts[0], month = parts[1];
        else month = parts[0], day = parts[1];
        year = parts[2];
    } else {
        year = parts[0], month = parts[1], day = parts[2];
    }
    // Two-digit years are refused, not completed: "5/3/24" has year 24.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int64_t n = days_before_year(year);
    for (int64_t m = 1; m < month; ++m) n += kMonthDays[m - 1] + ((m == 2 && is_leap(year)) ? 1 : 0);
    n += day;
    // 1900-02-28 is 31 + 28 = 59 and stays; 1900-03-01 comes to 60 and becomes 61, as does every
    // later date by one.
    if (n >= 60) n += 1;
    if (serial != nullptr) *serial = static_cast<double>(n);
    return true;
}

std::string fold_word(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
            else if ((c >= 'a' && c <= 'z') || is_digit(static_cast<char>(c))) out += static_cast<char>(c);
            continue;
        }
        // These accented letters are two bytes in UTF-8, 0xC3 and a second byte that tells which;
        // a match consumes both. Otherwise the lead byte is dropped here and the second on the
        // next round. "Ñandú 2" folds to "nandu2".
        if (c == 0xC3 && i + 1 < word.size()) {
            const unsigned char d = static_cast<unsigned char>(word[i + 1]);
            char base = 0;
            switch (d) {
                case 0xA1: case 0x81: base = 'a'; break;
                case 0xA9: case 0x89: base = 'e'; break;
                case 0xAD: case 0x8D: base = 'i'; break;
                case 0xB3: case 0x93: base = 'o'; break;
                case 0xBA: case 0x9A: case 0xBC: case 0x9C: base = 'u'; break;
                case 0xB1: case 0x91: base = 'n'; break;
                default: break;
            }
            if (base != 0) {
                out += base;
                ++i;
            }
        }
    }
    return out;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads [$]letters[$]digits at i; returns the end or npos.
size_t read_cell_ref(const std::string& f, size_t i) {
    if (i < f.size() && f[i] == '$') ++i;
    const size_t letters = i;
    while (i < f.size() && is_letter(f[i])) ++i;
    if (i == letters) return std::string::npos;
    if (i < f.size() && f[i] == '$') ++i;
    const size_t digits = i;
    while (i < f.size() && is_digit(f[i])) ++i;
    if (i == digits) return std::string::npos;
    return i;
}

}  // namespace

void collect_formula_refs(const std::string& formula, std::vector<std::string>& refs) {
    size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c != '$' && !is_letter(c)) {
            ++i;
            continue;
        }
        size_t end = read_cell_ref(formula, i);
        // A name such as SUM fails for want of digits, while LOG10 looks like a cell until the "("
        // after it is seen.
        if (end == std::string::npos || (end < formula.size() && formula[end] == '(')) {
            // Skip the whole word (a name, or a function such as LOG10).
            size_t j = i + (c == '$' ? 1 : 0);
            while (j < formula.size() && (is_letter(formula[j]) || is_digit(formula[j]) || formula[j] == '.' ||
                                          formula[j] == '_'))
                ++j;
            i = std::max(j, i + 1);
            continue;
        }
        if (end < formula.size() && formula[end] == ':') {
            // When no full reference follows the colon, the first cell is kept alone.
            const size_t second = read_cell_ref(formula, end + 1);
            if (second != std::string::npos) end = second;
        }
        std::string ref = formula.substr(i, end - i);
        // Duplicates are compared as text, including entries the caller already had: "$A$1" and
        // "A1" both stay.
        if (std::find(refs.begin(), refs.end(), ref) == refs.end()) refs.push_back(std::move(ref));
        i = end;
    }
}

int32_t edit_distance(const std::string& a, const std::string& b) {
    if (a.empty()) return static_cast<int32_t>(b.size());
    if (b.empty()) return static_cast<int32_t>(a.size());
    // Two rows of the distance table are enough, since a row depends only on the one before it.
    // prev[j] is the cost of turning the bytes of `a` handled so far into the first j bytes of
    // `b`.
    std::vector<int32_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int32_t>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = static_cast<int32_t>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int32_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
        }
        std::swap(prev, cur);
    }
    // The last swap left the finished row in prev. Bytes are counted, so "é" against "e" is 2.
    return prev[b.size()];
}

std::string read_api_string(SheetTextGetter getter, kstv_sheet* sheet, int32_t col, int32_t row) {
    if (getter == nullptr) return {};
    // Most texts are short: one call into a local buffer, which answers the length instead when
    // the text does not fit; then the two-call way.
    char local[128];
    size_t len = sizeof local;
    if (getter(sheet, col, row, local, &len, nullptr) != KSTV_OK) return {};
    if (len < sizeof local) return std::string(local, len);
    if (getter(sheet, col, row, nullptr, &len, nullptr) != KSTV_OK || len < 2) return {};
    std::string out(len, '\0');
    // The text is accepted only if its length comes back below the buffer size; one that grew
    // between the two calls reads as "".
    size_t cap = len;
    if (getter(sheet, col, row, out.data(), &cap, nullptr) != KSTV_OK || cap >= len) return {};
    out.resize(cap);
    return out;
}

}  // namespace kestova::calc
