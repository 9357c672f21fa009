/*
 * Turns characters the caller has already picked out into numbers, with nullopt or -1 for input
 * that has no value.
 */
#include "scan_text.hpp"

namespace kstv::pdf {

std::optional<std::int32_t> digits_value(std::string_view text, std::size_t begin,
                                         std::size_t end) {
    if (begin >= end) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value stays far below the 64-bit limit however long the run:
        // 2147483647 passes, 2147483648 gives nullopt.
        if (value > INT32_MAX) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kstv::pdf
