// The integer products with AVX-512 VNNI: the single-row product one block per 256-bit
// register, the tile product two blocks per 512-bit register.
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
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vnni,avx2,fma,f16c")
#define KSTV_QDOT_VNNI 1
#define KSTV_QDOT_DPBUSD _mm256_dpbusd_epi32

namespace kstv_llm {

#include "quant_dot_ymm.inc"

namespace {

// Lanes 0..7 take element 0 of a pair, lanes 8..15 element 1: one block per half register.
inline __m512i pair_lanes() { return _mm512_set_epi32(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0); }

inline __m512 pair_scales(const float* s, __m512i lanes) {
    return _mm512_permutexvar_ps(lanes, _mm512_castps128_ps512(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)))));
}

// R unpacked rows by T activation rows, two blocks per step; the offset −bias·Σa of each block
// sits in the first lane of its half.
template <int R, int T>
struct ZmmMicro {
    static void run(const U8Rows& w, int32_t r0, const Q8Rows& x, int32_t t0, float* out, int64_t ldo) {
        __m512 acc[R][T];
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) acc[r][t] = _mm512_setzero_ps();
        const __m512i lanes = pair_lanes();
        const __m512i neg_bias = _mm512_set1_epi32(-w.bias);
        for (int32_t p = 0; p < w.stride; p += 2) {
            __m512i a[T], off[T];
            __m512 dx[T];
            for (int t = 0; t < T; ++t) {
                a[t] = _mm512_loadu_si512(x.codes(t0 + t) + 32 * p);
                const __m512i s = _mm512_castsi128_si512(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x.sums(t0 + t) + p)));
                off[t] = _mm512_mullo_epi32(_mm512_maskz_permutexvar_epi32(0x0101, lanes, s), neg_bias);
                dx[t] = pair_scales(x.scales(t0 + t) + p, lanes);
            }
            for (int r = 0; r < R; ++r) {
                const __m512i u = _mm512_loadu_si512(w.row_codes(r0 + r) + 32 * p);
                const __m512 dw = pair_scales(w.row_scales(r0 + r) + p, lanes);
                for (int t = 0; t < T; ++t)
                    acc[r][t] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(_mm512_dpbusd_epi32(off[t], u, a[t])),
                                                _mm512_mul_ps(dw, dx[t]), acc[r][t]);
            }
        }
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) out[t * ldo + r0 + r] = _mm512_reduce_add_ps(acc[r][t]);
    }
};

void tile_avx512vnni(const U8Rows& w, const Q8Rows& x, int32_t t0, int32_t count, float* out, int64_t ldo) {
    tile_blocked<ZmmMicro, 4, 4>(w, x, t0, count, out, ldo);
}

constexpr QuantKernelSet avx512vnni_set{"avx512vnni", dot_ymm, tile_avx512vnni};

}  // namespace

#pragma GCC pop_options

const QuantKernelSet* avx512vnni_quant_kernels() {
    static const bool usable = avx2_quant_kernels() != nullptr && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                               __builtin_cpu_supports("avx512vnni");
    return usable ? &avx512vnni_set : nullptr;
}

}  // namespace kstv_llm

#pragma GCC diagnostic pop
