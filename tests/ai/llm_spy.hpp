// A spy between kstv_ai and the inference engine. The test program defines kstv_llm_load,
// kstv_llm_free and kstv_llm_generate itself; the dynamic linker binds kstv_ai's calls to these
// definitions, which count them, record every prompt and forward to the engine (found with
// dlsym(RTLD_NEXT)), or, when a script is set, answer with scripted pieces instead of generating.
#pragma once

#include <string>
#include <vector>

#include "kstv_llm.h"

namespace kstv::test::llm_spy {

struct Record {
    int loads = 0;
    int frees = 0;
    int generations = 0;
    std::vector<std::string> prompts;
    std::vector<kstv_llm_sampling> samplings;
    std::vector<int> pieces_taken;  // per generation: pieces the callback took before it said stop
};

// A copy of what was seen so far.
Record seen();
void reset();

// Generations answer these pieces (and return 0) without running the engine; an empty script
// lets them run the engine.
void script(std::vector<std::string> pieces);

// The engine's own functions, for tests that use a model beside kstv_ai.
kstv_llm_model* real_load(const char* path, const kstv_llm_params* params, char* err, size_t err_len);
void real_free(kstv_llm_model* model);

}  // namespace kstv::test::llm_spy
