// UTF-8 to characters and back, fitting, wiping and mnemonic marks.
#include "dialog_text.hpp"

#include <string.h>

#include <algorithm>

#include "../utf_text.hpp"

namespace kestova::ui::internal {

namespace {

// Converts dialog text between UTF-8 and one char32_t per character, and measures, erases and
// unmarks it. to_chars has sanitize_utf8 repair the bytes first, so its decoder can read each
// length from the lead byte. to_utf8 and utf8_size replace the same values by U+FFFD, so the sizes
// chars_fitting adds up match what to_utf8 writes. Nothing here keeps state between calls.
constexpr char32_t kDialogReplacement = 0xFFFD;

bool scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

std::u32string to_chars(std::string_view utf8) {
    const std::string clean = sanitize_utf8(utf8);
    std::u32string out;
    out.reserve(clean.size());
    for (std::size_t i = 0; i < clean.size();) {
        const auto b = static_cast<unsigned char>(clean[i]);
        // The lead byte alone gives the length: 0xC3 is below 0xE0, so two bytes, and C3 A9
        // decodes as (0x03 << 6) | 0x29 = 0xE9.
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n && i + k < clean.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

std::u32string to_chars(const char* utf8) { return utf8 == nullptr ? std::u32string() : to_chars(std::string_view(utf8)); }

std::size_t utf8_size(char32_t c) {
    if (!scalar(c)) c = kDialogReplacement;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

std::string to_utf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (!scalar(c)) c = kDialogReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::size_t chars_fitting(std::u32string_view chars, std::size_t max_bytes) {
    std::size_t bytes = 0, n = 0;
    for (char32_t c : chars) {
        bytes += utf8_size(c);
        // Stops at the first character that does not fit, even if a later one would: sizes 1, 3, 1
        // with a limit of 3 give 1.
        if (bytes > max_bytes) break;
        ++n;
    }
    return n;
}

// The whole allocation, not only the live characters: earlier, longer contents may remain there.
void wipe(std::u32string& s) {
    // Growing to the capacity does not reallocate, so the old buffer itself is overwritten. Unlike
    // memset, explicit_bzero is not optimised away before the clear.
    s.resize(s.capacity());
    explicit_bzero(s.data(), s.size() * sizeof(char32_t));
    s.clear();
}

void wipe(std::string& s) {
    s.resize(s.capacity());
    explicit_bzero(s.data(), s.size());
    s.clear();
}

std::u32string without_mnemonics(std::u32string_view label) {
    std::u32string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == U'&') {
            // The character after a mark is copied unexamined, so "a&&&b" gives "a&b".
            if (i + 1 >= label.size()) break;
            ++i;
        }
        out.push_back(label[i]);
    }
    return out;
}

}  // namespace kestova::ui::internal
