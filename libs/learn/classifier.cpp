#include "classifier.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The processor picks a clone at load time through a resolver. In the fuzzing and the
// ThreadSanitizer builds that resolver is instrumented too and would call the sanitizer runtime
// before it is bound, so one version only.
#if defined(KSTV_FUZZING_BUILD) || defined(__SANITIZE_THREAD__)
#define KSTV_LEARN_CLONES
#else
#define KSTV_LEARN_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace kestova::learn {

namespace {

// The scores of one input: the weighted sum of the input's rows, label by label. Rows are taken
// four at a time so each pass over the sums adds four features (the first labels all four rows
// share, then each row's own tail). Built for AVX2 too, without fused multiply-add, so every
// build rounds alike; the processor chooses at load time.
KSTV_LEARN_CLONES void add_rows(float* __restrict sums,
                                                                 const std::vector<std::vector<float>>& rows,
                                                                 const FeatureVector& x) {
    const auto& entries = x.entries;
    std::size_t i = 0;
    for (; i + 4 <= entries.size(); i += 4) {
        const std::vector<float>& a = rows[entries[i].first];
        const std::vector<float>& b = rows[entries[i + 1].first];
        const std::vector<float>& c = rows[entries[i + 2].first];
        const std::vector<float>& d = rows[entries[i + 3].first];
        const float* __restrict ra = a.data();
        const float* __restrict rb = b.data();
        const float* __restrict rc = c.data();
        const float* __restrict rd = d.data();
        const float va = entries[i].second, vb = entries[i + 1].second;
        const float vc = entries[i + 2].second, vd = entries[i + 3].second;
        const std::size_t shared = std::min(std::min(a.size(), b.size()), std::min(c.size(), d.size()));
        for (std::size_t l = 0; l < shared; ++l) sums[l] += (va * ra[l] + vb * rb[l]) + (vc * rc[l] + vd * rd[l]);
        for (std::size_t l = shared; l < a.size(); ++l) sums[l] += va * ra[l];
        for (std::size_t l = shared; l < b.size(); ++l) sums[l] += vb * rb[l];
        for (std::size_t l = shared; l < c.size(); ++l) sums[l] += vc * rc[l];
        for (std::size_t l = shared; l < d.size(); ++l) sums[l] += vd * rd[l];
    }
    for (; i < entries.size(); ++i) {
        const std::vector<float>& row = rows[entries[i].first];
        const float v = entries[i].second;
        for (std::size_t l = 0; l < row.size(); ++l) sums[l] += v * row[l];
    }
}

// e^x for x <= 0 within about two units in the last place (e^-87 below -87): 2^n times a
// polynomial of the remainder. Written without calls or float compares, so the loop below
// vectorizes under the default floating-point rules.
inline float exp_nonpositive(float x) {
    // For x <= 0 a larger magnitude has larger bits, so the clamp can compare integers; NaN
    // (all bits high) clamps too.
    uint32_t x_bits;
    std::memcpy(&x_bits, &x, sizeof x_bits);
    constexpr uint32_t kMinus87 = 0xC2AE0000u;
    x_bits = x_bits > kMinus87 ? kMinus87 : x_bits;
    std::memcpy(&x, &x_bits, sizeof x);
    // Adding 1.5 * 2^23 leaves round(x / ln 2) in the low mantissa bits.
    constexpr float kShift = 12582912.0f;
    const float shifted = x * 1.44269504088896341f + kShift;
    int32_t shifted_bits;
    std::memcpy(&shifted_bits, &shifted, sizeof shifted_bits);
    const int32_t n = shifted_bits - 0x4B400000;  // the bits of kShift
    const float whole = shifted - kShift;
    const float r = (x - whole * 0.693359375f) - whole * -2.12194440e-4f;  // x - n ln 2, in two parts
    const float p =
        1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
    const int32_t scale_bits = (n + 127) << 23;
    float scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return p * scale;
}

// e^(score - best) of every label, in place.
KSTV_LEARN_CLONES void exp_relative(float* __restrict scores, std::size_t n,
                                                                    float best) {
    for (std::size_t label = 0; label < n; ++label) scores[label] = exp_nonpositive(scores[label] - best);
}

}  // namespace

void Classifier::clear_weights() {
    for (std::vector<float>& row : rows_) row.clear();
}

Classification Classifier::classify(const FeatureVector& x) const {
    // Reading calls may overlap one another, so the scratch row belongs to the calling thread.
    thread_local std::vector<float> per_thread;
    return classify_with(x, per_thread);
}

Classification Classifier::classify_with(const FeatureVector& x, std::vector<float>& scores) const {
    Classification result;
    if (labels_ == 0) return result;
    scores.assign(labels_, 0.0f);
    if (!rows_.empty()) add_rows(scores.data(), rows_, x);
    result.label = 0;
    for (int label = 1; label < labels_; ++label)
        if (scores[label] > scores[result.label]) result.label = label;
    result.score = scores[result.label];
    // The softmax denominator, summed in label order.
    exp_relative(scores.data(), scores.size(), result.score);
    float sum = 0.0f;
    for (const float e : scores) sum += e;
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
