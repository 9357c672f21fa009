// Numeric format codes and the general number text.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "formatting.hpp"
#include "value.hpp"

namespace kestova::compute::internal {

namespace {

bool is_date_letter(char ch) {
    const char c = static_cast<char>(ch | 0x20);
    return c == 'y' || c == 'd' || c == 'h' || c == 's' || c == 'm';
}

bool is_numeric_code(const std::string& code) {
    bool date_mark = false;
    for (char c : code) {
        if (c == '0' || c == '#' || c == '%') return true;
        if (c == '[' || is_date_letter(c)) date_mark = true;
    }
    return !date_mark;
}

bool is_placeholder(char c) { return c == '0' || c == '#' || c == '?'; }

// The literal text of a stretch of the code: quoted text without its quotes, the character after
// a backslash, the symbol of a [$symbol-locale] bracket; other brackets, "%" (printed after the
// digits) and the grouping and point characters print nothing, "_x" a blank, "*x" nothing.
// Sets *dated when the stretch holds an unquoted date or time letter.
std::string code_literals(const std::string& part, bool* dated) {
    std::string out;
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '"') {
            const size_t close = part.find('"', i + 1);
            const size_t end = close == std::string::npos ? part.size() : close;
            out.append(part, i + 1, end - i - 1);
            i = end;
        } else if (c == '\\') {
            if (i + 1 < part.size()) out += part[++i];
        } else if (c == '[') {
            const size_t close = part.find(']', i);
            if (close == std::string::npos) { out += c; continue; }
            if (i + 1 < close && part[i + 1] == '$') {
                const size_t dash = part.find('-', i + 2);
                out.append(part, i + 2, std::min(dash, close) - (i + 2));
            }
            i = close;
        } else if (c == '_') {
            if (i + 1 < part.size()) ++i;
            out += ' ';
        } else if (c == '*') {
            if (i + 1 < part.size()) ++i;
        } else if (c != '%' && c != ',' && c != '.') {
            if (is_date_letter(c)) *dated = true;
            out += c;
        }
    }
    return out;
}

// The first section of a code (up to a ";" outside quotes and escapes).
std::string first_section(const std::string& code) {
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '"') quoted = !quoted;
        else if (!quoted && code[i] == '\\') ++i;
        else if (!quoted && code[i] == ';') return code.substr(0, i);
    }
    return code;
}

// Where the digits stand in the section: the first and last placeholder outside quotes,
// escapes and brackets; false when it has none.
bool placeholder_span(const std::string& section, size_t* first, size_t* last) {
    bool found = false;
    for (size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"') {
            const size_t close = section.find('"', i + 1);
            if (close == std::string::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const size_t close = section.find(']', i);
            if (close == std::string::npos) break;
            i = close;
        } else if (is_placeholder(c)) {
            if (!found) *first = i;
            *last = i;
            found = true;
        }
    }
    return found;
}

std::string format_numeric(double x, const std::string& code) {
    const bool percent = code.find('%') != std::string::npos;
    if (percent) x *= 100;
    if (!std::isfinite(x)) return general_number_text(x);
    const size_t point = code.find('.');
    int32_t decimals = 0;
    if (point != std::string::npos) {
        for (size_t i = point + 1; i < code.size(); ++i) {
            if (code[i] == '0' || code[i] == '#') ++decimals;
            else if (code[i] != ',') break;
        }
    }
    if (decimals > kMaxFormatDecimals) decimals = kMaxFormatDecimals;
    // The largest double has 309 integer digits: sign, digits, point and decimals fit.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return general_number_text(x);
    std::string printed(buf, res.ptr);
    const bool grouping = code.find(',') < point;  // npos point: anywhere in the code
    if (grouping) {
        const size_t start = printed[0] == '-' ? 1 : 0;
        size_t end = printed.find('.');
        if (end == std::string::npos) end = printed.size();
        const size_t digits = end - start;
        if (digits > 3) {
            std::string grouped(printed, 0, start);
            grouped.reserve(printed.size() + digits / 3);
            for (size_t i = 0; i < digits; ++i) {
                if (i > 0 && (digits - i) % 3 == 0) grouped += ',';
                grouped += printed[start + i];
            }
            grouped.append(printed, end, std::string::npos);
            printed.swap(grouped);
        }
    }
    if (percent) printed += '%';
    // Literals before and after the digits stay in place ("$", "€", quoted text, "\\x").
    const std::string section = first_section(code);
    size_t first = 0, last = 0;
    if (!placeholder_span(section, &first, &last)) return printed;
    bool dated = false;
    const std::string before = code_literals(section.substr(0, first), &dated);
    const std::string after = code_literals(section.substr(last + 1), &dated);
    // A time code with decimal seconds keeps its plain number text.
    if (dated || (before.empty() && after.empty())) return printed;
    const bool negative = !printed.empty() && printed[0] == '-';
    std::string digits = negative ? printed.substr(1) : printed;
    std::string suffix;
    if (percent) {
        digits.pop_back();
        suffix = "%";
    }
    return (negative ? "-" : "") + before + digits + after + suffix;
}

}  // namespace

std::string general_number_text(double x) {
    if (std::isnan(x)) return "#NUM!";
    if (std::isinf(x)) return x > 0 ? "#NUM!" : "-#NUM!";
    return number_to_text(x);
}

std::string format_by_code(double x, const std::string& code) {
    if (code.empty() || code == "General" || code == "@") return general_number_text(x);
    if (is_numeric_code(code)) return format_numeric(x, code);
    return format_date_time(x, code);
}

}  // namespace kestova::compute::internal
