// qwen35 hybrid layers: full attention with a gated query and partial NEOX rotation, and the
// recurrent layers (short causal convolution, gated delta-rule state per value head).
#include <cmath>
#include <cstring>

#include "backend.hpp"
#include "model.hpp"

namespace kstv_llm {

namespace {

// Runs the two kinds of qwen35 layer over T consecutive tokens, adding each result to the rows of
// X before the feed-forward step. Attention layers write their keys and values into the caches at
// absolute positions and then attend over them, while recurrent layers advance a convolution
// window and a state matrix per value head, so tokens must arrive in order and once each. The
// single-token entries call the batch versions with T = 1. Work buffers shared through the Model
// grow but never shrink here and may hold old data, so they are written before they are read.
void grow_hybrid(std::vector<float>& v, int64_t n) {
    if (v.size() < static_cast<size_t>(n)) v.resize(static_cast<size_t>(n));
}

// Rotates the first R of each head's D values and leaves the rest alone, pairing i with i + R/2.
// With D = 8, R = 4 and base 10000, the pairs are (0, 2) and (1, 3) with frequencies 1 and 0.01,
// so position 3 turns them by 3 and 0.03 radians. Frequencies form the outer loop so that one sine
// and cosine serve all the heads.
void rope_partial(float* x, int32_t heads, int32_t D, int32_t R, int32_t pos, float base) {
    const int32_t half = R / 2;
    for (int32_t i = 0; i < half; ++i) {
        const float theta = std::pow(base, -2.0f * static_cast<float>(i) / static_cast<float>(R));
        const float a = theta * static_cast<float>(pos);
        const float c = std::cos(a), s = std::sin(a);
        for (int32_t h = 0; h < heads; ++h) {
            float* p = x + static_cast<int64_t>(h) * D;
            const float u = p[i], v = p[i + half];
            p[i] = u * c - v * s;
            p[i + half] = u * s + v * c;
        }
    }
}

}  // namespace

// Splits a gated query row (head after head: D query values, D gate values) in place into the
// compact query and the gate.
static void split_gated(float* qg, float* gate, int32_t Hq, int32_t D) {
    // The gates must leave first, because closing up the queries overwrites them: with D = 3, the
    // query of head 1 moves from offset 6 to offset 3, where the gate of head 0 was.
    for (int32_t h = 0; h < Hq; ++h) std::memcpy(gate + h * D, qg + 2 * h * D + D, static_cast<size_t>(D) * sizeof(float));
    for (int32_t h = 1; h < Hq; ++h) std::memmove(qg + h * D, qg + 2 * h * D, static_cast<size_t>(D) * sizeof(float));
}

void Model::forward_attn_qwen35(int32_t layer, float* x, int32_t pos) {
    forward_attn_qwen35_batch(layer, x, 1, pos);
}

void Model::forward_attn_qwen35_batch(int32_t layer, float* X, int32_t T, int32_t pos0) {
    const LayerWeights& L = layers[static_cast<size_t>(layer)];
    const int32_t E = embedding_length, Hq = attn_head_count, Hkv = attn_head_count_kv, D = attn_head_dim,
                  R = attn_rope_dims;
    // A gated projection yields a gate value beside each query value, which doubles its row width.
    const int32_t qw = Hq * D, kvw = Hkv * D, qrow = L.gated_query ? 2 * qw : qw;
    const int64_t TE = static_cast<int64_t>(T) * E;
    grow_hybrid(bxb, TE);
    grow_hybrid(bq, static_cast<int64_t>(T) * qrow);
    grow_hybrid(bk, static_cast<int64_t>(T) * kvw);
    grow_hybrid(bv, static_cast<int64_t>(T) * kvw);
    grow_hybrid(battn, static_cast<int64_t>(T) * qw);
    grow_hybrid(bgate, static_cast<int64_t>(T) * qw);
    grow_hybrid(bproj, TE);
    // The normalised copy goes to bxb, so X still holds the residual input for the addition at the
    // end.
    norm_rows(L.attn_norm, X, bxb.data(), T, E);
    project_rows(bq.data(), *L.attn_q, bxb.data(), E, qrow, T);
    project_rows(bk.data(), *L.attn_k, bxb.data(), E, kvw, T);
    project_rows(bv.data(), *L.attn_v, bxb.data(), E, kvw, T);
    float* kc = k_cache[static_cast<size_t>(layer)].data();
    float* vc = v_cache[static_cast<size_t>(layer)].data();
    // Compact the query rows to qw floats each (row t moves from t·qrow to t·qw).
    for (int32_t t = 0; t < T; ++t) {
        float* q = bq.data() + static_cast<int64_t>(t) * qrow;
        if (L.gated_query) split_gated(q, bgate.data() + static_cast<int64_t>(t) * qw, Hq, D);
        // Ascending t keeps this in-place move correct, since a row lands below the start of the
        // rows not yet handled: with qw = 4 and qrow = 8, row 2 goes from 16 to 8 while row 3
        // waits at 24.
        float* dst = bq.data() + static_cast<int64_t>(t) * qw;
        if (dst != q) std::memmove(dst, q, static_cast<size_t>(qw) * sizeof(float));
        float* k = bk.data() + static_cast<int64_t>(t) * kvw;
        // Normalisation works per head and comes before the rotation; the cached keys are
        // therefore already normalised and rotated.
        if (L.attn_q_norm != nullptr)
            for (int32_t h = 0; h < Hq; ++h) norm(L.attn_q_norm, dst + h * D, dst + h * D, D);
        if (L.attn_k_norm != nullptr)
            for (int32_t h = 0; h < Hkv; ++h) norm(L.attn_k_norm, k + h * D, k + h * D, D);
        rope_partial(dst, Hq, D, R, pos0 + t, rope_freq_base);
        rope_partial(k, Hkv, D, R, pos0 + t, rope_freq_base);
        // The slot is the absolute position, so pos0 + T must stay within the allocated cache. The
        // whole batch is stored before attend_rows runs, which lets a token attend to earlier ones
        // of the same batch.
        std::memcpy(kc + static_cast<int64_t>(pos0 + t) * kvw, k, static_cast<size_t>(kvw) * sizeof(float));
        std::memcpy(vc + static_cast<int64_t>(pos0 + t) * kvw, bv.data() + static_cast<int64_t>(t) * kvw,
                    static_cast<size_t>(kvw) * sizeof(float));
    }
    attend_rows(bq.data(), battn.data(), T, pos0, Hq, Hkv, D, k_cache[static_cast<size_t>(layer)],
                v_cache[static_cast<size_t>(layer)], 0, 1.0f / std::sqrt(static_cast<float>(D)), 0.0f, nullptr);
    // The sigmoid of the gate scales each attention output before the projection mixes the heads;
    // a gate of 0 halves it.
    if (L.gated_query)
        for (int64_t i = 0; i < static_cast<int64_t>(T) * qw; ++i) battn[i] = battn[i] / (1.0f + std::exp(-bgate[i]));
    project_rows(bproj.data(), *L.attn_output, battn.data(), qw, E, T);
    backend->add(X, bproj.data(), static_cast<int>(TE));
    if (T == 1) ffn_swiglu(L, X);
    else ffn_swiglu_batch(L, X, T);
}

void Model::forward_ssm_qwen35(int32_t layer, float* x) { forward_ssm_qwen35_batch(layer, x, 1); }

void Model::forward_ssm_qwen35_batch(int32_t layer, float* X, int32_t T) {
    const LayerWeights& L = layers[static_cast<size_t>(layer)];
    // A row of C values is Kd query, Kd key and Vd value entries, so C must equal 2 * Kd + Vd, and
    // Hv heads of dv values must fill Vd.
    const int32_t E = embedding_length, K = ssm_conv_kernel, Hk = ssm_group_count, Hv = ssm_v_heads,
                  dk = ssm_k_head_dim, dv = ssm_v_head_dim, Kd = ssm_k_dim, Vd = ssm_inner_size,
                  C = ssm_conv_channels;
    const int64_t TE = static_cast<int64_t>(T) * E;
    std::vector<float> c(static_cast<size_t>(T) * C), z(static_cast<size_t>(T) * Vd), a(static_cast<size_t>(T) * Hv),
        b(static_cast<size_t>(T) * Hv), o(static_cast<size_t>(T) * Vd), qn(static_cast<size_t>(Kd)),
        kn(static_cast<size_t>(Kd));
    grow_hybrid(bxb, TE);
    grow_hybrid(bproj, TE);
    norm_rows(L.attn_norm, X, bxb.data(), T, E);
    project_rows(c.data(), *L.attn_qkv, bxb.data(), E, C, T);
    project_rows(z.data(), *L.attn_gate, bxb.data(), E, Vd, T);
    project_rows(a.data(), *L.ssm_alpha, bxb.data(), E, Hv, T);
    project_rows(b.data(), *L.ssm_beta, bxb.data(), E, Hv, T);
    const float* w = f32_values(*L.ssm_conv1d, static_cast<int64_t>(C) * K);
    const float* A = f32_values(*L.ssm_a, Hv);
    const float* dt = f32_values(*L.ssm_dt, Hv);
    float* cs = conv_state[static_cast<size_t>(layer)].data();
    float* S0 = ssm_state[static_cast<size_t>(layer)].data();
    // Fixed stack buffers for one value head, so dv must not exceed kMaxValueHeadDim.
    float mem[kMaxValueHeadDim], delta[kMaxValueHeadDim];
    for (int32_t t = 0; t < T; ++t) {
        float* ct = c.data() + static_cast<int64_t>(t) * C;
        // The window holds the last K rows, oldest first. For K = 4, rows 1 to 3 slide down to 0
        // to 2 and the new one becomes row 3. It keeps the raw projection, which is why the copy
        // precedes the overwrite of ct below.
        if (K > 1) std::memmove(cs, cs + C, static_cast<size_t>(K - 1) * C * sizeof(float));
        std::memcpy(cs + static_cast<int64_t>(K - 1) * C, ct, static_cast<size_t>(C) * sizeof(float));
        for (int32_t i = 0; i < C; ++i) {
            float s = 0.0f;
            // Each channel has its own K weights and sees just the current and earlier tokens; the
            // next line applies SiLU.
            for (int32_t j = 0; j < K; ++j) s += cs[static_cast<int64_t>(j) * C + i] * w[static_cast<int64_t>(i) * K + j];
            ct[i] = s / (1.0f + std::exp(-s));
        }
        const float* q = ct;
        const float* k = ct + Kd;
        const float* v = ct + 2 * Kd;
        const float qscale = 1.0f / std::sqrt(static_cast<float>(dk));
        for (int32_t h = 0; h < Hk; ++h) {
            float sq = 0.0f, sk = 0.0f;
            for (int32_t i = 0; i < dk; ++i) {
                sq += q[h * dk + i] * q[h * dk + i];
                sk += k[h * dk + i] * k[h * dk + i];
            }
            // Queries and keys become unit vectors, with 1e-6 preventing a division by zero. The
            // query also takes 1 / sqrt(dk): for dk = 2, (3, 4) gives a key of (0.6, 0.8) but a
            // query of about (0.42, 0.57).
            const float iq = 1.0f / std::sqrt(sq + 1e-6f), ik = 1.0f / std::sqrt(sk + 1e-6f);
            for (int32_t i = 0; i < dk; ++i) {
                qn[static_cast<size_t>(h * dk + i)] = q[h * dk + i] * iq * qscale;
                kn[static_cast<size_t>(h * dk + i)] = k[h * dk + i] * ik;
            }
        }
        float* ot = o.data() + static_cast<int64_t>(t) * Vd;
        for (int32_t m = 0; m < Hv; ++m) {
            // The factor by which the old state is kept. With a softplus argument of 0 and A[m] =
            // -1 it is exp(-0.693), or 0.5; it falls below 1 when A[m] is negative.
            const float g = std::exp(softplus(a[static_cast<size_t>(t) * Hv + m] + dt[m]) * A[m]);
            const float beta = 1.0f / (1.0f + std::exp(-b[static_cast<size_t>(t) * Hv + m]));
            // Value heads share key heads in turn: with 32 and 16, heads 0 and 16 both use key
            // head 0.
            const int32_t h = m % Hk;
            const float* kh = kn.data() + h * dk;
            const float* qh = qn.data() + h * dk;
            float* S = S0 + static_cast<int64_t>(m) * dk * dv;
            std::fill(mem, mem + dv, 0.0f);
            for (int32_t i = 0; i < dk; ++i) {
                float* row = S + static_cast<int64_t>(i) * dv;
                for (int32_t j = 0; j < dv; ++j) {
                    // Decay comes before the read, so mem is what the faded state returns for this
                    // key.
                    row[j] *= g;
                    mem[j] += row[j] * kh[i];
                }
            }
            const float* vm = v + static_cast<int64_t>(m) * dv;
            // The write is the error of that recall, scaled by beta. With a recall of 2, a value
            // of 5 and beta 0.5, delta is 1.5, and a unit key would then recall 3.5.
            for (int32_t j = 0; j < dv; ++j) delta[j] = (vm[j] - mem[j]) * beta;
            float* om = ot + static_cast<int64_t>(m) * dv;
            std::fill(om, om + dv, 0.0f);
            for (int32_t i = 0; i < dk; ++i) {
                float* row = S + static_cast<int64_t>(i) * dv;
                for (int32_t j = 0; j < dv; ++j) row[j] += kh[i] * delta[j];
            }
            // Reading after the write lets the output include the current token.
            for (int32_t i = 0; i < dk; ++i) {
                const float* row = S + static_cast<int64_t>(i) * dv;
                for (int32_t j = 0; j < dv; ++j) om[j] += qh[i] * row[j];
            }
        }
    }
    // The norm runs over each value head separately, hence T * Hv rows of dv; the SiLU of z then
    // gates the joined heads.
    norm_rows(L.ssm_norm, o.data(), o.data(), T * Hv, dv);
    for (size_t i = 0; i < o.size(); ++i) o[i] *= z[i] / (1.0f + std::exp(-z[i]));
    project_rows(bproj.data(), *L.ssm_out, o.data(), Vd, E, T);
    backend->add(X, bproj.data(), static_cast<int>(TE));
    if (T == 1) ffn_swiglu(L, X);
    else ffn_swiglu_batch(L, X, T);
}

}  // namespace kstv_llm
