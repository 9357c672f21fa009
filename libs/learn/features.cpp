#include "features.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestova::learn {

uint32_t fnv1a(std::string_view bytes) {
    uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

namespace {

uint16_t feature_number(std::string_view prefix, std::string_view body) {
    std::string text;
    text.reserve(prefix.size() + body.size());
    text.append(prefix).append(body);
    return static_cast<uint16_t>(fnv1a(text) % kFeatureCount);
}

}  // namespace

FeatureVector text_features(std::string_view normalized) {
    std::vector<uint16_t> numbers;
    std::size_t start = 0;
    while (start <= normalized.size()) {
        std::size_t end = normalized.find(' ', start);
        if (end == std::string_view::npos) end = normalized.size();
        if (end > start) numbers.push_back(feature_number("w:", normalized.substr(start, end - start)));
        start = end + 1;
    }
    if (normalized.size() >= 3)
        for (std::size_t i = 0; i + 3 <= normalized.size(); ++i)
            numbers.push_back(feature_number("c:", normalized.substr(i, 3)));

    std::sort(numbers.begin(), numbers.end());
    FeatureVector vector;
    for (const uint16_t number : numbers) {
        if (!vector.entries.empty() && vector.entries.back().first == number)
            vector.entries.back().second += 1.0f;
        else
            vector.entries.emplace_back(number, 1.0f);
    }
    float squares = 0.0f;
    for (const auto& entry : vector.entries) squares += entry.second * entry.second;
    const float length = std::sqrt(squares);
    if (length > 0.0f)
        for (auto& entry : vector.entries) entry.second /= length;
    return vector;
}

float dot(const FeatureVector& a, const FeatureVector& b) {
    float sum = 0.0f;
    auto i = a.entries.begin();
    auto j = b.entries.begin();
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
