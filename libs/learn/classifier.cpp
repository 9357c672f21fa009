#include "classifier.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::learn {

void Classifier::clear_weights() {
    for (std::vector<float>& row : rows_) row.clear();
}

Classification Classifier::classify(const FeatureVector& x) const {
    Classification result;
    if (labels_ == 0) return result;
    // Reading calls may overlap one another, so the scratch row belongs to the calling thread.
    thread_local std::vector<float> scores;
    scores.assign(labels_, 0.0f);
    if (!rows_.empty()) {
        for (const auto& [feature, value] : x.entries) {
            const std::vector<float>& row = rows_[feature];
            for (std::size_t label = 0; label < row.size(); ++label) scores[label] += value * row[label];
        }
    }
    result.label = 0;
    for (int label = 1; label < labels_; ++label)
        if (scores[label] > scores[result.label]) result.label = label;
    result.score = scores[result.label];
    float sum = 0.0f;
    for (int label = 0; label < labels_; ++label) sum += std::exp(scores[label] - result.score);
    result.probability = 1.0f / sum;
    return result;
}

void Classifier::train_step(const FeatureVector& x, int truth) {
    const Classification best = classify(x);
    if (best.label == -1 || best.label == truth) return;
    add(truth, x, 1.0f);
    add(best.label, x, -1.0f);
}

void Classifier::add(int label, const FeatureVector& x, float sign) {
    if (rows_.empty()) rows_.resize(kFeatureCount);
    for (const auto& [feature, value] : x.entries) {
        std::vector<float>& row = rows_[feature];
        if (row.size() <= static_cast<std::size_t>(label)) row.resize(label + 1, 0.0f);
        row[label] += sign * value;
    }
}

}  // namespace kestova::learn
