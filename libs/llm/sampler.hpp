// The token sampler: one id from the logits under the caller's sampling settings (penalties,
// temperature, top-k, softmax, min-p, top-p, then a draw from the generation's generator).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "kstv_llm.h"

namespace kstv_llm {

struct TokenCandidate {
    int32_t id;
    float logit;
    float p;
};

// Pure function of its inputs and the generator; advances rng by one output only when it draws.
int32_t sample_token(const float* logits, int32_t n_vocab, const kstv_llm_sampling& s,
                     const std::vector<int32_t>& history, std::mt19937& rng);

// The draw over candidates with probabilities, from one generator output v: the first whose
// running sum exceeds u = (v >> 8) / 2^24, else the last.
int32_t draw_token(const std::vector<TokenCandidate>& c, uint32_t v);

// Probabilities from the logits. A +inf logit makes its candidates certain (they share the
// whole mass); other non-finite maxima and a vanishing sum give the uniform distribution.
void softmax_candidates(std::vector<TokenCandidate>& c);

}  // namespace kstv_llm
