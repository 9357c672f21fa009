// A plain reference of the tiny gemma4 model: per-layer inputs, q/k norms, unit-normalised
// values, frequency factors on full layers, layers 2 and 3 reading the caches of layers 0 and 1,
// attention scale 1, the per-layer input residual and the layer output scale.
#pragma once

#include <cmath>

#include "tiny_families.hpp"

namespace kstv_llm::test {

// Computes output scores for each token of a sequence in double precision and returns them as one
// float vector per token. Before the layers run, each token gets a scaled embedding in x and a
// block of per-layer inputs in pli, which stays fixed afterwards. Each layer then runs attention,
// a gated feed-forward step and the per-layer input step on one token at a time, updating x in
// place. K and V outlive the layer loop because later layers read what earlier ones stored, so
// layers must run in ascending order.
inline std::vector<std::vector<float>> reference_gemma4(const TinyModel& m, const std::vector<int32_t>& ids) {
    const int E = m.E, H = m.H, Hkv = m.Hkv, D = m.D, P = 4, Lc = m.L, W = 3, n = static_cast<int>(ids.size());
    // Both tables are indexed by layer, so m.L may be at most 4. A layer and its source must agree
    // in swa, because stored keys were already rotated with the source's frequencies.
    const bool swa[] = {true, false, true, false};
    const int source[] = {0, 1, 0, 1};
    using Vec = std::vector<double>;
    auto matvec = [&](const std::string& name, const Vec& in, int rows) {
        const auto& w = m.get(name);
        Vec y(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (size_t c = 0; c < in.size(); ++c) y[r] += w[r * in.size() + c] * in[c];
        return y;
    };
    // Normalises in place; an empty name means no learned weight. The weight index restarts with
    // each call, so calls per head share one D-long weight.
    auto rms = [&](double* v, size_t len, const std::string& name) {
        double q = 0;
        for (size_t i = 0; i < len; ++i) q += v[i] * v[i];
        const double k = 1.0 / std::sqrt(q / len + m.eps);
        for (size_t i = 0; i < len; ++i) v[i] *= k * (name.empty() ? 1.0 : m.get(name)[i]);
    };
    auto gelu = [](double g) { return 0.5 * g * (1 + std::tanh(0.7978846 * (g + 0.044715 * g * g * g))); };
    // Pairs element i with i + D/2 of the same head, not with its neighbour. On full layers a
    // frequency factor of 2 halves the angle.
    auto rope = [&](double* v, int heads, int pos, bool full) {
        for (int h = 0; h < heads; ++h)
            for (int i = 0; i < D / 2; ++i) {
                double theta = std::pow(static_cast<double>(m.base), -2.0 * i / D);
                if (full) theta /= m.get("rope_freqs.weight")[i];
                const double a = theta * pos, x = v[h * D + i], y = v[h * D + i + D / 2];
                v[h * D + i] = x * std::cos(a) - y * std::sin(a);
                v[h * D + i + D / 2] = x * std::sin(a) + y * std::cos(a);
            }
    };
    std::vector<Vec> x(n, Vec(E)), pli(n);
    for (int t = 0; t < n; ++t) {
        for (int i = 0; i < E; ++i) x[t][i] = m.get("token_embd.weight")[ids[t] * E + i] * std::sqrt(double(E));
        Vec proj = matvec("per_layer_model_proj.weight", x[t], Lc * P);
        for (double& v : proj) v /= std::sqrt(double(E));
        // Each layer's slice of P values is normalised separately, all with the same weight
        // vector.
        for (int l = 0; l < Lc; ++l) rms(proj.data() + l * P, P, "per_layer_proj_norm.weight");
        pli[t].resize(Lc * P);
        // A token's row in the table holds Lc * P values, P for each layer. They are scaled by
        // sqrt(4) = 2 before the sum, and the factor 0.70710677 is 1/sqrt(2).
        for (int i = 0; i < Lc * P; ++i)
            pli[t][i] = (proj[i] + m.get("per_layer_token_embd.weight")[ids[t] * Lc * P + i] * std::sqrt(double(P))) *
                        0.70710677;
    }
    std::vector<std::vector<Vec>> K(Lc, std::vector<Vec>(n)), V(Lc, std::vector<Vec>(n));
    for (int l = 0; l < Lc; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        for (int t = 0; t < n; ++t) {
            // Works on a copy because rms overwrites its input and x[t] is still needed for the
            // residual sum.
            Vec xb = x[t];
            rms(xb.data(), E, p + "attn_norm.weight");
            Vec q = matvec(p + "attn_q.weight", xb, H * D);
            for (int h = 0; h < H; ++h) rms(q.data() + h * D, D, p + "attn_q_norm.weight");
            rope(q.data(), H, t, !swa[l]);
            // Only a layer that is its own source stores keys and values. This must precede the
            // attention loop below, which also reads the current token's entry.
            if (source[l] == l) {
                Vec k = matvec(p + "attn_k.weight", xb, Hkv * D), v = matvec(p + "attn_v.weight", xb, Hkv * D);
                for (int h = 0; h < Hkv; ++h) {
                    rms(k.data() + h * D, D, p + "attn_k_norm.weight");
                    rms(v.data() + h * D, D, "");
                }
                rope(k.data(), Hkv, t, !swa[l]);
                K[l][t] = k;
                V[l][t] = v;
            }
            const auto& Ks = K[source[l]];
            const auto& Vs = V[source[l]];
            Vec att(H * D);
            // The window includes the token itself: with W = 3, token 5 reads tokens 3 to 5 and
            // token 1 reads 0 and 1. Scores are stored from index 0, hence sc[j - s0] below.
            const int s0 = swa[l] ? std::max(0, t - W + 1) : 0;
            for (int h = 0; h < H; ++h) {
                // Consecutive query heads share a key/value head, which requires H to be a
                // multiple of Hkv. With 4 and 2, heads 0 and 1 use group 0, and heads 2 and 3 use
                // group 1.
                const int g = h / (H / Hkv);
                Vec sc;
                double mx = -1e300;
                for (int j = s0; j <= t; ++j) {
                    double d = 0;
                    for (int e = 0; e < D; ++e) d += q[h * D + e] * Ks[j][g * D + e];
                    sc.push_back(d);
                    mx = std::max(mx, d);
                }
                double z = 0;
                for (double& s : sc) z += (s = std::exp(s - mx));
                for (int j = s0; j <= t; ++j)
                    for (int e = 0; e < D; ++e) att[h * D + e] += sc[j - s0] / z * Vs[j][g * D + e];
            }
            const Vec y = matvec(p + "attn_output.weight", att, E);
            for (int i = 0; i < E; ++i) x[t][i] += y[i];
            Vec h2 = x[t];
            rms(h2.data(), E, p + "ffn_norm.weight");
            Vec a = matvec(p + "ffn_gate.weight", h2, m.F), b = matvec(p + "ffn_up.weight", h2, m.F);
            for (int i = 0; i < m.F; ++i) a[i] = gelu(a[i]) * b[i];
            const Vec f = matvec(p + "ffn_down.weight", a, E);
            for (int i = 0; i < E; ++i) x[t][i] += f[i];
            // The gate is computed from x[t] after the feed-forward sum, then multiplied by this
            // layer's slice of pli.
            Vec g = matvec(p + "inp_gate.weight", x[t], P);
            for (int i = 0; i < P; ++i) g[i] = gelu(g[i]) * pli[t][l * P + i];
            Vec pr = matvec(p + "proj.weight", g, E);
            rms(pr.data(), E, p + "post_norm.weight");
            // The factor scales the whole sum, not just the new part, so what earlier layers added
            // shrinks again in each later layer.
            for (int i = 0; i < E; ++i) x[t][i] = (x[t][i] + pr[i]) * 0.75;
        }
    }
    std::vector<std::vector<float>> out;
    for (int t = 0; t < n; ++t) {
        Vec h = x[t];
        rms(h.data(), E, "output_norm.weight");
        const Vec lg = matvec("output.weight", h, m.V);
        out.emplace_back(lg.begin(), lg.end());
    }
    return out;
}

}  // namespace kstv_llm::test
