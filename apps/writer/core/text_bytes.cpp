/*
 * Steps through, counts and re-cases UTF-8 text by looking at its bytes, with positions given as
 * byte offsets. Encoding a code point is left to the platform library. The stepping functions rely
 * on the lead byte or on the continuation-byte test, and the three public case changers share
 * change_case. That function edits in place and moves the position on, so a caller can walk a
 * whole text by repeating the call. Nothing here keeps state between calls.
 */
#include "text_bytes.hpp"

#include <cctype>

#include "kstv_platform/utf8.hpp"

namespace kestova::writer::text_bytes {

int32_t utf8_from_code_point(uint32_t code_point, char out[4]) {
    std::string bytes;
    kstv::platform::append_utf8(bytes, code_point);
    // No terminating zero is written, so the caller has to use the returned count.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[i];
    return static_cast<int32_t>(bytes.size());
}

std::string utf8_of(uint32_t code_point) {
    std::string bytes;
    kstv::platform::append_utf8(bytes, code_point);
    return bytes;
}

size_t char_length_at(const std::string& text, size_t pos) {
    if (pos >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t n = 1;
    // The high bits of the lead byte give the length: 0xC3 masked with 0xE0 is 0xC0, so two bytes.
    if ((lead & 0xE0) == 0xC0) n = 2;
    else if ((lead & 0xF0) == 0xE0) n = 3;
    else if ((lead & 0xF8) == 0xF0) n = 4;
    // The cut keeps a step from passing the end: a three-byte lead with two bytes left gives 2.
    return n < text.size() - pos ? n : text.size() - pos;
}

size_t previous_char_start(const std::string& text, size_t pos) {
    if (pos == 0) return 0;
    if (pos > text.size()) pos = text.size();
    // From position 3 in "aé" this starts at byte 2, a continuation byte, and the loop goes back
    // to 1.
    size_t p = pos - 1;
    while (p > 0 && is_continuation(static_cast<unsigned char>(text[p]))) --p;
    return p;
}

size_t char_start_at_or_before(const std::string& text, size_t pos) {
    // The end of the text is a valid position and is returned unchanged, as there is no byte there
    // to test.
    if (pos > text.size()) pos = text.size();
    while (pos > 0 && pos < text.size() && is_continuation(static_cast<unsigned char>(text[pos]))) --pos;
    return pos;
}

int32_t count_code_points(std::string_view text) {
    int32_t n = 0;
    for (const char c : text)
        if (!is_continuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

int32_t count_words(const std::string& text) {
    int32_t words = 0;
    bool inside = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            inside = false;
        } else if (!inside) {
            // A word is counted at its first byte, so the last one needs no blank after it.
            inside = true;
            ++words;
        }
    }
    return words;
}

bool is_word_letter_at(const std::string& text, size_t index) {
    if (index >= text.size()) return false;
    const auto b = static_cast<unsigned char>(text[index]);
    return b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

namespace {

enum class Case { lower, upper, toggle };

void change_case(std::string& text, size_t& position, Case to) {
    if (position >= text.size()) return;
    const auto lead = static_cast<unsigned char>(text[position]);
    // Both flags are taken before any edit, so a toggle cannot change a letter and then change it
    // back.
    const bool ascii_upper = lead >= 'A' && lead <= 'Z', ascii_lower = lead >= 'a' && lead <= 'z';
    if (ascii_upper && to != Case::upper) text[position] = static_cast<char>(lead + 0x20);
    if (ascii_lower && to != Case::lower) text[position] = static_cast<char>(lead - 0x20);
    // In this block the two cases differ by 0x20 in the second byte: "é" is C3 A9 and "É" is C3
    // 89. "ß" (9F) and "ÿ" (BF) have no partner here and stay as they are.
    if (lead == 0xC3 && position + 1 < text.size()) {
        const auto second = static_cast<unsigned char>(text[position + 1]);
        const bool latin_upper = second >= 0x80 && second <= 0x9E && second != 0x97;
        const bool latin_lower = second >= 0xA0 && second <= 0xBE && second != 0xB7;
        if (latin_upper && to != Case::upper) text[position + 1] = static_cast<char>(second + 0x20);
        if (latin_lower && to != Case::lower) text[position + 1] = static_cast<char>(second - 0x20);
    }
    // A sequence cut off at the end can take the position past the text; the check at the top
    // makes the next call do nothing.
    position += sequence_length(lead);
}

}  // namespace

size_t sequence_length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

void lower_char_at(std::string& text, size_t& position) { change_case(text, position, Case::lower); }
void upper_char_at(std::string& text, size_t& position) { change_case(text, position, Case::upper); }
void toggle_char_at(std::string& text, size_t& position) { change_case(text, position, Case::toggle); }

// The cast matters because std::tolower is undefined for negative values other than EOF. Unlike
// to_lower_copy, this follows the C locale.
char char_lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string to_lower_copy(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return out;
}

// Only the text is lowered, so a prefix holding an ASCII capital never matches. An empty prefix
// matches every text.
bool starts_with_ci(const std::string& text, const std::string& lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (size_t i = 0; i < lower_prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (c != lower_prefix[i]) return false;
    }
    return true;
}

}  // namespace kestova::writer::text_bytes
