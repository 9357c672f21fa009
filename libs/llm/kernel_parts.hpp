// Pieces shared by the scalar and the SIMD kernel sets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "block_formats.hpp"
#include "tensor_types.hpp"

namespace kstv_llm::detail {

using RowDotFn = float (*)(const void* row, int32_t type, const float* x, int32_t n);
// Dot product of n floats (n a multiple of 16 for the group sizes used here, or any n for rows).
using VecDotFn = float (*)(const float* a, const float* b, int32_t n);
using VecSumFn = float (*)(const float* a, int32_t n);
// out[j] = Σ w[i]·xs[j·n + i] over i < n for j < count, with 1 ≤ count ≤ dot_tile_width and n a
// multiple of 32: one pass over w serves the whole tile of vectors.
using VecDotTileFn = void (*)(const float* w, const float* xs, int32_t n, int32_t count, float* out);
constexpr int32_t dot_tile_width = 8;

// Element-order single-accumulator loops.
float dot_f32_scalar(const float* a, const float* x, int32_t n);
float dot_f16_scalar(const uint8_t* row, const float* x, int32_t n);
float dot_bf16_scalar(const uint8_t* row, const float* x, int32_t n);
float vec_dot_scalar(const float* a, const float* b, int32_t n);
float vec_sum_scalar(const float* a, int32_t n);
void rows_tile_scalar(const float* w, int32_t rows, const float* x, int32_t count, int32_t n, float* out,
                      int64_t ldo);
void vec_dot_tile_scalar(const float* w, const float* xs, int32_t n, int32_t count, float* out);

// Σ over nb blocks with scales and offsets factored out of each group.
float dot_blocks_scalar(const BlockFormat& f, const uint8_t* row, const float* x, int32_t nb);

// The row_dot_batch protocol, with the inner products supplied by the kernel set. q4_0 and q8_0
// rows decode to exact floats (an fp16 scale times a code of at most 8 bits) and run through
// the tile product, dot_tile_width vectors per pass over the decoded row.
void batch_rows(const uint8_t* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                float* scratch, VecDotFn dot, VecSumFn sum, VecDotTileFn tile, RowDotFn single);

// rows_tile over blocks of MR rows by MT vectors, Micro<R, T> computing one block.
template <int MR, int MT, template <int, int> class Micro>
void rows_tile_blocked(const float* w, int32_t rows, const float* x, int32_t count, int32_t n, float* out,
                       int64_t ldo) {
    using Fn = void (*)(const float*, const float*, int32_t, float*, int64_t);
    static constexpr auto table = []<int... I>(std::integer_sequence<int, I...>) {
        return std::array<Fn, sizeof...(I)>{&Micro<I / MT + 1, I % MT + 1>::run...};
    }(std::make_integer_sequence<int, MR * MT>{});
    for (int32_t r = 0; r < rows; r += MR) {
        const int32_t nr = rows - r < MR ? rows - r : MR;
        for (int32_t t = 0; t < count; t += MT) {
            const int32_t nt = count - t < MT ? count - t : MT;
            table[static_cast<size_t>((nr - 1) * MT + nt - 1)](w + static_cast<int64_t>(r) * n,
                                                              x + static_cast<int64_t>(t) * n, n,
                                                              out + t * ldo + r, ldo);
        }
    }
}

// out[i] = dot(rows + i·stride) for i < count.
template <class Dot>
inline void each_row(const void* rows, int64_t stride, int32_t count, float* out, const Dot& dot) {
    const auto* r = static_cast<const uint8_t*>(rows);
    for (int32_t i = 0; i < count; ++i) out[i] = dot(r + static_cast<int64_t>(i) * stride);
}

// True when row_dot's preconditions hold; otherwise sets result (0 or NaN) and returns false.
bool row_dot_prologue(int32_t type, int32_t n, float& result);

// row_dot_rows over one instruction set's kernels: the two formats of most weights run their
// block loops (q4 and q8: row, x, block count, and the address that bounds their prefetches:
// `ahead`, or where the given rows end) straight from here; the others go row by row through
// that set's row_dot.
template <class DotQ4, class DotQ8, class RowDot>
inline void rows_by_type(const void* rows, int64_t stride, int32_t type, const float* x, int32_t n, int32_t count,
                         float* out, const void* ahead, DotQ4 q4, DotQ8 q8, RowDot row_dot) {
    float result = 0.0f;
    if (!row_dot_prologue(type, n, result)) {
        for (int32_t i = 0; i < count; ++i) out[i] = result;
        return;
    }
    const uintptr_t own_end =
        reinterpret_cast<uintptr_t>(rows) + static_cast<uintptr_t>(stride) * static_cast<uintptr_t>(count);
    const uintptr_t end = std::max(own_end, reinterpret_cast<uintptr_t>(ahead));
    switch (type) {
    case TYPE_Q4_0: return each_row(rows, stride, count, out, [&](const uint8_t* r) { return q4(r, x, n / 32, end); });
    case TYPE_Q8_0: return each_row(rows, stride, count, out, [&](const uint8_t* r) { return q8(r, x, n / 32, end); });
    default: return each_row(rows, stride, count, out, [&](const uint8_t* r) { return row_dot(r, type, x, n); });
    }
}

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
