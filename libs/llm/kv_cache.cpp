// Caches, recurrent states and working buffers of a loaded model, and the weight-type scan.
//
// Every size is computed in 64-bit arithmetic with overflow checks, and the whole is refused
// when it exceeds the machine's physical memory, before anything is allocated.
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "backend.hpp"
#include "model.hpp"
#include "tensor_types.hpp"

namespace kstv_llm {

namespace {

// Sums element counts of float arrays; `ok` clears on overflow.
struct SizePlan {
    uint64_t total = 0;
    bool ok = true;

    // Multiplies the factors left to right, counting a negative one as zero, and divides before
    // each multiplication so that an overflow is seen before it happens. The test for zero keeps
    // that division valid. For {4096, 128, 8} the result is 4194304 floats, or 16 MiB. Once
    // cleared, ok is not set again, so the caller can build the whole plan and look at it once.
    uint64_t mul(std::initializer_list<int64_t> factors) {
        uint64_t r = 1;
        for (int64_t f : factors) {
            if (f < 0) f = 0;
            if (f != 0 && r > std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(f)) {
                ok = false;
                return 0;
            }
            r *= static_cast<uint64_t>(f);
        }
        return r;
    }
    // Returns n unchanged so that the caller can store a layer's own size in the same expression
    // that adds it to the total.
    uint64_t add(uint64_t n) {
        if (total > std::numeric_limits<uint64_t>::max() / 4 - n) ok = false;
        else total += n;
        return n;
    }
};

// When sysconf cannot report the memory, 16 GiB is assumed, so the caller still has a finite
// limit.
uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return 1ull << 34;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

}  // namespace

// Works in two phases: the sizes are summed into the plan and checked against the limit, and only
// then are the vectors filled from the same values. A buffer whose size changes in one phase has
// to change in the other too. If an allocation fails halfway, the vectors already filled keep
// their new sizes.
bool Model::allocate_state(std::string& error) {
    SizePlan plan;
    const size_t L = layers.size();
    std::vector<uint64_t> k_sizes(L, 0), v_sizes(L, 0), ssm_sizes(L, 0), conv_sizes(L, 0);
    // The working buffers are shared by all layers, so dmax grows to the widest head found and is
    // not left at the model-wide value.
    int64_t dmax = head_dim;
    for (size_t i = 0; i < L; ++i) {
        const LayerWeights& lw = layers[i];
        // A recurrent layer carries fixed-size states that do not depend on n_ctx. It gets no key
        // or value cache, and its head size does not count towards dmax.
        if (is_qwen35 && lw.recurrent) {
            ssm_sizes[i] = plan.add(plan.mul({ssm_v_head_dim, ssm_k_head_dim, ssm_v_heads}));
            conv_sizes[i] = plan.add(plan.mul({ssm_conv_channels, ssm_conv_kernel}));
            continue;
        }
        const int64_t D = lw.head_dim > 0 ? lw.head_dim : head_dim;
        // A layer that names a source layer keeps sizes of zero here, so its own cache entries end
        // up as empty vectors. Its head size still counts towards dmax.
        if (lw.kv_source_layer < 0) {
            k_sizes[i] = plan.add(plan.mul({n_ctx, D, head_count_kv}));
            // In deepseek2 the value width differs from the key width, and forward_layer_mla steps
            // through the value rows by head_count * value_length.
            v_sizes[i] = plan.add(is_deepseek2 ? plan.mul({n_ctx, value_length, head_count})
                                               : plan.mul({n_ctx, D, head_count_kv}));
        }
        dmax = std::max(dmax, D);
    }
    const int64_t E = embedding_length, F = feed_forward_length;
    int64_t q_len = dmax * head_count;
    if (is_qwen35) q_len = std::max<int64_t>(q_len, 2 * static_cast<int64_t>(attn_head_count) * attn_head_dim);
    // This matches forward_layer_mla, where each head's query is a plain part of qk_nope_dim
    // followed by a rotary part of qk_rope_dim.
    if (is_deepseek2) q_len = std::max<int64_t>(q_len, static_cast<int64_t>(head_count) * (qk_nope_dim + qk_rope_dim));
    const int64_t kv_len = dmax * head_count_kv;
    const int64_t attn_len = std::max<int64_t>(dmax * head_count, is_deepseek2 ? int64_t{value_length} * head_count : 0);
    int64_t expert_len = 0;
    if (is_moe) expert_len = expert_ff_length > 0 ? expert_ff_length : F;
    // For deepseek2 this replaces the value chosen above, and the width covers the shared experts
    // taken together: a length of 1408 with 2 shared experts gives 2816. A shared count of zero
    // still leaves room for one expert.
    if (is_deepseek2)
        expert_len = std::max<int64_t>(expert_ff_length, int64_t{expert_ff_length} * std::max(1, expert_shared_count));
    const int64_t ple = static_cast<int64_t>(block_count) * per_layer_length;
    const int64_t widths[] = {E, q_len, kv_len, attn_len, F, expert_len, ssm_conv_channels, ssm_inner_size,
                              int64_t{n_vocab}, ple};
    // Every per-token width is an int in the kernels.
    for (int64_t w : widths)
        if (w > std::numeric_limits<int32_t>::max()) plan.ok = false;
    const int threads = std::max(1, backend->n_threads());
    // Single-token buffers, the prefill's chunk arrays and one score buffer per worker.
    plan.add(plan.mul({E, 8}));
    // The single factor of 1 sends the sum through mul, which turns a negative sum into zero.
    plan.add(plan.mul({q_len + 2 * kv_len + attn_len + 4 * F + n_ctx + n_vocab + 4 * expert_len, 1}));
    plan.add(plan.mul({kPrefillChunk, 4 * E + q_len + 2 * kv_len + attn_len + 3 * std::max(F, expert_len) + ple}));
    // Per worker: the scores of the query heads sharing one KV head, and a transposed query.
    const int64_t group = std::max<int64_t>(1, head_count / std::max(1, head_count_kv));
    // With 32 query heads, 8 KV heads, n_ctx 4096 and dmax 128, a group is 4 heads and a slot is 4
    // * 4096 + 8 * 128 = 17408 floats. The same value sizes attn_scratch below, so the plan and
    // the allocation agree.
    const int64_t scratch_slot = static_cast<int64_t>(plan.mul({group, n_ctx})) + 8 * dmax;
    plan.add(plan.mul({threads, scratch_slot}));
    if (is_qwen35) plan.add(plan.mul({kPrefillChunk, 2 * int64_t{ssm_conv_channels} + 2 * ssm_inner_size}));
    // An explicit memory_limit wins; otherwise a quarter of physical memory is allowed. The limit
    // is divided down to floats instead of multiplying the total up to bytes: 16 GiB of memory
    // gives 4 GiB, or 1073741824 floats.
    const uint64_t limit = memory_limit != 0 ? memory_limit : physical_memory() / 4;
    if (!plan.ok || plan.total > limit / sizeof(float)) {
        error = "model: caches and buffers for n_ctx " + std::to_string(n_ctx) + " do not fit in memory";
        return false;
    }
    try {
        k_cache.assign(L, {});
        v_cache.assign(L, {});
        if (is_qwen35) {
            ssm_state.assign(L, {});
            conv_state.assign(L, {});
        }
        for (size_t i = 0; i < L; ++i) {
            // assign sets every element, so a repeated call leaves no values from an earlier run.
            // A size of zero gives an empty vector.
            k_cache[i].assign(k_sizes[i], 0.0f);
            v_cache[i].assign(v_sizes[i], 0.0f);
            if (is_qwen35) {
                ssm_state[i].assign(ssm_sizes[i], 0.0f);
                conv_state[i].assign(conv_sizes[i], 0.0f);
            }
        }
        auto zero = [](std::vector<float>& v, int64_t n) { v.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), 0.0f); };
        zero(x_buf, E);
        zero(xb_buf, E);
        zero(norm_weight_buf, E);
        zero(q_buf, q_len);
        zero(k_buf, kv_len);
        zero(v_buf, kv_len);
        zero(attn_out_buf, attn_len);
        // One score per context position is enough here, because forward_layer_mla handles one
        // head at a time and reuses the buffer.
        zero(score_buf, n_ctx);
        zero(attn_proj_buf, E);
        zero(gate_buf, F);
        zero(up_buf, F);
        zero(act_buf, F);
        zero(ffn_out_buf, E);
        zero(logits, n_vocab);
        if (is_moe || is_deepseek2) {
            zero(router_buf, std::max(1, expert_count));
            zero(expert_gate_buf, expert_len);
            zero(expert_up_buf, expert_len);
            zero(expert_act_buf, expert_len);
            zero(expert_out_buf, E);
            zero(moe_out_buf, E);
        }
        if (is_deepseek2) {
            // Holds the latent vector with the shared rotary key directly behind it, the layout in
            // which forward_layer_mla splits it.
            zero(mla_kv_a_buf, int64_t{qk_rope_dim} + kv_lora_rank);
            zero(mla_kv_buf, (int64_t{value_length} + qk_nope_dim) * head_count);
        }
        if (is_qwen35) {
            zero(ssm_qkv_buf, ssm_conv_channels);
            zero(ssm_z_buf, ssm_inner_size);
            zero(ssm_core_buf, ssm_inner_size);
            zero(ssm_ab_buf, ssm_v_heads);
            zero(ssm_out_buf, E);
        }
        if (per_layer_length > 0) {
            zero(ple_inputs, ple);
            zero(ple_token_rows, ple);
            zero(ple_proj, ple);
            zero(ple_gate, per_layer_length);
            zero(ple_out, E);
        }
        zero(attn_scratch, static_cast<int64_t>(threads) * scratch_slot);
    } catch (const std::bad_alloc&) {
        error = "model: cannot allocate caches and buffers for n_ctx " + std::to_string(n_ctx);
        return false;
    }
    return true;
}

// Stops at the first tensor that cannot be used and records the reason on the model instead of
// returning an error. The export layer later refuses generation with that text.
void Model::scan_weight_types() {
    for (const Tensor& t : gguf->tensors) {
        // Tensors outside the blocks and the known global names are passed over, so an unusual
        // type there does not disable the model.
        if (t.name.rfind("blk.", 0) != 0 && !is_global_weight_name(t.name)) continue;
        const TensorTypeInfo info = tensor_type_info(t.type);
        if (!type_has_kernel(t.type)) {
            arch_supported = false;
            unsupported_reason = std::string("weight quantization '") + gguf_type_info(static_cast<uint32_t>(t.type)).name +
                                 "' (tensor " + t.name + ") has no dequant kernel yet";
            return;
        }
        // A row has to consist of whole blocks: 100 columns with a block of 32 leave a remainder
        // of 4 and are refused. Testing block_elems first avoids a modulo by zero.
        if (type_is_quantized(t.type) && info.block_elems >= 1 && t.ne[0] % info.block_elems != 0) {
            arch_supported = false;
            unsupported_reason = "tensor " + t.name + " has " + std::to_string(t.ne[0]) +
                                 " columns, not a multiple of the '" + info.name + "' block size (" +
                                 std::to_string(info.block_elems) + ")";
            return;
        }
    }
}

// The recurrent states have no position index, so old content would leak into the next sequence
// unless it is zeroed. The key and value caches can stay as they are: attention at position p
// reads rows 0 to p, and these are rewritten as the new sequence advances.
void Model::reset() {
    n_past = 0;
    for (auto& s : ssm_state) std::fill(s.begin(), s.end(), 0.0f);
    for (auto& s : conv_state) std::fill(s.begin(), s.end(), 0.0f);
}

}  // namespace kstv_llm
