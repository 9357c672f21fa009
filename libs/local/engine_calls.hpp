// The inference engine's calls the runner makes, gathered in one table so that tests can run the
// runner over a stand-in engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kstv_llm.h"

namespace kestova::local {

struct EngineCalls {
    kstv_llm_model* (*load)(const char* path, const kstv_llm_params* params, char* err, size_t err_len);
    void (*free)(kstv_llm_model* model);
    uint8_t (*arch_supported)(const kstv_llm_model* model);
    const char* (*arch)(const kstv_llm_model* model);
    const char* (*name)(const kstv_llm_model* model);
    const char* (*backend_name)(const kstv_llm_model* model);
    int32_t (*n_params_millions)(const kstv_llm_model* model);
    int32_t (*generate)(kstv_llm_model* model, const char* prompt, const kstv_llm_sampling* sampling,
                        kstv_text_fn on_piece, void* user, char* err, size_t err_len);
};

// The real engine of kstv_llm.h.
EngineCalls engine_calls();

}  // namespace kestova::local
