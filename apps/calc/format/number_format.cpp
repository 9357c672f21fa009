/*
 * Turns a double into the text a cell shows, by a numbered kind or by a custom code. Both entry
 * points refuse non-finite values first and take their plain digits from fixed, so the locale has
 * no say in them. A custom code with date letters goes to kstv_format_date; any other is split at
 * its semicolons, one section is picked by the value's sign, and that section is rendered around
 * the number. The section renderers see only the magnitude, so format_custom decides about the
 * minus.
 */
#include "number_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kstv_compute.h"

namespace kestova::calc {

namespace {

// Serial of 9999-12-31 counted from 1899-12-30: the last day a date kind renders.
constexpr double kLastSerial = 2958465.0;

// "%.*f" in the C locale whatever the process locale, cut to 399 characters.
std::string fixed(double value, int32_t decimals) {
    // The largest double has 309 integer digits; with a sign, a point and 1100 decimals that makes
    // 1411 characters, so the clamp below keeps the text inside the buffer.
    char buf[1600];
    const int32_t places = std::clamp(decimals, 0, 1100);
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    if (res.ec != std::errc()) return "#NUM!";
    return std::string(buf, std::min<size_t>(static_cast<size_t>(res.ptr - buf), 399));
}

// Groups the integer digits of an unsigned fixed-point text by "," in threes.
std::string group_digits(const std::string& digits) {
    const size_t dot = digits.find('.');
    const std::string int_part = digits.substr(0, dot);
    const std::string rest = dot == std::string::npos ? std::string() : digits.substr(dot);
    std::string out;
    for (size_t i = 0; i < int_part.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in "1234567"
        // before the 2 and the 5. A sign would count as a digit, "-123" giving "-,123", so callers
        // pass magnitudes.
        if (i > 0 && (int_part.size() - i) % 3 == 0) out += ',';
        out += int_part[i];
    }
    return out + rest;
}

// Years are counted from 1 March, so a leap day falls at the end of its year and needs no special
// case. Serial 45000 gives z = 738899, era 5, doe 8414, yoe 23, doy 14 and mp 0, which is
// 2023-03-15.
void civil_from_serial(int64_t serial, int32_t* year, int32_t* month, int32_t* day) {
    // Days since 1970-01-01, then the proleptic Gregorian conversion.
    int64_t z = serial - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March on run 31, 30, 31, 30, 31 days, 153 for five, which lets one linear
    // formula give the month (0 is March) and, inverted, the day.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp 10 and 11 are January and February; they belong to the next calendar year, hence the 1
    // added to the year below.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = static_cast<int32_t>(m);
    *day = static_cast<int32_t>(d);
}

}  // namespace

std::string format_number(double value, int32_t kind, int32_t decimals) {
    // Goes first, as NaN would slip through both range comparisons of the date kinds and reach the
    // integer cast.
    if (!std::isfinite(value)) return "#NUM!";
    decimals = std::clamp(decimals, 0, 30);
    switch (kind) {
        case 1: return fixed(value, decimals);
        case 2: {
            // Negative zero has its sign bit set, so the second test keeps it from showing as
            // "-$0.00".
            const bool negative = std::signbit(value) && value != 0.0;
            const std::string grouped = group_digits(fixed(std::fabs(value), decimals));
            return (negative ? "-$" : "$") + grouped;
        }
        case 3: return fixed(value * 100.0, decimals) + "%";
        case 4: {
            const bool negative = std::signbit(value) && value != 0.0;
            const std::string grouped = group_digits(fixed(std::fabs(value), decimals));
            return negative ? "-" + grouped : grouped;
        }
        case 5:
        case 6: {
            // The range check comes before the cast: a huge serial is no date.
            if (value < 1.0 || value >= kLastSerial + 1.0) return fixed(value, decimals);
            int32_t y = 0, m = 0, d = 0;
            civil_from_serial(static_cast<int64_t>(std::floor(value)), &y, &m, &d);
            char buf[64];
            if (kind == 5) {
                std::snprintf(buf, sizeof buf, "%d/%d/%04d", m, d, y);
            } else {
                static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
                std::snprintf(buf, sizeof buf, "%d-%s", d, kMonths[m - 1]);
            }
            return buf;
        }
        default: return fixed(value, 6);
    }
}

namespace {

// There is at least one section, even for an empty code, so sections[0] can be read without a
// check. Quotes and backslashes stay in the text because format_section reads them again:
// 0;(0);"a;b" gives three sections.
std::vector<std::string> split_sections(const std::string& code) {
    std::vector<std::string> sections(1);
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '\\' && i + 1 < code.size()) {
            sections.back() += c;
            sections.back() += code[++i];
            continue;
        }
        if (!quoted && c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

bool has_date_letters(const std::string& code) {
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '\\') ++i;
        else if (!quoted && c == '[') {
            const size_t close = code.find(']', i);
            if (close == std::string::npos) return false;
            const std::string inner = code.substr(i + 1, close - i - 1);
            // Elapsed time such as [h] or [mm] marks a time code. Other brackets are jumped over,
            // or the d in [Red] would be taken for a day.
            if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's' || inner[0] == 'H'))
                return true;
            i = close;
        } else if (!quoted && std::string("dmyhsDMYHS").find(c) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Where a scientific exponent ("E+", "E-", "e+" or "e-") begins outside quotes and escapes, or npos.
size_t exponent_at(const std::string& code) {
    bool quoted = false;
    for (size_t i = 0; i + 1 < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == '\\') ++i;
        else if ((c == 'E' || c == 'e') && (code[i + 1] == '+' || code[i + 1] == '-')) return i;
    }
    return std::string::npos;
}

// A section with an exponent: the mantissa's integer placeholders set how the exponent steps (one
// at a time, or by their count as in "##0.0E+0"), the zeros after the sign its least digits; "E+"
// shows the sign always, "E-" only when negative.
std::string format_scientific(double value, const std::string& code, size_t at) {
    // Works on the magnitude; format_custom adds any minus. 12345 under "##0.0E+0" has step 3: the
    // exponent 4 goes down to 3, the mantissa is 12.345, and the text is "12.3E+3".
    const std::string mantissa = code.substr(0, at);
    int32_t int_places = 0, frac_places = 0, exp_digits = 0;
    bool point = false;
    for (const char c : mantissa) {
        if (c == '.') point = true;
        else if (c == '0' || c == '#' || c == '?') (point ? frac_places : int_places)++;
    }
    for (size_t i = at + 2; i < code.size() && (code[i] == '0' || code[i] == '#' || code[i] == '?'); ++i) ++exp_digits;
    const int32_t step = std::max(int_places, 1);
    int32_t exponent = 0;
    double m = std::fabs(value);
    if (m > 0) {
        exponent = static_cast<int32_t>(std::floor(std::log10(m)));
        // Floors instead of truncating, so negative exponents move down too: for 0.5 at step 3 the
        // exponent -1 becomes -3 and the mantissa 500.
        if (step > 1) exponent = static_cast<int32_t>(std::floor(static_cast<double>(exponent) / step)) * step;
        m /= std::pow(10.0, exponent);
        // Rounding may carry into a further digit: 9.999 at two places is 10.00.
        if (std::stod(fixed(m, frac_places)) >= std::pow(10.0, step)) {
            // For 9.999 under "0.00E+00" the exponent becomes 1 and the mantissa 0.9999, which
            // prints as "1.00E+01".
            exponent += step;
            m /= std::pow(10.0, step);
        }
    }
    std::string out = fixed(m, frac_places);
    out += code[at];
    if (exponent < 0) out += '-';
    else if (code[at + 1] == '+') out += '+';
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int32_t>(digits.size()) < exp_digits) digits.insert(digits.begin(), '0');
    return out + digits;
}

// The first pass measures the placeholders, the number is then built as a whole, and the second
// pass copies the literals around it. Both passes must agree on quotes and escapes, or literals
// would be counted as digits.
std::string format_section(double value, const std::string& code) {
    if (const size_t at = exponent_at(code); at != std::string::npos) return format_scientific(value, code, at);
    // Count the placeholders before and after the point, and note grouping and percent.
    int32_t int_zeros = 0, frac_places = 0, frac_zeros = 0;
    bool point = false, grouping = false, percent = false, any_digit = false;
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') { quoted = !quoted; continue; }
        if (quoted) continue;
        if (c == '\\') { ++i; continue; }
        // Colours, conditions and currency tags ("[$€-407]") hold no placeholders.
        if (c == '[') {
            const size_t close = code.find(']', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        if (c == '0' || c == '#' || c == '?') {
            any_digit = true;
            if (point) {
                ++frac_places;
                if (c == '0') ++frac_zeros;
            } else if (c == '0') {
                ++int_zeros;
            }
        } else if (c == '.') {
            point = true;
        } else if (c == ',' && any_digit && !point) {
            grouping = true;
        } else if (c == '%') {
            percent = true;
        }
    }
    if (percent) value *= 100.0;
    std::string number;
    if (any_digit) {
        number = fixed(std::fabs(value), frac_places);
        const size_t dot = number.find('.');
        std::string int_part = number.substr(0, dot);
        std::string frac = dot == std::string::npos ? std::string() : number.substr(dot);
        // A lone zero shows only if a "0" placeholder asks for it: 0.5 under "#.##" starts as
        // "0.50" and ends as ".5".
        if (int_part == "0" && int_zeros == 0) int_part.clear();
        // "#" and "?" after the point are optional digits: their trailing zeros go.
        while (frac.size() > 1 + static_cast<size_t>(frac_zeros) && frac.back() == '0') frac.pop_back();
        while (static_cast<int32_t>(int_part.size()) < int_zeros) int_part.insert(int_part.begin(), '0');
        // Follows the zero padding so that the padded digits are grouped too: 5 under "0,000" is
        // "0005", then "0,005".
        if (grouping) int_part = group_digits(int_part);
        number = int_part + frac;
    } else {
        // A section without placeholders shows the number after its text.
        number = fixed(std::fabs(value), 0);
    }
    // Write literals in place, the number at the first placeholder.
    std::string out;
    bool written = false;
    quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') { quoted = !quoted; continue; }
        if (quoted) { out += c; continue; }
        if (c == '\\' && i + 1 < code.size()) { out += code[++i]; continue; }
        // Placeholders after the first print nothing, since the number already went out whole. A
        // comma in a section without digit placeholders is a literal.
        if (c == '0' || c == '#' || c == '?' || c == '.' || (c == ',' && any_digit)) {
            if (!written) { out += number; written = true; }
            continue;
        }
        if (c == '_' && i + 1 < code.size()) { ++i; out += ' '; continue; }
        if (c == '*' && i + 1 < code.size()) { ++i; continue; }
        if (c == '[') {
            // [Red] and the like print nothing; [$€-407] prints its symbol.
            const size_t close = code.find(']', i);
            if (close != std::string::npos) {
                if (i + 1 < close && code[i + 1] == '$') {
                    // The dash may be missing or lie beyond the bracket, hence the smaller of dash
                    // and close: [$€-407] gives "€" and [$kr] gives "kr".
                    const size_t dash = code.find('-', i + 2);
                    out += code.substr(i + 2, std::min(dash, close) - (i + 2));
                }
                i = close;
                continue;
            }
        }
        out += c;
    }
    if (!written) out += number;
    return out;
}

}  // namespace

std::string format_custom(double value, const std::string& code) {
    if (!std::isfinite(value)) return "#NUM!";
    if (code.empty()) return fixed(value, 2);
    if (has_date_letters(code)) {
        char buf[256];
        // Holds the buffer's size going in and the text's length coming out; a failure or a length
        // that does not fit falls back to two decimals.
        size_t len = sizeof buf;
        if (kstv_format_date(value, code.c_str(), buf, &len) == 0 && len < sizeof buf) return std::string(buf, len);
        return fixed(value, 2);
    }
    const std::vector<std::string> sections = split_sections(code);
    // The negative section gets the magnitude, as its own text shows the sign: -5 under "0;(0)" is
    // "(5)".
    if (value < 0 && sections.size() >= 2) return format_section(-value, sections[1]);
    if (value == 0 && sections.size() >= 3) return format_section(0.0, sections[2]);
    const std::string text = format_section(value, sections[0]);
    // With a single section the minus goes before all literals: -5 under "$0" is "-$5".
    return (value < 0 && std::fabs(value) > 0) ? "-" + text : text;
}

}  // namespace kestova::calc
