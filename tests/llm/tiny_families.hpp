// Tiny gemma4, deepseek2 and qwen35 models (random f32 weights) for the batch and single-token
// comparisons.
#pragma once

#include "tiny_models.hpp"

namespace kstv_llm::test {

// Four layers that alternate windowed and full attention, with an extra input of P values per
// token and layer. The window is written to the file alone; the struct's own window field stays 0.
inline TinyModel tiny_gemma4() {
    TinyModel m;
    m.arch = "gemma4";
    // Set before common_keys, which writes the layer count into the file at the moment it is
    // called.
    m.L = 4;
    m.common_keys();
    const int P = 4;
    m.w.set_u32("gemma4.attention.sliding_window", 3);
    m.w.set_u32("gemma4.attention.shared_kv_layers", 2);
    m.w.set_u32("gemma4.embedding_length_per_layer_input", P);
    // One entry per layer, so the list has to grow with L.
    m.w.set_i32s("gemma4.attention.sliding_window_pattern", {1, 0, 1, 0});
    m.globals();
    // Each token's row holds P values for every layer in turn: 4 * 4 = 16 values for each of the
    // 40 tokens.
    m.add("per_layer_token_embd.weight", {m.L * P, m.V});
    m.add("per_layer_model_proj.weight", {m.E, m.L * P});
    m.add_norm("per_layer_proj_norm.weight", P);
    // The fixed seed 99 leaves the model's own seed counter alone, so this tensor does not shift
    // the values of those added after it. D / 2 = 2 gives one factor per rotated pair of a head.
    std::vector<float> freqs = tooling::random_values(99, static_cast<size_t>(m.D / 2), 0.2f);
    for (float& f : freqs) f += 1.0f;
    m.add_values("rope_freqs.weight", {m.D / 2}, freqs);
    for (int i = 0; i < m.L; ++i) {
        m.attention_weights(i);
        m.dense_ffn(i);
        const std::string p = "blk." + std::to_string(i) + ".";
        m.add_norm(p + "attn_q_norm.weight", m.D);
        m.add_norm(p + "attn_k_norm.weight", m.D);
        m.add(p + "inp_gate.weight", {m.E, P});
        m.add(p + "proj.weight", {P, m.E});
        m.add_norm(p + "post_norm.weight", m.E);
        m.add_values(p + "layer_output_scale.weight", {1}, {0.75f});
    }
    return m;
}

// Attention here goes through a low-rank key/value bottleneck, so the shapes are spelled out
// instead of taken from attention_weights.
inline TinyModel tiny_deepseek2() {
    TinyModel m;
    m.arch = "deepseek2";
    // Has to precede common_keys, which writes Hkv as the key/value head count.
    m.Hkv = m.H;
    m.common_keys();
    const int Lr = 8, Dr = 4, Dn = 4, Dv = 6, N = 4, Fx = 8;
    m.w.set_u32("deepseek2.attention.kv_lora_rank", Lr);
    m.w.set_u32("deepseek2.rope.dimension_count", Dr);
    m.w.set_u32("deepseek2.attention.key_length", Dn + Dr);
    m.w.set_u32("deepseek2.attention.value_length", Dv);
    m.w.set_u32("deepseek2.leading_dense_block_count", 1);
    m.w.set_u32("deepseek2.expert_count", N);
    m.w.set_u32("deepseek2.expert_used_count", 2);
    m.w.set_u32("deepseek2.expert_shared_count", 1);
    m.w.set_u32("deepseek2.expert_feed_forward_length", Fx);
    m.w.set_bool("deepseek2.expert_weights_norm", true);
    m.w.set_f32("deepseek2.expert_weights_scale", 1.5f);
    m.w.set_f32("deepseek2.rope.scaling.factor", 4.0f);
    m.w.set_u32("deepseek2.rope.scaling.original_context_length", 64);
    m.globals();
    for (int i = 0; i < m.L; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        m.add_norm(p + "attn_norm.weight", m.E);
        m.add(p + "attn_q.weight", {m.E, m.H * (Dn + Dr)});
        // The 12 outputs are Lr = 8 compressed values, which the next norm covers, and Dr = 4
        // rotary key values that carry no head factor. attn_kv_b then expands the 8 to 4 * (4 + 6)
        // = 40.
        m.add(p + "attn_kv_a_mqa.weight", {m.E, Lr + Dr});
        m.add_norm(p + "attn_kv_a_norm.weight", Lr);
        m.add(p + "attn_kv_b.weight", {Lr, m.H * (Dn + Dv)});
        m.add(p + "attn_output.weight", {m.H * Dv, m.E});
        m.add_norm(p + "ffn_norm.weight", m.E);
        // Has to match leading_dense_block_count = 1: layer 0 is dense and the later ones have
        // experts.
        if (i == 0) {
            m.dense_ffn(i);
        } else {
            m.add(p + "ffn_gate_inp.weight", {m.E, N});
            m.add(p + "ffn_gate_exps.weight", {m.E, Fx, N});
            m.add(p + "ffn_up_exps.weight", {m.E, Fx, N});
            m.add(p + "ffn_down_exps.weight", {Fx, m.E, N});
            m.add(p + "ffn_gate_shexp.weight", {m.E, Fx});
            m.add(p + "ffn_up_shexp.weight", {m.E, Fx});
            m.add(p + "ffn_down_shexp.weight", {Fx, m.E});
        }
    }
    return m;
}

// Layers 0 and 2 recurrent, 1 and 3 full attention with a gated query.
inline TinyModel tiny_qwen35() {
    TinyModel m;
    m.arch = "qwen35";
    m.L = 4;
    m.D = 8;
    m.common_keys();
    // common_keys skips this key for qwen35 because it is a list here. The zeros mark the
    // recurrent layers and must agree with the i % 2 test in the loop.
    m.w.set_i32s("qwen35.attention.head_count_kv", {0, 2, 0, 2});
    // Kd = 8 and Vd = 16, so the joint projection is C = 2 * 8 + 16 = 32 wide: query and key of
    // equal width, then the value.
    const int Hk = 2, Hv = 4, dk = 4, dv = 4, K = 4, Kd = Hk * dk, Vd = Hv * dv, C = 2 * Kd + Vd;
    m.w.set_u32("qwen35.attention.key_length", m.D);
    m.w.set_u32("qwen35.rope.dimension_count", 4);
    m.w.set_u32("qwen35.ssm.conv_kernel", K);
    m.w.set_u32("qwen35.ssm.state_size", dk);
    m.w.set_u32("qwen35.ssm.group_count", Hk);
    m.w.set_u32("qwen35.ssm.inner_size", Vd);
    m.globals();
    for (int i = 0; i < m.L; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        m.add_norm(p + "attn_norm.weight", m.E);
        if (i % 2 == 0) {
            m.add(p + "attn_qkv.weight", {m.E, C});
            m.add(p + "attn_gate.weight", {m.E, Vd});
            m.add(p + "ssm_alpha.weight", {m.E, Hv});
            m.add(p + "ssm_beta.weight", {m.E, Hv});
            m.add(p + "ssm_conv1d.weight", {K, C});
            m.add(p + "ssm_a", {Hv});
            m.add(p + "ssm_dt", {Hv});
            m.add_norm(p + "ssm_norm.weight", dv);
            m.add(p + "ssm_out.weight", {Vd, m.E});
        } else {
            // Twice the query width, 64 instead of 32, since the gate comes from the same
            // projection; attn_output still takes 32.
            m.add(p + "attn_q.weight", {m.E, 2 * m.H * m.D});
            m.add(p + "attn_k.weight", {m.E, m.Hkv * m.D});
            m.add(p + "attn_v.weight", {m.E, m.Hkv * m.D});
            m.add(p + "attn_output.weight", {m.H * m.D, m.E});
            m.add_norm(p + "attn_q_norm.weight", m.D);
            m.add_norm(p + "attn_k_norm.weight", m.D);
        }
        m.add_norm(p + "post_attention_norm.weight", m.E);
        m.dense_ffn(i);
    }
    return m;
}

}  // namespace kstv_llm::test
