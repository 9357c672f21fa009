// Pieces shared by the scalar and the SIMD kernel sets.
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

// The eight 6-bit scales (bytes 0..7 of sc) and minimums (bytes 0..7 of mn) of a q4_K or q5_K
// super-block, unpacked from its 12 scale bytes four at a time.
inline void unpack_k_scales(const uint8_t* packed, uint8_t sc[8], uint8_t mn[8]) {
    uint32_t a, b, c;
    __builtin_memcpy(&a, packed, 4);
    __builtin_memcpy(&b, packed + 4, 4);
    __builtin_memcpy(&c, packed + 8, 4);
    const uint32_t sc_lo = a & 0x3F3F3F3Fu;
    const uint32_t mn_lo = b & 0x3F3F3F3Fu;
    const uint32_t sc_hi = (c & 0x0F0F0F0Fu) | (((a >> 6) & 0x03030303u) << 4);
    const uint32_t mn_hi = ((c >> 4) & 0x0F0F0F0Fu) | (((b >> 6) & 0x03030303u) << 4);
    __builtin_memcpy(sc, &sc_lo, 4);
    __builtin_memcpy(sc + 4, &sc_hi, 4);
    __builtin_memcpy(mn, &mn_lo, 4);
    __builtin_memcpy(mn + 4, &mn_hi, 4);
}

}  // namespace kstv_llm::detail
