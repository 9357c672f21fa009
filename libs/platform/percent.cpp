/*
 * Encodes text byte by byte as %XX escapes and decodes it back. Decoding gives no value at all
 * when one escape is broken, so a caller never receives a partly decoded string; a plus sign stays
 * a plus sign.
 */
#include "kstv_platform/percent.hpp"

#include "kstv_platform/c_number.hpp"

namespace kstv::platform {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text, std::string_view keep) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that a byte from 0x80 up gives a table index of 8 to 15 below, not a
        // negative one.
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c) || keep.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape cut short by the end counts as a bad digit: "%4" fails, "%41" gives 4 * 16 + 1
        // = 65.
        const int hi = i + 1 < text.size() ? hex_digit_value(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

}  // namespace kstv::platform
