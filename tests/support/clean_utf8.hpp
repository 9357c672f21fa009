// Whether a text is valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF) with no
// C0 control other than tab, and no DEL; clean_reader_text also lets a line feed through, the
// break inside a paragraph that the document readers deliver. Used by tests and by the fuzz
// harnesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kstv::test {

inline bool clean_utf8(std::string_view text, bool line_feeds = false) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && !(line_feeds && c == '\n')) || c == 0x7F) return false;
            ++i;
            continue;
        }
        const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (n == 0 || i + n > text.size()) return false;
        uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

inline bool clean_reader_text(std::string_view text) { return clean_utf8(text, true); }

}  // namespace kstv::test
