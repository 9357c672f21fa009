// Binding the weights of every layer by tensor name, fused views and the per-layer checks.
#include <algorithm>

#include "model.hpp"
#include "tensor_types.hpp"

namespace kstv_llm {

namespace {

// Suffix test. The length comparison comes first because s.size() - tail.size() is unsigned and
// would wrap for a name shorter than the tail.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Number of rows of ne[0] elements, with the outer dimensions flattened: ne = {4096, 8, 2, 1}
// gives 16 rows.
int64_t rows_of(const Tensor& t) { return t.ne[1] * t.ne[2] * t.ne[3]; }

// A tensor read directly as f32 must hold n values of that type.
bool short_f32(const Tensor* t, int64_t n) { return t != nullptr && f32_values(*t, n) == nullptr; }

}  // namespace

// Matches whole names, so a per-layer tensor such as "blk.0.ffn_norm.weight" is not global even
// when its ending looks alike.
bool is_global_weight_name(const std::string& name) {
    return name == "token_embd.weight" || name == "output_norm.weight" || name == "output.weight" ||
           name == "per_layer_token_embd.weight" || name == "per_layer_model_proj.weight" ||
           name == "per_layer_proj_norm.weight";
}

// Adds name to a comma-separated list unless skip is set. bind_weights passes "the weight is
// present" as skip, so the list collects the absent ones, for example "attn_k,attn_v".
void append_listed_name(std::string& list, const char* name, bool skip) {
    if (skip) return;
    if (!list.empty()) list += ",";
    list += name;
}

// Finds "blk.<layer>.<suffix>", or null when the file has no such tensor. A suffix that starts
// with "attn_output" gets a second try under the shorter spelling: its 11 characters are replaced,
// so "attn_output.weight" becomes "attn_out.weight" and the bias follows the same path.
const Tensor* Model::layer_tensor(int32_t layer, const char* suffix) const {
    const std::string prefix = "blk." + std::to_string(layer) + ".";
    if (const Tensor* t = gguf->find_tensor(prefix + suffix)) return t;
    const std::string s = suffix;
    if (s.rfind("attn_output", 0) == 0) return gguf->find_tensor(prefix + "attn_out" + s.substr(11));
    return nullptr;
}

// Makes a tensor that covers rows first_row up to first_row + rows of parent, or returns null when
// they do not fit. Nothing is copied: the view points into the parent's data, so that data must
// outlive it. The result points at the element stored in views, which therefore must not move
// while further views are added, and it dies when views is cleared.
const Tensor* Model::make_row_view(int32_t layer, const Tensor& parent, int64_t first_row, int64_t rows,
                                   const char* name) {
    const TensorTypeInfo info = tensor_type_info(parent.type);
    // Block types store several elements together, so a row can be addressed on its own only if it
    // is a whole number of blocks. The first test also keeps the modulo from dividing by zero.
    if (info.block_elems < 1 || parent.ne[0] < 1 || parent.ne[0] % info.block_elems != 0) return nullptr;
    // Written as a subtraction, after the sign tests, so that first_row + rows cannot overflow
    // before it has been bounded.
    if (first_row < 0 || rows < 0 || first_row > rows_of(parent) - rows) return nullptr;
    // Bytes per row: with blocks of 32 elements in 18 bytes, a row of 4096 takes 128 · 18 = 2304
    // bytes.
    const uint64_t rb = static_cast<uint64_t>(parent.ne[0] / info.block_elems) * static_cast<uint64_t>(info.block_bytes);
    // The dimensions are only what the file claims, so the rows are also held against the bytes
    // the tensor has. Dividing nbytes avoids a product that could overflow.
    if (rb == 0 || static_cast<uint64_t>(first_row + rows) > parent.nbytes / rb) return nullptr;
    Tensor v;
    v.name = "blk." + std::to_string(layer) + "." + name + ".view";
    v.type = parent.type;
    v.ne[0] = parent.ne[0];
    v.ne[1] = rows;
    v.data = parent.data + static_cast<uint64_t>(first_row) * rb;
    v.nbytes = static_cast<uint64_t>(rows) * rb;
    views.push_back(std::move(v));
    return &views.back();
}

// Goes by the name's ending, so it covers per-layer norms such as "blk.3.attn_q_norm.weight" as
// well as "output_norm.weight". It stops at the first one that is not F32 and names it in error.
bool check_norm_weight_types(const GGUFModel& gguf, std::string& error) {
    for (const Tensor& t : gguf.tensors) {
        if (!ends_with(t.name, "norm.weight")) continue;
        if (t.type != TYPE_F32) {
            const GGUFTypeInfo info = gguf_type_info(static_cast<uint32_t>(t.type));
            error = "model: norm weight '" + t.name + "' has type " + info.name + " (need F32)";
            return false;
        }
    }
    return true;
}

// Fills one LayerWeights per block. Each layer is bound by name first, then fused tensors are
// split, then the architecture's own rules set head sizes, window and cache sharing, and last the
// required weights are checked. The order matters, since later steps read and replace what earlier
// ones set. An absent tensor is simply null until that final check, which returns false at the
// first incomplete layer.
bool Model::bind_weights(std::string& error) {
    const std::vector<GGUFValue>* pattern = gguf->get_array(arch_key(arch, ".attention.sliding_window_pattern"));
    // Views from an earlier call go away here, so the layer records that point at them have to be
    // rebuilt below.
    views.clear();
    // Every block has tensors of its own, so a count above the file's tensors is broken: it is
    // refused before a record per block is made (a few bytes could otherwise ask for millions).
    if (block_count > 0 && static_cast<uint64_t>(block_count) > gguf->tensors.size()) {
        error = "model: block_count (" + std::to_string(block_count) + ") exceeds the file's " +
                std::to_string(gguf->tensors.size()) + " tensors";
        return false;
    }
    // Assigning fresh records resets all fields, so a repeated call keeps no pointer from the last
    // one. A negative block_count gives no layers.
    layers.assign(static_cast<size_t>(std::max(0, block_count)), LayerWeights{});
    // One table for the whole model, handed below to the gemma4 layers without a sliding window.
    const Tensor* rope_freqs_global = gguf->find_tensor("rope_freqs.weight");
    for (int32_t i = 0; i < block_count; ++i) {
        LayerWeights& L = layers[static_cast<size_t>(i)];
        auto get = [&](const char* s) { return layer_tensor(i, s); };
        L.attn_norm = get("attn_norm.weight");
        L.attn_q = get("attn_q.weight");
        L.attn_k = get("attn_k.weight");
        L.attn_v = get("attn_v.weight");
        L.attn_output = get("attn_output.weight");
        L.attn_q_norm = get("attn_q_norm.weight");
        L.attn_k_norm = get("attn_k_norm.weight");
        L.post_attention_norm = get("post_attention_norm.weight");
        L.ffn_norm = get("ffn_norm.weight");
        L.ffn_gate = get("ffn_gate.weight");
        L.ffn_up = get("ffn_up.weight");
        L.ffn_down = get("ffn_down.weight");
        L.post_ffw_norm = get("post_ffw_norm.weight");
        L.attn_q_bias = get("attn_q.bias");
        L.attn_k_bias = get("attn_k.bias");
        L.attn_v_bias = get("attn_v.bias");
        L.attn_output_bias = get("attn_output.bias");
        // Query, key and value may come fused in one tensor, stacked by rows in that order. With
        // head_dim 64, 32 heads and 8 key/value heads, q is 2048 and kv is 512, so the tensor must
        // have 3072 rows.
        if (L.attn_q == nullptr && head_dim > 0) {
            const Tensor* t = get("attn_qkv.weight");
            const int64_t q = static_cast<int64_t>(head_dim) * head_count;
            const int64_t kv = static_cast<int64_t>(head_dim) * head_count_kv;
            // Only an exact row count is split. Any other leaves the three pointers as they were,
            // and the required-weight check reports what is absent.
            if (t != nullptr && rows_of(*t) == q + 2 * kv) {
                // Continuing the example, q takes rows 0 to 2047, k rows 2048 to 2559 and v rows
                // 2560 to 3071.
                L.attn_q = make_row_view(i, *t, 0, q, "attn_q");
                L.attn_k = make_row_view(i, *t, q, kv, "attn_k");
                L.attn_v = make_row_view(i, *t, q + kv, kv, "attn_v");
            }
        }
        // Without a gate tensor, an ffn_up of twice the feed-forward length holds both: the first
        // half of its rows is the gate, the second half the up projection. For a length of 8192
        // that means 16384 rows, split at row 8192.
        if (L.ffn_gate == nullptr && L.ffn_up != nullptr && feed_forward_length > 0 &&
            rows_of(*L.ffn_up) == 2 * static_cast<int64_t>(feed_forward_length)) {
            // Keeps the fused parent, because L.ffn_up is replaced by a view of it two lines down.
            const Tensor* up = L.ffn_up;
            L.ffn_gate = make_row_view(i, *up, 0, feed_forward_length, "ffn_gate");
            L.ffn_up = make_row_view(i, *up, feed_forward_length, feed_forward_length, "ffn_up");
        }
        // The dense and the expert names are both looked up, since one deepseek2 model can mix the
        // two kinds of layer. The check below decides per layer by the presence of ffn_gate_exps.
        if (is_deepseek2) {
            L.attn_kv_a_mqa = get("attn_kv_a_mqa.weight");
            L.attn_kv_a_norm = get("attn_kv_a_norm.weight");
            L.attn_kv_b = get("attn_kv_b.weight");
            L.ffn_gate_inp = get("ffn_gate_inp.weight");
            L.ffn_gate_exps = get("ffn_gate_exps.weight");
            L.ffn_up_exps = get("ffn_up_exps.weight");
            L.ffn_down_exps = get("ffn_down_exps.weight");
            L.ffn_gate_shexp = get("ffn_gate_shexp.weight");
            L.ffn_up_shexp = get("ffn_up_shexp.weight");
            L.ffn_down_shexp = get("ffn_down_shexp.weight");
        }
        if (is_gpt_oss) {
            L.attn_sinks = get("attn_sinks.weight");
            L.ffn_gate_inp = get("ffn_gate_inp.weight");
            L.ffn_gate_inp_bias = get("ffn_gate_inp.bias");
            L.ffn_gate_exps = get("ffn_gate_exps.weight");
            L.ffn_up_exps = get("ffn_up_exps.weight");
            L.ffn_down_exps = get("ffn_down_exps.weight");
            L.ffn_gate_exps_bias = get("ffn_gate_exps.bias");
            L.ffn_up_exps_bias = get("ffn_up_exps.bias");
            L.ffn_down_exps_bias = get("ffn_down_exps.bias");
            // Even layers use the window and odd ones attend in full, provided the model has a
            // window at all.
            L.sliding_window = sliding_window > 0 && i % 2 == 0;
        }
        // The file's own per-layer pattern wins. Layers beyond its end, or all of them without
        // one, follow a fixed rhythm: from generation 3 on, five windowed layers and then a full
        // one (0 to 4 windowed, 5 full), before that windowed on even layers.
        if (is_gemma && sliding_window > 0) {
            if (pattern != nullptr && static_cast<size_t>(i) < pattern->size())
                L.sliding_window = (*pattern)[static_cast<size_t>(i)].as_u64() != 0;
            else if (gemma_generation >= 3)
                L.sliding_window = i % 6 != 5;
            else
                L.sliding_window = i % 2 == 0;
        }
        // Head size and rotary size depend on the kind of layer, so this has to come after the
        // sliding_window choice above.
        if (is_gemma4) {
            if (L.sliding_window) {
                L.head_dim = head_dim_swa;
                L.rope_dims = rope_dims_swa;
            } else {
                L.head_dim = head_dim_full;
                L.rope_dims = rope_dims_full;
                L.rope_freqs = rope_freqs_global;
            }
            // Layers from first_shared_kv_layer on read the cache of one of the two layers just
            // before it, picked by kind. With 20 as the first shared layer, a windowed layer reads
            // layer 18 and a full one layer 19. The bound of 2 keeps both indices from going
            // negative.
            if (first_shared_kv_layer >= 2 && i >= first_shared_kv_layer)
                L.kv_source_layer = L.sliding_window ? first_shared_kv_layer - 2 : first_shared_kv_layer - 1;
            if (per_layer_length > 0) {
                L.inp_gate = get("inp_gate.weight");
                L.proj = get("proj.weight");
                L.post_norm = get("post_norm.weight");
                L.layer_output_scale = get("layer_output_scale.weight");
            }
        } else {
            L.head_dim = head_dim;
            L.rope_dims = rope_dims;
        }
        if (is_qwen35) {
            // Here post_attention_norm serves as the norm before the feed-forward step unless the
            // file has an ffn_norm. It is cleared in either case, so it is not also seen as a norm
            // after attention.
            if (L.ffn_norm == nullptr) L.ffn_norm = L.post_attention_norm;
            L.post_attention_norm = nullptr;
            L.attn_qkv = get("attn_qkv.weight");
            // The presence of attn_qkv.weight alone marks a layer as recurrent; no index rule or
            // metadata is consulted.
            L.recurrent = L.attn_qkv != nullptr;
            if (L.recurrent) {
                L.attn_gate = get("attn_gate.weight");
                L.ssm_alpha = get("ssm_alpha.weight");
                L.ssm_beta = get("ssm_beta.weight");
                L.ssm_conv1d = get("ssm_conv1d.weight");
                L.ssm_a = get("ssm_a");
                L.ssm_dt = get("ssm_dt");
                L.ssm_norm = get("ssm_norm.weight");
                L.ssm_out = get("ssm_out.weight");
                // The fused views above are not the recurrent layer's inputs.
                L.attn_q = L.attn_k = L.attn_v = nullptr;
            } else {
                // A query projection with twice the rows its heads need marks the gated form: for
                // 8 heads of 128, 2048 rows set the flag and 1024 do not.
                L.gated_query = L.attn_q != nullptr &&
                                L.attn_q->ne[1] == 2 * static_cast<int64_t>(attn_head_count) * attn_head_dim;
                // Replaces the model-wide sizes set above; recurrent layers keep those.
                L.head_dim = attn_head_dim;
                L.rope_dims = attn_rope_dims;
            }
        }
        // A lone post_attention_norm is taken as the feed-forward norm and moved, not copied, so
        // it is applied in one role only. Gemma is left out because there the name keeps its own
        // meaning.
        if (!is_gemma && L.ffn_norm == nullptr && L.post_attention_norm != nullptr) {
            L.ffn_norm = L.post_attention_norm;
            L.post_attention_norm = nullptr;
        }
        // An unsupported architecture keeps whatever was bound and is not refused here, so its
        // layers may hold null weights.
        if (!arch_supported) continue;

        // The feed-forward set that must be complete: router and expert tensors for a
        // mixture-of-experts model, otherwise the plain gate, up and down.
        const bool ffn_complete = is_moe ? L.ffn_gate_inp && L.ffn_gate_exps && L.ffn_up_exps && L.ffn_down_exps
                                         : L.ffn_gate && L.ffn_up && L.ffn_down;
        const std::string n = std::to_string(i);
        // An extra demand only: a gpt-oss layer that passes still goes through the general list at
        // the end.
        if (is_gpt_oss && L.attn_sinks == nullptr) {
            error = "model: gpt-oss layer " + n + " missing attn_sinks.weight";
            return false;
        }
        if (is_deepseek2) {
            // Decided per layer, not by is_moe: expert tensors call for the router and the shared
            // expert too, and without them the dense trio is needed.
            const bool ff = L.ffn_gate_exps != nullptr
                                ? L.ffn_gate_inp && L.ffn_up_exps && L.ffn_down_exps && L.ffn_gate_shexp &&
                                      L.ffn_up_shexp && L.ffn_down_shexp
                                : L.ffn_gate && L.ffn_up && L.ffn_down;
            if (!(L.attn_norm && L.attn_q && L.attn_kv_a_mqa && L.attn_kv_a_norm && L.attn_kv_b && L.attn_output &&
                  L.ffn_norm && ff)) {
                error = "model: deepseek2 layer " + n + " missing a required weight";
                return false;
            }
        } else if (is_qwen35 && L.recurrent) {
            // A recurrent layer has no separate q, k and v, so the general list would reject it;
            // it has its own.
            if (!(L.attn_norm && L.attn_gate && L.ssm_alpha && L.ssm_beta && L.ssm_conv1d && L.ssm_a && L.ssm_dt &&
                  L.ssm_norm && L.ssm_out && L.ffn_norm && ffn_complete)) {
                error = "model: qwen35 SSM layer " + n + " missing a weight";
                return false;
            }
        } else {
            // All absent names are gathered before failing, so a single message shows the full gap
            // in this layer.
            std::string missing;
            append_listed_name(missing, "attn_norm", L.attn_norm != nullptr);
            append_listed_name(missing, "attn_q", L.attn_q != nullptr);
            append_listed_name(missing, "attn_k", L.attn_k != nullptr);
            append_listed_name(missing, "attn_v", L.attn_v != nullptr);
            append_listed_name(missing, "attn_output", L.attn_output != nullptr);
            append_listed_name(missing, "ffn_norm", L.ffn_norm != nullptr);
            append_listed_name(missing, "ffn_gate/up/down(or MoE exps)", ffn_complete);
            if (!missing.empty()) {
                error = "model: layer " + n + " missing required weight(s): " + missing;
                return false;
            }
        }
    }
    return true;
}

// Sizes the file gives that the forward passes rely on: head shapes, expert limits, the shared
// cache pairing and the lengths of every tensor read directly as floats.
bool check_layer_shapes(const Model& m, std::string& error) {
    const std::string pre = "model: ";
    // Only upper limits are tested here. An expert count below one is caught further down, where
    // expert tensors are measured.
    if (m.is_gpt_oss || m.is_deepseek2) {
        if (m.expert_count > kMaxExperts) {
            error = pre + "expert_count (" + std::to_string(m.expert_count) + ") exceeds " +
                    std::to_string(kMaxExperts);
            return false;
        }
        const int32_t limit = m.is_gpt_oss ? kMaxGptOssChosen : kMaxDeepseekChosen;
        if (m.expert_used_count > limit) {
            error = pre + "expert_used_count (" + std::to_string(m.expert_used_count) + ") exceeds " +
                    std::to_string(limit);
            return false;
        }
    }
    if (m.is_deepseek2) {
        if (m.value_length > kMaxValueHeadDim) {
            error = pre + "value_length (" + std::to_string(m.value_length) + ") exceeds " +
                    std::to_string(kMaxValueHeadDim);
            return false;
        }
        // The rotary part of a head must be even because rotation works on pairs of values. Either
        // part may be zero, but the latent rank and the value size may not.
        if (m.kv_lora_rank < 1 || m.qk_rope_dim < 0 || m.qk_rope_dim % 2 != 0 || m.qk_nope_dim < 0 ||
            m.value_length < 1) {
            error = pre + "deepseek2 latent attention sizes are invalid";
            return false;
        }
    }
    if (m.is_qwen35) {
        if (m.ssm_v_head_dim > kMaxValueHeadDim || m.ssm_v_head_dim < 1) {
            error = pre + "ssm value head size (" + std::to_string(m.ssm_v_head_dim) + ") must be in 1.." +
                    std::to_string(kMaxValueHeadDim);
            return false;
        }
        // The products are taken in 64 bits, since sizes from the file could overflow 32.
        const int64_t vd = static_cast<int64_t>(m.ssm_v_heads) * m.ssm_v_head_dim;
        // Sizes that fit: 16 groups with key heads of 128 give ssm_k_dim 2048, 32 value heads of
        // 128 give ssm_inner_size 4096, and the convolution then has 2 · 2048 + 4096 = 8192
        // channels. The group count is tested first because the next test divides by it.
        if (m.ssm_group_count < 1 || m.ssm_v_heads % m.ssm_group_count != 0 || m.ssm_k_head_dim < 1 ||
            m.ssm_conv_kernel < 1 || vd != m.ssm_inner_size ||
            static_cast<int64_t>(m.ssm_group_count) * m.ssm_k_head_dim != m.ssm_k_dim ||
            2 * static_cast<int64_t>(m.ssm_k_dim) + m.ssm_inner_size != m.ssm_conv_channels) {
            error = pre + "qwen35 ssm sizes do not fit together";
            return false;
        }
    }
    const int32_t E = m.embedding_length;
    for (size_t i = 0; i < m.layers.size(); ++i) {
        const LayerWeights& L = m.layers[i];
        const std::string n = std::to_string(i);
        // The layer's own head size, or the model's when the layer has none.
        const int32_t D = L.head_dim > 0 ? L.head_dim : m.head_dim;
        // A negative source means the layer has its own cache. A shared one must come from a layer
        // with the same head size that does not borrow in turn, so one lookup is enough to reach
        // the data.
        if (L.kv_source_layer >= 0) {
            const LayerWeights& src = m.layers[static_cast<size_t>(L.kv_source_layer)];
            const int32_t sd = src.head_dim > 0 ? src.head_dim : m.head_dim;
            if (sd != D || src.kv_source_layer != -1) {
                error = pre + "layer " + n + " shares the KV cache of layer " + std::to_string(L.kv_source_layer) +
                        " with a different head size";
                return false;
            }
        }
        // Each key/value head serves a whole group of query heads: 32 and 8 make groups of 4,
        // while 32 and 6 are refused. Latent attention and recurrent layers do not group this way.
        if (!m.is_deepseek2 && !L.recurrent && D > 0 && m.head_count_kv > 0 && m.head_count % m.head_count_kv != 0) {
            error = pre + "layer " + n + " head counts do not group";
            return false;
        }
        const int64_t nq = static_cast<int64_t>(m.head_count) * D;
        // Each slot holds a tensor that fails its length test, or null. Absent tensors count as
        // passing, because whether they are required was settled in bind_weights. rope_freqs needs
        // one value per rotated pair, so 64 for a head of 128.
        const Tensor* shorts[] = {
            short_f32(L.attn_norm, E) ? L.attn_norm : nullptr,
            short_f32(L.ffn_norm, E) ? L.ffn_norm : nullptr,
            short_f32(L.post_attention_norm, E) ? L.post_attention_norm : nullptr,
            short_f32(L.post_ffw_norm, E) ? L.post_ffw_norm : nullptr,
            short_f32(L.post_norm, E) ? L.post_norm : nullptr,
            short_f32(L.attn_q_norm, m.is_deepseek2 ? 1 : D) ? L.attn_q_norm : nullptr,
            short_f32(L.attn_k_norm, m.is_deepseek2 ? 1 : D) ? L.attn_k_norm : nullptr,
            short_f32(L.attn_sinks, m.head_count) ? L.attn_sinks : nullptr,
            short_f32(L.layer_output_scale, 1) ? L.layer_output_scale : nullptr,
            short_f32(L.rope_freqs, std::max(1, D / 2)) ? L.rope_freqs : nullptr,
            short_f32(L.attn_kv_a_norm, m.kv_lora_rank) ? L.attn_kv_a_norm : nullptr,
            short_f32(L.ssm_norm, m.ssm_v_head_dim) ? L.ssm_norm : nullptr,
            short_f32(L.ssm_a, m.ssm_v_heads) ? L.ssm_a : nullptr,
            short_f32(L.ssm_dt, m.ssm_v_heads) ? L.ssm_dt : nullptr,
            short_f32(L.ssm_conv1d, static_cast<int64_t>(m.ssm_conv_channels) * m.ssm_conv_kernel) ? L.ssm_conv1d
                                                                                                  : nullptr,
        };
        (void)nq;
        for (const Tensor* t : shorts)
            if (t != nullptr) {
                error = pre + "tensor " + t->name + " is not f32 or is too short for its use";
                return false;
            }
        // Expert tensors must hold expert_count experts of the expected rows.
        if (L.ffn_gate_exps != nullptr && L.ffn_up_exps != nullptr && L.ffn_down_exps != nullptr) {
            const int64_t N = m.expert_count, Fx = m.expert_ff_length;
            // Tests that one expert's rows fit into its equal share of the tensor's bytes. At 8192
            // bytes a row and 1024 rows an expert takes 8 MiB, so 8 experts need 64 MiB. N is
            // tested before it divides, and dividing keeps the expert count out of a product that
            // could overflow.
            auto holds = [&](const Tensor& t, int64_t cols, int64_t rows) {
                // Clamped before the cast, so an oversized width cannot wrap to a small one; the
                // ne[0] comparison still uses the real width.
                const int64_t rb = row_bytes(t.type, static_cast<int32_t>(std::min<int64_t>(cols, INT32_MAX)));
                return N >= 1 && rows >= 1 && rb > 0 && t.ne[0] == cols &&
                       static_cast<uint64_t>(rb) * static_cast<uint64_t>(rows) <= t.nbytes / static_cast<uint64_t>(N);
            };
            // The down projection maps back to the embedding, so its columns and rows are swapped.
            if (!holds(*L.ffn_gate_exps, E, Fx) || !holds(*L.ffn_up_exps, E, Fx) || !holds(*L.ffn_down_exps, Fx, E)) {
                error = pre + "layer " + n + " expert tensors do not hold " + std::to_string(N) + " experts";
                return false;
            }
        }
    }
    // The per-layer projection norm matters only when the model has per-layer embeddings, so its
    // length is not judged otherwise.
    const Tensor* globals[] = {short_f32(m.output_norm, E) ? m.output_norm : nullptr,
                               m.per_layer_length > 0 && short_f32(m.per_layer_proj_norm, m.per_layer_length)
                                   ? m.per_layer_proj_norm
                                   : nullptr};
    for (const Tensor* t : globals)
        if (t != nullptr) {
            error = pre + "tensor " + t->name + " is not f32 or is too short for its use";
            return false;
        }
    return true;
}

}  // namespace kstv_llm
