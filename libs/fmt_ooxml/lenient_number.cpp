/*
 * Scans the leading number of a text by hand and never reports an error, so callers always get a
 * usable value. Integers are built digit by digit with a check before each step, and the 32-bit
 * form narrows the 64-bit result. For doubles the scan only finds where the number ends; the
 * conversion itself is left to std::from_chars.
 */
#include "lenient_number.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "ascii_class.hpp"

namespace kestova::ooxml {

int64_t lenient_int64(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate towards the sign so INT64_MIN is reachable; saturate instead of overflowing.
    int64_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (negative) {
            // Checked before multiplying, as signed overflow is undefined. At -922337203685477580
            // a next digit 8 still fits and gives INT64_MIN, while 9 saturates.
            if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::numeric_limits<int64_t>::min();
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::numeric_limits<int64_t>::max();
            value = value * 10 + digit;
        }
    }
    return value;
}

int32_t lenient_int32(std::string_view text) {
    return clamp_to(lenient_int64(text), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

double lenient_double(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
        // An exponent counts only when digits follow, so "1e+" reads as 1.
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) ++j;
            i = j;
        } else {
            negative_exponent = false;
        }
    }
    double value = 0.0;
    // Starts after the sign because from_chars accepts no leading "+".
    const auto parsed = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    // from_chars leaves the value unchanged when out of range, so the exponent's sign decides:
    // "1e999" becomes infinity and "1e-999" becomes 0.
    if (parsed.ec == std::errc::result_out_of_range)
        value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
    else if (parsed.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

}  // namespace kestova::ooxml
