/*
 * Changes letter case character by character and searches text without regard to ASCII case. Every
 * conversion goes through change_case, which rewrites at most one byte and moves the position on,
 * so the walks only decide which way each letter goes. The whole-text functions work on their own
 * copy of the string, while the single-character ones edit the caller's. No state is kept between
 * calls.
 */
#include "text_case.hpp"

namespace kestova::slides {

namespace {

uint64_t lead_advance(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

void change_case(std::string& text, uint64_t& pos, bool upper) {
    if (pos >= text.size()) return;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (upper && lead >= 'a' && lead <= 'z') text[pos] = static_cast<char>(lead - 0x20);
    if (!upper && lead >= 'A' && lead <= 'Z') text[pos] = static_cast<char>(lead + 0x20);
    // In this block small and capital differ by 0x20 in the second byte: C3 A9 (é) becomes C3 89
    // (É). The excluded B7 and 97 are the division and multiplication signs, and BF (ÿ) is left
    // out because its capital lies outside the block.
    if (lead == 0xC3 && pos + 1 < text.size()) {
        const auto second = static_cast<unsigned char>(text[pos + 1]);
        if (upper && second >= 0xA0 && second <= 0xBE && second != 0xB7) text[pos + 1] = static_cast<char>(second - 0x20);
        if (!upper && second >= 0x80 && second <= 0x9E && second != 0x97) text[pos + 1] = static_cast<char>(second + 0x20);
    }
    pos += lead_advance(lead);
}

// Needs `pos` inside the text. Only the first byte is tested, so a dash such as U+2014 counts as a
// letter, and title_case leaves the letter after it small.
bool letter_at(const std::string& text, uint64_t pos) {
    const auto b = static_cast<unsigned char>(text[pos]);
    return b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

}  // namespace

void convert_char_upper(std::string& text, uint64_t& pos) { change_case(text, pos, true); }
void convert_char_lower(std::string& text, uint64_t& pos) { change_case(text, pos, false); }

std::string sentence_case(std::string text) {
    bool capitalise = true;
    for (uint64_t i = 0; i < text.size();) {
        if (letter_at(text, i)) {
            change_case(text, i, capitalise);
            // Only a letter uses up the pending capital, so digits and spaces pass it on: "3 cats"
            // becomes "3 Cats", and "e.g. this" becomes "E.G. This".
            capitalise = false;
        } else {
            const char c = text[i++];
            if (c == '\n' || c == '!' || c == '.' || c == '?') capitalise = true;
        }
    }
    return text;
}

std::string title_case(std::string text) {
    bool word_start = true;
    for (uint64_t i = 0; i < text.size();) {
        const bool letter = letter_at(text, i);
        if (letter) change_case(text, i, word_start);
        else ++i;
        word_start = !letter;
    }
    return text;
}

std::string upper_case(std::string text) {
    for (uint64_t i = 0; i < text.size();) convert_char_upper(text, i);
    return text;
}

std::string lower_case(std::string text) {
    for (uint64_t i = 0; i < text.size();) convert_char_lower(text, i);
    return text;
}

uint64_t find_text_nocase(const std::string& haystack, const std::string& needle, uint64_t start) {
    if (needle.empty() || needle.size() > haystack.size()) return std::string::npos;
    for (uint64_t i = start; i + needle.size() <= haystack.size(); ++i) {
        uint64_t k = 0;
        while (k < needle.size() && fold(haystack[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

}  // namespace kestova::slides
