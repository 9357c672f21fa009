// Seeded mutation of sample inputs for the hostile-input tests of the parsers: the same seed
// gives the same inputs on every run. KSTV_MUTATION_ROUNDS asks for more (or fewer) rounds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kstv::test {

// The number of rounds a mutation test runs: KSTV_MUTATION_ROUNDS when set to a positive
// number, else `fallback`.
inline int mutation_rounds(int fallback) {
    if (const char* env = std::getenv("KSTV_MUTATION_ROUNDS")) {
        const int rounds = std::atoi(env);
        if (rounds > 0) return rounds;
    }
    return fallback;
}

class Mutator {
public:
    // `pieces` are texts the format gives meaning to (markers, keys, escapes); mutations splice
    // them in beside random bytes so the parser's own branches are reached.
    Mutator(uint32_t seed, std::initializer_list<std::string_view> pieces) : rng_(seed) {
        for (const std::string_view piece : pieces) pieces_.emplace_back(piece);
        for (const char* piece : {"\n", "\r\n", "\t", " ", "\"", "\\", "\x01", "\x02", "\xC3", "\xC3\xA9",
                                  "\xE2\x80\x94", "\xF0\x9F\x98\x80", "\xFF"})
            pieces_.emplace_back(piece);
        pieces_.emplace_back(std::string(1, '\0'));
    }

    std::mt19937& rng() { return rng_; }

    // One to four edits of `sample`: a byte changed, a piece or random byte inserted, a range
    // removed, or a range repeated.
    std::string mutate(std::string_view sample) {
        std::string text(sample);
        const int edits = 1 + static_cast<int>(rng_() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = text.empty() ? 0 : rng_() % (text.size() + 1);
            switch (rng_() % 5) {
                case 0:
                    if (at < text.size()) text[at] = static_cast<char>(rng_() % 256);
                    break;
                case 1:
                    text.insert(at, piece());
                    break;
                case 2:
                    text.insert(at, 1, static_cast<char>(rng_() % 256));
                    break;
                case 3:
                    if (at < text.size()) text.erase(at, 1 + rng_() % 16);
                    break;
                default:
                    if (at < text.size()) {
                        const std::string copy = text.substr(at, 1 + rng_() % 32);
                        for (unsigned n = 1 + rng_() % 3; n > 0; --n) text.insert(at, copy);
                    }
            }
        }
        return text;
    }

    // A text of up to `max_length` bytes, pieces and random bytes mixed.
    std::string random_text(std::size_t max_length) {
        std::string text;
        const std::size_t length = rng_() % (max_length + 1);
        while (text.size() < length) {
            if (rng_() % 3 == 0)
                text += piece();
            else
                text += static_cast<char>(rng_() % 256);
        }
        return text;
    }

private:
    const std::string& piece() { return pieces_[rng_() % pieces_.size()]; }

    std::mt19937 rng_;
    std::vector<std::string> pieces_;
};

}  // namespace kstv::test
