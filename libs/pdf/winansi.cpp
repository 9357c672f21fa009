/*
 * Converts between Unicode and code page 1252 bytes. One table serves both ways: decoding indexes
 * it by byte, encoding searches it by code point, and a question mark stands for whatever has no
 * byte.
 */
#include "winansi.hpp"

#include <array>

#include "unicode.hpp"

namespace kstv::pdf {

namespace {

// Code page 1252 at 0x80 to 0x9F; 0 marks the five unassigned bytes.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char winansi_byte(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    if (cp <= 0xFF) return '?';
    // Code point 0 has already returned above, so the table's 0 marks can never match.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string to_winansi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) out += winansi_byte(decode_utf8(text, pos));
    return out;
}

bool is_winansi(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Malformed bytes decode to U+FFFD, which has no byte either.
        const std::uint32_t cp = decode_utf8(text, pos);
        // A genuine question mark also encodes to '?', so it is let through before that byte is
        // read as a sign of failure.
        if (cp != '?' && winansi_byte(cp) == '?') return false;
    }
    return true;
}

std::uint32_t winansi_to_unicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        const std::uint16_t cp = kHighControls[byte - 0x80];
        // 0x80 reads entry 0 and gives U+20AC; 0x81 finds 0 and stays 0x81.
        return cp != 0 ? cp : byte;
    }
    return byte;
}

}  // namespace kstv::pdf
