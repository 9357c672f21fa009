// Attention of the prefill's query rows with AVX-512: the query heads that share one KV head
// scored sixteen positions per vector against the chunk's keys laid out element-major, and their
// weighted values summed four heads at a time over the shared value rows. Every score and every
// value element takes the float steps of the one-head-at-a-time loops (a product, then a sum
// from zero in increasing d or position, never fused), so the results equal theirs bit for bit.
#pragma once

#include <cstdint>

namespace kstv_llm {

// True when the AVX-512 kernel set is the active one (the functions below need it).
bool batch_attention_available();

// kt[d·ldk + p] = K[p·stride + offset + d] for d < D and p < rows; zeros for p in [rows, ldk).
void transpose_keys(const float* K, int32_t stride, int32_t offset, int32_t D, int32_t rows, float* kt, int32_t ldk);

// scores[h·n + j] = scale·Σd q[h·D + d]·kt[d·ldk + s + j] for h < G and j < n (each sum in
// increasing d).
void batch_group_scores(const float* q, int32_t G, const float* kt, int32_t ldk, int32_t D, int32_t s, int32_t n,
                        float scale, float* scores);

// out[h·D + d] = Σj w[h·n + j]·V[(s + j)·stride + offset + d] for h < G and d < D (each sum
// from zero in increasing j).
void batch_group_values(const float* V, int32_t stride, int32_t offset, int32_t D, int32_t s, int32_t n,
                        const float* w, int32_t G, float* out);

}  // namespace kstv_llm
