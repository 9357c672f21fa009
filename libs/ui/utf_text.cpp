// UTF-8 decoding shared by the conversions below.
#include "utf_text.hpp"
#include "kstv_platform/utf8.hpp"

namespace kestova::ui::internal {

namespace {

// Each conversion walks the bytes with decode, which either yields a character and its length or
// reports how many bad bytes to step over. The callers differ in what they do with bad input: one
// rejects the text, the others put U+FFFD in its place and go on.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `i`; answers its length in bytes, or 0 for an ill-formed sequence
// (then `skip` is the length of its maximal bad subpart, at least 1).
std::size_t decode(std::string_view s, std::size_t i, char32_t& out, std::size_t& skip) {
    std::uint32_t cp = 0;
    const std::size_t n = kstv::platform::decode_utf8_checked(s, i, &cp, &skip);
    out = cp;
    return n;
}

void append_utf8(std::string& out, char32_t c) { kstv::platform::append_utf8(out, c); }

}  // namespace

bool valid_utf8(std::string_view text) {
    char32_t c;
    std::size_t skip;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = decode(text, i, c, skip);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string sanitize_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char32_t c;
    std::size_t skip;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = decode(text, i, c, skip);
        // The skip is at least 1, so the loop always advances: the bytes 61 FF 62 become "a",
        // U+FFFD, "b".
        if (n == 0) { append_utf8(out, kReplacement); i += skip; }
        else { out.append(text.substr(i, n)); i += n; }
    }
    return out;
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    char32_t c;
    std::size_t skip;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = decode(text, i, c, skip);
        if (n == 0) { c = kReplacement; n = skip; }
        // Characters above U+FFFF need a surrogate pair. U+1F600 minus 0x10000 is 0xF600; its
        // upper bits give 0xD83D and its low ten bits 0xDE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else out += static_cast<char16_t>(c);
        i += n;
    }
    return out;
}

std::size_t utf16_prefix_bytes(std::string_view text, std::size_t units) {
    char32_t c;
    std::size_t skip, used = 0, i = 0;
    while (i < text.size()) {
        std::size_t n = decode(text, i, c, skip);
        if (n == 0) { c = kReplacement; n = skip; }
        const std::size_t u = c >= 0x10000 ? 2 : 1;
        // Stops before a character that would not fit whole, so a pair is never split: "a"
        // followed by U+1F600 with a limit of 2 units answers 1 byte.
        if (used + u > units) break;
        used += u;
        i += n;
    }
    return i;
}

}  // namespace kestova::ui::internal
