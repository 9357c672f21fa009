// Mixture-of-experts feed-forward: gpt-oss (router bias, softmax over the chosen, clamped gated
// experts with biases) one token and a chunk, and deepseek2 (softmax over all, shared experts).
// The load bounds the expert counts and checks that every expert view lies inside its tensor.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend.hpp"
#include "model.hpp"
#include "tensor_types.hpp"
#include "trace.hpp"

namespace kstv_llm {

namespace {

// Expert matrices lie back to back in one tensor, so expert e begins e·rows rows in. With F32,
// cols 4, rows 3 and e 2, a row is 16 bytes, the offset 96 and the size 48. The view borrows the
// tensor's bytes, so it must not outlive them, and e is not range-checked here.
Tensor expert_view(const Tensor& t, int32_t e, int32_t cols, int32_t rows) {
    Tensor v;
    v.type = t.type;
    v.ne[0] = cols;
    v.ne[1] = rows;
    const int64_t rb = row_bytes(t.type, cols);
    v.data = t.data + static_cast<uint64_t>(e) * static_cast<uint64_t>(rows) * static_cast<uint64_t>(rb);
    v.nbytes = static_cast<uint64_t>(rows) * static_cast<uint64_t>(rb);
    return v;
}

// Adds row e of a bias table with w floats per row. A table that is missing, not F32 or too short
// leaves x unchanged instead of failing, which lets callers pass optional biases directly. For e 2
// and w 3 the row starts at byte 24 and the table needs 36 bytes.
void add_bias_row(float* x, const Tensor* b, int32_t e, int32_t w) {
    if (b == nullptr || b->type != TYPE_F32 || w <= 0) return;
    const uint64_t need = (static_cast<uint64_t>(e) + 1) * static_cast<uint64_t>(w) * 4;
    if (b->nbytes < need || b->data == nullptr) return;
    const uint8_t* p = b->data + static_cast<uint64_t>(e) * static_cast<uint64_t>(w) * 4;
    for (int32_t i = 0; i < w; ++i) {
        float v;
        // Copied bytewise because tensor data carries no promise of float alignment.
        std::memcpy(&v, p + static_cast<size_t>(i) * 4, 4);
        x[i] += v;
    }
}

// k experts by value, ties to the lower index; chosen in order.
int32_t choose(const float* values, int32_t n, int32_t k, int32_t* chosen, std::vector<bool>& taken) {
    taken.assign(static_cast<size_t>(n), false);
    for (int32_t j = 0; j < k; ++j) {
        int32_t best = -1;
        for (int32_t e = 0; e < n; ++e) {
            if (taken[static_cast<size_t>(e)]) continue;
            // The strict comparison is what keeps the lower index on a tie: values 1, 3, 3, 0 with
            // k 2 give experts 1, then 2.
            if (best < 0 || values[e] > values[best]) best = e;
        }
        // Every expert is taken already, so fewer than k exist; callers must use the returned
        // count, as later slots of chosen stay unwritten.
        if (best < 0) return j;
        taken[static_cast<size_t>(best)] = true;
        chosen[j] = best;
    }
    return k;
}

// Weights are indexed by choice slot j, not by expert number, and sum to about 1 over the chosen
// experts alone. Logits 2 and 1 become 1 and 0.368 after the shift, then 0.731 and 0.269.
void softmax_selected(const float* logits, const int32_t* chosen, int32_t k, float* w) {
    float m = -INFINITY;
    // Subtracting the maximum makes the largest exponent 0, so exp cannot overflow for large
    // finite logits.
    for (int32_t j = 0; j < k; ++j) m = std::max(m, logits[chosen[j]]);
    double sum = 0.0;
    for (int32_t j = 0; j < k; ++j) {
        w[j] = std::exp(logits[chosen[j]] - m);
        sum += w[j];
    }
    const float inv = sum > 0.0 ? static_cast<float>(1.0 / sum) : 0.0f;
    for (int32_t j = 0; j < k; ++j) w[j] = sum > 0.0 ? w[j] * inv : 0.0f;
}

// Multiplies a sigmoid-weighted gate by the up value plus one. The gate is clamped only from
// above, the up value on both sides: g 10 and u -9 become 7 and -7, giving about -6·7 = -42. A
// gate of 0 gives 0 whatever u is.
void gpt_oss_activation(float* act, const float* g, const float* u, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const float gc = std::min(g[i], 7.0f);
        const float uc = std::min(std::max(u[i], -7.0f), 7.0f);
        act[i] = (uc + 1.0f) * gc / (1.0f + std::exp(-1.702f * gc));
    }
}

void trace_topk(int32_t layer, int32_t pos, const int32_t* chosen, const float* w, int32_t k) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[trace L%02d p%-3d] moe_topk      ", layer, pos);
    // The line grows in a string because k entries can exceed buf, and goes out in a single write.
    std::string line = buf;
    for (int32_t j = 0; j < k; ++j) {
        std::snprintf(buf, sizeof buf, " e%d/%.3f", chosen[j], static_cast<double>(w[j]));
        line += buf;
    }
    line += "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

// Routes one token: router logits pick the experts, whose outputs are summed with their softmax
// weights. The sum builds up in moe_out_buf and reaches out only at the end, so out may be the
// same memory as xb. The router, expert and sum buffers are members, so two calls on one Model
// must not overlap.
void Model::moe_ffn(const LayerWeights& L, const float* xb, float* out) {
    const int32_t E = embedding_length, N = expert_count, Fx = expert_ff_length;
    // A used count below 1 or above N means all N experts; N must not exceed kMaxExperts, the size
    // of the stack arrays below.
    const int32_t k = expert_used_count < 1 || expert_used_count > N ? N : expert_used_count;
    float* logit = router_buf.data();
    backend->mat_mul(logit, *L.ffn_gate_inp, xb, E, N);
    add_bias_row(logit, L.ffn_gate_inp_bias, 0, N);
    int32_t chosen[kMaxExperts];
    float w[kMaxExperts];
    std::vector<bool> taken;
    const int32_t kk = choose(logit, N, k, chosen, taken);
    softmax_selected(logit, chosen, kk, w);
    if (trace_selected(trace_layer, trace_pos)) trace_topk(trace_layer, trace_pos, chosen, w, kk);
    std::fill(moe_out_buf.begin(), moe_out_buf.end(), 0.0f);
    for (int32_t j = 0; j < kk; ++j) {
        const int32_t e = chosen[j];
        const Tensor gv = expert_view(*L.ffn_gate_exps, e, E, Fx);
        const Tensor uv = expert_view(*L.ffn_up_exps, e, E, Fx);
        // The down matrix maps back from Fx to E, so its columns and rows are swapped against gate
        // and up.
        const Tensor dv = expert_view(*L.ffn_down_exps, e, Fx, E);
        backend->mat_mul(expert_gate_buf.data(), gv, xb, E, Fx);
        backend->mat_mul(expert_up_buf.data(), uv, xb, E, Fx);
        add_bias_row(expert_gate_buf.data(), L.ffn_gate_exps_bias, e, Fx);
        add_bias_row(expert_up_buf.data(), L.ffn_up_exps_bias, e, Fx);
        gpt_oss_activation(expert_act_buf.data(), expert_gate_buf.data(), expert_up_buf.data(), Fx);
        backend->mat_mul(expert_out_buf.data(), dv, expert_act_buf.data(), Fx, E);
        add_bias_row(expert_out_buf.data(), L.ffn_down_exps_bias, e, E);
        for (int32_t i = 0; i < E; ++i) moe_out_buf[static_cast<size_t>(i)] += w[j] * expert_out_buf[static_cast<size_t>(i)];
    }
    std::memcpy(out, moe_out_buf.data(), static_cast<size_t>(E) * sizeof(float));
}

// Handles T tokens by grouping them per expert, so each expert's matrices run once over all the
// tokens that chose it. Choice j of token t owns slot t·k + j in the index, weight and result
// tables, which ties the three phases together: route, run experts, combine. OUT is written only
// after the last read of XB.
void Model::moe_ffn_batch(const LayerWeights& L, const float* XB, float* OUT, int32_t T) {
    const int32_t E = embedding_length, N = expert_count, Fx = expert_ff_length;
    const int32_t k = expert_used_count < 1 || expert_used_count > N ? N : expert_used_count;
    bmoe_logits.resize(static_cast<size_t>(N) * T);
    backend->mat_mul_batch(bmoe_logits.data(), *L.ffn_gate_inp, XB, E, N, T);
    // The -1 marks an unfilled slot: it matches no expert below and is skipped in the final sum.
    bmoe_index.assign(static_cast<size_t>(T) * k, -1);
    bmoe_weight.assign(static_cast<size_t>(T) * k, 0.0f);
    std::vector<float> row(static_cast<size_t>(N));
    std::vector<bool> taken;
    const TraceSettings& ts = trace_settings();
    for (int32_t t = 0; t < T; ++t) {
        // Batch logits are stored expert by expert, so a token's values are T apart: with T 3,
        // expert 2 of token 1 is at index 7.
        for (int32_t e = 0; e < N; ++e) row[static_cast<size_t>(e)] = bmoe_logits[static_cast<size_t>(e) * T + t];
        add_bias_row(row.data(), L.ffn_gate_inp_bias, 0, N);
        int32_t* chosen = bmoe_index.data() + static_cast<size_t>(t) * k;
        float* w = bmoe_weight.data() + static_cast<size_t>(t) * k;
        const int32_t kk = choose(row.data(), N, k, chosen, taken);
        softmax_selected(row.data(), chosen, kk, w);
        if (ts.enabled && ts.layer == trace_layer && ts.position == trace_pos + t)
            trace_topk(trace_layer, trace_pos + t, chosen, w, kk);
    }
    bmoe_assign.assign(static_cast<size_t>(T) * k * E, 0.0f);
    std::vector<int32_t> members;
    for (int32_t e = 0; e < N; ++e) {
        members.clear();
        for (int32_t a = 0; a < T * k; ++a)
            if (bmoe_index[static_cast<size_t>(a)] == e) members.push_back(a);
        if (members.empty()) continue;
        const int32_t h = static_cast<int32_t>(members.size());
        bmoe_in.resize(static_cast<size_t>(h) * E);
        // Dividing a slot by k recovers its token: with k 4, slot 9 is choice 1 of token 2.
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(bmoe_in.data() + static_cast<size_t>(r) * E, XB + static_cast<size_t>(members[r] / k) * E,
                        static_cast<size_t>(E) * sizeof(float));
        bmoe_gate.resize(static_cast<size_t>(h) * Fx);
        bmoe_up.resize(static_cast<size_t>(h) * Fx);
        // This buffer first holds the activations, Fx wide, then the down projection, E wide, so
        // it is sized for the wider.
        bmoe_out.resize(static_cast<size_t>(h) * std::max(Fx, E));
        const Tensor gv = expert_view(*L.ffn_gate_exps, e, E, Fx);
        const Tensor uv = expert_view(*L.ffn_up_exps, e, E, Fx);
        const Tensor dv = expert_view(*L.ffn_down_exps, e, Fx, E);
        project_rows(bmoe_gate.data(), gv, bmoe_in.data(), E, Fx, h);
        project_rows(bmoe_up.data(), uv, bmoe_in.data(), E, Fx, h);
        for (int32_t r = 0; r < h; ++r) {
            add_bias_row(bmoe_gate.data() + static_cast<size_t>(r) * Fx, L.ffn_gate_exps_bias, e, Fx);
            add_bias_row(bmoe_up.data() + static_cast<size_t>(r) * Fx, L.ffn_up_exps_bias, e, Fx);
        }
        gpt_oss_activation(bmoe_out.data(), bmoe_gate.data(), bmoe_up.data(), static_cast<int64_t>(h) * Fx);
        // The activations are copied out because the next projection overwrites bmoe_out while
        // reading them.
        std::vector<float> act(bmoe_out.begin(), bmoe_out.begin() + static_cast<int64_t>(h) * Fx);
        project_rows(bmoe_out.data(), dv, act.data(), Fx, E, h);
        for (int32_t r = 0; r < h; ++r) {
            float* y = bmoe_out.data() + static_cast<size_t>(r) * E;
            add_bias_row(y, L.ffn_down_exps_bias, e, E);
            // Results are parked per slot rather than added at once, so the final loop can add
            // them in choice order, as moe_ffn does, and not in expert order.
            std::memcpy(bmoe_assign.data() + static_cast<size_t>(members[r]) * E, y, static_cast<size_t>(E) * sizeof(float));
        }
    }
    for (int32_t t = 0; t < T; ++t) {
        float* o = OUT + static_cast<size_t>(t) * E;
        std::fill(o, o + E, 0.0f);
        for (int32_t j = 0; j < k; ++j) {
            const size_t a = static_cast<size_t>(t) * k + j;
            if (bmoe_index[a] < 0) continue;
            const float* y = bmoe_assign.data() + a * E;
            for (int32_t i = 0; i < E; ++i) o[i] += bmoe_weight[a] * y[i];
        }
    }
}

// Here the softmax covers all N experts before the choice, so the chosen weights keep their share
// of the whole. Router, expert and sum buffers are the ones moe_ffn uses, and out is again written
// last.
void Model::ffn_moe_shared(const LayerWeights& L, const float* xb, float* out) {
    const int32_t E = embedding_length, N = expert_count, Fx = expert_ff_length;
    const int32_t k = expert_used_count < 1 || expert_used_count > N ? N : expert_used_count;
    float* p = router_buf.data();
    // An F32 router is summed in double precision here; other types, or a null from f32_values, go
    // through the backend.
    const float* wr = L.ffn_gate_inp->type == TYPE_F32 ? f32_values(*L.ffn_gate_inp, static_cast<int64_t>(N) * E) : nullptr;
    if (wr != nullptr) {
        for (int32_t e = 0; e < N; ++e) {
            double s = 0.0;
            for (int32_t i = 0; i < E; ++i) s += static_cast<double>(xb[i]) * wr[static_cast<size_t>(e) * E + i];
            p[e] = static_cast<float>(s);
        }
    } else {
        backend->mat_mul(p, *L.ffn_gate_inp, xb, E, N);
    }
    float m = -INFINITY;
    for (int32_t e = 0; e < N; ++e) m = std::max(m, p[e]);
    double sum = 0.0;
    for (int32_t e = 0; e < N; ++e) {
        p[e] = std::exp(p[e] - m);
        sum += p[e];
    }
    const float inv = sum > 0.0 ? static_cast<float>(1.0 / sum) : 0.0f;
    for (int32_t e = 0; e < N; ++e) p[e] = sum > 0.0 ? p[e] * inv : 0.0f;
    int32_t chosen[kMaxExperts];
    float w[kMaxExperts];
    std::vector<bool> taken;
    const int32_t kk = choose(p, N, k, chosen, taken);
    for (int32_t j = 0; j < kk; ++j) w[j] = p[chosen[j]];
    // Without this step the weights sum to less than 1 when experts are left out: probabilities
    // 0.5, 0.3, 0.2 with k 2 keep 0.5 and 0.3, which normalising turns into 0.625 and 0.375.
    if (expert_weights_norm) {
        double s = 0.0;
        for (int32_t j = 0; j < kk; ++j) s += w[j];
        const float f = s > 0.0 ? static_cast<float>(1.0 / s) : 0.0f;
        for (int32_t j = 0; j < kk; ++j) w[j] *= f;
    }
    // The scale comes after normalising, which would otherwise cancel it, and does not touch the
    // shared experts.
    for (int32_t j = 0; j < kk; ++j) w[j] *= expert_weights_scale;
    if (trace_selected(trace_layer, trace_pos)) trace_topk(trace_layer, trace_pos, chosen, w, kk);
    std::vector<float>& acc = moe_out_buf;
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int32_t j = 0; j < kk; ++j) {
        const int32_t e = chosen[j];
        const Tensor gv = expert_view(*L.ffn_gate_exps, e, E, Fx);
        const Tensor uv = expert_view(*L.ffn_up_exps, e, E, Fx);
        const Tensor dv = expert_view(*L.ffn_down_exps, e, Fx, E);
        backend->mat_mul(expert_gate_buf.data(), gv, xb, E, Fx);
        backend->mat_mul(expert_up_buf.data(), uv, xb, E, Fx);
        backend->silu_mul(expert_act_buf.data(), expert_gate_buf.data(), expert_up_buf.data(), Fx);
        backend->mat_mul(expert_out_buf.data(), dv, expert_act_buf.data(), Fx, E);
        for (int32_t i = 0; i < E; ++i) acc[static_cast<size_t>(i)] += w[j] * expert_out_buf[static_cast<size_t>(i)];
    }
    // The shared experts run for every token with weight 1, but only if all three matrices are
    // present.
    if (L.ffn_gate_shexp != nullptr && L.ffn_up_shexp != nullptr && L.ffn_down_shexp != nullptr) {
        // The shared experts act as one wide network, with a count below 1 taken as 1: count 2 and
        // Fx 1536 give S 3072. The gate, up and activation buffers are reused, so they must hold S
        // floats, not just Fx.
        const int32_t S = std::max(expert_shared_count, 1) * Fx;
        backend->mat_mul(expert_gate_buf.data(), *L.ffn_gate_shexp, xb, E, S);
        backend->mat_mul(expert_up_buf.data(), *L.ffn_up_shexp, xb, E, S);
        backend->silu_mul(expert_act_buf.data(), expert_gate_buf.data(), expert_up_buf.data(), S);
        backend->mat_mul(expert_out_buf.data(), *L.ffn_down_shexp, expert_act_buf.data(), S, E);
        for (int32_t i = 0; i < E; ++i) acc[static_cast<size_t>(i)] += expert_out_buf[static_cast<size_t>(i)];
    }
    std::memcpy(out, acc.data(), static_cast<size_t>(E) * sizeof(float));
}

}  // namespace kstv_llm
