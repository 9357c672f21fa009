// Reading and writing two's-complement digit texts.
#include "kernels/number_bases.hpp"

#include <cmath>

namespace kestova::compute::internal {

// Converts between numbers and digit texts whose negatives are two's complement in a fixed number
// of bits. The widths are ten digits of 1, 3 or 4 bits, with 40 for any base other than 2 and 8.
// Both converters return false on bad input and leave out untouched.
int32_t base_width(int32_t base) {
    if (base == 2) return 10;
    if (base == 8) return 30;
    return 40;
}

bool parse_in_base(const std::string& text, int32_t base, size_t max_length, double& out) {
    if (text.empty() || text.size() > max_length) return false;
    int64_t v = 0;
    for (char ch : text) {
        // ASCII upper-casing: the process locale must not change which bytes are digits.
        const char c = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
        else return false;
        if (digit >= base) return false;
        v = v * base + digit;  // ten digits of base 16 at most: 2^40, no overflow
    }
    const int32_t w = base_width(base);
    // The upper half of the range stands for negatives: binary "1111111111" is 1023, not below
    // 512, so it gives 1023 - 1024 = -1, while "111" stays 7.
    const int64_t top = int64_t{1} << (w - 1);
    out = static_cast<double>(v < top ? v : v - (int64_t{1} << w));
    return true;
}

bool format_in_base(double x, int32_t base, int32_t width_bits, int32_t places, bool has_places,
                    std::string& out) {
    if (!std::isfinite(x) || std::floor(x) != x) return false;
    const double limit = std::ldexp(1.0, width_bits - 1);
    // Checked before the cast, which is undefined for a double outside int64_t.
    if (x < -limit || x > limit - 1) return false;
    const auto n = static_cast<int64_t>(x);
    uint64_t u = n >= 0 ? static_cast<uint64_t>(n)
                        : static_cast<uint64_t>(n + (int64_t{1} << width_bits));
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // Tests at the end so that zero still yields "0".
    do {
        s.insert(s.begin(), digits[u % static_cast<uint64_t>(base)]);
        u /= static_cast<uint64_t>(base);
    } while (u != 0);
    if (n >= 0 && has_places) {
        // s has at least one digit, so zero or negative places fail here and the subtraction below
        // cannot wrap.
        if (places > 10 || places < static_cast<int32_t>(s.size())) return false;
        s.insert(0, static_cast<size_t>(places) - s.size(), '0');
    }
    out = std::move(s);
    return true;
}

}  // namespace kestova::compute::internal
