// The integer products with AVX-512 VNNI: the single-row product one block per 256-bit
// register, the tile product sixteen blocks per 512-bit register.
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "quant_dot.hpp"
#include "tensor_types.hpp"

// GCC 12's AVX-512 headers self-initialise their "undefined" vectors, which its own uninitialised-
// use analysis then reports inside the intrinsics used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx512vnni,avx2,fma,f16c"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vnni,avx2,fma,f16c")
#endif
#define KSTV_QDOT_VNNI 1
#define KSTV_QDOT_DPBUSD _mm256_dpbusd_epi32

namespace kstv_llm {

#include "quant_dot_ymm.inc"

namespace {

constexpr int32_t zmm_group = 16;

// R unpacked rows by T activation rows over groups of 16 blocks laid out four bytes at a time
// across the blocks: lane k of the 32-bit sums collects block k of the group, starting from the
// block's offset −bias·Σa, and after eight multiply-adds holds its whole integer sum, which is
// then scaled once.
template <int R, int T>
struct ZmmMicro {
    static void run(const U8Rows& w, int32_t r0, const Q8Rows& x, int32_t t0, float* out, int64_t ldo) {
        __m512 acc[R][T];
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) acc[r][t] = _mm512_setzero_ps();
        const __m512i neg_bias = _mm512_set1_epi32(-w.bias);
        for (int32_t g = 0; g < w.stride; g += zmm_group) {
            __m512i isum[R][T];
            for (int t = 0; t < T; ++t) {
                const __m512i off = _mm512_mullo_epi32(_mm512_loadu_si512(x.sums(t0 + t) + g), neg_bias);
                for (int r = 0; r < R; ++r) isum[r][t] = off;
            }
            const int64_t at = static_cast<int64_t>(g) * q8_block_elems;
            for (int m = 0; m < 8; ++m) {
                __m512i a[T];
                for (int t = 0; t < T; ++t) a[t] = _mm512_loadu_si512(x.codes(t0 + t) + at + 64 * m);
                for (int r = 0; r < R; ++r) {
                    const __m512i u = _mm512_loadu_si512(w.row_codes(r0 + r) + at + 64 * m);
                    for (int t = 0; t < T; ++t) isum[r][t] = _mm512_dpbusd_epi32(isum[r][t], u, a[t]);
                }
            }
            __m512 dx[T];
            for (int t = 0; t < T; ++t) dx[t] = _mm512_loadu_ps(x.scales(t0 + t) + g);
            for (int r = 0; r < R; ++r) {
                const __m512 dw = _mm512_loadu_ps(w.row_scales(r0 + r) + g);
                for (int t = 0; t < T; ++t)
                    acc[r][t] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(isum[r][t]), _mm512_mul_ps(dw, dx[t]), acc[r][t]);
            }
        }
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) out[t * ldo + r0 + r] = _mm512_reduce_add_ps(acc[r][t]);
    }
};

void tile_avx512vnni(const U8Rows& w, const Q8Rows& x, int32_t t0, int32_t count, float* out, int64_t ldo) {
    tile_blocked<ZmmMicro, 4, 3>(w, x, t0, count, out, ldo);
}

constexpr QuantKernelSet avx512vnni_set{"avx512vnni", dot_ymm, tile_avx512vnni, zmm_group, q8_halves};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const QuantKernelSet* avx512vnni_quant_kernels() {
    static const bool usable = avx2_quant_kernels() != nullptr && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                               __builtin_cpu_supports("avx512vnni");
    return usable ? &avx512vnni_set : nullptr;
}

}  // namespace kstv_llm

#pragma GCC diagnostic pop
