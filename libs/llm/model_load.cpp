// Model::load in its first form: context size, norm-weight checks, runnability.
#include <algorithm>

#include "model.hpp"
#include "tensor_types.hpp"

namespace kstv_llm {

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Norm weights are read as plain f32 vectors: refuse any other type here rather than let a
// helper read a quantized tensor as floats later.
bool check_norm_weights(const GGUFModel& gguf, std::string& error) {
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

}  // namespace

bool Model::load(GGUFModel* file, Backend* compute, int32_t requested_ctx, std::string& error) {
    error.clear();
    gguf = file;
    backend = compute;
    arch = gguf->get_string("general.architecture");
    const std::string prefix = arch + ".";
    context_length = gguf->get_i32(prefix + "context_length", 0);
    embedding_length = gguf->get_i32(prefix + "embedding_length", 0);
    rms_epsilon = gguf->get_f32(prefix + "attention.layer_norm_rms_epsilon", 1e-5f);
    rope_original_context = gguf->get_i32(prefix + "rope.scaling.original_context_length", 0);
    rope_scaling_factor = gguf->get_f32(prefix + "rope.scaling.factor", 0.0f);
    if (const auto* tokens = gguf->get_array("tokenizer.ggml.tokens"))
        vocab_size = static_cast<int32_t>(std::min<size_t>(tokens->size(), INT32_MAX));
    if (!check_norm_weights(*gguf, error)) return false;
    if (requested_ctx > 0) {
        n_ctx = requested_ctx;
    } else {
        const int32_t c = context_length > 0 ? context_length : 2048;
        n_ctx = std::min(c, 8192);
    }
    // No architecture has a forward pass yet.
    arch_supported = false;
    unsupported_reason = "architecture '" + arch + "' is not supported";
    n_past = 0;
    return true;
}

void Model::reset() { n_past = 0; }

const float* Model::eval(const std::vector<int32_t>& ids) {
    if (!arch_supported || ids.empty()) return nullptr;
    return nullptr;
}

}  // namespace kstv_llm
