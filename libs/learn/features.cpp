/*
 * Hashes the words and three-byte runs of a text into feature numbers, counts them and scales the
 * counts to unit length. The prefix states are computed once, and text_features continues them
 * over each word or run; sorting then brings equal numbers together for counting. The ascending
 * order this leaves is what dot relies on to merge two vectors in one pass, and unit length makes
 * that product a cosine similarity.
 */
#include "features.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::learn {

namespace {

constexpr uint32_t kFnvOffset = 2166136261u;

constexpr uint32_t fnv1a_continue(uint32_t hash, std::string_view bytes) {
    for (const char c : bytes) {
        // Where char is signed, a byte above 0x7F would otherwise widen to a negative value and
        // flip the upper hash bits as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The hash state after each feature text's prefix, so a feature is hashed without building it.
constexpr uint32_t kWordPrefix = fnv1a_continue(kFnvOffset, "w:");
constexpr uint32_t kRunPrefix = fnv1a_continue(kFnvOffset, "c:");

// The remainder is below 4096, so the cast loses nothing. Different texts may share a number;
// their counts then add up.
uint16_t feature_number(uint32_t prefix_state, std::string_view body) {
    return static_cast<uint16_t>(fnv1a_continue(prefix_state, body) % kFeatureCount);
}

}  // namespace

uint32_t fnv1a(std::string_view bytes) { return fnv1a_continue(kFnvOffset, bytes); }

FeatureVector text_features(std::string_view normalized) {
    // The feature numbers of every occurrence, in a buffer the thread keeps between calls.
    thread_local std::vector<uint16_t> numbers;
    numbers.clear();
    std::size_t start = 0;
    // For "ab cd", start goes 0, 3, 6 and the loop ends; doubled spaces give end == start and no
    // word.
    while (start <= normalized.size()) {
        std::size_t end = normalized.find(' ', start);
        if (end == std::string_view::npos) end = normalized.size();
        if (end > start) numbers.push_back(feature_number(kWordPrefix, normalized.substr(start, end - start)));
        start = end + 1;
    }
    // Written as i + 3 because size() - 3 would wrap around for shorter texts.
    for (std::size_t i = 0; i + 3 <= normalized.size(); ++i)
        numbers.push_back(feature_number(kRunPrefix, normalized.substr(i, 3)));
    std::sort(numbers.begin(), numbers.end());

    // Equal numbers are neighbours now: each run is one feature with its count as weight.
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) distinct += i == 0 || numbers[i] != numbers[i - 1];
    FeatureVector vector;
    vector.entries.resize(distinct);
    std::size_t at = 0;
    float squares = 0.0f;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j < numbers.size() && numbers[j] == numbers[i]) ++j;
        // Numbers 5, 5, 9 give counts 2 and 1, squares 5, and final weights of about 0.894 and
        // 0.447.
        const auto count = static_cast<float>(j - i);
        vector.entries[at++] = {numbers[i], count};
        squares += count * count;
        i = j;
    }
    const float length = std::sqrt(squares);
    if (length > 0.0f)
        for (auto& entry : vector.entries) entry.second /= length;
    return vector;
}

float dot(const FeatureVector& a, const FeatureVector& b) {
    float sum = 0.0f;
    auto i = a.entries.begin();
    auto j = b.entries.begin();
    // A feature found in one vector alone contributes 0, so the side with the smaller number steps
    // on.
    while (i != a.entries.end() && j != b.entries.end()) {
        if (i->first < j->first) {
            ++i;
        } else if (j->first < i->first) {
            ++j;
        } else {
            sum += i->second * j->second;
            ++i;
            ++j;
        }
    }
    return sum;
}

}  // namespace kestova::learn
