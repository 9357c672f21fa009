// The multi-class perceptron over feature vectors: one weight per label and feature.
#pragma once

#include <vector>

#include "features.hpp"

namespace kestova::learn {

struct Classification {
    int label = -1;            // the lowest-numbered label with the highest score; -1 without labels
    float score = 0.0f;        // its score
    float probability = 0.0f;  // its softmax probability over every label
};

// Weights are kept feature-major: the row of a feature holds every label's weight side by side,
// so scoring a sparse input walks one contiguous row per input feature. A row is made when a
// weight of its feature first changes and is only as long as the highest label written there.
class Classifier {
public:
    int label_count() const { return labels_; }

    // Appends a label with all weights 0 and returns its number.
    int add_label() { return labels_++; }

    // Every weight of every label back to 0.
    void clear_weights();

    Classification classify(const FeatureVector& x) const;

    // One perceptron step towards `truth`: when the best label differs, x is added to the truth's
    // weights and subtracted from the best's.
    void train_step(const FeatureVector& x, int truth);

private:
    Classification classify_with(const FeatureVector& x, std::vector<float>& scores) const;
    void add(int label, const FeatureVector& x, float sign);

    int labels_ = 0;
    std::vector<std::vector<float>> rows_;  // empty until the first training step, then one per feature
};

}  // namespace kestova::learn
