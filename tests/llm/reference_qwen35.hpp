// A plain reference of the tiny qwen35 model: recurrent layers (causal convolution, gated
// delta rule per value head) and full-attention layers with a gated query, q/k norms and
// partial NEOX rotation; every layer ends with the dense SiLU-gated feed-forward.
#pragma once

#include <cmath>

#include "tiny_families.hpp"

namespace kstv_llm::test {

// Computes output scores for each token of a sequence in double precision and returns them as one
// float vector per token. Even layers mix tokens through a running state and a short convolution
// history, odd layers through causal attention, and both kinds then share the same feed-forward
// step. Each layer first normalises all rows of x into xb, and the mixers read only xb while
// adding their results to x. The running state starts at zero in each recurrent layer and depends
// on visiting tokens in order.
inline std::vector<std::vector<float>> reference_qwen35(const TinyModel& m, const std::vector<int32_t>& ids) {
    const int E = m.E, Hq = m.H, Hkv = 2, D = m.D, R = 4, n = static_cast<int>(ids.size());
    const int Hk = 2, Hv = 4, dk = 4, dv = 4, K = 4, Kd = Hk * dk, Vd = Hv * dv, C = 2 * Kd + Vd;
    using Vec = std::vector<double>;
    auto matvec = [&](const std::string& name, const Vec& in, int rows) {
        const auto& w = m.get(name);
        Vec y(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (size_t c = 0; c < in.size(); ++c) y[r] += w[r * in.size() + c] * in[c];
        return y;
    };
    // The sum of squares is finished before anything is written, so out may be the same memory as
    // v; several callers below rely on that.
    auto rms = [&](const double* v, size_t len, const std::string& name, double* out) {
        double q = 0;
        for (size_t i = 0; i < len; ++i) q += v[i] * v[i];
        const double k = 1.0 / std::sqrt(q / len + m.eps);
        for (size_t i = 0; i < len; ++i) out[i] = v[i] * k * m.get(name)[i];
    };
    auto sig = [](double v) { return 1 / (1 + std::exp(-v)); };
    std::vector<Vec> x(n, Vec(E));
    for (int p = 0; p < n; ++p)
        for (int i = 0; i < E; ++i) x[p][i] = m.get("token_embd.weight")[ids[p] * E + i];
    for (int l = 0; l < m.L; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        std::vector<Vec> xb(n, Vec(E));
        for (int t = 0; t < n; ++t) rms(x[t].data(), E, p + "attn_norm.weight", xb[t].data());
        if (l % 2 == 0) {
            // The history starts as K zero rows, so early tokens need no special case: at token 0
            // only the newest row, weighted by w[i * K + 3], contributes.
            std::vector<Vec> conv(K, Vec(C, 0.0));
            // One dk by dv matrix per value head, carried from token to token.
            std::vector<Vec> S(Hv, Vec(dk * dv, 0.0));
            const auto& w = m.get(p + "ssm_conv1d.weight");
            for (int t = 0; t < n; ++t) {
                Vec c = matvec(p + "attn_qkv.weight", xb[t], C), z = matvec(p + "attn_gate.weight", xb[t], Vd);
                Vec a = matvec(p + "ssm_alpha.weight", xb[t], Hv), b = matvec(p + "ssm_beta.weight", xb[t], Hv);
                // Drops the oldest row and appends a copy of the new one. The history therefore
                // keeps the raw projection, although c itself is overwritten by the convolution
                // result below.
                conv.erase(conv.begin());
                conv.push_back(c);
                // Each channel has its own K weights, oldest token first, and mixes with no other
                // channel. The result then passes through SiLU, s * sig(s).
                for (int i = 0; i < C; ++i) {
                    double s = 0;
                    for (int j = 0; j < K; ++j) s += conv[j][i] * w[i * K + j];
                    c[i] = s * sig(s);
                }
                // After the convolution c holds Kd query values, Kd key values and Vd values.
                // Queries and keys are scaled to about unit length per head, queries also by
                // 1/sqrt(4) = 0.5; the 1e-6 keeps an all-zero head from dividing by zero.
                Vec qn(Kd), kn(Kd);
                for (int h = 0; h < Hk; ++h) {
                    double sq = 0, sk = 0;
                    for (int i = 0; i < dk; ++i) {
                        sq += c[h * dk + i] * c[h * dk + i];
                        sk += c[Kd + h * dk + i] * c[Kd + h * dk + i];
                    }
                    for (int i = 0; i < dk; ++i) {
                        qn[h * dk + i] = c[h * dk + i] / std::sqrt(sq + 1e-6) / std::sqrt(static_cast<double>(dk));
                        kn[h * dk + i] = c[Kd + h * dk + i] / std::sqrt(sk + 1e-6);
                    }
                }
                Vec o(Vd);
                for (int mh = 0; mh < Hv; ++mh) {
                    const double y = a[mh] + m.get(p + "ssm_dt")[mh];
                    // The inner expression is softplus. Above 20 it differs from y by only about
                    // 2e-9, so y is used directly and exp(y) cannot overflow. The result is
                    // positive, so a negative ssm_a gives a decay g between 0 and 1.
                    const double g = std::exp((y > 20 ? y : std::log1p(std::exp(y))) * m.get(p + "ssm_a")[mh]);
                    const double beta = sig(b[mh]);
                    // Value heads take key heads in turn: 0 and 2 use key head 0, 1 and 3 use key
                    // head 1.
                    const int h = mh % Hk;
                    Vec mem(dv, 0.0);
                    // Decays each state element exactly once and, in the same pass, reads what the
                    // state now holds for this key. The read must be complete before the update
                    // below changes S.
                    for (int i = 0; i < dk; ++i)
                        for (int j = 0; j < dv; ++j) mem[j] += (S[mh][i * dv + j] *= g) * kn[h * dk + i];
                    // Moves the stored value towards the new one by the fraction beta. With a
                    // unit-length key, a stored 2, a new value 6 and beta 0.5, reading the same
                    // key again gives 4.
                    for (int i = 0; i < dk; ++i)
                        for (int j = 0; j < dv; ++j)
                            S[mh][i * dv + j] += kn[h * dk + i] * (c[2 * Kd + mh * dv + j] - mem[j]) * beta;
                    // Reads the state after the update, so a token's output includes its own
                    // contribution.
                    for (int j = 0; j < dv; ++j)
                        for (int i = 0; i < dk; ++i) o[mh * dv + j] += qn[h * dk + i] * S[mh][i * dv + j];
                    rms(o.data() + mh * dv, dv, p + "ssm_norm.weight", o.data() + mh * dv);
                    for (int j = 0; j < dv; ++j) o[mh * dv + j] *= z[mh * dv + j] * sig(z[mh * dv + j]);
                }
                const Vec y = matvec(p + "ssm_out.weight", o, E);
                for (int i = 0; i < E; ++i) x[t][i] += y[i];
            }
        } else {
            std::vector<Vec> q(n), k(n), v(n), gate(n);
            for (int t = 0; t < n; ++t) {
                // The projection interleaves by head: D query values, then D gate values. Head 1's
                // query starts at 2 * D and its gate at 3 * D.
                const Vec qg = matvec(p + "attn_q.weight", xb[t], 2 * Hq * D);
                q[t].resize(Hq * D);
                gate[t].resize(Hq * D);
                for (int h = 0; h < Hq; ++h)
                    for (int i = 0; i < D; ++i) {
                        q[t][h * D + i] = qg[2 * h * D + i];
                        gate[t][h * D + i] = qg[2 * h * D + D + i];
                    }
                k[t] = matvec(p + "attn_k.weight", xb[t], Hkv * D);
                v[t] = matvec(p + "attn_v.weight", xb[t], Hkv * D);
                for (int h = 0; h < Hq; ++h) rms(q[t].data() + h * D, D, p + "attn_q_norm.weight", q[t].data() + h * D);
                for (int h = 0; h < Hkv; ++h) rms(k[t].data() + h * D, D, p + "attn_k_norm.weight", k[t].data() + h * D);
                // Rotates only the first R values of each head, pairing i with i + R/2, and leaves
                // the rest unchanged. Dividing the size by D gives the right head count for both
                // queries and keys.
                for (Vec* vec : {&q[t], &k[t]})
                    for (int h = 0; h < static_cast<int>(vec->size()) / D; ++h)
                        for (int i = 0; i < R / 2; ++i) {
                            const double a = std::pow(static_cast<double>(m.base), -2.0 * i / R) * t;
                            double& u = (*vec)[h * D + i];
                            double& w2 = (*vec)[h * D + i + R / 2];
                            // u and w2 refer to the stored elements, so both old values are copied
                            // before either is overwritten.
                            const double uu = u, ww = w2;
                            u = uu * std::cos(a) - ww * std::sin(a);
                            w2 = uu * std::sin(a) + ww * std::cos(a);
                        }
            }
            for (int t = 0; t < n; ++t) {
                Vec att(Hq * D);
                for (int h = 0; h < Hq; ++h) {
                    const int g = h / (Hq / Hkv);
                    Vec sc;
                    double mx = -1e300;
                    for (int j = 0; j <= t; ++j) {
                        double d = 0;
                        for (int e = 0; e < D; ++e) d += q[t][h * D + e] * k[j][g * D + e];
                        sc.push_back(d / std::sqrt(static_cast<double>(D)));
                        mx = std::max(mx, sc.back());
                    }
                    double z = 0;
                    for (double& s : sc) z += (s = std::exp(s - mx));
                    for (int j = 0; j <= t; ++j)
                        for (int e = 0; e < D; ++e) att[h * D + e] += sc[j] / z * v[j][g * D + e];
                }
                // The gate acts per element on the joined heads, before the output projection
                // mixes them.
                for (int i = 0; i < Hq * D; ++i) att[i] *= sig(gate[t][i]);
                const Vec y = matvec(p + "attn_output.weight", att, E);
                for (int i = 0; i < E; ++i) x[t][i] += y[i];
            }
        }
        for (int t = 0; t < n; ++t) {
            Vec h(E);
            // Despite the tensor's name, this normalises the feed-forward input; the result is
            // added to the unnormalised x[t].
            rms(x[t].data(), E, p + "post_attention_norm.weight", h.data());
            Vec a = matvec(p + "ffn_gate.weight", h, m.F), b = matvec(p + "ffn_up.weight", h, m.F);
            for (int i = 0; i < m.F; ++i) a[i] = a[i] * sig(a[i]) * b[i];
            const Vec y = matvec(p + "ffn_down.weight", a, E);
            for (int i = 0; i < E; ++i) x[t][i] += y[i];
        }
    }
    std::vector<std::vector<float>> out;
    for (int t = 0; t < n; ++t) {
        Vec h(E);
        rms(x[t].data(), E, "output_norm.weight", h.data());
        const Vec lg = matvec("output.weight", h, m.V);
        out.emplace_back(lg.begin(), lg.end());
    }
    return out;
}

}  // namespace kstv_llm::test
