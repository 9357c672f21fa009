/*
 * Turns the inside of a JSON string, escapes included, into plain bytes in one pass and reports no
 * errors: an escape it cannot read loses its backslash and stays as text. Code points go out
 * through append_code_point_bytes, so a lone surrogate keeps its own three bytes.
 */
#include "kstv_platform/json_text.hpp"

#include <cstdint>

#include "kstv_platform/c_number.hpp"
#include "kstv_platform/utf8.hpp"

namespace kstv::platform {

namespace {

// The four hex digits at text[at..at+4) as a number, or -1.
int32_t hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return -1;
    int32_t v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int d = hex_digit_value(text[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

std::string json_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) break;  // a backslash at the very end is dropped
        const char c = text[i];
        switch (c) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const int32_t cp = hex4(text, i + 1);
                // Bad or missing digits leave a plain u, and what follows is copied as ordinary
                // text.
                if (cp < 0) {
                    out += 'u';
                    break;
                }
                i += 4;
                // A high surrogate joins a low one that follows it: D83D and DE00 give 0x10000 +
                // (0x3D << 10) + 0x200 = 0x1F600. Otherwise it is written alone and the next
                // escape is read afresh.
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u') {
                    const int32_t low = hex4(text, i + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        append_code_point_bytes(out, 0x10000 + ((static_cast<uint32_t>(cp) - 0xD800) << 10) +
                                                         (static_cast<uint32_t>(low) - 0xDC00));
                        // Skips the second escape's backslash, u and four digits.
                        i += 6;
                        break;
                    }
                }
                append_code_point_bytes(out, static_cast<uint32_t>(cp));
                break;
            }
            default: out += c;  // \" \\ \/ and any other byte stand for themselves
        }
    }
    return out;
}

}  // namespace kstv::platform
