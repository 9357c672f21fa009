// Hashed word and three-byte features of a normalised text, as a sparse unit vector.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova::learn {

// Feature numbers run from 0 to kFeatureCount - 1 (FNV-1a of the feature text, modulo 4096).
constexpr int kFeatureCount = 4096;

// A sparse vector: (feature number, weight) pairs in ascending feature order, no weight 0.
struct FeatureVector {
    std::vector<std::pair<uint16_t, float>> entries;
    bool empty() const { return entries.empty(); }
};

// The standard 32-bit FNV-1a hash of the bytes.
uint32_t fnv1a(std::string_view bytes);

// "w:" + each word, and "c:" + each run of three bytes (spaces included) when the text has at
// least three; each occurrence adds 1 to its feature; the result is scaled to unit length.
FeatureVector text_features(std::string_view normalized);

// The dot product of two sparse vectors, summed in feature order in 32-bit floats.
float dot(const FeatureVector& a, const FeatureVector& b);

}  // namespace kestova::learn
