/*
 * Picks the next token id from one row of logits: the argmax is found first and returned when the
 * temperature is not positive; otherwise the k largest ids are sorted, weighted with exp, and
 * walked until the running sum passes a random point.
 */
#include "sampler.hpp"

#include <algorithm>
#include <cmath>

namespace kstv_llm {

int32_t sample_token(const float* logits, int32_t n_vocab, const kstv_llm_sampling& s,
                     const std::vector<int32_t>& history, std::mt19937& rng) {
    (void)history;
    if (n_vocab < 1) return 0;
    int32_t best = 0;
    for (int32_t i = 1; i < n_vocab; ++i)
        if (logits[i] > logits[best]) best = i;
    // Written as a negated test so that a NaN temperature also takes the argmax.
    if (!(s.temperature > 0.0f)) return best;
    std::vector<int32_t> order(static_cast<size_t>(n_vocab));
    for (int32_t i = 0; i < n_vocab; ++i) order[static_cast<size_t>(i)] = i;
    const size_t k = s.top_k > 0 ? std::min<size_t>(static_cast<size_t>(s.top_k), order.size()) : order.size();
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](int32_t a, int32_t b) { return logits[a] > logits[b] || (logits[a] == logits[b] && a < b); });
    std::vector<double> p(k);
    double sum = 0.0;
    for (size_t i = 0; i < k; ++i) {
        // Subtracting the largest logit keeps every exponent at or below 0, so exp cannot
        // overflow: logits 10 and 8 at temperature 1 weigh 1 and about 0.135.
        p[i] = std::exp((static_cast<double>(logits[order[i]]) - logits[best]) / s.temperature);
        sum += p[i];
    }
    const double u = static_cast<double>(rng() >> 8) / 16777216.0 * sum;
    double acc = 0.0;
    for (size_t i = 0; i < k; ++i) {
        acc += p[i];
        if (u < acc) return order[i];
    }
    return order[k - 1];
}

}  // namespace kstv_llm
