// Closeness of fuzzy-merge keys: normalisation, the byte-wise Levenshtein distance, the
// similarity derived from it and the threshold test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::query {

// Without leading and trailing white space, ASCII letters lower-cased.
std::string normalize_fuzzy_key(std::string_view text);

// Levenshtein distance over bytes (insert, delete, substitute; no transposition).
int32_t text_edit_distance(std::string_view a, std::string_view b);

// The distance when it is at most `bound`, else bound + 1. Works in a band of 2 * bound + 1
// diagonals, so its cost grows with the bound instead of the second string.
int32_t bounded_edit_distance(std::string_view a, std::string_view b, int32_t bound);

// 1 for two empty texts, else 1 - distance / length of the longer text.
double text_similarity(std::string_view a, std::string_view b);

// Threshold 1 or more: equal keys only; 0 or less: every pair; otherwise two empty keys, or a
// similarity of at least the threshold.
bool fuzzy_key_match(std::string_view a, std::string_view b, double threshold);

}  // namespace kestova::query
