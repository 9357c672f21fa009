// The token sampler, in a minimal form: argmax at temperature 0 or below, otherwise a draw from
// the softmax of logits / temperature over the top_k largest (all when top_k ≤ 0).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "kstv_llm.h"

namespace kstv_llm {

// Pure function of its inputs and the generator.
int32_t sample_token(const float* logits, int32_t n_vocab, const kstv_llm_sampling& s,
                     const std::vector<int32_t>& history, std::mt19937& rng);

}  // namespace kstv_llm
