#include "number_fit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestova::calc {

namespace {

// Fixed and scientific forms carry at most this many significant digits, as the General text.
constexpr int32_t kSignificant = 15;

// "1.2300" -> "1.23", "4.000" -> "4"; the exponent of a scientific text stays.
std::string drop_trailing_zeros(std::string text) {
    const size_t e = text.find_first_of("eE");
    std::string exponent = e == std::string::npos ? std::string() : text.substr(e);
    text = text.substr(0, e);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text + exponent;
}

std::string chars(double value, std::chars_format format, int32_t precision) {
    char buf[400];
    const auto done = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    return done.ec == std::errc() ? std::string(buf, done.ptr) : std::string();
}

bool all_zero_digits(const std::string& text) {
    for (const char c : text)
        if (c >= '1' && c <= '9') return false;
    return true;
}

// 1.5e+03 as 1.5E+03.
std::string upper_exponent(std::string text) {
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

}  // namespace

std::string fit_general_number(double value, const std::string& text, float width, const TextWidth& measure) {
    if (!std::isfinite(value) || measure(text) <= width) return text;
    const double magnitude = std::fabs(value);
    // Fewer decimals, while the value keeps its integer digits and some significance; a text the
    // engine already writes in scientific goes straight to the scientific forms.
    if (text.find_first_of("eE") == std::string::npos && magnitude < 1e15) {
        const int32_t int_digits = magnitude >= 1 ? static_cast<int32_t>(std::floor(std::log10(magnitude))) + 1 : 0;
        const size_t point = text.find('.');
        const int32_t shown = point == std::string::npos ? 0 : static_cast<int32_t>(text.size() - point - 1);
        const int32_t leading_zeros =
            magnitude > 0 && magnitude < 1 ? -static_cast<int32_t>(std::floor(std::log10(magnitude))) - 1 : 0;
        const int32_t most = std::min(shown - 1, kSignificant - int_digits + leading_zeros);
        for (int32_t d = most; d >= 0; --d) {
            const std::string rounded = drop_trailing_zeros(chars(value, std::chars_format::fixed, d));
            if (value != 0 && all_zero_digits(rounded)) break;
            if (measure(rounded) <= width) return rounded;
        }
    }
    for (int32_t d = kSignificant - 1; d >= 0; --d) {
        const std::string sci = upper_exponent(drop_trailing_zeros(chars(value, std::chars_format::scientific, d)));
        if (!sci.empty() && measure(sci) <= width) return sci;
    }
    return "###";
}

}  // namespace kestova::calc
