// gemma4 per-layer inputs: a looked-up part from a second embedding table and a part projected
// from the token's input embedding, one vector per layer.
#include <cmath>

#include "backend.hpp"
#include "model.hpp"

namespace kstv_llm {

// Fills ple_inputs with per_layer_length floats for each layer, layer after layer, for one token
// or, in the batch version, token after token. The table row is scaled by sqrt(P) and the
// projection of x by 1/sqrt(E). Each layer's slice of the projection is then normalised before the
// two are added and scaled by about 1/sqrt(2). The single-token version works in the member
// buffers ple_token_rows and ple_proj, the batch version in local vectors. Both leave their result
// in the same ple_inputs, so each call overwrites the previous one.
void Model::compute_per_layer_inputs(int32_t token, const float* x) {
    const int32_t P = per_layer_length, Lc = block_count, E = embedding_length;
    const int32_t LP = Lc * P;
    if (token >= 0 && token < n_vocab) fill_row(*per_layer_token_embd, token, ple_token_rows.data(), LP);
    else std::fill(ple_token_rows.begin(), ple_token_rows.end(), 0.0f);
    const float sp = std::sqrt(static_cast<float>(P));
    for (int32_t i = 0; i < LP; ++i) ple_token_rows[static_cast<size_t>(i)] *= sp;
    backend->mat_mul(ple_proj.data(), *per_layer_model_proj, x, E, LP);
    const float inv = 1.0f / std::sqrt(static_cast<float>(E));
    for (int32_t i = 0; i < LP; ++i) ple_proj[static_cast<size_t>(i)] *= inv;
    for (int32_t l = 0; l < Lc; ++l) {
        float* v = ple_proj.data() + static_cast<size_t>(l) * P;
        norm(per_layer_proj_norm, v, v, P);
    }
    for (int32_t i = 0; i < LP; ++i)
        ple_inputs[static_cast<size_t>(i)] =
            (ple_proj[static_cast<size_t>(i)] + ple_token_rows[static_cast<size_t>(i)]) * 0.70710677f;
}

void Model::compute_per_layer_inputs_batch(const int32_t* tokens, int32_t T, const float* X) {
    const int32_t P = per_layer_length, Lc = block_count, E = embedding_length;
    const int64_t LP = static_cast<int64_t>(Lc) * P, n = LP * T;
    std::vector<float> rows(static_cast<size_t>(n)), proj(static_cast<size_t>(n));
    const float sp = std::sqrt(static_cast<float>(P));
    for (int32_t t = 0; t < T; ++t) {
        float* r = rows.data() + static_cast<size_t>(t) * LP;
        if (tokens[t] >= 0 && tokens[t] < n_vocab) fill_row(*per_layer_token_embd, tokens[t], r, static_cast<int32_t>(LP));
        else std::fill(r, r + LP, 0.0f);
        for (int64_t i = 0; i < LP; ++i) r[i] *= sp;
    }
    project_rows(proj.data(), *per_layer_model_proj, X, E, static_cast<int32_t>(LP), T);
    const float inv = 1.0f / std::sqrt(static_cast<float>(E));
    for (float& v : proj) v *= inv;
    // Views the buffer as Lc * T rows of P floats, so each layer of each token is normalised
    // separately, as in the single-token loop.
    norm_rows(per_layer_proj_norm, proj.data(), proj.data(), Lc * T, P);
    // The buffer grows but is not shrunk here: after a smaller batch only the first n floats are
    // current.
    if (ple_inputs.size() < static_cast<size_t>(n)) ple_inputs.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        ple_inputs[static_cast<size_t>(i)] = (proj[static_cast<size_t>(i)] + rows[static_cast<size_t>(i)]) * 0.70710677f;
}

}  // namespace kstv_llm
