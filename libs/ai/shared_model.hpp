// The one local language model of the process: KSTV_LLM_MODEL, loaded at the first need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kstv_llm.h"

namespace kestova::ai {

// The model, loading it on the first call; null when there is none. The outcome of the first
// call is final for the process: a failed load is not tried again, even when the variable changes.
kstv_llm_model* ensure_shared_model();

// Whether the model is loaded, without loading it.
bool shared_model_loaded();

// The model's answer to the context, two line feeds and the instruction (the instruction alone
// for an empty context), collapsed to single spaces; empty without a model, on a failure, or when
// the answer holds fewer than 12 bytes that are not white space.
std::string local_generate(std::string_view instruction, std::string_view context, int32_t max_new_tokens);

}  // namespace kestova::ai
