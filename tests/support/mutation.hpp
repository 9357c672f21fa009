// A seeded mutation driver for the parsers of outside input: byte flips, random and extreme
// bytes, cuts, insertions, repeated spans and dictionary words, run for a number of iterations
// or, when the named environment variable holds a number of seconds, for that long.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kstv::test {

struct MutationRng {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
};

// One to four edits of data; dictionary words are tokens of the format under test.
inline void mutate(std::string& data, MutationRng& rng, const std::vector<std::string>& dictionary = {}) {
    const int edits = 1 + static_cast<int>(rng.below(4));
    for (int e = 0; e < edits; ++e) {
        const size_t at = rng.below(data.size() + 1);
        switch (rng.below(dictionary.empty() ? 6 : 7)) {
            case 0:
                if (at < data.size()) data[at] = static_cast<char>(data[at] ^ (1 << rng.below(8)));
                break;
            case 1:
                if (at < data.size()) data[at] = static_cast<char>(rng.next());
                break;
            case 2:
                if (at < data.size()) data[at] = "\0\xff\r\n\"\\%:/;"[rng.below(10)];
                break;
            case 3: data.resize(at); break;
            case 4: data.insert(at, 1, static_cast<char>(rng.next())); break;
            case 5: {  // a span repeated, which grows lengths and nesting
                const size_t from = rng.below(data.size() + 1);
                const size_t len = rng.below(std::min<size_t>(64, data.size() - from) + 1);
                data.insert(at, data.substr(from, len));
                break;
            }
            default: data.insert(at, dictionary[rng.below(dictionary.size())]); break;
        }
    }
}

// Calls body(i) for i = 0, 1, ... until iterations ran, or for the seconds in seconds_env when
// that variable is set. Returns the number of calls.
template <class Body>
int run_mutations(const char* seconds_env, int iterations, Body&& body) {
    const char* seconds = std::getenv(seconds_env);
    if (seconds == nullptr || std::atof(seconds) <= 0) {
        for (int i = 0; i < iterations; ++i) body(i);
        return iterations;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(seconds));
    int i = 0;
    while (std::chrono::steady_clock::now() < until) body(i++);
    return i;
}

}  // namespace kstv::test
