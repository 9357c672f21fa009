// Tiny models made with the project's GGUF writer (random f32 weights, few layers, small dims),
// and a plain float reference forward pass over the same values, written independently of the
// engine's layers: every position is recomputed from scratch over the whole prefix.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gguf_writer.hpp"
#include "tensor_types.hpp"

namespace kstv_llm::test {

// Collects one model twice over: as keys and tensors in the GGUF writer, and as plain floats in t
// for Reference. A builder sets the fields first, then calls common_keys, then adds tensors; a
// field changed after common_keys no longer matches the file.
struct TinyModel {
    std::string arch = "llama";
    int E = 16, H = 4, Hkv = 2, D = 4, F = 24, V = 40, L = 2, ctx = 512;
    int window = 0;             // sliding window (gemma2, gpt-oss)
    float attn_cap = 0, final_cap = 0;
    int experts = 0, used = 0;  // gpt-oss
    // Goes into the file through common_keys and into Reference::rms, so both sides use the same
    // value.
    float eps = 1e-5f;
    // Read by Reference::rope; no key is written for it here, so changing it moves the reference
    // alone.
    float base = 10000.0f;
    tooling::GGUFWriter w;
    // The values by tensor name, as Reference looks them up.
    std::map<std::string, std::vector<float>> t;
    // Advances by one per random tensor, so the order of the add calls decides the values;
    // inserting a tensor changes those after it.
    uint32_t seed = 1;

    // Fills the product of dims with random values, so {16, 24} takes 384 floats. The first
    // dimension is the input width, which matvec relies on when it walks rows.
    void add(const std::string& name, std::vector<int64_t> dims, float scale = 0.5f) {
        size_t n = 1;
        for (int64_t d : dims) n *= static_cast<size_t>(d);
        std::vector<float> v = tooling::random_values(seed++, n, scale);
        add_values(name, dims, v);
    }
    // The single place where tensors enter, which keeps t and the writer in step. A repeated name
    // replaces the copy in t.
    void add_values(const std::string& name, std::vector<int64_t> dims, const std::vector<float>& v) {
        t[name] = v;
        w.add_tensor(name, TYPE_F32, dims, v);
    }
    // Norm weights near 1.
    void add_norm(const std::string& name, int64_t n) {
        std::vector<float> v = tooling::random_values(seed++, static_cast<size_t>(n), 0.2f);
        for (float& x : v) x += 1.0f;
        add_values(name, {n}, v);
    }
    // Throws std::out_of_range for an absent name, so optional tensors are tested with has first.
    const std::vector<float>& get(const std::string& name) const { return t.at(name); }
    bool has(const std::string& name) const { return t.count(name) != 0; }
    // A vocabulary of single letters and a few longer texts, for the generation tests.
    void add_vocabulary() {
        // The list has V entries, one per embedding row, provided V is at least 2. With V = 40,
        // ids 2 to 27 are "a" to "z" and ids 28 to 39 are "ax" to "lx"; above V = 54 texts would
        // repeat.
        std::vector<std::string> tokens;
        tokens.push_back("<s>");
        tokens.push_back("</s>");
        for (int i = 2; i < V; ++i) tokens.push_back(std::string(1, static_cast<char>('a' + (i - 2) % 26)) +
                                                      (i - 2 >= 26 ? std::string(1, 'x') : std::string()));
        w.set_string("tokenizer.ggml.model", "llama");
        w.set_strings("tokenizer.ggml.tokens", tokens);
        // These ids are the positions of the first two tokens pushed above.
        w.set_u32("tokenizer.ggml.bos_token_id", 0);
        w.set_u32("tokenizer.ggml.eos_token_id", 1);
    }
    // Prefixes the key with arch, so arch has to be final before common_keys runs.
    std::string k(const char* suffix) const { return arch + suffix; }
    void common_keys() {
        w.set_string("general.architecture", arch);
        w.set_u32(k(".block_count"), static_cast<uint32_t>(L));
        w.set_u32(k(".embedding_length"), static_cast<uint32_t>(E));
        w.set_u32(k(".attention.head_count"), static_cast<uint32_t>(H));
        if (arch != "qwen35") w.set_u32(k(".attention.head_count_kv"), static_cast<uint32_t>(Hkv));
        w.set_u32(k(".feed_forward_length"), static_cast<uint32_t>(F));
        w.set_u32(k(".context_length"), static_cast<uint32_t>(ctx));
        w.set_f32(k(".attention.layer_norm_rms_epsilon"), eps);
    }
    // Key and value have Hkv heads while the query has H, so with 4 and 2 each key/value head
    // serves two query heads. The norm ahead of the feed-forward part is added here too, which is
    // why dense_ffn holds no norm.
    void attention_weights(int i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        add_norm(p + "attn_norm.weight", E);
        add(p + "attn_q.weight", {E, H * D});
        add(p + "attn_k.weight", {E, Hkv * D});
        add(p + "attn_v.weight", {E, Hkv * D});
        add(p + "attn_output.weight", {H * D, E});
        add_norm(p + "ffn_norm.weight", E);
    }
    void dense_ffn(int i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        add(p + "ffn_gate.weight", {E, F});
        add(p + "ffn_up.weight", {E, F});
        add(p + "ffn_down.weight", {F, E});
    }
    // The output matrix is a tensor of its own with other values than the embedding, so confusing
    // the two shows in the logits.
    void globals() {
        add("token_embd.weight", {E, V}, 1.0f);
        add_norm("output_norm.weight", E);
        add("output.weight", {E, V});
    }
};

inline TinyModel tiny_llama() {
    TinyModel m;
    m.common_keys();
    m.globals();
    for (int i = 0; i < m.L; ++i) {
        m.attention_weights(i);
        m.dense_ffn(i);
    }
    return m;
}

// Window and caps are set both as fields, for Reference, and as keys, for the engine; the two must
// agree. Three layers give a windowed, a full and another windowed one.
inline TinyModel tiny_gemma2() {
    TinyModel m;
    m.arch = "gemma2";
    m.window = 3;
    m.attn_cap = 5.0f;
    m.final_cap = 3.0f;
    m.L = 3;
    m.common_keys();
    m.w.set_u32("gemma2.attention.sliding_window", 3);
    m.w.set_f32("gemma2.attn_logit_softcapping", m.attn_cap);
    m.w.set_f32("gemma2.final_logit_softcapping", m.final_cap);
    m.globals();
    for (int i = 0; i < m.L; ++i) {
        m.attention_weights(i);
        m.dense_ffn(i);
        const std::string p = "blk." + std::to_string(i) + ".";
        m.add_norm(p + "post_attention_norm.weight", m.E);
        m.add_norm(p + "post_ffw_norm.weight", m.E);
    }
    return m;
}

// Every layer is a mixture of four experts with two used, and each expert is F wide. Biases and
// one sink score per query head come on top of the shared attention weights.
inline TinyModel tiny_gpt_oss() {
    TinyModel m;
    m.arch = "gpt-oss";
    m.window = 4;
    m.experts = 4;
    m.used = 2;
    m.common_keys();
    m.w.set_u32("gpt-oss.attention.sliding_window", 4);
    m.w.set_u32("gpt-oss.expert_count", 4);
    m.w.set_u32("gpt-oss.expert_used_count", 2);
    m.globals();
    for (int i = 0; i < m.L; ++i) {
        m.attention_weights(i);
        const std::string p = "blk." + std::to_string(i) + ".";
        m.add(p + "attn_sinks.weight", {m.H}, 1.0f);
        m.add(p + "ffn_gate_inp.weight", {m.E, m.experts});
        m.add(p + "ffn_gate_inp.bias", {m.experts});
        m.add(p + "ffn_gate_exps.weight", {m.E, m.F, m.experts});
        m.add(p + "ffn_up_exps.weight", {m.E, m.F, m.experts});
        m.add(p + "ffn_down_exps.weight", {m.F, m.E, m.experts});
        m.add(p + "ffn_gate_exps.bias", {m.F, m.experts});
        m.add(p + "ffn_up_exps.bias", {m.F, m.experts});
        m.add(p + "ffn_down_exps.bias", {m.E, m.experts});
    }
    return m;
}

// Plain reference of the dense, gemma2 and gpt-oss layers: logits of every position.
class Reference {
public:
    // Keeps a reference, not a copy, so the model must outlive this object and a temporary must
    // not be passed.
    explicit Reference(const TinyModel& m) : m_(m) {}

    // Returns one row of V logits per position, and nothing for empty input. The ids index the
    // embedding unchecked and must lie in [0, V). Work is done in double and narrowed to float at
    // the end.
    std::vector<std::vector<float>> run(const std::vector<int32_t>& ids) const {
        const int E = m_.E, n = static_cast<int>(ids.size());
        const bool gemma = m_.arch.rfind("gemma", 0) == 0;
        std::vector<std::vector<double>> x(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(E)));
        const auto& emb = m_.get("token_embd.weight");
        // The gemma family scales embeddings by the square root of the width, here sqrt(16) = 4.
        for (int p = 0; p < n; ++p)
            for (int i = 0; i < E; ++i)
                x[p][i] = emb[static_cast<size_t>(ids[p]) * E + i] * (gemma ? std::sqrt(static_cast<double>(E)) : 1.0);
        for (int l = 0; l < m_.L; ++l) layer(l, x);
        std::vector<std::vector<float>> out;
        for (int p = 0; p < n; ++p) {
            std::vector<double> h = rms(x[p], "output_norm.weight");
            std::vector<double> lg = matvec("output.weight", h, m_.V);
            std::vector<float> f(lg.size());
            for (size_t i = 0; i < lg.size(); ++i) {
                double v = lg[i];
                // Squeezes a logit smoothly into the open range of the cap: with cap 3, a value of
                // 6 becomes 3 * tanh(2), about 2.89. A cap of 0 turns it off.
                if (m_.final_cap > 0) v = m_.final_cap * std::tanh(v / m_.final_cap);
                f[i] = static_cast<float>(v);
            }
            out.push_back(f);
        }
        return out;
    }

private:
    const TinyModel& m_;

    // Multiplies a row-major matrix whose column count is the length of the input. The offset
    // counts floats and picks one expert's slice out of a stacked tensor; sizes are not checked
    // against the tensor.
    std::vector<double> matvec(const std::string& name, const std::vector<double>& in, int rows,
                               size_t offset = 0) const {
        const auto& w = m_.get(name);
        const size_t cols = in.size();
        std::vector<double> y(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            double s = 0;
            for (size_t c = 0; c < cols; ++c) s += w[offset + static_cast<size_t>(r) * cols + c] * in[c];
            y[static_cast<size_t>(r)] = s;
        }
        return y;
    }
    std::vector<double> rms(const std::vector<double>& v, const std::string& name) const {
        double s = 0;
        for (double a : v) s += a * a;
        // No mean is subtracted. eps sits inside the root, so an all-zero vector gives zeros
        // instead of a division by zero.
        const double k = 1.0 / std::sqrt(s / static_cast<double>(v.size()) + m_.eps);
        const auto& w = m_.get(name);
        std::vector<double> o(v.size());
        for (size_t i = 0; i < v.size(); ++i) o[i] = v[i] * k * w[i];
        return o;
    }
    // Adjacent pairs (llama) or halves (gemma, gpt-oss) of every head.
    void rope(std::vector<double>& v, int heads, int pos, bool neox) const {
        const int D = m_.D;
        for (int h = 0; h < heads; ++h)
            for (int i = 0; i < D / 2; ++i) {
                // The angle grows with the position, and position 0 is left unrotated. With D = 4,
                // pair 0 turns by pos and pair 1 by pos / 100.
                const double theta = std::pow(static_cast<double>(m_.base), -2.0 * i / D) * pos;
                const double c = std::cos(theta), s = std::sin(theta);
                // With D = 4 the halves layout pairs (0,2) and (1,3), the adjacent one (0,1) and
                // (2,3).
                const int a = h * D + (neox ? i : 2 * i), b = h * D + (neox ? i + D / 2 : 2 * i + 1);
                // Both old values are saved first because v[a] is overwritten before v[b] is
                // computed.
                const double u = v[a], w = v[b];
                v[a] = u * c - w * s;
                v[b] = u * s + w * c;
            }
    }
    static double gelu(double g) { return 0.5 * g * (1 + std::tanh(0.7978846 * (g + 0.044715 * g * g * g))); }

    // Updates x in place. The first pass derives query, key and value of all positions from x as
    // it entered the layer; the second runs attention and feed-forward per position and adds both
    // results back.
    void layer(int l, std::vector<std::vector<double>>& x) const {
        const std::string p = "blk." + std::to_string(l) + ".";
        const int E = m_.E, H = m_.H, Hkv = m_.Hkv, D = m_.D, n = static_cast<int>(x.size());
        const bool gemma = m_.arch.rfind("gemma", 0) == 0, oss = m_.arch == "gpt-oss";
        // With a window set, the even layers are limited to it and the odd ones see the whole
        // prefix.
        const bool swa = m_.window > 0 && l % 2 == 0;
        std::vector<std::vector<double>> q(n), k(n), v(n);
        for (int t = 0; t < n; ++t) {
            std::vector<double> xb = rms(x[t], p + "attn_norm.weight");
            q[t] = matvec(p + "attn_q.weight", xb, H * D);
            k[t] = matvec(p + "attn_k.weight", xb, Hkv * D);
            v[t] = matvec(p + "attn_v.weight", xb, Hkv * D);
            rope(q[t], H, t, gemma || oss);
            rope(k[t], Hkv, t, gemma || oss);
        }
        for (int t = 0; t < n; ++t) {
            std::vector<double> att(static_cast<size_t>(H * D), 0.0);
            // The window counts the current position: with window 3, t = 5 attends to positions 3,
            // 4 and 5.
            const int s0 = swa ? std::max(0, t - m_.window + 1) : 0;
            for (int h = 0; h < H; ++h) {
                // Query heads 0 and 1 share key/value head 0, and 2 and 3 share head 1. H has to
                // be a multiple of Hkv.
                const int g = h / (H / Hkv);
                std::vector<double> sc;
                for (int j = s0; j <= t; ++j) {
                    double d = 0;
                    for (int e = 0; e < D; ++e) d += q[t][h * D + e] * k[j][g * D + e];
                    d /= std::sqrt(static_cast<double>(D));
                    // The cap applies to the scaled score, ahead of the softmax.
                    if (m_.attn_cap > 0) d = m_.attn_cap * std::tanh(d / m_.attn_cap);
                    sc.push_back(d);
                }
                // Subtracting the largest score keeps every exponential at or below 1, so none
                // overflows.
                double mx = -1e300;
                for (double s : sc) mx = std::max(mx, s);
                double sink = 0;
                if (oss) {
                    // The sink is one more softmax entry without a value: it enlarges the divisor,
                    // so the weights of the real positions sum to less than 1.
                    sink = m_.get(p + "attn_sinks.weight")[static_cast<size_t>(h)];
                    mx = std::max(mx, sink);
                }
                double z = oss ? std::exp(sink - mx) : 0.0;
                // Replaces each score by its exponential while adding it to the divisor.
                for (double& s : sc) z += (s = std::exp(s - mx));
                for (int j = s0; j <= t; ++j)
                    for (int e = 0; e < D; ++e) att[h * D + e] += sc[static_cast<size_t>(j - s0)] / z * v[j][g * D + e];
            }
            std::vector<double> y = matvec(p + "attn_output.weight", att, E);
            // The presence of the tensor, not the family, decides on this norm, which acts before
            // the residual is added.
            if (m_.has(p + "post_attention_norm.weight")) y = rms(y, p + "post_attention_norm.weight");
            for (int i = 0; i < E; ++i) x[t][i] += y[i];
            // Reads x after the attention result went in, so the two parts run in sequence, not in
            // parallel.
            std::vector<double> xb = rms(x[t], p + "ffn_norm.weight");
            std::vector<double> f(static_cast<size_t>(E), 0.0);
            if (oss) f = experts(p, xb);
            else {
                std::vector<double> g = matvec(p + "ffn_gate.weight", xb, m_.F), u = matvec(p + "ffn_up.weight", xb, m_.F);
                // The activated gate multiplies the up projection element by element: tanh-form
                // GELU for gemma, SiLU otherwise. The product reuses g.
                for (int i = 0; i < m_.F; ++i) g[i] = (gemma ? gelu(g[i]) : g[i] / (1 + std::exp(-g[i]))) * u[i];
                f = matvec(p + "ffn_down.weight", g, E);
            }
            if (m_.has(p + "post_ffw_norm.weight")) f = rms(f, p + "post_ffw_norm.weight");
            for (int i = 0; i < E; ++i) x[t][i] += f[i];
        }
    }

    // Routes one position to its best experts and returns their weighted sum.
    std::vector<double> experts(const std::string& p, const std::vector<double>& xb) const {
        const int E = m_.E, F = m_.F, N = m_.experts;
        std::vector<double> r = matvec(p + "ffn_gate_inp.weight", xb, N);
        const auto& rb = m_.get(p + "ffn_gate_inp.bias");
        for (int e = 0; e < N; ++e) r[e] += rb[e];
        std::vector<int> chosen;
        std::vector<bool> taken(static_cast<size_t>(N));
        // Picks the highest remaining score each round; the strict comparison gives ties to the
        // lower index. used must not exceed the expert count, or best would stay -1 and be used as
        // an index.
        for (int j = 0; j < m_.used; ++j) {
            int best = -1;
            for (int e = 0; e < N; ++e)
                if (!taken[e] && (best < 0 || r[e] > r[best])) best = e;
            taken[best] = true;
            chosen.push_back(best);
        }
        double mx = -1e300, z = 0;
        for (int e : chosen) mx = std::max(mx, r[e]);
        // The softmax covers the chosen experts alone. Scores {1, 3, 2, 0} with two used choose
        // experts 1 and 2, with weights of about 0.73 and 0.27.
        for (int e : chosen) z += std::exp(r[e] - mx);
        std::vector<double> out(static_cast<size_t>(E), 0.0);
        for (int e : chosen) {
            const double wgt = std::exp(r[e] - mx) / z;
            // Each expert's matrix takes F * E floats, so expert 2 starts at 2 * 24 * 16 = 768.
            std::vector<double> g = matvec(p + "ffn_gate_exps.weight", xb, F, static_cast<size_t>(e) * F * E);
            std::vector<double> u = matvec(p + "ffn_up_exps.weight", xb, F, static_cast<size_t>(e) * F * E);
            const auto& gb = m_.get(p + "ffn_gate_exps.bias");
            const auto& ub = m_.get(p + "ffn_up_exps.bias");
            for (int i = 0; i < F; ++i) {
                // The gate is limited from above only, while the up value is clamped on both
                // sides.
                const double gc = std::min(g[i] + gb[static_cast<size_t>(e) * F + i], 7.0);
                const double uc = std::clamp(u[i] + ub[static_cast<size_t>(e) * F + i], -7.0, 7.0);
                // The 1 added to the up value lets the gate through unchanged when uc is 0.
                g[i] = (uc + 1) * gc / (1 + std::exp(-1.702 * gc));
            }
            std::vector<double> y = matvec(p + "ffn_down_exps.weight", g, E, static_cast<size_t>(e) * E * F);
            const auto& db = m_.get(p + "ffn_down_exps.bias");
            // The bias is added before the weight applies, so it scales with the expert's share.
            for (int i = 0; i < E; ++i) out[i] += wgt * (y[i] + db[static_cast<size_t>(e) * E + i]);
        }
        return out;
    }
};

}  // namespace kstv_llm::test
