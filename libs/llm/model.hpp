// The model graph over a parsed file: architecture, hyperparameters, bound weights, caches and
// working buffers, and the forward passes that turn token ids into next-token logits.
//
// Weights are never copied: each is a pointer to a Tensor record of the mapped file (or to a row
// view of one, kept in `views`). Every array the Model allocates is sized once at load from the
// hyperparameters and n_ctx, with sizes computed in 64-bit arithmetic and refused when they do
// not fit in memory. A Model serves one evaluation at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "activations.hpp"
#include "gguf_reader.hpp"

namespace kstv_llm {

class Backend;

// The scratch of the batched products, kept from one product to the next. It belongs to the
// model and goes with it: per-thread buffers would outlive the model on the long-lived threads
// that load, run and free models one after another.
struct ProductScratch {
    struct Block {
        int job;
        int32_t r0, nr;
    };
    std::vector<Block> panel_order;                // the blocks of rows of one panel pass
    std::vector<std::vector<float>> panel_rows;    // decoded rows, one buffer per worker slot
};

// The weights and per-layer facts of one decoder layer. Pointers are null when not bound.
struct LayerWeights {
    const Tensor* attn_norm = nullptr;
    const Tensor* attn_q = nullptr;
    const Tensor* attn_k = nullptr;
    const Tensor* attn_v = nullptr;
    const Tensor* attn_output = nullptr;
    const Tensor* attn_q_norm = nullptr;
    const Tensor* attn_k_norm = nullptr;
    const Tensor* post_attention_norm = nullptr;
    const Tensor* ffn_norm = nullptr;
    const Tensor* ffn_gate = nullptr;
    const Tensor* ffn_up = nullptr;
    const Tensor* ffn_down = nullptr;
    const Tensor* post_ffw_norm = nullptr;
    const Tensor* inp_gate = nullptr;
    const Tensor* proj = nullptr;
    const Tensor* post_norm = nullptr;
    const Tensor* layer_output_scale = nullptr;
    int32_t head_dim = 0;
    int32_t rope_dims = 0;
    const Tensor* rope_freqs = nullptr;
    const Tensor* ffn_gate_inp = nullptr;
    const Tensor* ffn_gate_inp_bias = nullptr;
    const Tensor* ffn_gate_exps = nullptr;
    const Tensor* ffn_up_exps = nullptr;
    const Tensor* ffn_down_exps = nullptr;
    const Tensor* ffn_gate_exps_bias = nullptr;
    const Tensor* ffn_up_exps_bias = nullptr;
    const Tensor* ffn_down_exps_bias = nullptr;
    const Tensor* ffn_gate_shexp = nullptr;
    const Tensor* ffn_up_shexp = nullptr;
    const Tensor* ffn_down_shexp = nullptr;
    const Tensor* attn_kv_a_mqa = nullptr;
    const Tensor* attn_kv_a_norm = nullptr;
    const Tensor* attn_kv_b = nullptr;
    const Tensor* attn_q_bias = nullptr;
    const Tensor* attn_k_bias = nullptr;
    const Tensor* attn_v_bias = nullptr;
    const Tensor* attn_output_bias = nullptr;
    const Tensor* attn_sinks = nullptr;
    bool sliding_window = false;
    int32_t kv_source_layer = -1;
    bool recurrent = false;
    const Tensor* attn_qkv = nullptr;
    const Tensor* attn_gate = nullptr;
    const Tensor* ssm_alpha = nullptr;
    const Tensor* ssm_beta = nullptr;
    const Tensor* ssm_conv1d = nullptr;
    const Tensor* ssm_a = nullptr;
    const Tensor* ssm_dt = nullptr;
    const Tensor* ssm_norm = nullptr;
    const Tensor* ssm_out = nullptr;
    bool gated_query = false;
};

// Expert counts and head sizes past these are refused at load.
inline constexpr int32_t kMaxExperts = 256;
inline constexpr int32_t kMaxGptOssChosen = 64;
inline constexpr int32_t kMaxDeepseekChosen = 256;
inline constexpr int32_t kMaxValueHeadDim = 256;
// Tokens per prefill chunk.
inline constexpr int32_t kPrefillChunk = 128;
// Distinct tokens the embedding cache keeps.
inline constexpr size_t kEmbeddingCacheTokens = 4096;

class Model {
public:
    // Fills the model; true on success with error emptied, false with a "model: " message.
    // requested_ctx 0 means the model's own context. Keeps both pointers, owns neither.
    bool load(GGUFModel* gguf, Backend* backend, int32_t requested_ctx, std::string& error);
    // Empties the cache and zeroes the recurrent states: the next evaluation starts at 0.
    void reset();
    // Logits of the last id after evaluating ids at n_past, n_past + 1, ...; null when the
    // model cannot run, the list is empty or the ids do not fit. Lists of two or more ids go
    // through prefill in chunks of 128.
    const float* eval(const std::vector<int32_t>& ids);
    // T tokens at pos0.. through all layers (layer-major); logits of the last when asked.
    void prefill(const int32_t* tokens, int32_t T, int32_t pos0, bool want_logits);

    // One decoder layer for one token (every architecture but deepseek2 and qwen35).
    void forward_layer(int32_t layer, float* x, int32_t pos, const float* per_layer_input);
    // Normalised dense SiLU-gated feed-forward with the residual add.
    void ffn_swiglu(const LayerWeights& layer, float* x);
    // act_buf = gelu_tanh(gate_buf)·up_buf over F elements, in slices spread over the pool.
    void gelu_gate(int32_t F);
    void ffn_swiglu_batch(const LayerWeights& layer, float* X, int32_t T);
    // Row `row` of t as n floats (a row outside the tensor gives zeros).
    void fill_row(const Tensor& t, int32_t row, float* out, int32_t n);

    // Mixture of experts: gpt-oss single and batch, deepseek2 with shared experts.
    void moe_ffn(const LayerWeights& layer, const float* xb, float* out);
    void moe_ffn_batch(const LayerWeights& layer, const float* XB, float* OUT, int32_t T);
    void ffn_moe_shared(const LayerWeights& layer, const float* xb, float* out);
    // gemma4 per-layer inputs of one token / a chunk.
    void compute_per_layer_inputs(int32_t token, const float* x);
    void compute_per_layer_inputs_batch(const int32_t* tokens, int32_t T, const float* X);
    // deepseek2 latent-attention layer for one token.
    void forward_layer_mla(int32_t layer, float* x, int32_t pos);
    void forward_layer_mla_seq(int32_t layer, float* x, int32_t count, int32_t start_pos);
    // qwen35 full-attention and recurrent layers.
    void forward_attn_qwen35(int32_t layer, float* x, int32_t pos);
    void forward_ssm_qwen35(int32_t layer, float* x);
    void forward_ssm_qwen35_batch(int32_t layer, float* X, int32_t T);

    // The tensor "blk.<layer>.<suffix>"; "attn_output*" falls back to "attn_out*".
    const Tensor* layer_tensor(int32_t layer, const char* suffix) const;
    // Rows [first_row, first_row + rows) of parent as a new record in `views`; null when the
    // type has no blocks, the row width is not whole blocks, or the rows lie outside parent.
    const Tensor* make_row_view(int32_t layer, const Tensor& parent, int64_t first_row, int64_t rows,
                                const char* name);

    // RMS normalisation with an optional f32 weight of n values (ones when absent). A weight
    // that is not f32 or holds fewer than n values yields NaN outputs instead of a read past it.
    void norm(const Tensor* weight, const float* in, float* out, int32_t n);
    // A new K and V row of Hkv heads of D floats, before rotation: biases, the K heads' norm,
    // and gemma4's unit-weight norm of the V heads.
    void finish_kv(const LayerWeights& L, float* k, float* v, int32_t Hkv, int32_t D);
    void norm_rows(const Tensor* weight, const float* in, float* out, int32_t rows, int32_t n);
    // NEOX rotation of the pairs (e, e + head_dim/2) for e < rot_dims/2 (all pairs when
    // rot_dims ≤ 0 or > head_dim), with optional frequency factors and a magnitude scale.
    void rope_neox(float* x, int32_t heads, int32_t head_dim, int32_t rot_dims, int32_t pos, float base,
                   const float* freq_factors, float mscale);
    // NEOX rotation with YaRN context extension (on when rope_scaling_factor > 1 and
    // rope_original_context > 0).
    void rope_yarn(float* x, int32_t heads, int32_t head_dim, int32_t rot_dims, int32_t pos, float base);
    // out[t·n_out + r] = row r of W · token t of X (X token-major, n_tokens rows of n_in).
    void project_rows(float* out, const Tensor& W, const float* X, int32_t n_in, int32_t n_out, int32_t n_tokens);
    // One output of project_rows_set.
    struct Projection {
        float* out;
        const Tensor* W;
        int32_t n_out;
    };
    // project_rows for each of count weights over the same tokens, with the same results; where
    // it can, the tokens are laid out once and the rows of all the weights share the pool's
    // workers in one pass.
    void project_rows_set(const Projection* set, int count, const float* X, int32_t n_in, int32_t n_tokens);
    // The dense feed-forward of T tokens (normalised rows XB, results to OUT, token-major) with
    // the gate, up and down products in the panel form and the gate and up results kept in its
    // token layout, so that the down product needs no packing; the results of project_rows_set
    // and project_rows. False, with nothing done, when a weight cannot run in that form.
    bool ffn_panels(const LayerWeights& L, const float* XB, float* OUT, int32_t T);
    // X[i] += Y[i] over rows·n values, the rows spread over the pool.
    void add_rows(float* X, const float* Y, int32_t rows, int32_t n);

    // Bytes the caches and buffers may take; 0 means a quarter of the machine's memory.
    uint64_t memory_limit = 0;

    // Hyperparameters.
    int32_t vocab_size = 0;
    int32_t n_ctx = 0;
    bool arch_supported = false;
    std::string unsupported_reason;
    const float* rope_factors = nullptr;
    GGUFModel* gguf = nullptr;
    Backend* backend = nullptr;
    std::string arch;
    int32_t block_count = 0;
    int32_t embedding_length = 0;
    int32_t head_count = 0;
    int32_t head_count_kv = 0;
    int32_t head_dim = 0;
    int32_t feed_forward_length = 0;
    int32_t n_vocab = 0;
    int32_t context_length = 0;
    int32_t rope_dims = 0;
    float rms_epsilon = 1e-5f;
    float rope_freq_base = 10000.0f;
    bool is_gemma = false;
    bool is_moe = false;
    int32_t expert_count = 0;
    int32_t expert_used_count = 0;
    int32_t expert_ff_length = 0;
    bool is_gpt_oss = false;
    bool rope_neox_layout = false;
    bool is_deepseek2 = false;
    int32_t kv_lora_rank = 0;
    int32_t qk_nope_dim = 0;
    int32_t qk_rope_dim = 0;
    int32_t value_length = 0;
    int32_t leading_dense_block_count = 0;
    int32_t expert_shared_count = 0;
    float expert_weights_scale = 1.0f;
    bool expert_weights_norm = false;
    float rope_scaling_factor = 0.0f;
    int32_t rope_original_context = 0;
    float rope_attn_factor = 1.0f;
    int32_t gemma_generation = 0;
    float rope_freq_base_swa = 10000.0f;
    int32_t sliding_window = 0;
    float attn_logit_softcap = 0.0f;
    float final_logit_softcap = 0.0f;
    bool is_gemma4 = false;
    int32_t per_layer_length = 0;
    int32_t head_dim_swa = 0;
    int32_t head_dim_full = 0;
    int32_t rope_dims_swa = 0;
    int32_t rope_dims_full = 0;
    int32_t first_shared_kv_layer = -1;
    bool is_qwen35 = false;
    int32_t full_attention_interval = 4;
    int32_t ssm_conv_kernel = 4;
    int32_t ssm_state_size = 128;
    int32_t ssm_v_heads = 32;
    int32_t ssm_group_count = 16;
    int32_t ssm_k_head_dim = 128;
    int32_t ssm_v_head_dim = 128;
    int32_t ssm_k_dim = 2048;
    int32_t ssm_inner_size = 4096;
    int32_t ssm_conv_channels = 8192;
    int32_t attn_head_dim = 256;
    int32_t attn_head_count = 16;
    int32_t attn_head_count_kv = 4;
    int32_t attn_rope_dims = 64;

    // Weights, caches and buffers.
    std::vector<LayerWeights> layers;
    std::deque<Tensor> views;
    const Tensor* token_embd = nullptr;
    const Tensor* output_norm = nullptr;
    const Tensor* output = nullptr;
    const Tensor* per_layer_token_embd = nullptr;
    const Tensor* per_layer_model_proj = nullptr;
    const Tensor* per_layer_proj_norm = nullptr;
    std::vector<float> ple_inputs, ple_token_rows, ple_proj, ple_gate, ple_out;
    std::vector<std::vector<float>> k_cache, v_cache;
    int32_t n_past = 0;
    std::vector<std::vector<float>> ssm_state, conv_state;
    std::vector<float> x_buf, xb_buf, norm_weight_buf, q_buf, k_buf, v_buf, mla_kv_a_buf, mla_kv_buf, attn_out_buf,
        score_buf, attn_proj_buf, gate_buf, up_buf, act_buf, ffn_out_buf, logits, router_buf, expert_gate_buf,
        expert_up_buf, expert_act_buf, expert_out_buf, moe_out_buf, ssm_qkv_buf, ssm_z_buf, ssm_ab_buf,
        ssm_core_buf, ssm_out_buf;

    // Batch arrays of the prefill (token-major), grown to the largest chunk.
    std::vector<float> batch_scratch;
    // The tokens of the batched products packed into groups, kept between products.
    std::vector<float> panel_tokens;
    ProductScratch product_scratch;
    std::vector<float> bx, bxb, bq, bk, bv, battn, bproj, bgate, bup, bact, bout, bple;
    std::vector<float> bmoe_logits, bmoe_in, bmoe_gate, bmoe_up, bmoe_out, bmoe_assign;
    std::vector<int32_t> bmoe_index;
    std::vector<float> bmoe_weight;
    // One attention score buffer per pool worker, n_ctx floats each.
    std::vector<float> attn_scratch;
    // The prefill's keys laid out element-major per KV head (grown to the longest context used).
    std::vector<float> bkeys;
    std::unordered_map<int32_t, size_t> embedding_cache;
    std::vector<float> embedding_rows;
    // Layer and position of the running feed-forward, for the "moe_topk" trace.
    int32_t trace_layer = 0;
    int32_t trace_pos = 0;

private:
    bool load_hparams(int32_t requested_ctx, std::string& error);
    bool bind_weights(std::string& error);
    bool allocate_state(std::string& error);
    void scan_weight_types();
    void forward_layer_batch(int32_t layer, float* X, int32_t T, int32_t pos0);
    void forward_attn_qwen35_batch(int32_t layer, float* X, int32_t T, int32_t pos0);
    // Attention of T query rows at pos0.. over a layer's caches, on the backend's pool.
    void attend_rows(const float* Q, float* OUT, int32_t T, int32_t pos0, int32_t H, int32_t Hkv, int32_t D,
                     const std::vector<float>& K, const std::vector<float>& V, int32_t window, float scale,
                     float softcap, const Tensor* sinks);
};

bool is_gemma_family(const std::string& arch);
int32_t gemma_generation_of(const std::string& arch);
bool is_supported_arch(const std::string& arch);
std::string arch_key(const std::string& arch, const char* suffix);
bool rope_dims_invalid(int32_t dims, int32_t head_dim);
bool is_global_weight_name(const std::string& name);
void append_listed_name(std::string& list, const char* name, bool skip);

// Load checks: norm weights stored as f32; head shapes, expert limits, shared-cache pairing and
// the lengths of tensors read directly as floats. False with a "model: " message.
bool check_norm_weight_types(const GGUFModel& gguf, std::string& error);
bool check_layer_shapes(const Model& model, std::string& error);

// The values of an f32 tensor holding at least n of them; null when the type or the length does
// not fit (or the data is not aligned for float reads).
const float* f32_values(const Tensor& t, int64_t n);
// x[i] += b[i] for an f32 or f16 bias of at least n values; anything else changes nothing.
void add_bias(float* x, const Tensor* b, int32_t n);
// Attention of one query head over n cache rows starting at row s (row stride `stride` floats,
// head offset `offset`): scores into `scores`, weighted values into out (D floats).
void attend_head(const float* q, const float* K, const float* V, int32_t stride, int32_t offset, int32_t D,
                 int32_t s, int32_t n, float scale, float softcap, const float* sink, float* scores, float* out,
                 Backend& backend);
// The n scaled scores into attention weights, in place: soft-cap, then softmax (or the sink's
// normalisation).
void attend_weights(int32_t n, float softcap, const float* sink, float* scores, Backend& backend);
// The rest of attend_head once `scores` holds the n scaled scores: attend_weights and the
// weighted sum of the value rows into out.
void attend_finish(const float* V, int32_t stride, int32_t offset, int32_t D, int32_t s, int32_t n, float softcap,
                   const float* sink, float* scores, float* out, Backend& backend);
// out[d] = Σj w[j]·V[s + j][offset + d] for d < D, each sum from zero in increasing j (the
// same float steps on every processor; eight d side by side with AVX2).
void weighted_values(const float* V, int32_t stride, int32_t offset, int32_t D, int32_t s, int32_t n, const float* w,
                     float* out);
// The scores of G query heads (q: G heads of D floats, back to back) that share one KV head:
// scores[h·n + j] = scale·Σd q[h·D + d]·K[s + j][offset + d], each sum in increasing d with the
// same float steps as attend_head. qt is scratch of 8·D floats. Heads run side by side in the
// lanes of a vector when the processor has AVX2.
void group_scores(const float* q, int32_t G, const float* K, int32_t stride, int32_t offset, int32_t D, int32_t s,
                  int32_t n, float scale, float* scores, float* qt);

}  // namespace kstv_llm
