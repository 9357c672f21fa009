// deepseek2 multi-head latent attention: keys and values decompressed from a latent vector,
// one shared rotary key part with interleaved YaRN rotation.
#include <cmath>
#include <cstring>

#include "backend.hpp"
#include "model.hpp"
#include "trace.hpp"

namespace kstv_llm {

namespace {

// Rotates neighbouring pairs (v[0], v[1]), (v[2], v[3]) and so on in place, by an angle that grows
// with pos and shrinks with the pair index. Without a scale above 1 and a positive co, this is the
// plain rotary rotation.
void yarn_interleaved(float* v, int32_t dr, int32_t pos, float base, float s, int32_t co) {
    const int32_t pairs = dr / 2;
    const bool yarn = s > 1.0f && co > 0;
    float low = 0.0f, high = 0.0f;
    if (yarn) {
        const float lnb = std::log(base);
        // Finds the pairs that make about 32 turns (low) and one turn (high) over co positions.
        // With dr 64, base 10000 and co 4096 the raw values are 10.5 and 22.5, which become 10 and
        // 23. The clamps keep both ends within the existing pairs.
        low = std::max(0.0f, std::floor(static_cast<float>(dr) * std::log(static_cast<float>(co) / (32.0f * 6.2831855f)) /
                                        (2.0f * lnb)));
        high = std::min(static_cast<float>(pairs - 1),
                        std::ceil(static_cast<float>(dr) * std::log(static_cast<float>(co) / 6.2831855f) / (2.0f * lnb)));
    }
    for (int32_t i = 0; i < pairs; ++i) {
        const float theta =
            std::pow(base, -2.0f * static_cast<float>(i) / static_cast<float>(dr)) * static_cast<float>(pos);
        float angle = theta;
        if (yarn) {
            // Pairs up to low keep their angle, pairs from high on are slowed by s, and those
            // between are blended. With low 10, high 23 and s 40, pair 15 has a ramp of 0.385 and
            // turns at about 0.625 of its speed. The floor of 0.001 prevents a division by zero
            // when both ends meet.
            float ramp = (static_cast<float>(i) - low) / std::max(high - low, 0.001f);
            ramp = std::min(std::max(ramp, 0.0f), 1.0f);
            angle = theta * ramp / s + theta * (1.0f - ramp);
        }
        const float c = std::cos(angle), sn = std::sin(angle);
        // Both values are read before either is written, because each result needs the old pair.
        const float a = v[2 * i], b = v[2 * i + 1];
        v[2 * i] = a * c - b * sn;
        v[2 * i + 1] = a * sn + b * c;
    }
}

}  // namespace

// Runs one token through one layer and updates x in place. The token's key and value rows are
// stored before attention reads the cache, so the token also attends to itself.
void Model::forward_layer_mla(int32_t layer, float* x, int32_t pos) {
    const LayerWeights& Lw = layers[static_cast<size_t>(layer)];
    const int32_t E = embedding_length, H = head_count, L = kv_lora_rank, Dr = qk_rope_dim, Dn = qk_nope_dim,
                  Dv = value_length, Dq = Dn + Dr;
    float* xb = xb_buf.data();
    float* q = q_buf.data();
    float* lat = mla_kv_a_buf.data();
    float* kv = mla_kv_buf.data();
    norm(Lw.attn_norm, x, xb, E);
    backend->mat_mul(q, *Lw.attn_q, xb, E, H * Dq);
    backend->mat_mul(lat, *Lw.attn_kv_a_mqa, xb, E, L + Dr);
    // Only the first L values are normalised and decompressed; the Dr values behind them are the
    // rotary key and bypass both steps.
    norm(Lw.attn_kv_a_norm, lat, lat, L);
    float* kr = lat + L;
    backend->mat_mul(kv, *Lw.attn_kv_b, lat, L, H * (Dn + Dv));
    // The key part is rotated once, before it is copied to each head. The query has a rotary part
    // per head, starting Dn values into that head.
    yarn_interleaved(kr, Dr, pos, rope_freq_base, rope_scaling_factor, rope_original_context);
    for (int32_t h = 0; h < H; ++h)
        yarn_interleaved(q + h * Dq + Dn, Dr, pos, rope_freq_base, rope_scaling_factor, rope_original_context);
    // Rows are indexed by absolute position, so pos has to stay below n_ctx. The cast makes the
    // product 64-bit: position 2 with 16 heads of 192 starts at float 6144.
    float* krow = k_cache[static_cast<size_t>(layer)].data() + static_cast<int64_t>(pos) * H * Dq;
    float* vrow = v_cache[static_cast<size_t>(layer)].data() + static_cast<int64_t>(pos) * H * Dv;
    for (int32_t h = 0; h < H; ++h) {
        const float* src = kv + static_cast<int64_t>(h) * (Dn + Dv);
        // Each key is stored with the plain part first and the rotary part second, the same order
        // as the query, since the dot product below runs over both at once.
        std::memcpy(krow + h * Dq, src, static_cast<size_t>(Dn) * sizeof(float));
        std::memcpy(krow + h * Dq + Dn, kr, static_cast<size_t>(Dr) * sizeof(float));
        std::memcpy(vrow + h * Dv, src + Dn, static_cast<size_t>(Dv) * sizeof(float));
    }
    float scale = 1.0f / std::sqrt(static_cast<float>(Dq));
    // A stretched context also raises the score scale: a factor of 40 gives m of about 1.261, so
    // the scale grows by about 1.59.
    if (rope_scaling_factor > 1.0f) {
        const float m = 0.0707f * std::log(rope_scaling_factor) + 1.0f;
        scale *= m * m;
    }
    const float* K = k_cache[static_cast<size_t>(layer)].data();
    const float* V = v_cache[static_cast<size_t>(layer)].data();
    float* out = attn_out_buf.data();
    float* score = score_buf.data();
    // A fixed stack array, so value_length must not exceed kMaxValueHeadDim.
    double acc[kMaxValueHeadDim];
    for (int32_t h = 0; h < H; ++h) {
        const float* qh = q + h * Dq;
        // Stopping at pos makes the attention causal and keeps it off rows that this sequence has
        // not written yet.
        for (int32_t j = 0; j <= pos; ++j) {
            const float* k = K + static_cast<int64_t>(j) * H * Dq + h * Dq;
            // Summed in double to limit the rounding error over many terms, then narrowed once.
            double s = 0.0;
            for (int32_t d = 0; d < Dq; ++d) s += static_cast<double>(qh[d]) * k[d];
            score[j] = scale * static_cast<float>(s);
        }
        backend->softmax(score, pos + 1);
        std::fill(acc, acc + Dv, 0.0);
        for (int32_t j = 0; j <= pos; ++j) {
            const float* v = V + static_cast<int64_t>(j) * H * Dv + h * Dv;
            for (int32_t d = 0; d < Dv; ++d) acc[d] += static_cast<double>(score[j]) * v[d];
        }
        for (int32_t d = 0; d < Dv; ++d) out[h * Dv + d] = static_cast<float>(acc[d]);
    }
    float* y = attn_proj_buf.data();
    backend->mat_mul(y, *Lw.attn_output, out, H * Dv, E);
    backend->add(x, y, E);
    const bool traced = trace_selected(layer, pos);
    if (traced) {
        trace_vector(layer, pos, "kqv_out", out, H * Dv);
        trace_vector(layer, pos, "attn_out", y, E);
        trace_vector(layer, pos, "ffn_inp", x, E);
    }
    // Set even when this layer is not traced, because the feed-forward calls below are not given
    // the layer or position.
    trace_layer = layer;
    trace_pos = pos;
    // The presence of expert gate weights decides this per layer, so dense and expert layers can
    // be mixed in one model.
    if (Lw.ffn_gate_exps != nullptr) {
        norm(Lw.ffn_norm, x, xb, E);
        ffn_moe_shared(Lw, xb, ffn_out_buf.data());
        backend->add(x, ffn_out_buf.data(), E);
    } else {
        ffn_swiglu(Lw, x);
    }
    if (traced) trace_vector(layer, pos, "l_out", x, E);
}

// Tokens have to run in ascending order, since each one reads the cache rows written by those
// before it, and they share the single-token buffers. With start_pos 10 and count 3, the positions
// are 10, 11 and 12.
void Model::forward_layer_mla_seq(int32_t layer, float* x, int32_t count, int32_t start_pos) {
    for (int32_t t = 0; t < count; ++t)
        forward_layer_mla(layer, x + static_cast<int64_t>(t) * embedding_length, start_pos + t);
}

}  // namespace kstv_llm
