// A generated word-processor document for the Writer benchmarks: `paragraphs` paragraphs of
// pseudo-random lower-case words (2 to 9 letters), each of `min_words` to `min_words + spread - 1`
// words and a full stop, joined by line feeds. The same seed gives the same text in every run.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kstv::bench {

inline std::string generated_writer_text(int32_t paragraphs, int min_words, int spread) {
    std::mt19937 rng(11);
    const std::string letters = "etaoinshrdlucmfwypvbgkjqxz";
    std::string text;
    for (int32_t p = 0; p < paragraphs; ++p) {
        if (p > 0) text += '\n';
        const int words = min_words + static_cast<int>(rng() % static_cast<unsigned>(spread));
        for (int w = 0; w < words; ++w) {
            if (w > 0) text += ' ';
            const int len = 2 + static_cast<int>(rng() % 8);
            for (int i = 0; i < len; ++i) text += letters[rng() % 13 + (i == 0 ? rng() % 13 : 0)];
        }
        text += '.';
    }
    return text;
}

}  // namespace kstv::bench
