// Byte classes and number readers of the text extractor's scanner (C-locale classes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kstv::pdf {

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte that ends a PDF name: white space or a delimiter ( ) < > [ ] { } / %.
inline bool ends_name(char c) {
    switch (c) {
        case '(': case ')': case '<': case '>': case '[': case ']':
        case '{': case '}': case '/': case '%':
            return true;
        default:
            return is_space(c) || c == '\0';
    }
}

inline bool contains(std::string_view text, std::string_view key) {
    return text.find(key) != std::string_view::npos;
}

inline std::size_t skip_spaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    return pos;
}

inline std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

// The decimal value of the digit run text[begin, end) as a 32-bit signed number; nothing when
// the run is empty or its value does not fit (an overflowing run is not a number).
std::optional<std::int32_t> digits_value(std::string_view text, std::size_t begin, std::size_t end);

// The hex digit value of `c`, or -1.
int hex_digit_value(char c);

}  // namespace kstv::pdf
