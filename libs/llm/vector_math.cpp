// The vector exponential: e^x = 2^k · e^r with k = round(x·log2 e) and r = x − k·ln 2 (ln 2 in
// two parts, |r| ≤ ln 2 / 2), e^r by its Taylor polynomial of degree 7 (truncation below
// 1e-9), and the power of two applied by scalef, which also gives 0 and infinity at the ends.
#include <cmath>

// GCC 12's AVX-512 headers self-initialise their "undefined" vectors, which its own uninitialised-
// use analysis then reports inside the intrinsics used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "kernels.hpp"
#include "vector_math.hpp"

#define KSTV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c")))

namespace kstv_llm {

namespace {

bool wide() {
    static const bool usable = avx512_kernels() != nullptr && &active_kernels() == avx512_kernels();
    return usable;
}

KSTV_AVX512 inline __m512 exp16(__m512 x) {
    // Past these ends the result is 0 or infinity anyway; the clamp keeps k in range. MINPS and
    // MAXPS return their second operand when either is NaN, so a NaN passes through.
    x = _mm512_min_ps(_mm512_set1_ps(89.0f), _mm512_max_ps(_mm512_set1_ps(-104.0f), x));
    const __m512 k = _mm512_roundscale_ps(_mm512_mul_ps(x, _mm512_set1_ps(1.44269504088896341f)),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps(k, _mm512_set1_ps(0.693145751953125f), x);
    r = _mm512_fnmadd_ps(k, _mm512_set1_ps(1.428606765330187045e-06f), r);
    __m512 p = _mm512_set1_ps(1.0f / 5040.0f);
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 720.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 120.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 24.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 6.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(0.5f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f));
    return _mm512_scalef_ps(p, k);
}

KSTV_AVX512 inline __mmask16 first_lanes(int32_t count) {
    return count >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << count) - 1u);
}

KSTV_AVX512 void exp_avx512(const float* x, float* out, int32_t n) {
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = first_lanes(n - i);
        _mm512_mask_storeu_ps(out + i, live, exp16(_mm512_maskz_loadu_ps(live, x + i)));
    }
}

KSTV_AVX512 void softmax_avx512(float* x, int32_t n) {
    // MAXPS returns its second operand when either is NaN: NaNs in x are passed over, while a
    // NaN first value stays the maximum, as in the one-at-a-time loop.
    __m512 mv = _mm512_set1_ps(x[0]);
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = first_lanes(n - i);
        mv = _mm512_mask_max_ps(mv, live, _mm512_maskz_loadu_ps(live, x + i), mv);
    }
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, mv);
    float mx = lanes[0];
    for (int l = 1; l < 16; ++l) mx = std::isnan(mx) ? mx : (lanes[l] > mx || std::isnan(lanes[l]) ? lanes[l] : mx);
    const __m512 m = _mm512_set1_ps(mx);
    __m512d s0 = _mm512_setzero_pd(), s1 = _mm512_setzero_pd();
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = first_lanes(n - i);
        const __m512 e = _mm512_maskz_mov_ps(live, exp16(_mm512_sub_ps(_mm512_maskz_loadu_ps(live, x + i), m)));
        _mm512_mask_storeu_ps(x + i, live, e);
        s0 = _mm512_add_pd(s0, _mm512_cvtps_pd(_mm512_castps512_ps256(e)));
        s1 = _mm512_add_pd(s1, _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(e), 1))));
    }
    alignas(64) double halves[8];
    _mm512_store_pd(halves, _mm512_add_pd(s0, s1));
    double sum = 0.0;
    for (double h : halves) sum += h;
    const __m512 k = _mm512_set1_ps(sum > 0.0 ? static_cast<float>(1.0 / sum) : 0.0f);
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = first_lanes(n - i);
        _mm512_mask_storeu_ps(x + i, live, _mm512_mul_ps(_mm512_maskz_loadu_ps(live, x + i), k));
    }
}

KSTV_AVX512 void silu_mul_avx512(float* out, const float* gate, const float* up, int32_t n) {
    const __m512 one = _mm512_set1_ps(1.0f);
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = first_lanes(n - i);
        const __m512 g = _mm512_maskz_loadu_ps(live, gate + i);
        const __m512 e = exp16(_mm512_sub_ps(_mm512_setzero_ps(), g));
        const __m512 v = _mm512_mul_ps(_mm512_div_ps(g, _mm512_add_ps(e, one)), _mm512_maskz_loadu_ps(live, up + i));
        _mm512_mask_storeu_ps(out + i, live, v);
    }
}

}  // namespace

void exp_values(const float* x, float* out, int32_t n) {
    if (n < 1) return;
    if (wide()) {
        exp_avx512(x, out, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = expf(x[i]);
}

void softmax_expf(float* x, int32_t n) {
    if (n < 1) return;
    float mx = x[0];
    for (int32_t i = 1; i < n; ++i)
        if (x[i] > mx) mx = x[i];  // a NaN never compares greater: skipped
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        x[i] = expf(x[i] - mx);
        sum += x[i];
    }
    const float k = sum > 0.0 ? static_cast<float>(1.0 / sum) : 0.0f;
    for (int32_t i = 0; i < n; ++i) x[i] *= k;
}

void softmax_values(float* x, int32_t n) {
    if (n >= 1 && wide()) {
        softmax_avx512(x, n);
        return;
    }
    softmax_expf(x, n);
}

void silu_mul_values(float* out, const float* gate, const float* up, int32_t n) {
    if (n < 1) return;
    if (wide()) {
        silu_mul_avx512(out, gate, up, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float g = gate[i];
        out[i] = (g / (expf(-g) + 1.0f)) * up[i];
    }
}

}  // namespace kstv_llm

#pragma GCC diagnostic pop
