// Case changes over UTF-8 bytes in place, never changing the length: ASCII letters and the
// two-byte Latin-1 letters C3 80..9E / C3 A0..BE (without C3 97 and C3 B7). A letter, for the
// walks, is an ASCII letter or any character whose first byte is 0x80 or above.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::slides {

// Upper- or lower-cases the character at `pos` and moves `pos` past it: 1 byte for ASCII and
// stray continuation bytes, 2 for a C3 pair and other leads C0..DF, 3 for E0..EF, 4 above (the
// position may then pass the end of a cut sequence).
void convert_char_upper(std::string& text, uint64_t& pos);
void convert_char_lower(std::string& text, uint64_t& pos);

// Capitals for the first letter of the text and the first after each ".", "!", "?" and line
// feed; every other letter small.
std::string sentence_case(std::string text);

// A capital for every letter that follows a non-letter (or starts the text), every other letter
// small: "o'neil 3rd" becomes "O'Neil 3Rd".
std::string title_case(std::string text);

// Every letter in capitals, or every letter small.
std::string upper_case(std::string text);
std::string lower_case(std::string text);

// The first offset at or after `start` where `needle` occurs, ASCII capitals folded to small
// letters; npos for an empty needle, one longer than the haystack or no match.
uint64_t find_text_nocase(const std::string& haystack, const std::string& needle, uint64_t start);

}  // namespace kestova::slides
