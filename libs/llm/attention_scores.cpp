// Attention scores of the query heads that share one KV head, heads side by side in vector
// lanes. Each lane multiplies and then adds, in increasing d, exactly as the scalar loop does
// (the AVX2 code is compiled without FMA so that no multiply-add is fused).
#include <immintrin.h>

#include <algorithm>

#include "model.hpp"

namespace kstv_llm {

namespace {

void group_scores_scalar(const float* q, int32_t G, const float* K, int32_t stride, int32_t offset, int32_t D,
                         int32_t s, int32_t n, float scale, float* scores) {
    for (int32_t h = 0; h < G; ++h) {
        const float* qh = q + static_cast<int64_t>(h) * D;
        for (int32_t j = 0; j < n; ++j) {
            const float* k = K + static_cast<int64_t>(s + j) * stride + offset;
            float dot = 0.0f;
            for (int32_t d = 0; d < D; ++d) dot += qh[d] * k[d];
            scores[static_cast<int64_t>(h) * n + j] = scale * dot;
        }
    }
}

// Eight heads per pass: qt[8·d + l] is element d of head h0 + l (0 past the last head).
__attribute__((target("avx2"))) void group_scores_avx2(const float* q, int32_t G, const float* K, int32_t stride,
                                                       int32_t offset, int32_t D, int32_t s, int32_t n, float scale,
                                                       float* scores, float* qt) {
    for (int32_t h0 = 0; h0 < G; h0 += 8) {
        const int32_t lanes = G - h0 < 8 ? G - h0 : 8;
        for (int32_t d = 0; d < D; ++d)
            for (int32_t l = 0; l < 8; ++l) qt[8 * d + l] = l < lanes ? q[static_cast<int64_t>(h0 + l) * D + d] : 0.0f;
        const __m256 vs = _mm256_set1_ps(scale);
        alignas(32) float lane_scores[8];
        for (int32_t j = 0; j < n; ++j) {
            const float* k = K + static_cast<int64_t>(s + j) * stride + offset;
            __m256 acc = _mm256_setzero_ps();
            for (int32_t d = 0; d < D; ++d)
                acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(qt + 8 * d), _mm256_broadcast_ss(k + d)));
            _mm256_store_ps(lane_scores, _mm256_mul_ps(vs, acc));
            for (int32_t l = 0; l < lanes; ++l) scores[static_cast<int64_t>(h0 + l) * n + j] = lane_scores[l];
        }
    }
}

// out[d] = Σj w[j]·V[s + j][offset + d], accumulated in increasing j; eight d at a time.
__attribute__((target("avx2"))) void weighted_values_avx2(const float* V, int32_t stride, int32_t offset, int32_t D,
                                                          int32_t s, int32_t n, const float* w, float* out) {
    int32_t d0 = 0;
    for (; d0 + 8 <= D; d0 += 8) {
        __m256 acc = _mm256_setzero_ps();
        for (int32_t j = 0; j < n; ++j)
            acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_set1_ps(w[j]),
                                                   _mm256_loadu_ps(V + static_cast<int64_t>(s + j) * stride + offset + d0)));
        _mm256_storeu_ps(out + d0, acc);
    }
    for (; d0 < D; ++d0) {
        float acc = 0.0f;
        for (int32_t j = 0; j < n; ++j) acc += w[j] * V[static_cast<int64_t>(s + j) * stride + offset + d0];
        out[d0] = acc;
    }
}

}  // namespace

void weighted_values(const float* V, int32_t stride, int32_t offset, int32_t D, int32_t s, int32_t n, const float* w,
                     float* out) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        weighted_values_avx2(V, stride, offset, D, s, n, w, out);
        return;
    }
    std::fill(out, out + D, 0.0f);
    for (int32_t j = 0; j < n; ++j) {
        const float* v = V + static_cast<int64_t>(s + j) * stride + offset;
        for (int32_t d = 0; d < D; ++d) out[d] += w[j] * v[d];
    }
}

void group_scores(const float* q, int32_t G, const float* K, int32_t stride, int32_t offset, int32_t D, int32_t s,
                  int32_t n, float scale, float* scores, float* qt) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && G >= 2) group_scores_avx2(q, G, K, stride, offset, D, s, n, scale, scores, qt);
    else group_scores_scalar(q, G, K, stride, offset, D, s, n, scale, scores);
}

}  // namespace kstv_llm
