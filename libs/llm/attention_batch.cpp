// AVX-512 attention kernels of the prefill. Products and sums are separate instructions; the
// file is compiled with -ffp-contract=off so that the compiler fuses none of them.
#include <array>
#include <utility>

// GCC 12's AVX-512 headers self-initialise their "undefined" vectors, which its own uninitialised-
// use analysis then reports inside the intrinsics used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "attention_batch.hpp"
#include "kernels.hpp"

// Enables these instruction sets for the marked functions alone, so callers must have a true
// batch_attention_available() before they reach one. The list includes fma, which is what makes
// the no-contraction build flag matter here.
#define KSTV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c")))

namespace kstv_llm {

namespace {

// Mask with the lowest `count` lanes set: 5 gives 0x1F, and 16 or more gives all sixteen. The
// branch also keeps the shift below 32, where it would be undefined. `count` must not be negative.
KSTV_AVX512 inline __mmask16 first_lanes(int32_t count) {
    return count >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << count) - 1u);
}

// HB heads (q: HB rows of D floats) over n positions, sixteen per pass.
template <int HB>
KSTV_AVX512 void scores_block(const float* q, const float* kt, int32_t ldk, int32_t D, int32_t s, int32_t n,
                              float scale, float* scores) {
    const __m512 vs = _mm512_set1_ps(scale);
    for (int32_t j0 = 0; j0 < n; j0 += 16) {
        // With n = 20 the first pass has all 16 lanes live and the second has 4.
        const __mmask16 live = first_lanes(n - j0);
        const float* k = kt + s + j0;
        __m512 acc[HB];
        for (int h = 0; h < HB; ++h) acc[h] = _mm512_setzero_ps();
        for (int32_t d = 0; d < D; ++d) {
            // One load of position-wise keys serves all HB heads. Lanes that are not live are
            // zeroed without being read, so the last pass stays within the n positions.
            const __m512 kv = _mm512_maskz_loadu_ps(live, k + static_cast<int64_t>(d) * ldk);
            for (int h = 0; h < HB; ++h)
                acc[h] = _mm512_add_ps(acc[h], _mm512_mul_ps(_mm512_set1_ps(q[h * D + d]), kv));
        }
        // The store is masked because head h + 1 begins right after the n scores of head h; a full
        // vector would spill into that row.
        for (int h = 0; h < HB; ++h)
            _mm512_mask_storeu_ps(scores + static_cast<int64_t>(h) * n + j0, live, _mm512_mul_ps(vs, acc[h]));
    }
}

// HB heads' weighted values over C vectors (16·C elements from d0) of the value rows.
template <int HB, int C>
struct ValuesBlock {
    KSTV_AVX512 static void run(const float* V, int32_t stride, int32_t offset, int32_t D, int32_t d0, int32_t s,
                                int32_t n, const float* w, float* out) {
        __mmask16 live[C];
        // Only the last vector can be partial: with D = 72 and d0 = 64, one vector has 8 live
        // lanes. C must not exceed the vectors left in the row, or a count would turn negative.
        for (int c = 0; c < C; ++c) live[c] = first_lanes(D - d0 - 16 * c);
        // No positions are handled apart, so that the loop below always runs: with a way round
        // it the compiler keeps every sum in memory as well, stored on each pass.
        __m512 acc[HB][C];
        for (int h = 0; h < HB; ++h)
            for (int c = 0; c < C; ++c) acc[h][c] = _mm512_setzero_ps();
        if (n < 1) {
            for (int h = 0; h < HB; ++h)
                for (int c = 0; c < C; ++c)
                    _mm512_mask_storeu_ps(out + static_cast<int64_t>(h) * D + d0 + 16 * c, live[c], acc[h][c]);
            return;
        }
        // Positions form the outer loop, so each value row is loaded once for all heads while
        // every sum still grows in increasing j.
        for (int32_t j = 0; j < n; ++j) {
            const float* v = V + static_cast<int64_t>(s + j) * stride + offset + d0;
            __m512 vv[C];
            for (int c = 0; c < C; ++c) vv[c] = _mm512_maskz_loadu_ps(live[c], v + 16 * c);
            for (int h = 0; h < HB; ++h) {
                const __m512 wv = _mm512_set1_ps(w[static_cast<int64_t>(h) * n + j]);
                for (int c = 0; c < C; ++c) acc[h][c] = _mm512_add_ps(acc[h][c], _mm512_mul_ps(wv, vv[c]));
            }
        }
        for (int h = 0; h < HB; ++h)
            for (int c = 0; c < C; ++c)
                _mm512_mask_storeu_ps(out + static_cast<int64_t>(h) * D + d0 + 16 * c, live[c], acc[h][c]);
    }
};

constexpr int kValueHeads = 4;
constexpr int kValueVectors = 4;
using ValuesFn = void (*)(const float*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const float*, float*);
constexpr auto values_table = []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<ValuesFn, sizeof...(I)>{&ValuesBlock<I / kValueVectors + 1, I % kValueVectors + 1>::run...};
}(std::make_integer_sequence<int, kValueHeads * kValueVectors>{});

}  // namespace

// The answer is fixed by the first call; a later change of the active kernels would not show. The
// null test keeps a missing AVX-512 set from counting as usable.
bool batch_attention_available() {
    static const bool usable = avx512_kernels() != nullptr && &active_kernels() == avx512_kernels();
    return usable;
}

void transpose_keys(const float* K, int32_t stride, int32_t offset, int32_t D, int32_t rows, float* kt, int32_t ldk) {
    // Taking 16 rows at a time writes a run of 16 neighbouring floats for each d, and the inner
    // loops stay on the same few source rows. ldk must be at least rows, or the runs of
    // neighbouring d would overlap.
    for (int32_t p0 = 0; p0 < rows; p0 += 16) {
        const int32_t p1 = p0 + 16 < rows ? p0 + 16 : rows;
        for (int32_t d = 0; d < D; ++d) {
            float* dst = kt + static_cast<int64_t>(d) * ldk;
            for (int32_t p = p0; p < p1; ++p) dst[p] = K[static_cast<int64_t>(p) * stride + offset + d];
        }
    }
    for (int32_t d = 0; d < D; ++d)
        for (int32_t p = rows; p < ldk; ++p) kt[static_cast<int64_t>(d) * ldk + p] = 0.0f;
}

// Splits the heads into blocks of up to eight, each with its own unrolled kernel: G = 11 runs
// scores_block<8>, then scores_block<3>. With n below 1 nothing is written to scores.
void batch_group_scores(const float* q, int32_t G, const float* kt, int32_t ldk, int32_t D, int32_t s, int32_t n,
                        float scale, float* scores) {
    if (n < 1) return;
    for (int32_t h0 = 0; h0 < G; h0 += 8) {
        const float* qh = q + static_cast<int64_t>(h0) * D;
        float* sc = scores + static_cast<int64_t>(h0) * n;
        switch (G - h0 < 8 ? G - h0 : 8) {
        case 1: scores_block<1>(qh, kt, ldk, D, s, n, scale, sc); break;
        case 2: scores_block<2>(qh, kt, ldk, D, s, n, scale, sc); break;
        case 3: scores_block<3>(qh, kt, ldk, D, s, n, scale, sc); break;
        case 4: scores_block<4>(qh, kt, ldk, D, s, n, scale, sc); break;
        case 5: scores_block<5>(qh, kt, ldk, D, s, n, scale, sc); break;
        case 6: scores_block<6>(qh, kt, ldk, D, s, n, scale, sc); break;
        case 7: scores_block<7>(qh, kt, ldk, D, s, n, scale, sc); break;
        default: scores_block<8>(qh, kt, ldk, D, s, n, scale, sc); break;
        }
    }
}

// Tiles the G × D output into blocks of at most 4 heads by 64 elements. Unlike the scores, n below
// 1 still writes the output, as zeros.
void batch_group_values(const float* V, int32_t stride, int32_t offset, int32_t D, int32_t s, int32_t n,
                        const float* w, int32_t G, float* out) {
    for (int32_t h0 = 0; h0 < G; h0 += kValueHeads) {
        const int32_t hb = G - h0 < kValueHeads ? G - h0 : kValueHeads;
        for (int32_t d0 = 0; d0 < D; d0 += 16 * kValueVectors) {
            // Vectors still needed, rounded up: D = 72 gives 5 at d0 = 0, capped to 4, then 1 at
            // d0 = 64.
            const int32_t left = (D - d0 + 15) / 16;
            const int32_t c = left < kValueVectors ? left : kValueVectors;
            // Three heads and two vectors give (3 - 1) · 4 + 2 - 1 = 9, the entry built for that
            // pair.
            values_table[static_cast<size_t>((hb - 1) * kValueVectors + c - 1)](
                V, stride, offset, D, d0, s, n, w + static_cast<int64_t>(h0) * n, out + static_cast<int64_t>(h0) * D);
        }
    }
}

}  // namespace kstv_llm

#pragma GCC diagnostic pop
