// The program's one vocabulary: 322 English and Spanish presentation words (ten of them listed
// twice) behind the spelling marks, the spelling dialog's suggestions and the translation
// command's lookups. A word is a maximal run of word bytes: ASCII letters and every byte of 0x80
// or above, so "don't" is the two words "don" and "t" and an accented letter is part of its word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::slides {

// The list in its fixed order (English 1 to 194, Spanish 195 to 322): lower-case ASCII letters,
// Spanish without accents. Built on first use, never changed.
const std::vector<std::string>& known_words();

inline bool is_word_byte(unsigned char b) { return b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The end of the word starting at `from`: the first offset at or after it, below `end`, that is
// not a word byte.
inline size_t word_end(std::string_view text, size_t from, size_t end) {
    while (from < end && is_word_byte(static_cast<unsigned char>(text[from]))) ++from;
    return from;
}

// The text with A-Z lowered; every other byte, those of 0x80 and above included, kept.
std::string to_lower_ascii(std::string_view text);

// True for an empty word or one equal byte for byte to a list entry; no case folding.
bool is_known_word(std::string_view lowered);

// is_known_word(to_lower_ascii(word)) without the copy.
bool is_known_word_any_case(std::string_view word);

// Single-byte insertions, deletions and substitutions from one text to the other (no
// transposition: "teh" and "the" are 2 apart; "é" is two bytes).
uint32_t word_edit_distance(std::string_view a, std::string_view b);

// The entry the spelling dialog proposes: the first at the smallest distance below 3, the walk
// ending at the first entry 1 away; empty when none is that near.
std::string suggest_correction(std::string_view lowered);

}  // namespace kestova::slides
