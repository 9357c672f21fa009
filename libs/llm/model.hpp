// The model graph over a parsed file: hyperparameters, the helpers the forward passes share,
// and the cache position.
//
// This first form loads the facts the interface reports (context size, runnability) and checks
// the norm weights; the architectures, weights and forward passes extend it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gguf_reader.hpp"

namespace kstv_llm {

class Backend;

class Model {
public:
    // Fills the model; true on success with error emptied, false with a "model: " message.
    // requested_ctx 0 means the model's own context. Keeps both pointers, owns neither.
    bool load(GGUFModel* gguf, Backend* backend, int32_t requested_ctx, std::string& error);
    // Empties the cache: the next evaluation starts at position 0.
    void reset();
    // Logits of the last id after evaluating ids at n_past, n_past + 1, ...; null when the
    // model cannot run, the list is empty or the ids do not fit.
    const float* eval(const std::vector<int32_t>& ids);

    // RMS normalisation with an optional f32 weight of n values (ones when absent). A weight
    // that is not f32 or holds fewer than n values yields NaN outputs instead of a read past it.
    void norm(const Tensor* weight, const float* in, float* out, int32_t n);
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

    GGUFModel* gguf = nullptr;
    Backend* backend = nullptr;
    std::string arch;
    int32_t vocab_size = 0;
    int32_t n_ctx = 0;
    int32_t context_length = 0;
    int32_t embedding_length = 0;
    float rms_epsilon = 1e-5f;
    float rope_scaling_factor = 0.0f;
    int32_t rope_original_context = 0;
    bool arch_supported = false;
    std::string unsupported_reason;
    int32_t n_past = 0;

    std::vector<float> norm_weight_buf;
    std::vector<float> batch_scratch;
};

// The values of an f32 tensor holding at least n of them; null when the type or the length does
// not fit (or the data is not aligned for float reads).
const float* f32_values(const Tensor& t, int64_t n);

}  // namespace kstv_llm
