/*
 * Holds the recommended models in one static table, returned by reference, so callers may keep
 * pointers to its strings.
 */
#include "catalogue.hpp"

namespace kestova::models {

// Rows follow the field order of RecommendedModel. All fields are strings, so a swapped pair would
// still compile, and a count larger than the rows would leave null pointers.
const std::array<RecommendedModel, kRecommendedCount>& recommended_models() {
    // Row 1's repository owner is a build setting (a community account that publishes it).
    static const std::array<RecommendedModel, kRecommendedCount> rows{{
        {"Qwen2.5-3B-Instruct", "Qwen/Qwen2.5-3B-Instruct-GGUF", "qwen2.5-3b-instruct-q4_k_m.gguf", "qwen2", "q4_k_m",
         "viable"},
        {"Llama-3.2-3B-Instruct", KSTV_LLAMA_GGUF_OWNER "/Llama-3.2-3B-Instruct-GGUF", "Llama-3.2-3B-Instruct-Q4_K_M.gguf",
         "llama", "q4_k_m", "viable"},
        {"Qwen2.5-0.5B-Instruct", "Qwen/Qwen2.5-0.5B-Instruct-GGUF", "qwen2.5-0.5b-instruct-q8_0.gguf", "qwen2", "q8_0",
         "weak"},
        {"gemma-3-1B-it", "ggml-org/gemma-3-1b-it-GGUF", "gemma-3-1b-it-Q8_0.gguf", "gemma3", "q8_0", "experimental"},
    }};
    return rows;
}

}  // namespace kestova::models
