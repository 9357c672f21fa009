// With 8-bit activations a model's scratch rows belong to the model: after kstv_llm_free on a
// long-lived thread the heap in use is back where it was before the load. This binary holds only
// this test, so the switch is read from the environment before the engine's first use.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "kstv_llm.h"
#include "support/temp_dir.hpp"
#include "tiny_model.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's count of bytes allocated and not yet freed (its allocator_interface.h, which
// GCC does not ship).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
size_t heap_in_use() { return __sanitizer_get_current_allocated_bytes(); }
#else
size_t heap_in_use() { return mallinfo2().uordblks; }
#endif

namespace {

uint8_t keep_going(const char*, void*) { return 1; }

TEST(EngineMemory, FreeReturnsTheProductScratch) {
    kstv::test::TempDir dir;
    std::vector<std::string> paths;
    for (int width : {64, 512}) {
        kstv_llm::tooling::TinyModelOptions o;
        o.embedding = width;
        o.feed_forward = 2 * width;
        o.weight_type = 8;  // q8_0 throughout
        o.ffn_type = 8;
        paths.push_back((dir / ("w" + std::to_string(width) + ".gguf")).string());
        std::string error;
        ASSERT_TRUE(kstv_llm::tooling::tiny_model(o).write(paths.back(), &error)) << error;
    }
    // A long prompt, so that the batched products fill their scratch.
    std::string prompt;
    for (int i = 0; i < 60; ++i) prompt += "hola ";
    // One thread that outlives every model, as a scheduler worker does.
    std::thread worker([&] {
        for (int round = 0; round < 2; ++round)
            for (const std::string& path : paths) {
                const size_t before = heap_in_use();
                char err[256];
                kstv_llm_params params = kstv_llm_default_params();
                params.n_ctx = 512;
                kstv_llm_model* model = kstv_llm_load(path.c_str(), &params, err, sizeof(err));
                ASSERT_NE(model, nullptr) << err;
                kstv_llm_sampling s = kstv_llm_default_sampling();
                s.temperature = 0;
                s.max_tokens = 8;
                ASSERT_EQ(kstv_llm_generate(model, prompt.c_str(), &s, keep_going, nullptr, err, sizeof(err)), 0) << err;
                kstv_llm_free(model);
                const size_t after = heap_in_use();
                EXPECT_LE(after, before + 16384) << path << " round " << round << ": " << (after - before)
                                                 << " bytes kept after the free";
            }
    });
    worker.join();
}

}  // namespace
