// Model::prefill: layer-major evaluation of a chunk of tokens, with attention of the chunk's
// rows spread over the backend's pool (one score buffer per worker).
#include <atomic>
#include <cmath>
#include <cstring>

#include "attention_batch.hpp"
#include "backend.hpp"
#include "model.hpp"
#include "tensor_types.hpp"
#include "trace.hpp"
#include "vector_math.hpp"

namespace kstv_llm {

namespace {

// Enlarges v to at least n floats and never shrinks it, so later, smaller chunks reuse the memory.
// Values left by an earlier chunk stay in place until overwritten. A resize may move the storage,
// so a data() pointer must be taken after the last grow of that buffer.
void grow(std::vector<float>& v, int64_t n) {
    if (v.size() < static_cast<size_t>(n)) v.resize(static_cast<size_t>(n));
}

}  // namespace

// Fills row t of OUT (H * D floats) from row t of Q, attending over the cached positions from the
// window's start through pos0 + t. K and V are indexed by absolute position, so the chunk's own
// rows must already be in the cache, and Q must already be rotated. A window of 0 admits all
// earlier positions.
void Model::attend_rows(const float* Q, float* OUT, int32_t T, int32_t pos0, int32_t H, int32_t Hkv, int32_t D,
                        const std::vector<float>& K, const std::vector<float>& V, int32_t window, float scale,
                        float softcap, const Tensor* sinks_t) {
    // With H = 8 and Hkv = 2, G is 4: query heads 0 to 3 read KV head 0 and heads 4 to 7 read KV
    // head 1. The group loops below visit Hkv * G heads, so H has to be a multiple of Hkv for them
    // to reach each head.
    const int32_t G = H / Hkv;
    const int32_t kvw = Hkv * D;
    const float* sinks = sinks_t != nullptr ? f32_values(*sinks_t, H) : nullptr;
    const int slots = std::max(1, backend->n_threads());
    const size_t slot_len = attn_scratch.size() / static_cast<size_t>(slots);
    // The query heads of one KV head score together when the worker's scratch holds all their
    // scores (and the transposed query); the results are those of one head at a time.
    const bool grouped = G >= 2 && slot_len >= static_cast<size_t>(G) * static_cast<size_t>(n_ctx) + 8 * static_cast<size_t>(D);
    // A pool task draws its own number here and scores into the stretch of attn_scratch that
    // starts at number * slot_len, so two workers do not share scores. This needs the pool to run
    // the body at most slots times; the range it passes is ignored.
    std::atomic<int> next_slot{0};
    std::atomic<int32_t> next_row{0};
    if (batch_attention_available() && slot_len >= static_cast<size_t>(G) * static_cast<size_t>(n_ctx)) {
        // Scores and weighted values as one head at a time gives them, plain softmax weights by
        // the vector exponential. The keys of every cached position up to the chunk's last are
        // laid out element-major per KV head, so that one load serves sixteen positions.
        const int32_t rows = pos0 + T;
        // Rounds up to whole blocks of sixteen positions: 33 rows give 48 / 16 * 16 = 48, and 32
        // rows stay 32.
        const int32_t ldk = (rows + 15) / 16 * 16;
        grow(bkeys, static_cast<int64_t>(Hkv) * D * ldk);
        float* keys = bkeys.data();
        // KV head g owns the D * ldk floats from g * D * ldk, so the tasks write to separate
        // blocks. The copy has to be complete before scoring starts, because any worker may read
        // any block.
        backend->parallel_tasks(Hkv, [&](int begin, int end) {
            for (int g = begin; g < end; ++g)
                transpose_keys(K.data(), kvw, g * D, D, rows, keys + static_cast<int64_t>(g) * D * ldk, ldk);
        });
        backend->parallel_tasks(slots, [&](int, int) {
            const int slot = next_slot.fetch_add(1);
            float* scores = attn_scratch.data() + static_cast<size_t>(slot) * slot_len;
            for (int32_t t = next_row.fetch_add(1); t < T; t = next_row.fetch_add(1)) {
                const int32_t b = pos0 + t;
                // With a window of 4, position 10 attends to positions 7 to 10 (s = 7, n = 4),
                // while position 2 is clamped to s = 0 with n = 3. The token itself is included,
                // so n is at least 1.
                const int32_t s = window > 0 ? std::max(0, b - window + 1) : 0;
                const int32_t n = b - s + 1;
                const float* q = Q + static_cast<int64_t>(t) * H * D;
                float* out = OUT + static_cast<int64_t>(t) * H * D;
                for (int32_t g = 0; g < Hkv; ++g) {
                    const int32_t h0 = g * G;
                    // The scores of the G heads lie one after the other in stretches of n, head h
                    // at (h - h0) * n. While positions stay below n_ctx, n cannot exceed it, and
                    // the slot size tested above holds them all.
                    batch_group_scores(q + static_cast<int64_t>(h0) * D, G, keys + static_cast<int64_t>(g) * D * ldk, ldk,
                                       D, s, n, scale, scores);
                    for (int32_t h = h0; h < h0 + G; ++h) {
                        float* weights = scores + static_cast<int64_t>(h - h0) * n;
                        // softmax_values takes neither a cap nor a sink, so either one sends the
                        // scores through attend_weights. Both ways turn scores into weights in
                        // place, and batch_group_values then reads the weights of all G heads
                        // together.
                        if (softcap > 0.0f || sinks != nullptr)
                            attend_weights(n, softcap, sinks != nullptr ? sinks + h : nullptr, weights, *backend);
                        else
                            softmax_values(weights, n);
                    }
                    batch_group_values(V.data(), kvw, g * D, D, s, n, scores, G, out + static_cast<int64_t>(h0) * D);
                }
            }
        });
        return;
    }
    // Rows are handed out one at a time so that long and short rows balance over the workers.
    backend->parallel_tasks(slots, [&](int, int) {
        const int slot = next_slot.fetch_add(1);
        float* scores = attn_scratch.data() + static_cast<size_t>(slot) * slot_len;
        for (int32_t t = next_row.fetch_add(1); t < T; t = next_row.fetch_add(1)) {
            const int32_t b = pos0 + t;
            const int32_t s = window > 0 ? std::max(0, b - window + 1) : 0;
            const int32_t n = b - s + 1;
            const float* q = Q + static_cast<int64_t>(t) * H * D;
            float* out = OUT + static_cast<int64_t>(t) * H * D;
            // On this path the slot holds the scores of one head at a time. h / G picks the KV
            // head, and with it the D columns that the query head reads from each cached row.
            if (!grouped) {
                for (int32_t h = 0; h < H; ++h)
                    attend_head(q + h * D, K.data(), V.data(), kvw, (h / G) * D, D, s, n, scale, softcap,
                                sinks != nullptr ? sinks + h : nullptr, scores, out + h * D, *backend);
                continue;
            }
            for (int32_t g = 0; g < Hkv; ++g) {
                const int32_t h0 = g * G;
                // The last argument is the room for the transposed query. It starts after G *
                // n_ctx scores rather than G * n, so it stays at one place for rows of any length;
                // the test for grouped counts its 8 * D floats.
                group_scores(q + static_cast<int64_t>(h0) * D, G, K.data(), kvw, g * D, D, s, n, scale, scores,
                             scores + static_cast<size_t>(G) * static_cast<size_t>(n_ctx));
                for (int32_t h = h0; h < h0 + G; ++h)
                    attend_finish(V.data(), kvw, g * D, D, s, n, softcap, sinks != nullptr ? sinks + h : nullptr,
                                  scores + static_cast<int64_t>(h - h0) * n, out + static_cast<int64_t>(h) * D, *backend);
            }
        }
    });
}

// Runs T tokens at positions pos0 onward through the layers, in place in X. It does not move
// n_past; eval does that after the last chunk. Logits come only on request, and only for the
// chunk's last token.
void Model::prefill(const int32_t* tokens, int32_t T, int32_t pos0, bool want_logits) {
    if (T < 1) return;
    const int32_t E = embedding_length;
    grow(bx, static_cast<int64_t>(T) * E);
    float* X = bx.data();
    const float gscale = std::sqrt(static_cast<float>(E));
    for (int32_t i = 0; i < T; ++i) {
        float* row = X + static_cast<int64_t>(i) * E;
        const int32_t id = tokens[i];
        // An id outside the vocabulary becomes a zero row, as in the single-token path, and the
        // pass goes on.
        if (id < 0 || id >= n_vocab) {
            std::fill(row, row + E, 0.0f);
        } else if (auto it = embedding_cache.find(id); it != embedding_cache.end()) {
            // The cache maps an id to an offset in embedding_rows, not to a pointer, because
            // appending rows may move the vector.
            std::memcpy(row, embedding_rows.data() + it->second, static_cast<size_t>(E) * sizeof(float));
        } else {
            fill_row(*token_embd, id, row, E);
            // Once kEmbeddingCacheTokens ids are stored nothing is replaced, and further ids are
            // decoded at each occurrence. The size must be read before the insert, since it is the
            // offset where the new row will start. Rows are stored before the scaling below, so a
            // hit and a miss are scaled alike.
            if (embedding_cache.size() < kEmbeddingCacheTokens) {
                embedding_cache.emplace(id, embedding_rows.size());
                embedding_rows.insert(embedding_rows.end(), row, row + E);
            }
        }
        if (is_gemma && gscale != 1.0f)
            for (int32_t j = 0; j < E; ++j) row[j] *= gscale;
    }
    // This has to come before the first layer, while X still holds the token embeddings; the
    // layers then add to X in place.
    if (per_layer_length > 0) compute_per_layer_inputs_batch(tokens, T, X);
    // One layer takes the whole chunk before the next one starts, so the weights of a layer serve
    // T tokens in a row. Order within the chunk still matters: a token may depend on earlier
    // tokens at the same layer, never on later ones.
    for (int32_t l = 0; l < block_count; ++l) {
        const LayerWeights& L = layers[static_cast<size_t>(l)];
        if (is_qwen35) {
            if (L.recurrent) forward_ssm_qwen35_batch(l, X, T);
            else forward_attn_qwen35_batch(l, X, T, pos0);
        } else if (is_deepseek2) {
            forward_layer_mla_seq(l, X, T, pos0);
        } else {
            forward_layer_batch(l, X, T, pos0);
        }
    }
    // Chunks before the last one of a prompt are run only for the state they leave behind, so the
    // costly projection to the vocabulary is skipped for them.
    if (!want_logits) return;
    const float* last = X + static_cast<int64_t>(T - 1) * E;
    norm(output_norm, last, xb_buf.data(), E);
    backend->mat_mul(logits.data(), *output, xb_buf.data(), E, n_vocab);
    soft_cap(logits.data(), n_vocab, final_logit_softcap);
}

// The chunk form of forward_layer: attention, feed-forward and, where the layer has it, the
// per-layer input each add their result to X. Each stage starts from X as the stage before left
// it, so their order is fixed.
void Model::forward_layer_batch(int32_t layer, float* X, int32_t T, int32_t pos0) {
    const LayerWeights& L = layers[static_cast<size_t>(layer)];
    const int32_t E = embedding_length, H = head_count, Hkv = head_count_kv, F = feed_forward_length;
    const int32_t D = L.head_dim > 0 ? L.head_dim : head_dim;
    const int32_t R = L.rope_dims > 0 ? L.rope_dims : D;
    const float base = L.sliding_window && is_gemma && rope_freq_base_swa > 0.0f ? rope_freq_base_swa : rope_freq_base;
    const float* factors = L.rope_freqs != nullptr ? f32_values(*L.rope_freqs, 1) : rope_factors;
    const int64_t TE = static_cast<int64_t>(T) * E;
    const int32_t qw = H * D, kvw = Hkv * D;
    const TraceSettings& ts = trace_settings();
    // With a traced position of 70, pos0 = 64 and T = 32, tr is row 6 and tp is 70 again. Outside
    // the chunk tr is -1 and tp has no meaning, which is why each trace call tests tr first.
    const int32_t tr = ts.enabled && ts.layer == layer && ts.position >= pos0 && ts.position < pos0 + T
                           ? ts.position - pos0
                           : -1;
    const int32_t tp = pos0 + tr;
    grow(bxb, TE);
    grow(bq, static_cast<int64_t>(T) * qw);
    grow(bk, static_cast<int64_t>(T) * kvw);
    grow(bv, static_cast<int64_t>(T) * kvw);
    grow(battn, static_cast<int64_t>(T) * qw);
    grow(bproj, TE);
    grow(bout, TE);
    float *XB = bxb.data(), *Q = bq.data(), *K = bk.data(), *V = bv.data();
    norm_rows(L.attn_norm, X, XB, T, E);
    if (tr >= 0) {
        trace_vector(layer, tp, "inp", X + tr * static_cast<int64_t>(E), E);
        trace_vector(layer, tp, "attn_norm", XB + tr * static_cast<int64_t>(E), E);
    }
    auto rotate = [&](float* v, int32_t heads, int32_t pos) {
        if (is_gpt_oss) rope_yarn(v, heads, D, R, pos, base);
        else if (is_gemma || rope_neox_layout) rope_neox(v, heads, D, R, pos, base, factors, rope_attn_factor);
        else backend->rope(v, heads, D, pos, base);
    };
    // A layer with a kv_source_layer computes queries only and reads the caches of that other
    // layer. The source must already have stored this chunk's rows, so it has to come earlier in
    // the layer order.
    const int32_t src = L.kv_source_layer >= 0 ? L.kv_source_layer : layer;
    const bool own_kv = L.kv_source_layer < 0;
    if (own_kv) {
        const Projection qkv[] = {{Q, L.attn_q, qw}, {K, L.attn_k, kvw}, {V, L.attn_v, kvw}};
        project_rows_set(qkv, 3, XB, E, T);
    } else {
        project_rows(Q, *L.attn_q, XB, E, qw, T);
    }
    // Biases and head norms token by token here (the norms share one weight buffer), the
    // rotations and the cache rows of the tokens spread over the pool.
    for (int32_t i = 0; i < T; ++i) {
        // Bias, head norm and rotation follow in the same order as in forward_layer. Both paths
        // fill the same caches, so a token evaluated singly after a prompt relies on keys prepared
        // in the same way.
        float* q = Q + static_cast<int64_t>(i) * qw;
        add_bias(q, L.attn_q_bias, qw);
        if (L.attn_q_norm != nullptr)
            for (int32_t h = 0; h < H; ++h) norm(L.attn_q_norm, q + h * D, q + h * D, D);
        if (!own_kv) continue;
        float* k = K + static_cast<int64_t>(i) * kvw;
        float* v = V + static_cast<int64_t>(i) * kvw;
        finish_kv(L, k, v, Hkv, D);
    }
    float* kc = own_kv ? k_cache[static_cast<size_t>(layer)].data() : nullptr;
    float* vc = own_kv ? v_cache[static_cast<size_t>(layer)].data() : nullptr;
    // Tasks write to separate cache positions and may finish in any order, but all rows must be
    // stored before attend_rows: token pos0 + i reads the keys of the chunk's earlier tokens.
    // Later tokens are stored by then too, but lie beyond its n. Values are stored without
    // rotation.
    backend->parallel_tasks(T, [&](int begin, int end) {
        for (int32_t i = begin; i < end; ++i) {
            rotate(Q + static_cast<int64_t>(i) * qw, H, pos0 + i);
            if (!own_kv) continue;
            float* k = K + static_cast<int64_t>(i) * kvw;
            rotate(k, Hkv, pos0 + i);
            std::memcpy(kc + static_cast<int64_t>(pos0 + i) * kvw, k, kvw * sizeof(float));
            std::memcpy(vc + static_cast<int64_t>(pos0 + i) * kvw, V + static_cast<int64_t>(i) * kvw, kvw * sizeof(float));
        }
    });
    if (tr >= 0) trace_heads(layer, tp, "Qrope", Q + static_cast<int64_t>(tr) * qw, H, D);
    if (tr >= 0 && own_kv) trace_heads(layer, tp, "Krope", K + static_cast<int64_t>(tr) * kvw, Hkv, D);
    const float scale = is_gemma4 ? 1.0f : 1.0f / std::sqrt(static_cast<float>(D));
    attend_rows(Q, battn.data(), T, pos0, H, Hkv, D, k_cache[static_cast<size_t>(src)], v_cache[static_cast<size_t>(src)],
                L.sliding_window ? sliding_window : 0, scale, attn_logit_softcap, is_gpt_oss ? L.attn_sinks : nullptr);
    float* Y = bproj.data();
    project_rows(Y, *L.attn_output, battn.data(), qw, E, T);
    for (int32_t i = 0; i < T; ++i) {
        float* y = Y + static_cast<int64_t>(i) * E;
        add_bias(y, L.attn_output_bias, E);
    }
    if (L.post_attention_norm != nullptr) norm_rows(L.post_attention_norm, Y, Y, T, E);
    add_rows(X, Y, T, E);
    if (tr >= 0) {
        trace_vector(layer, tp, "kqv_out", battn.data() + static_cast<int64_t>(tr) * qw, qw);
        trace_vector(layer, tp, "attn_out", Y + tr * static_cast<int64_t>(E), E);
        trace_vector(layer, tp, "ffn_inp", X + tr * static_cast<int64_t>(E), E);
    }
    norm_rows(L.ffn_norm, X, XB, T, E);
    if (tr >= 0) trace_vector(layer, tp, "ffn_norm", XB + tr * static_cast<int64_t>(E), E);
    trace_layer = layer;
    trace_pos = pos0;
    float* OUT = bout.data();
    // OUT is filled in one of three ways. When ffn_panels returns false the work is still to be
    // done, and the gate, up and down projections run here over buffers of T * F floats.
    if (is_moe) {
        moe_ffn_batch(L, XB, OUT, T);
    } else if (!ffn_panels(L, XB, OUT, T)) {
        const int64_t TF = static_cast<int64_t>(T) * F;
        grow(bgate, TF);
        grow(bup, TF);
        grow(bact, TF);
        const Projection gate_up[] = {{bgate.data(), L.ffn_gate, F}, {bup.data(), L.ffn_up, F}};
        project_rows_set(gate_up, 2, XB, E, T);
        // Element by element, the tokens' rows spread over the pool.
        backend->parallel_tasks(T, [&](int begin, int end) {
            const int64_t from = static_cast<int64_t>(begin) * F, to = static_cast<int64_t>(end) * F;
            if (is_gemma)
                for (int64_t i = from; i < to; ++i) bact[i] = gelu_tanh(bgate[i]) * bup[i];
            else
                silu_mul_values(bact.data() + from, bgate.data() + from, bup.data() + from, static_cast<int32_t>(to - from));
        });
        project_rows(OUT, *L.ffn_down, bact.data(), F, E, T);
    }
    if (L.post_ffw_norm != nullptr) norm_rows(L.post_ffw_norm, OUT, OUT, T, E);
    add_rows(X, OUT, T, E);
    if (per_layer_length > 0 && L.inp_gate != nullptr && L.proj != nullptr && L.post_norm != nullptr) {
        const int32_t P = per_layer_length;
        grow(bple, static_cast<int64_t>(T) * P);
        float* G = bple.data();
        project_rows(G, *L.inp_gate, X, E, P, T);
        for (int32_t t = 0; t < T; ++t) {
            // The inputs are stored token by token, and within a token layer by layer. With
            // block_count = 30 and P = 256, token 2 at layer 5 starts at (2 * 30 + 5) * 256 =
            // 16640.
            const float* pli = ple_inputs.data() + (static_cast<size_t>(t) * block_count + layer) * P;
            float* g = G + static_cast<int64_t>(t) * P;
            for (int32_t i = 0; i < P; ++i) g[i] = gelu_tanh(g[i]) * pli[i];
        }
        // Y held the attention output, which is already part of X, so the buffer is free for this
        // projection.
        project_rows(Y, *L.proj, G, P, E, T);
        norm_rows(L.post_norm, Y, Y, T, E);
        backend->add(X, Y, static_cast<int>(TE));
    }
    // The factor applies to the whole row, including what earlier layers contributed, so it must
    // follow the last addition.
    if (L.layer_output_scale != nullptr) {
        const float* sc = f32_values(*L.layer_output_scale, 1);
        if (sc != nullptr)
            for (int64_t i = 0; i < TE; ++i) X[i] *= sc[0];
    }
    if (tr >= 0) trace_vector(layer, tp, "l_out", X + tr * static_cast<int64_t>(E), E);
}

// Normalizes X, runs the gated feed-forward and adds the result back to X. It overwrites bxb,
// bgate, bup, bact and bout and may move their storage, so a caller must keep neither data nor
// pointers in them across the call.
void Model::ffn_swiglu_batch(const LayerWeights& L, float* X, int32_t T) {
    const int32_t E = embedding_length, F = feed_forward_length;
    const int64_t TE = static_cast<int64_t>(T) * E, TF = static_cast<int64_t>(T) * F;
    grow(bxb, TE);
    grow(bgate, TF);
    grow(bup, TF);
    grow(bact, TF);
    grow(bout, TE);
    norm_rows(L.ffn_norm, X, bxb.data(), T, E);
    project_rows(bgate.data(), *L.ffn_gate, bxb.data(), E, F, T);
    project_rows(bup.data(), *L.ffn_up, bxb.data(), E, F, T);
    backend->parallel_tasks(T, [&](int begin, int end) {
        const int64_t from = static_cast<int64_t>(begin) * F, to = static_cast<int64_t>(end) * F;
        silu_mul_values(bact.data() + from, bgate.data() + from, bup.data() + from, static_cast<int32_t>(to - from));
    });
    project_rows(bout.data(), *L.ffn_down, bact.data(), F, E, T);
    backend->add(X, bout.data(), static_cast<int>(TE));
}

}  // namespace kstv_llm
