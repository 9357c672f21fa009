/*
 * Cuts, checks, encodes and decodes UTF-8. is_valid_utf8 and decode_utf8_checked apply the same
 * strict rules, each with its own copy of the lead byte ranges, so a change to one has to be made
 * in the other. The simpler entry points build on the fuller ones: decode_utf8 on the checked
 * decoder, append_utf8 on the encoder that lets surrogates pass.
 */
#include "kstv_platform/utf8.hpp"

#include <cstring>

namespace kstv::platform {

std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    // The text is longer than max_bytes here, so text[cut] exists. For "añb" (61 C3 B1 62) and a
    // limit of 2, the cut moves from B1 back to C3 and the result is 1.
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

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // Four leads narrow this range: E0 and F0 raise the lower end against overlong forms, ED
        // lowers the upper end against surrogates, and F4 against values above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xEE && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else return false;
        // Must come before the reads of the later bytes. Since i is below the size, the
        // subtraction cannot wrap.
        if (text.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    append_code_point_bytes(out, cp);
}

void append_code_point_bytes(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF) cp = 0xFFFD;
    // The limits are what 7, 11 and 16 payload bits can hold. U+00F1 takes two bytes: 0xC0 | 3 =
    // C3, then 0x80 | 0x31 = B1.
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

// On failure *cp is left untouched and *bad counts the bytes that were good up to the break: E2 82
// 41 gives 2, so a caller can resume at 41.
std::size_t decode_utf8_checked(std::string_view text, std::size_t i, std::uint32_t* cp, std::size_t* bad) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    *bad = 1;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    // The lead byte gives the length and the range of the second byte, which rules out overlong
    // forms, surrogates and values above U+10FFFF.
    std::size_t n = 0;
    std::uint32_t value = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;  // a continuation byte, C0, C1 or F5..FF
    }
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= text.size()) return 0;
        const unsigned char t = at(i + k);
        // Only the second byte has a narrowed range; later ones may be any continuation byte.
        if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return 0;
        // Each byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (t & 0x3F);
        *bad = k + 1;
    }
    *cp = value;
    return n;
}

std::size_t decode_utf8(std::string_view text, std::size_t i, std::uint32_t* cp) {
    std::size_t bad = 0;
    const std::size_t n = decode_utf8_checked(text, i, cp, &bad);
    // A malformed sequence takes one byte here, whatever `bad` says, so a caller stepping through
    // E2 82 41 gets two U+FFFD before the 41.
    if (n > 0) return n;
    *cp = 0xFFFD;
    return 1;
}

SharedEnds utf8_shared_ends(std::string_view a, std::string_view b) {
    // The end of a text counts as a boundary, so a fully shared text is not cut back for its own
    // sake.
    const auto continuation = [](std::string_view s, std::size_t at) {
        return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
    };
    // The head is settled first and the tail may use only what it leaves, so they never overlap:
    // "aa" and "aaa" give head 2, tail 0. C3 B1 and C3 B3 share a byte, but the head goes back to
    // 0 because the next byte continues a character.
    SharedEnds ends;
    std::size_t& head = ends.head;
    std::size_t& tail = ends.tail;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    while (head > 0 && (continuation(a, head) || continuation(b, head))) --head;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    while (tail > 0 && (continuation(a, a.size() - tail) || continuation(b, b.size() - tail))) --tail;
    return ends;
}

}  // namespace kstv::platform
