#include "kstv_platform/utf8.hpp"

#include <cstring>

namespace kstv::platform {

std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    std::size_t cut = max_bytes;
    // Back up over continuation bytes (10xxxxxx) so the byte at `cut` starts a character.
    // A sequence is at most four bytes long, so malformed input backs up at most three.
    for (int steps = 0; steps < 3 && cut > 0; ++steps) {
        const auto byte = static_cast<unsigned char>(text[cut]);
        if ((byte & 0xC0) != 0x80) break;
        --cut;
    }
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return max_bytes;  // not UTF-8
    return cut;
}

void copy_text_cut(char* out, std::size_t capacity, std::string_view text) {
    if (out == nullptr || capacity == 0) return;
    const std::size_t n = utf8_prefix_length(text, capacity - 1);
    if (n > 0) std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    append_code_point_bytes(out, cp);
}

void append_code_point_bytes(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace kstv::platform
