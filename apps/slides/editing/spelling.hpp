// The spelling check's fixed word list and its nearest-word search. A word is a maximal run of
// ASCII letters and bytes of 0x80 and above; its key has the ASCII letters lowered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::slides {

// 322 lower-case English and Spanish words (Spanish without accents), built on first use.
const std::vector<std::string>& spelling_words();

// The text with A-Z lowered; every other byte kept.
std::string to_lower_ascii(std::string text);

// True for an empty key or one equal to a list word byte for byte.
bool is_known_word(const std::string& key);

// Levenshtein distance in bytes.
int32_t edit_distance(const std::string& a, const std::string& b);

// The first list word at the smallest distance of at most 2 (the scan stops at distance 1);
// empty when none is that near.
std::string spelling_suggestion(const std::string& key);

// True for the bytes words are made of.
inline bool spelling_word_byte(unsigned char b) { return b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

}  // namespace kestova::slides
