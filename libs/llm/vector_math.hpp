// Softmax and SiLU gating over many values at once, with a vector exponential: the prefill's
// element-wise steps. With the AVX-512 kernel set active the exponential is a polynomial on
// sixteen lanes (relative error below 2.5e-7 over the whole float range; 0 below about −103.9,
// infinity above about 88.7, NaN for NaN); otherwise the library's expf, as the backend does.
#pragma once

#include <cstdint>

namespace kstv_llm {

// e^x[i] into out[i] for i < n (in place when out == x).
void exp_values(const float* x, float* out, int32_t n);

// The backend's softmax: x[i] = e^(x[i] − m) / Σ e^(x[j] − m), m the largest value (NaNs are
// skipped unless x[0] is one); the sum is accumulated in double; all zeros when it is not
// positive.
void softmax_values(float* x, int32_t n);

// The same with the library's expf element by element: the backend's own softmax.
void softmax_expf(float* x, int32_t n);

// out[i] = gate[i] / (e^(−gate[i]) + 1) · up[i].
void silu_mul_values(float* out, const float* gate, const float* up, int32_t n);

}  // namespace kstv_llm
