// A plain reference of the tiny deepseek2 model: latent attention with decompressed keys and
// values, interleaved YaRN rotation of the rotary parts, dense first layer, routed experts with
// renormalised, scaled weights and a shared expert.
#pragma once

#include <algorithm>
#include <cmath>

#include "tiny_families.hpp"

namespace kstv_llm::test {

// Computes output scores for each token of a sequence in plain double loops and returns one float
// vector per entry of ids, or an empty result for empty ids. Embedding rows become x, and each
// layer adds first an attention result and then a feed-forward result to those rows. Queries, keys
// and values of the whole sequence are built before attention reads them, so x can be updated in
// place. matvec and rms look weights up by name, swiglu builds on matvec, and yarn rotates its
// argument in place.
inline std::vector<std::vector<float>> reference_deepseek2(const TinyModel& m, const std::vector<int32_t>& ids) {
    const int E = m.E, H = m.H, Lr = 8, Dr = 4, Dn = 4, Dv = 6, N = 4, K = 2, Fx = 8, n = static_cast<int>(ids.size());
    const double s = 4.0, co = 64.0, base = 10000.0;
    using Vec = std::vector<double>;
    // Weights are row-major: output r is the dot product of in with the in.size() values from off
    // + r * in.size(). A nonzero off selects one matrix out of several stored back to back, which
    // is how experts are addressed.
    auto matvec = [&](const std::string& name, const Vec& in, int rows, size_t off = 0) {
        const auto& w = m.get(name);
        Vec y(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (size_t c = 0; c < in.size(); ++c) y[r] += w[off + r * in.size() + c] * in[c];
        return y;
    };
    // Scales by the inverse root mean square, then by a weight per element. A positive eps inside
    // the root keeps an all-zero vector from dividing by zero.
    auto rms = [&](const Vec& v, const std::string& name) {
        double q = 0;
        for (double a : v) q += a * a;
        const double k = 1.0 / std::sqrt(q / v.size() + m.eps);
        Vec o(v.size());
        for (size_t i = 0; i < v.size(); ++i) o[i] = v[i] * k * m.get(name)[i];
        return o;
    };
    auto yarn = [&](double* v, int pos) {
        const double lnb = std::log(base);
        // The blend bounds are pair indices. With these constants the first expression is about
        // -0.25, floored to -1 and raised to 0; the second is about 0.50, rounded up to 1.
        const double low = std::max(0.0, std::floor(Dr * std::log(co / (32 * 2 * M_PI)) / (2 * lnb)));
        const double high = std::min(Dr / 2.0 - 1, std::ceil(Dr * std::log(co / (2 * M_PI)) / (2 * lnb)));
        for (int i = 0; i < Dr / 2; ++i) {
            const double theta = std::pow(base, -2.0 * i / Dr) * pos;
            // Ramp 0 keeps the plain angle and ramp 1 divides it by s. Here pair 0 turns by pos,
            // while pair 1 has theta 0.01 * pos and turns by 0.0025 * pos.
            const double ramp = std::clamp((i - low) / std::max(high - low, 0.001), 0.0, 1.0);
            const double a = theta * ramp / s + theta * (1 - ramp);
            const double x = v[2 * i], y = v[2 * i + 1];
            v[2 * i] = x * std::cos(a) - y * std::sin(a);
            v[2 * i + 1] = x * std::sin(a) + y * std::cos(a);
        }
    };
    auto swiglu = [&](const std::string& g, const std::string& u, const std::string& d, const Vec& xb, int f,
                      size_t goff, size_t doff) {
        Vec a = matvec(g, xb, f, goff), b = matvec(u, xb, f, goff);
        for (int i = 0; i < f; ++i) a[i] = a[i] / (1 + std::exp(-a[i])) * b[i];
        return matvec(d, a, E, doff);
    };
    std::vector<Vec> x(n, Vec(E));
    for (int p = 0; p < n; ++p)
        for (int i = 0; i < E; ++i) x[p][i] = m.get("token_embd.weight")[ids[p] * E + i];
    // The magnitude correction enters squared, once for the query and once for the key: mscale is
    // about 1.098, so scale is about 1.206 / sqrt(8) = 0.426.
    const double mscale = 0.1 * 0.707 * std::log(s) + 1;
    const double scale = mscale * mscale / std::sqrt(static_cast<double>(Dn + Dr));
    for (int l = 0; l < m.L; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        std::vector<Vec> q(n), kk(n), vv(n);
        for (int t = 0; t < n; ++t) {
            const Vec xb = rms(x[t], p + "attn_norm.weight");
            q[t] = matvec(p + "attn_q.weight", xb, H * (Dn + Dr));
            // The output holds Lr latent values followed by Dr rotary key values. Only the latent
            // part is normalised and decompressed by attn_kv_b; the rotary part bypasses both.
            Vec lat = matvec(p + "attn_kv_a_mqa.weight", xb, Lr + Dr);
            Vec c(lat.begin(), lat.begin() + Lr);
            c = rms(c, p + "attn_kv_a_norm.weight");
            Vec kr(lat.begin() + Lr, lat.end());
            yarn(kr.data(), t);
            const Vec kv = matvec(p + "attn_kv_b.weight", c, H * (Dn + Dv));
            kk[t].assign(static_cast<size_t>(H * (Dn + Dr)), 0);
            vv[t].assign(static_cast<size_t>(H * Dv), 0);
            // Each head's key is its own Dn decompressed values followed by the same rotated kr,
            // so kr must be rotated once, before this loop. The query is rotated only from offset
            // Dn on, to match that layout.
            for (int h = 0; h < H; ++h) {
                yarn(q[t].data() + h * (Dn + Dr) + Dn, t);
                for (int i = 0; i < Dn; ++i) kk[t][h * (Dn + Dr) + i] = kv[h * (Dn + Dv) + i];
                for (int i = 0; i < Dr; ++i) kk[t][h * (Dn + Dr) + Dn + i] = kr[i];
                for (int i = 0; i < Dv; ++i) vv[t][h * Dv + i] = kv[h * (Dn + Dv) + Dn + i];
            }
        }
        for (int t = 0; t < n; ++t) {
            Vec att(static_cast<size_t>(H * Dv));
            for (int h = 0; h < H; ++h) {
                Vec sc;
                double mx = -1e300;
                for (int j = 0; j <= t; ++j) {
                    double d = 0;
                    for (int e = 0; e < Dn + Dr; ++e) d += q[t][h * (Dn + Dr) + e] * kk[j][h * (Dn + Dr) + e];
                    sc.push_back(d * scale);
                    mx = std::max(mx, d * scale);
                }
                double z = 0;
                // Subtracting the maximum makes the largest term exp(0) = 1, so nothing overflows
                // and z is at least 1.
                for (double& v : sc) z += (v = std::exp(v - mx));
                for (int j = 0; j <= t; ++j)
                    for (int e = 0; e < Dv; ++e) att[h * Dv + e] += sc[j] / z * vv[j][h * Dv + e];
            }
            const Vec y = matvec(p + "attn_output.weight", att, E);
            for (int i = 0; i < E; ++i) x[t][i] += y[i];
            const Vec xb = rms(x[t], p + "ffn_norm.weight");
            Vec f(E);
            if (l == 0) {
                f = swiglu(p + "ffn_gate.weight", p + "ffn_up.weight", p + "ffn_down.weight", xb, m.F, 0, 0);
            } else {
                Vec r = matvec(p + "ffn_gate_inp.weight", xb, N);
                double mx = *std::max_element(r.begin(), r.end()), z = 0;
                for (double& v : r) z += (v = std::exp(v - mx));
                for (double& v : r) v /= z;
                std::vector<int> chosen;
                std::vector<bool> taken(N);
                // Picks the K largest probabilities one at a time. The strict comparison gives
                // ties to the lower index.
                for (int j = 0; j < K; ++j) {
                    int best = -1;
                    for (int e = 0; e < N; ++e)
                        if (!taken[e] && (best < 0 || r[e] > r[best])) best = e;
                    taken[best] = true;
                    chosen.push_back(best);
                }
                double sum = 0;
                for (int e : chosen) sum += r[e];
                for (int e : chosen) {
                    // The chosen weights always add up to 1.5. For example, probabilities 0.4 and
                    // 0.2 become 1.0 and 0.5.
                    const double wgt = r[e] / sum * 1.5;
                    // One expert's matrix has Fx * E elements in either orientation, so all three
                    // tensors step by the same amount per expert.
                    const Vec y2 = swiglu(p + "ffn_gate_exps.weight", p + "ffn_up_exps.weight", p + "ffn_down_exps.weight",
                                          xb, Fx, static_cast<size_t>(e) * Fx * E, static_cast<size_t>(e) * E * Fx);
                    for (int i = 0; i < E; ++i) f[i] += wgt * y2[i];
                }
                const Vec sh = swiglu(p + "ffn_gate_shexp.weight", p + "ffn_up_shexp.weight", p + "ffn_down_shexp.weight",
                                      xb, Fx, 0, 0);
                for (int i = 0; i < E; ++i) f[i] += sh[i];
            }
            for (int i = 0; i < E; ++i) x[t][i] += f[i];
        }
    }
    std::vector<std::vector<float>> out;
    for (int t = 0; t < n; ++t) {
        const Vec lg = matvec("output.weight", rms(x[t], "output_norm.weight"), m.V);
        out.emplace_back(lg.begin(), lg.end());
    }
    return out;
}

}  // namespace kstv_llm::test
