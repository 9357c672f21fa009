// Scalar activations shared by the forward passes, all in float.
#pragma once

#include <cstdint>

namespace kstv_llm {

// For c > 0 every x[i] becomes tanh(x[i]·(1/c))·c; c ≤ 0 leaves x unchanged.
void soft_cap(float* x, int32_t n, float c);
// x when x > 20, else log1p(exp(x)).
float softplus(float x);
float sigmoid(float x);
float silu(float x);
float gelu_tanh(float x);

}  // namespace kstv_llm
