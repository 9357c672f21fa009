// Model::load: hyperparameters, then weights, caches and buffers, then the weight-type scan.
#include "model.hpp"

namespace kstv_llm {

// Stops at the first failing step and leaves its reason in error; gguf and backend stay assigned
// even then. Hyperparameters are loaded before the weights are bound.
bool Model::load(GGUFModel* file, Backend* compute, int32_t requested_ctx, std::string& error) {
    error.clear();
    if (file == nullptr) {
        error = "model: null GGUFModel";
        return false;
    }
    if (compute == nullptr) {
        error = "model: null Backend";
        return false;
    }
    gguf = file;
    backend = compute;
    if (!check_norm_weight_types(*gguf, error)) return false;
    if (!load_hparams(requested_ctx, error)) return false;
    if (!bind_weights(error)) return false;
    // An unsupported architecture skips the shape checks, buffers and scan yet still returns true,
    // so callers must consult arch_supported before evaluating.
    if (arch_supported) {
        if (output_norm == nullptr) {
            error = "model: missing output_norm.weight";
            return false;
        }
        if (!check_layer_shapes(*this, error)) return false;
        if (!allocate_state(error)) return false;
        scan_weight_types();
    }
    n_past = 0;
    error.clear();
    return true;
}

}  // namespace kstv_llm
