// Numeric format codes and the general number text.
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
    return printed;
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
