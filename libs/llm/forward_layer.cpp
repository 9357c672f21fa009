// Model::eval and the single-token decoder layer of the dense architectures.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "backend.hpp"
#include "kernels.hpp"
#include "model.hpp"
#include "tensor_types.hpp"
#include "trace.hpp"

namespace kstv_llm {

// Adds n bias values to x. A missing bias, one with too few bytes for n values or one of another
// type than F32 and F16 leaves x as it was, so callers can pass an optional tensor without testing
// it.
void add_bias(float* x, const Tensor* b, int32_t n) {
    if (b == nullptr || n <= 0 || b->data == nullptr) return;
    if (b->type == TYPE_F32 && b->nbytes / 4 >= static_cast<uint64_t>(n)) {
        for (int32_t i = 0; i < n; ++i) {
            float v;
            // Copying the bytes avoids reading a float through a pointer that may not be aligned
            // for it.
            std::memcpy(&v, b->data + static_cast<size_t>(i) * 4, 4);
            x[i] += v;
        }
    } else if (b->type == TYPE_F16 && b->nbytes / 2 >= static_cast<uint64_t>(n)) {
        for (int32_t i = 0; i < n; ++i) {
            uint16_t h;
            std::memcpy(&h, b->data + static_cast<size_t>(i) * 2, 2);
            x[i] += fp16_to_f32(h);
        }
    }
}

// Decodes one row of n values into out, whatever the tensor's type. A row that cannot be read or
// decoded comes out as zeros, so out is defined for any n above 0.
void Model::fill_row(const Tensor& t, int32_t row, float* out, int32_t n) {
    const int64_t rb = row_bytes(t.type, n);
    if (n <= 0) return;
    // The order of the tests matters: rb must be known to be positive before it divides. With
    // nbytes = 8192 and rb = 4096 the tensor has two rows, so rows 0 and 1 pass and row 2 gives
    // zeros. Dividing also avoids a product that could overflow.
    if (rb <= 0 || row < 0 || static_cast<uint64_t>(row) >= t.nbytes / static_cast<uint64_t>(rb) || t.data == nullptr) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    const uint8_t* p = t.data + static_cast<uint64_t>(row) * static_cast<uint64_t>(rb);
    // One decode of the row, linear in its length; the same values as a unit-vector row_dot.
    if (!dequantize_row(p, t.type, out, n)) std::fill(out, out + n, 0.0f);
}

// Turns n scores into attention weights in place. The cap comes first, since the softmax must see
// the capped scores: with softcap = 50 a score of 50 becomes 50 * tanh(1), about 38.1, and no
// score gets past 50 in size.
void attend_weights(int32_t n, float softcap, const float* sink, float* scores, Backend& backend) {
    if (softcap > 0.0f)
        for (int32_t j = 0; j < n; ++j) scores[j] = softcap * std::tanh(scores[j] / softcap);
    if (sink != nullptr) {
        // The sink takes part in the maximum, so each exponent below is at most 0 and the
        // exponentials cannot overflow.
        float m = *sink;
        for (int32_t j = 0; j < n; ++j) m = std::max(m, scores[j]);
        // The sink adds to the total but gets no weight of its own, so the weights sum to less
        // than 1. With a sink of 0 and two scores of 0, z is 3 and each weight is 1/3; the missing
        // third belongs to the sink.
        double z = std::exp(static_cast<double>(*sink - m));
        for (int32_t j = 0; j < n; ++j) {
            scores[j] = std::exp(scores[j] - m);
            z += scores[j];
        }
        const float inv = z > 0.0 ? static_cast<float>(1.0 / z) : 0.0f;
        for (int32_t j = 0; j < n; ++j) scores[j] = z > 0.0 ? scores[j] * inv : 0.0f;
    } else {
        backend.softmax(scores, n);
    }
}

// Second half of a head's attention, shared by the one-head and the grouped paths. It expects n
// scaled scores for positions s to s + n - 1 and overwrites them with weights before summing the
// values into out.
void attend_finish(const float* V, int32_t stride, int32_t offset, int32_t D, int32_t s, int32_t n, float softcap,
                   const float* sink, float* scores, float* out, Backend& backend) {
    attend_weights(n, softcap, sink, scores, backend);
    weighted_values(V, stride, offset, D, s, n, scores, out);
}

// Computes one query head from its dot products to its D output values. Cached rows are stride
// floats apart, and offset is where the KV head's D columns begin within a row. scores needs room
// for n floats and ends up holding the weights.
void attend_head(const float* q, const float* K, const float* V, int32_t stride, int32_t offset, int32_t D,
                 int32_t s, int32_t n, float scale, float softcap, const float* sink, float* scores, float* out,
                 Backend& backend) {
    // Four positions at a time: four independent sums, each still in increasing d, so the
    // scores are those of the one-by-one loop while the additions overlap.
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const float* k0 = K + static_cast<int64_t>(s + j) * stride + offset;
        const float* k1 = k0 + stride;
        const float* k2 = k1 + stride;
        const float* k3 = k2 + stride;
        float d0 = 0.0f, d1 = 0.0f, d2 = 0.0f, d3 = 0.0f;
        for (int32_t d = 0; d < D; ++d) {
            const float qd = q[d];
            d0 += qd * k0[d];
            d1 += qd * k1[d];
            d2 += qd * k2[d];
            d3 += qd * k3[d];
        }
        scores[j] = scale * d0;
        scores[j + 1] = scale * d1;
        scores[j + 2] = scale * d2;
        scores[j + 3] = scale * d3;
    }
    // Takes the up to three positions left over: with n = 10 the blocks cover 0 to 7, and 8 and 9
    // are done here.
    for (; j < n; ++j) {
        const float* k = K + static_cast<int64_t>(s + j) * stride + offset;
        float dot = 0.0f;
        for (int32_t d = 0; d < D; ++d) dot += q[d] * k[d];
        scores[j] = scale * dot;
    }
    attend_finish(V, stride, offset, D, s, n, softcap, sink, scores, out, backend);
}

// Appends ids to the context and returns the logits after the last one. The pointer refers to the
// model's own buffer, which the next successful call overwrites. Null means that nothing was
// evaluated and n_past has not moved.
const float* Model::eval(const std::vector<int32_t>& ids) {
    const int64_t count = static_cast<int64_t>(ids.size());
    // The whole request must fit: with n_past = 4000 and n_ctx = 4096, 100 ids are refused while
    // 96 are accepted. The caches are written at the absolute position, so this test keeps the
    // writes within the context.
    if (!arch_supported || count == 0 || n_past + count > n_ctx) return nullptr;
    if (count >= 2) {
        for (int64_t off = 0; off < count; off += kPrefillChunk) {
            const int32_t T = static_cast<int32_t>(std::min<int64_t>(kPrefillChunk, count - off));
            // If the chunk size were 64, 150 ids would run as 64, 64 and 22, starting at n_past,
            // n_past + 64 and n_past + 128. Only the last chunk satisfies off + T == count and
            // computes logits.
            prefill(ids.data() + off, T, n_past + static_cast<int32_t>(off), off + T == count);
        }
        // Moved once, after the loop, because each chunk's position is already counted from the
        // old n_past.
        n_past += static_cast<int32_t>(count);
        return logits.data();
    }
    const int32_t t = ids[0];
    const int32_t E = embedding_length;
    float* x = x_buf.data();
    if (t >= 0 && t < n_vocab) fill_row(*token_embd, t, x, E);
    else std::fill(x, x + E, 0.0f);
    if (is_gemma) {
        const float s = std::sqrt(static_cast<float>(E));
        if (s != 1.0f)
            for (int32_t i = 0; i < E; ++i) x[i] *= s;
    }
    // Needs x as the embedding left it, so it comes before the layers start adding to it.
    if (per_layer_length > 0) compute_per_layer_inputs(t, x);
    const int32_t pos = n_past;
    for (int32_t l = 0; l < block_count; ++l) {
        const LayerWeights& L = layers[static_cast<size_t>(l)];
        if (is_qwen35) {
            if (L.recurrent) forward_ssm_qwen35(l, x);
            else forward_attn_qwen35(l, x, pos);
        } else if (is_deepseek2) {
            forward_layer_mla(l, x, pos);
        } else {
            const float* pli =
                per_layer_length > 0 ? ple_inputs.data() + static_cast<size_t>(l) * per_layer_length : nullptr;
            forward_layer(l, x, pos, pli);
        }
    }
    norm(output_norm, x, xb_buf.data(), E);
    backend->mat_mul(logits.data(), *output, xb_buf.data(), E, n_vocab);
    soft_cap(logits.data(), n_vocab, final_logit_softcap);
    // The layers have used the old value as this token's position, so it moves on only now.
    n_past += 1;
    return logits.data();
}

// Runs one token at position pos through one layer, updating x in place. It works in the model's
// shared buffers, so two calls on one model must not overlap. pli points to this layer's per-layer
// input, or is null when the model has none.
void Model::forward_layer(int32_t layer, float* x, int32_t pos, const float* pli) {
    const LayerWeights& L = layers[static_cast<size_t>(layer)];
    const int32_t E = embedding_length, H = head_count, Hkv = head_count_kv, F = feed_forward_length;
    const int32_t D = L.head_dim > 0 ? L.head_dim : head_dim;
    const int32_t R = L.rope_dims > 0 ? L.rope_dims : D;
    const int32_t G = H / Hkv;
    const float base = L.sliding_window && is_gemma && rope_freq_base_swa > 0.0f ? rope_freq_base_swa : rope_freq_base;
    const float* factors = L.rope_freqs != nullptr ? f32_values(*L.rope_freqs, 1) : rope_factors;
    const bool traced = trace_selected(layer, pos);
    float* xb = xb_buf.data();
    float* q = q_buf.data();
    norm(L.attn_norm, x, xb, E);
    if (traced) {
        trace_vector(layer, pos, "inp", x, E);
        trace_vector(layer, pos, "attn_norm", xb, E);
    }
    const int32_t kvw = Hkv * D;
    float* k = k_buf.data();
    float* v = v_buf.data();
    // The three projections of one input vector in one pass when the layer has its own cache.
    if (L.kv_source_layer < 0) {
        const MatVec qkv[3] = {{q, L.attn_q, H * D}, {k, L.attn_k, kvw}, {v, L.attn_v, kvw}};
        backend->mat_mul_many(qkv, 3, xb, E);
    } else {
        backend->mat_mul(q, *L.attn_q, xb, E, H * D);
    }
    // The bias comes first, then the norm of each head, then the rotation by position; the norm is
    // applied in place to D values at a time.
    add_bias(q, L.attn_q_bias, H * D);
    if (L.attn_q_norm != nullptr)
        for (int32_t h = 0; h < H; ++h) norm(L.attn_q_norm, q + h * D, q + h * D, D);
    // Queries and keys must go through the same variant, as their dot product depends on matching
    // rotations. The backend's own rope receives neither R nor the factors. The parameter v hides
    // the value buffer of that name; values are not rotated.
    auto rotate = [&](float* v, int32_t heads) {
        if (is_gpt_oss) rope_yarn(v, heads, D, R, pos, base);
        else if (is_gemma || rope_neox_layout) rope_neox(v, heads, D, R, pos, base, factors, rope_attn_factor);
        else backend->rope(v, heads, D, pos, base);
    };
    rotate(q, H);
    if (traced) trace_heads(layer, pos, "Qrope", q, H, D);
    const int32_t src = L.kv_source_layer >= 0 ? L.kv_source_layer : layer;
    // The token's key and value go into row pos of the cache before attention runs, because the
    // range s to pos includes the token itself. A layer that borrows another's cache skips this
    // and relies on the source layer having stored row pos already.
    if (L.kv_source_layer < 0) {
        finish_kv(L, k, v, Hkv, D);
        rotate(k, Hkv);
        std::memcpy(k_cache[static_cast<size_t>(layer)].data() + static_cast<int64_t>(pos) * kvw, k, kvw * sizeof(float));
        std::memcpy(v_cache[static_cast<size_t>(layer)].data() + static_cast<int64_t>(pos) * kvw, v, kvw * sizeof(float));
        if (traced) trace_heads(layer, pos, "Krope", k, Hkv, D);
    }
    const float scale = is_gemma4 ? 1.0f : 1.0f / std::sqrt(static_cast<float>(D));
    const int32_t W = L.sliding_window ? sliding_window : 0;
    // With W = 4, position 10 gives s = 7 and n = 4; position 2 gives s = 0 and n = 3. Without a
    // window s stays 0.
    const int32_t s = W > 0 ? std::max(0, pos - W + 1) : 0;
    const int32_t n = pos - s + 1;
    const float* sinks = is_gpt_oss && L.attn_sinks != nullptr ? f32_values(*L.attn_sinks, H) : nullptr;
    const std::vector<float>& K = k_cache[static_cast<size_t>(src)];
    const std::vector<float>& V = v_cache[static_cast<size_t>(src)];
    float* out = attn_out_buf.data();
    // A call writes only the D floats at out + h * D and its own scores, so different heads can
    // run at once if each has separate scores.
    auto head = [&](int32_t h, float* scores) {
        attend_head(q + h * D, K.data(), V.data(), kvw, (h / G) * D, D, s, n, scale, attn_logit_softcap,
                    sinks != nullptr ? sinks + h : nullptr, scores, out + h * D, *backend);
    };
    // Heads are handed out one at a time over the pool, each worker scoring into its own slot of
    // the attention scratch; every head is computed as on one thread. Where a slot holds the
    // scores of several heads, the heads of one KV head go out in runs that score side by side
    // over the shared keys (the same scores as one head at a time).
    const int slots = std::max(1, backend->n_threads());
    const size_t slot_len = attn_scratch.size() / static_cast<size_t>(slots);
    // Runs of half a group where groups are large, so that more threads share the heads.
    const int32_t run = G >= 8 ? G / 2 : G;
    // A run must divide G so that its heads all share one KV head. With G = 8 the run is 4 and a
    // group splits evenly; with G = 9 the run is also 4, the remainder is 1, and the heads go out
    // singly. The slot must also hold the transposed query.
    if (slots >= 2 && run >= 2 && G % run == 0 &&
        slot_len >= static_cast<size_t>(run) * static_cast<size_t>(n) + 8 * static_cast<size_t>(D)) {
        const int32_t runs = H / run;
        std::atomic<int> next_slot{0};
        std::atomic<int32_t> next_run{0};
        backend->parallel_tasks(std::min<int>(slots, runs), [&](int, int) {
            float* scores = attn_scratch.data() + static_cast<size_t>(next_slot.fetch_add(1)) * slot_len;
            // The query's room begins right after the run * n scores. Here n is the same for all
            // runs of the call, so the place does not shift between them.
            float* qt = scores + static_cast<size_t>(run) * static_cast<size_t>(n);
            for (int32_t r; (r = next_run.fetch_add(1)) < runs;) {
                // With H = 32, G = 8 and a run of 4 there are 8 runs; run 3 starts at head 12, and
                // 12 / 8 selects KV head 1.
                const int32_t h0 = r * run;
                group_scores(q + h0 * D, run, K.data(), kvw, (h0 / G) * D, D, s, n, scale, scores, qt);
                for (int32_t h = h0; h < h0 + run; ++h)
                    attend_finish(V.data(), kvw, (h / G) * D, D, s, n, attn_logit_softcap,
                                  sinks != nullptr ? sinks + h : nullptr, scores + static_cast<int64_t>(h - h0) * n,
                                  out + h * D, *backend);
            }
        });
    } else if (slots >= 2 && H >= 2 && slot_len >= static_cast<size_t>(n)) {
        std::atomic<int> next_slot{0};
        std::atomic<int32_t> next_head{0};
        backend->parallel_tasks(std::min<int>(slots, H), [&](int, int) {
            float* scores = attn_scratch.data() + static_cast<size_t>(next_slot.fetch_add(1)) * slot_len;
            for (int32_t h; (h = next_head.fetch_add(1)) < H;) head(h, scores);
        });
    } else {
        // With one thread, one head or too little scratch per worker, the heads run in turn on
        // this thread and can share one score buffer.
        for (int32_t h = 0; h < H; ++h) head(h, score_buf.data());
    }
    float* y = attn_proj_buf.data();
    backend->mat_mul(y, *L.attn_output, out, H * D, E);
    add_bias(y, L.attn_output_bias, E);
    if (L.post_attention_norm != nullptr) norm(L.post_attention_norm, y, y, E);
    backend->add(x, y, E);
    if (traced) {
        trace_vector(layer, pos, "kqv_out", out, H * D);
        trace_vector(layer, pos, "attn_out", y, E);
        trace_vector(layer, pos, "ffn_inp", x, E);
    }
    // Reads x with the attention output already added; xb no longer needs the attention input and
    // is reused.
    norm(L.ffn_norm, x, xb, E);
    if (traced) trace_vector(layer, pos, "ffn_norm", xb, E);
    trace_layer = layer;
    trace_pos = pos;
    float* ffn = ffn_out_buf.data();
    if (is_moe) {
        moe_ffn(L, xb, ffn);
    } else {
        // Both branches leave the activated product of gate and up in act_buf, which the down
        // projection below reads.
        if (is_gemma) {
            const MatVec gate_up[2] = {{gate_buf.data(), L.ffn_gate, F}, {up_buf.data(), L.ffn_up, F}};
            backend->mat_mul_many(gate_up, 2, xb, E);
            gelu_gate(F);
        } else {
            backend->mat_mul_swiglu(act_buf.data(), gate_buf.data(), up_buf.data(), *L.ffn_gate, *L.ffn_up, xb, E, F);
        }
        backend->mat_mul(ffn, *L.ffn_down, act_buf.data(), F, E);
    }
    if (L.post_ffw_norm != nullptr) norm(L.post_ffw_norm, ffn, ffn, E);
    backend->add(x, ffn, E);
    // Gates a projection of the updated x with this layer's input, projects it back to E values
    // and adds it. It needs pli and all three tensors; otherwise the step is left out.
    if (pli != nullptr && L.inp_gate != nullptr && L.proj != nullptr && L.post_norm != nullptr) {
        const int32_t P = per_layer_length;
        float* g = ple_gate.data();
        backend->mat_mul(g, *L.inp_gate, x, E, P);
        for (int32_t i = 0; i < P; ++i) g[i] = gelu_tanh(g[i]) * pli[i];
        float* yo = ple_out.data();
        backend->mat_mul(yo, *L.proj, g, P, E);
        norm(L.post_norm, yo, yo, E);
        backend->add(x, yo, E);
    }
    // Scales the sum of all contributions, so it has to stay behind the last addition to x.
    if (L.layer_output_scale != nullptr) {
        const float* sc = f32_values(*L.layer_output_scale, 1);
        if (sc != nullptr)
            for (int32_t i = 0; i < E; ++i) x[i] *= sc[0];
    }
    if (traced) trace_vector(layer, pos, "l_out", x, E);
}

// Expects gate_buf and up_buf to hold F projected values and writes their gated product to
// act_buf. A slice has about 1024 elements or more, so a small F is not split.
void Model::gelu_gate(int32_t F) {
    // Element by element, in slices spread over the pool.
    const int slices = std::min(backend->n_threads(), std::max(1, F / 1024));
    backend->parallel_tasks(slices, [&](int begin, int end) {
        // Neighbouring slices share their boundary, so no element is missed or done twice: F =
        // 3000 in 2 slices gives 0 to 1500 and 1500 to 3000. The product is taken in 64 bits
        // because F * begin could exceed 32.
        const int32_t from = static_cast<int32_t>(static_cast<int64_t>(F) * begin / slices);
        const int32_t to = static_cast<int32_t>(static_cast<int64_t>(F) * end / slices);
        for (int32_t i = from; i < to; ++i) act_buf[i] = gelu_tanh(gate_buf[i]) * up_buf[i];
    });
}

// The feed-forward half of a layer by itself, for one token: normalizes x, applies the gated
// projections and adds the result to x. It overwrites xb_buf, the gate, up and activation buffers
// and ffn_out_buf, so a caller must keep nothing there.
void Model::ffn_swiglu(const LayerWeights& L, float* x) {
    const int32_t E = embedding_length, F = feed_forward_length;
    norm(L.ffn_norm, x, xb_buf.data(), E);
    backend->mat_mul_swiglu(act_buf.data(), gate_buf.data(), up_buf.data(), *L.ffn_gate, *L.ffn_up, xb_buf.data(), E,
                            F);
    backend->mat_mul(ffn_out_buf.data(), *L.ffn_down, act_buf.data(), F, E);
    backend->add(x, ffn_out_buf.data(), E);
}

}  // namespace kstv_llm
