// The float element types: f32, f16 and BF16, one element per block.
#include <cstring>

#include "kernel_parts.hpp"
#include "tensor_types.hpp"

namespace kstv_llm::detail {

// Unrolled by four with one accumulator: the sum is the plain element-order loop's.
float dot_f32_scalar(const float* a, const float* x, int32_t n) {
    float s = 0.0f;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s += a[i] * x[i];
        s += a[i + 1] * x[i + 1];
        s += a[i + 2] * x[i + 2];
        s += a[i + 3] * x[i + 3];
    }
    for (; i < n; ++i) s += a[i] * x[i];
    return s;
}

// Each element is two bytes, so row must hold 2n of them. load_f16 joins them byte by byte, so the
// row needs no alignment. With n of 0 the sum stays 0.
float dot_f16_scalar(const uint8_t* row, const float* x, int32_t n) {
    float s = 0.0f;
    for (int32_t i = 0; i < n; ++i) s += load_f16(row + 2 * i) * x[i];
    return s;
}

float dot_bf16_scalar(const uint8_t* row, const float* x, int32_t n) {
    float s = 0.0f;
    int32_t i = 0;
    // The low byte comes first: k = 3 reads row[6] and row[7], the latter shifted up by eight.
    auto at = [row](int32_t k) { return bf16_to_f32(static_cast<uint16_t>(row[2 * k] | (row[2 * k + 1] << 8))); };
    for (; i + 4 <= n; i += 4) {
        s += at(i) * x[i];
        s += at(i + 1) * x[i + 1];
        s += at(i + 2) * x[i + 2];
        s += at(i + 3) * x[i + 3];
    }
    // At most three elements remain here: with n = 10 the unrolled loop covers 0..7 and this one
    // adds 8 and 9.
    for (; i < n; ++i) s += at(i) * x[i];
    return s;
}

float vec_dot_scalar(const float* a, const float* b, int32_t n) {
    // Exactly 32 elements take dot32's result; the plain loop below serves the other lengths.
    if (n == 32) return dot32(a, b);
    float s = 0.0f;
    for (int32_t i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

float vec_sum_scalar(const float* a, int32_t n) {
    if (n == 32) return sum32(a);
    float s = 0.0f;
    for (int32_t i = 0; i < n; ++i) s += a[i];
    return s;
}

}  // namespace kstv_llm::detail
