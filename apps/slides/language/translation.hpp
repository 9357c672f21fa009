// The offline English-Spanish word dictionary and the Translate command: a vocabulary swap word
// by word (the word rule of known_words.hpp), not a translation of sentences.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova::slides {

// 96 pairs (English, Spanish) in their fixed order, lower-case ASCII; the first match wins.
const std::vector<std::pair<std::string, std::string>>& translation_pairs();

// The other side of the first pair holding the lower-cased word on the side it is read from;
// empty when no pair holds it.
std::string translate_word(std::string_view lowered, bool english_to_spanish);

}  // namespace kestova::slides
