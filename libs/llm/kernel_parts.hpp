// Pieces shared by the scalar and the AVX2 kernel sets.
#pragma once

#include <cstdint>

#include "block_formats.hpp"

namespace kstv_llm::detail {

using RowDotFn = float (*)(const void* row, int32_t type, const float* x, int32_t n);
// Dot product of n floats (n a multiple of 16 for the group sizes used here, or any n for rows).
using VecDotFn = float (*)(const float* a, const float* b, int32_t n);
using VecSumFn = float (*)(const float* a, int32_t n);

// Element-order single-accumulator loops.
float dot_f32_scalar(const float* a, const float* x, int32_t n);
float dot_f16_scalar(const uint8_t* row, const float* x, int32_t n);
float dot_bf16_scalar(const uint8_t* row, const float* x, int32_t n);
float vec_dot_scalar(const float* a, const float* b, int32_t n);
float vec_sum_scalar(const float* a, int32_t n);

// Σ over nb blocks with scales and offsets factored out of each group.
float dot_blocks_scalar(const BlockFormat& f, const uint8_t* row, const float* x, int32_t nb);

// The row_dot_batch protocol, with the inner products supplied by the kernel set.
void batch_rows(const uint8_t* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                float* scratch, VecDotFn dot, VecSumFn sum, RowDotFn single);

// True when row_dot's preconditions hold; otherwise sets result (0 or NaN) and returns false.
bool row_dot_prologue(int32_t type, int32_t n, float& result);

float quiet_nan();

}  // namespace kstv_llm::detail
