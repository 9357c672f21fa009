// One seeded edit of a package part for the hostile-input tests of the three readers: a byte
// changed, a token of the format inserted, bytes cut out, the rest cut off, a piece copied in, or
// a span repeated 2000 times (wide tables, many shapes, long texts).
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace kstv::test {

inline void mutate_part(std::string& data, std::mt19937& rng, const std::vector<std::string>& tokens) {
    const std::size_t at = data.empty() ? 0 : rng() % data.size();
    switch (rng() % 6) {
        case 0: if (!data.empty()) data[at] = static_cast<char>(rng()); break;
        case 1: data.insert(at, tokens[rng() % tokens.size()]); break;
        case 2: data.erase(at, rng() % 64); break;
        case 3: data.resize(at); break;
        case 4: if (!data.empty()) data.insert(at, data.substr(rng() % data.size(), rng() % 200)); break;
        case 5: {
            const std::string span = data.substr(at, 1 + rng() % 40);
            std::string repeated;
            for (int k = 0; k < 2000; ++k) repeated += span;
            data.insert(at, repeated);
            break;
        }
    }
}

}  // namespace kstv::test
