// Closeness of fuzzy-merge keys: normalisation, the Levenshtein distance over code points, the
// similarity derived from it and the threshold test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::query {

// Without leading and trailing white space, ASCII letters lower-cased.
std::string normalize_fuzzy_key(std::string_view text);

// A normalised key as its bytes (for equality) and its code points (for distances); each byte of
// a malformed sequence is one U+FFFD.
struct FuzzyKey {
    std::string bytes;
    std::u32string points;
};
FuzzyKey fuzzy_key(std::string_view cell_text);

// Levenshtein distance over code points (insert, delete, substitute; no transposition), so "é"
// against "e" is 1.
int32_t text_edit_distance(std::u32string_view a, std::u32string_view b);
int32_t text_edit_distance(std::string_view a, std::string_view b);

// The distance when it is at most `bound`, else bound + 1. Works in a band of 2 * bound + 1
// diagonals, so its cost grows with the bound instead of the second text.
int32_t bounded_edit_distance(std::u32string_view a, std::u32string_view b, int32_t bound);

// 1 for two empty texts, else 1 - distance / code points of the longer text.
double text_similarity(std::string_view a, std::string_view b);

// Threshold 1 or more: equal keys only (byte for byte); 0 or less: every pair; otherwise two empty
// keys, or a similarity of at least the threshold.
bool fuzzy_key_match(const FuzzyKey& a, const FuzzyKey& b, double threshold);
bool fuzzy_key_match(std::string_view a, std::string_view b, double threshold);

}  // namespace kestova::query
