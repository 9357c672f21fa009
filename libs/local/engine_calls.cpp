/*
 * The table is filled by position, so this order must match the member order of EngineCalls.
 */
#include "engine_calls.hpp"

namespace kestova::local {

EngineCalls engine_calls() {
    return EngineCalls{kstv_llm_load, kstv_llm_free, kstv_llm_arch_supported, kstv_llm_arch,
                       kstv_llm_name, kstv_llm_backend_name, kstv_llm_n_params_millions, kstv_llm_generate};
}

}  // namespace kestova::local
