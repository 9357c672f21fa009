// Architecture names and hyperparameters of a model file, derived sizes and their checks.
#include <algorithm>
#include <cmath>

#include "model.hpp"
#include "tensor_types.hpp"

namespace kstv_llm {

namespace {

// Turns the metadata and tensor shapes of an opened GGUF file into the Model fields that the
// layers compute with, and rejects combinations their arithmetic cannot handle. load_hparams takes
// the architecture name first because it prefixes most keys, then reads the general values, lets
// the family blocks override them, and validates near the end. For the general head width, a
// usable key tensor shape wins over metadata. An architecture outside the runnable list can still
// load, with arch_supported false and the closing checks skipped, so a true return alone does not
// mean the model can run.
const char* const kRunnable[] = {"llama", "gemma", "gemma2", "gemma3", "gemma4", "qwen2", "qwen3",
                                 "qwen2moe", "qwen35", "mistral", "phi3", "starcoder2", "minicpm", "cohere",
                                 "olmo", "seed_oss", "qwen3vl", "deepseek2", "gptoss", "gpt-oss"};
// Membership sets rope_neox_layout. qwen35 is absent because its attention does its own split-half
// rotation in rope_partial.
const char* const kNeox[] = {"qwen2", "qwen3", "qwen2moe", "qwen3vl", "starcoder2", "seed_oss", "phi3", "qwen"};

template <size_t N>
bool listed(const std::string& arch, const char* const (&names)[N]) {
    for (const char* n : names)
        if (arch == n) return true;
    return false;
}

}  // namespace

bool is_gemma_family(const std::string& arch) {
    return arch == "gemma" || arch == "gemma2" || arch == "gemma3" || arch == "gemma4";
}

// gemma3 and gemma4 share generation 3, so code that must tell them apart has to test is_gemma4; 0
// means not a gemma model.
int32_t gemma_generation_of(const std::string& arch) {
    if (arch == "gemma") return 1;
    if (arch == "gemma2") return 2;
    if (arch == "gemma3" || arch == "gemma4") return 3;
    return 0;
}

bool is_supported_arch(const std::string& arch) { return listed(arch, kRunnable); }

std::string arch_key(const std::string& arch, const char* suffix) { return arch + suffix; }

// Rotation works on pairs of values, so an odd count would leave one without a partner, and a
// count above the head width would reach into the next head.
bool rope_dims_invalid(int32_t dims, int32_t hd) { return dims <= 0 || dims > hd || dims % 2 != 0; }

bool Model::load_hparams(int32_t requested_ctx, std::string& error) {
    const GGUFModel& g = *gguf;
    // Both lambdas capture arch by reference, so they build correct keys only once arch has been
    // assigned below. A stored value above INT32_MAX comes out negative, which the later tests for
    // values below 1 treat like a missing one.
    auto u32 = [&](const char* suffix, int32_t def) {
        return static_cast<int32_t>(g.get_u32(arch_key(arch, suffix), static_cast<uint32_t>(def)));
    };
    auto f32 = [&](const char* suffix, float def) { return g.get_f32(arch_key(arch, suffix), def); };

    arch = g.get_string("general.architecture");
    if (arch.empty()) {
        error = "model: missing general.architecture";
        return false;
    }
    is_gemma = is_gemma_family(arch);
    gemma_generation = gemma_generation_of(arch);
    is_gemma4 = arch == "gemma4";
    is_qwen35 = arch == "qwen35";
    rope_neox_layout = listed(arch, kNeox);

    block_count = u32(".block_count", 0);
    embedding_length = u32(".embedding_length", 0);
    head_count = u32(".attention.head_count", 0);
    // Here the key/value head count may be stored as one entry per layer. The largest entry is
    // taken, so {0, 0, 0, 2} gives 2 and layers with zero do not matter. With no array, an empty
    // one or no positive entry, it stays equal to head_count.
    if (is_qwen35) {
        head_count_kv = head_count;
        const auto* arr = g.get_array(arch_key(arch, ".attention.head_count_kv"));
        if (arr != nullptr && !arr->empty()) {
            int64_t best = 0;
            for (const GGUFValue& v : *arr) best = std::max(best, v.as_i64());
            if (best > 0) head_count_kv = static_cast<int32_t>(std::min<int64_t>(best, INT32_MAX));
        }
    } else {
        head_count_kv = u32(".attention.head_count_kv", head_count);
    }
    // Each key/value head serves an equal group of query heads: 32 and 8 give groups of 4, while
    // 32 and 6 leave a remainder of 2 and are refused. Counts below 1 skip the test, which also
    // avoids a modulo by zero; supported architectures reject them further down.
    if (head_count > 0 && head_count_kv > 0 && head_count % head_count_kv != 0) {
        error = "model: head_count (" + std::to_string(head_count) + ") not a multiple of head_count_kv (" +
                std::to_string(head_count_kv) + ") \xE2\x80\x94 invalid GQA grouping";
        return false;
    }
    feed_forward_length = u32(".feed_forward_length", 0);
    context_length = u32(".context_length", 0);
    rms_epsilon = f32(".attention.layer_norm_rms_epsilon", 1e-5f);
    rope_freq_base = f32(".rope.freq_base", 10000.0f);
    rope_attn_factor = f32(".rope.scaling.attn_factor", 1.0f);
    rope_original_context = u32(".rope.scaling.original_context_length", 0);

    token_embd = g.find_tensor("token_embd.weight");
    output_norm = g.find_tensor("output_norm.weight");
    output = g.find_tensor("output.weight");
    // Without its own output matrix the model reuses the embedding table. Both can still be null
    // here; the token_embd check below catches that.
    if (output == nullptr) output = token_embd;

    const int32_t key_length = u32(".attention.key_length", 0);
    // Block 0 may have no separate key projection, as in a hybrid model that begins with recurrent
    // layers, so the search goes on through block 7 at most.
    const Tensor* k0 = g.find_tensor("blk.0.attn_k.weight");
    for (int32_t i = 1; k0 == nullptr && i < block_count && i < 8; ++i)
        k0 = g.find_tensor("blk." + std::to_string(i) + ".attn_k.weight");
    // The key projection has head_count_kv times head_dim rows, so 1024 rows and 4 heads give 256,
    // even where embedding_length / head_count would say 288. The head count is tested before it
    // is used as a divisor. If the shape is unusable, the stored key_length is next, then the even
    // split of the embedding.
    if (k0 != nullptr && head_count_kv >= 1 && k0->ne[1] % head_count_kv == 0 && k0->ne[1] / head_count_kv >= 1 &&
        k0->ne[1] / head_count_kv <= INT32_MAX) {
        head_dim = static_cast<int32_t>(k0->ne[1] / head_count_kv);
    } else if (key_length >= 1) {
        head_dim = key_length;
    } else {
        head_dim = head_count > 0 ? embedding_length / head_count : 0;
    }
    rope_dims = u32(".rope.dimension_count", head_dim);
    if (rope_dims < 1 || rope_dims > head_dim) rope_dims = head_dim;

    // gemma4 has separate head widths and rotation sizes for its full and sliding-window layers.
    // The widths are settled before the rotation sizes, which are limited by them.
    if (is_gemma4) {
        head_dim_full = u32(".attention.key_length", head_dim);
        head_dim_swa = u32(".attention.key_length_swa", head_dim);
        rope_dims_full = u32(".rope.dimension_count", head_dim_full);
        rope_dims_swa = u32(".rope.dimension_count_swa", head_dim_swa);
        if (head_dim_full < 1) head_dim_full = head_dim;
        if (head_dim_swa < 1) head_dim_swa = head_dim;
        if (rope_dims_full < 1 || rope_dims_full > head_dim_full) rope_dims_full = head_dim_full;
        if (rope_dims_swa < 1 || rope_dims_swa > head_dim_swa) rope_dims_swa = head_dim_swa;
        const int32_t s = u32(".attention.shared_kv_layers", 0);
        // The last s layers share key/value data: 30 blocks with 10 shared give 20 as the first
        // sharing layer. -1 means none, and is also the result when s would cover all the blocks.
        first_shared_kv_layer = s > 0 && s < block_count ? block_count - s : -1;
    }
    if (is_gemma) {
        attn_logit_softcap = f32(".attn_logit_softcapping", 0.0f);
        final_logit_softcap = f32(".final_logit_softcapping", 0.0f);
        sliding_window = u32(".attention.sliding_window", 0);
        // From generation 2 on, the sliding-window layers default to base 10000 whatever the main
        // base is; generation 1 inherits the main one.
        rope_freq_base_swa = f32(".rope.freq_base_swa", gemma_generation >= 2 ? 10000.0f : rope_freq_base);
    }
    is_gpt_oss = arch == "gptoss" || arch == "gpt-oss";
    if (is_gpt_oss) {
        is_moe = true;
        expert_count = u32(".expert_count", 0);
        expert_used_count = u32(".expert_used_count", 0);
        expert_ff_length = u32(".expert_feed_forward_length", feed_forward_length);
        if (expert_ff_length < 1) expert_ff_length = feed_forward_length;
        sliding_window = u32(".attention.sliding_window", 0);
        rope_scaling_factor = f32(".rope.scaling.factor", 0.0f);
        rope_original_context = u32(".rope.scaling.original_context_length", 0);
    }
    if (arch == "deepseek2") {
        is_deepseek2 = true;
        kv_lora_rank = u32(".attention.kv_lora_rank", 0);
        qk_rope_dim = u32(".rope.dimension_count", 0);
        // The key width divides into a rotated and an unrotated part, so 192 with 64 rotated
        // leaves 128. The subtraction runs in 64 bits so that extreme inputs cannot overflow it.
        qk_nope_dim = static_cast<int32_t>(static_cast<int64_t>(key_length) - qk_rope_dim);
        value_length = u32(".attention.value_length", 0);
        leading_dense_block_count = u32(".leading_dense_block_count", 0);
        expert_count = u32(".expert_count", 0);
        expert_used_count = u32(".expert_used_count", 0);
        expert_shared_count = u32(".expert_shared_count", 0);
        expert_ff_length = u32(".expert_feed_forward_length", feed_forward_length);
        if (expert_ff_length < 1) expert_ff_length = feed_forward_length;
        expert_weights_scale = f32(".expert_weights_scale", 1.0f);
        if (expert_weights_scale == 0.0f) expert_weights_scale = 1.0f;
        expert_weights_norm = g.get_bool(arch_key(arch, ".expert_weights_norm"), false);
        rope_scaling_factor = f32(".rope.scaling.factor", 0.0f);
        rope_original_context = u32(".rope.scaling.original_context_length", 0);
        // These three replace the general values computed above, because the compressed key/value
        // path does not follow the shape of a plain attn_k tensor. A missing key_length makes
        // head_dim 0, which the completeness check then refuses.
        head_count_kv = head_count;
        head_dim = key_length;
        rope_dims = qk_rope_dim;
    }
    if (is_qwen35) {
        full_attention_interval = u32(".full_attention_interval", 4);
        if (full_attention_interval < 1) full_attention_interval = 4;
        ssm_conv_kernel = u32(".ssm.conv_kernel", 4);
        ssm_state_size = u32(".ssm.state_size", 128);
        ssm_group_count = u32(".ssm.group_count", 16);
        ssm_inner_size = u32(".ssm.inner_size", 4096);
        const Tensor* sn = g.find_tensor("blk.0.ssm_norm.weight");
        // The width of the norm tensor is the width of one value head, so it takes precedence over
        // the metadata; ssm_a likewise has one entry per value head.
        ssm_v_head_dim = sn != nullptr ? static_cast<int32_t>(std::min<int64_t>(sn->ne[0], INT32_MAX)) : ssm_state_size;
        if (const Tensor* a = g.find_tensor("blk.0.ssm_a"))
            ssm_v_heads = static_cast<int32_t>(std::min<int64_t>(a->ne[0], INT32_MAX));
        else if (ssm_v_head_dim > 0)
            ssm_v_heads = ssm_inner_size / ssm_v_head_dim;
        // A file may leave no value heads; the division below needs at least one.
        if (ssm_v_heads < 1) {
            error = "model: qwen35 ssm value head count must be > 0";
            return false;
        }
        ssm_k_head_dim = ssm_group_count > 0 ? ssm_inner_size / ssm_v_heads : ssm_state_size;
        // The joint projection holds queries, keys and values side by side, so its rows number 2 *
        // ssm_k_dim + ssm_inner_size. With 8192 rows and an inner size of 4096, ssm_k_dim is 2048.
        // Without the tensor the same relation is run the other way from the metadata.
        if (const Tensor* qkv = g.find_tensor("blk.0.attn_qkv.weight")) {
            ssm_conv_channels = static_cast<int32_t>(std::min<int64_t>(qkv->ne[1], INT32_MAX));
            ssm_k_dim = static_cast<int32_t>((static_cast<int64_t>(ssm_conv_channels) - ssm_inner_size) / 2);
        } else {
            const int64_t kd = static_cast<int64_t>(ssm_group_count) * ssm_k_head_dim;
            ssm_k_dim = static_cast<int32_t>(std::clamp<int64_t>(kd, INT32_MIN, INT32_MAX));
            ssm_conv_channels =
                static_cast<int32_t>(std::clamp<int64_t>(2 * kd + ssm_inner_size, INT32_MIN, INT32_MAX));
        }
        // Replaces the first estimate with one that matches the projection: 2048 over 16 groups
        // gives 128.
        if (ssm_group_count > 0) ssm_k_head_dim = ssm_k_dim / ssm_group_count;
        attn_head_count = head_count;
        attn_head_count_kv = head_count_kv;
        attn_head_dim = u32(".attention.key_length", head_dim);
        if (attn_head_dim < 1) attn_head_dim = head_dim;
        attn_rope_dims = u32(".rope.dimension_count", attn_head_dim);
        if (attn_rope_dims < 1 || attn_rope_dims > attn_head_dim) attn_rope_dims = attn_head_dim;
        // The general fields are overwritten so that the shared checks below test the values
        // attention will use.
        head_dim = attn_head_dim;
        rope_dims = attn_rope_dims;
    }
    per_layer_length = u32(".embedding_length_per_layer_input", 0);
    per_layer_token_embd = g.find_tensor("per_layer_token_embd.weight");
    per_layer_model_proj = g.find_tensor("per_layer_model_proj.weight");
    per_layer_proj_norm = g.find_tensor("per_layer_proj_norm.weight");
    // Per-layer embeddings need the length and all three tensors; a zero length is the single sign
    // that the feature is off.
    if (!is_gemma4 || per_layer_length <= 0 || per_layer_token_embd == nullptr || per_layer_model_proj == nullptr ||
        per_layer_proj_norm == nullptr)
        per_layer_length = 0;

    arch_supported = is_supported_arch(arch);
    if (token_embd == nullptr) {
        error = "model: missing token_embd.weight";
        return false;
    }
    const int64_t embd_width = token_embd->ne[0];
    n_vocab = vocab_size = static_cast<int32_t>(std::min<int64_t>(token_embd->ne[1], INT32_MAX));
    if (embedding_length == 0) embedding_length = static_cast<int32_t>(std::min<int64_t>(embd_width, INT32_MAX));

    if (arch_supported) {
        if (block_count < 1 || embedding_length < 1 || head_count < 1 || head_dim < 1 || feed_forward_length < 1 ||
            n_vocab < 1) {
            error = "model: incomplete hyperparameters for arch '" + arch + "'";
            return false;
        }
        // Rows of the embedding table are read as vectors of embedding_length floats, so a
        // mismatch would misplace the tokens.
        if (static_cast<int32_t>(embd_width) != embedding_length) {
            error = "model: token_embd width (" + std::to_string(embd_width) + ") != embedding_length (" +
                    std::to_string(embedding_length) + ")";
            return false;
        }
        if (head_count_kv < 1) {
            error = "model: head_count_kv must be > 0 for arch '" + arch + "'";
            return false;
        }
        // Written as a negated comparison so that NaN fails too.
        if (!(rope_freq_base > 0.0f)) {
            error = "model: rope.freq_base must be > 0";
            return false;
        }
        if (is_gemma && !(rope_freq_base_swa > 0.0f)) {
            error = "model: rope.freq_base_swa must be > 0";
            return false;
        }
        if ((is_gemma || is_gpt_oss || is_qwen35) && rope_dims_invalid(rope_dims, head_dim)) {
            error = "model: rope.dimension_count (" + std::to_string(rope_dims) +
                    ") must be even and in (0, head_dim=" + std::to_string(head_dim) + "] for NEOX-layout arch '" +
                    arch + "'";
            return false;
        }
        if (is_gemma4 &&
            (rope_dims_invalid(rope_dims_full, head_dim_full) || rope_dims_invalid(rope_dims_swa, head_dim_swa))) {
            error = "model: gemma4 per-layer rope dimension_count must be even and in (0, head_dim] (full/swa)";
            return false;
        }
    }
    // An explicit request is taken unclamped. Otherwise the trained length is capped at 8192, so
    // 131072 gives 8192, and a file without one gives 2048.
    if (requested_ctx > 0) {
        n_ctx = requested_ctx;
    } else {
        const int32_t c = context_length > 0 ? context_length : 2048;
        n_ctx = std::min(c, 8192);
    }
    // The long table applies once the chosen context exceeds the original one: 4096 with n_ctx
    // 8192 selects it, while n_ctx 4096 keeps the short table. This is why n_ctx must be settled
    // first.
    const bool long_table = rope_original_context > 0 && rope_original_context < n_ctx;
    const Tensor* rf = g.find_tensor(long_table ? "rope_factors_long.weight" : "rope_factors_short.weight");
    // The table must cover every rotated pair of any layer.
    const int32_t widest = std::max({head_dim, head_dim_full, head_dim_swa, 2});
    rope_factors = rf != nullptr && rf->type == TYPE_F32 ? f32_values(*rf, widest / 2) : nullptr;
    return true;
}

}  // namespace kstv_llm
