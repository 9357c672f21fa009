/*
 * Computes stateless float activations: soft_cap works in place over an array, the others on one
 * value.
 */
#include "activations.hpp"

#include <cmath>

namespace kstv_llm {

void soft_cap(float* x, int32_t n, float c) {
    if (!(c > 0.0f)) return;
    const float inv = 1.0f / c;
    for (int32_t i = 0; i < n; ++i) x[i] = tanhf(x[i] * inv) * c;
}

// Above 20 the exact result exceeds x by less than 3e-9, and for large x expf would overflow.
float softplus(float x) { return x > 20.0f ? x : log1pf(expf(x)); }

float sigmoid(float x) { return 1.0f / (expf(-x) + 1.0f); }

float silu(float x) { return (1.0f / (expf(-x) + 1.0f)) * x; }

float gelu_tanh(float x) { return (tanhf((x * 0.044715f * x * x + x) * 0.7978846f) + 1.0f) * (x * 0.5f); }

}  // namespace kstv_llm
