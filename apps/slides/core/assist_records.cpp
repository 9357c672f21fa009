/*
 * Computes colour contrast from two linearised luminances, and tallies words into a list the
 * caller owns, one word per count_word call.
 */
#include "assist_records.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::slides {

double srgb_to_linear(uint32_t channel) {
    const double c = static_cast<double>(channel) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relative_luminance(uint32_t argb) {
    const double r = srgb_to_linear((argb >> 16) & 0xFF);
    const double g = srgb_to_linear((argb >> 8) & 0xFF);
    const double b = srgb_to_linear(argb & 0xFF);
    return (0.2126 * r + 0.7152 * g) + 0.0722 * b;
}

double contrast_ratio(uint32_t a, uint32_t b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    // The lighter colour goes on top, so argument order does not matter. Black and white give 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void count_word(std::string& word, std::vector<WordCount>& counts) {
    // The size is in bytes, so a three-letter word with one two-byte UTF-8 letter is counted.
    // Shorter words are dropped, but the buffer is still emptied for the next one.
    if (word.size() >= 4) {
        auto found = std::find_if(counts.begin(), counts.end(), [&](const WordCount& c) { return c.word == word; });
        if (found != counts.end()) ++found->count;
        else counts.push_back({word, 1});
    }
    word.clear();
}

}  // namespace kestova::slides
