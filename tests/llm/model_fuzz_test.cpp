// Hostile hyperparameters and tensors over the tiny model families: every load either refuses
// with a "model: " message or gives a model whose evaluations run without a fault. Runs for a
// bounded time (KSTV_LLM_MODEL_FUZZ_SECONDS, default 4).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "model_fixture.hpp"
#include "tiny_families.hpp"

using namespace kstv_llm;
using namespace kstv_llm::test;

namespace {

// A 64-bit linear congruential generator whose arithmetic wraps modulo 2^64. A fixed seed gives
// the same draws each run, though the time limit decides how many of them are used.
struct FuzzRng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat with short periods, so only the top 31 are kept;
        // the result lies in 0..0x7fffffff.
        return static_cast<uint32_t>(s >> 33);
    }
    // n must not be 0, since the remainder would then divide by zero; callers that pass a size
    // check for an empty container first.
    uint32_t below(uint32_t n) { return next() % n; }
};

const uint32_t kValues[] = {0, 1, 2, 3, 5, 7, 8, 64, 255, 256, 257, 4096, 65536, 1u << 24, 0x7fffffffu, 0xffffffffu};

const char* const kKeys[] = {
    ".block_count", ".embedding_length", ".attention.head_count", ".attention.head_count_kv",
    ".feed_forward_length", ".context_length", ".attention.key_length", ".rope.dimension_count",
    ".attention.sliding_window", ".expert_count", ".expert_used_count", ".expert_feed_forward_length",
    ".attention.kv_lora_rank", ".attention.value_length", ".leading_dense_block_count", ".expert_shared_count",
    ".attention.key_length_swa", ".rope.dimension_count_swa", ".attention.shared_kv_layers",
    ".embedding_length_per_layer_input", ".ssm.conv_kernel", ".ssm.state_size", ".ssm.group_count",
    ".ssm.inner_size", ".full_attention_interval", ".rope.scaling.original_context_length",
};

// The test picks an entry with iter % 6, so a family added here is reached only if that divisor
// grows with the list.
const std::function<TinyModel()> kMakers[] = {tiny_llama, tiny_gemma2, tiny_gpt_oss,
                                              tiny_gemma4, tiny_deepseek2, tiny_qwen35};

}  // namespace

TEST(ModelFuzz, HostileHyperparametersAndTensors) {
    double seconds = 4.0;
    if (const char* env = std::getenv("KSTV_LLM_MODEL_FUZZ_SECONDS")) seconds = std::atof(env);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    FuzzRng rng{2024};
    int loaded = 0, refused = 0;
    // The loop ends only when the time is up and 12 rounds are done, so even a limit of 0 seconds
    // takes each of the six families twice.
    for (int iter = 0; std::chrono::steady_clock::now() < end || iter < 12; ++iter) {
        TinyModel m = kMakers[iter % 6]();
        const int changes = 1 + static_cast<int>(rng.below(3));
        for (int c = 0; c < changes; ++c) {
            if (rng.below(4) == 0 && !m.t.empty()) {
                // A tensor replaced by one of another shape.
                auto it = m.t.begin();
                // m.t is not updated by a replacement, so a later change may pick the same name
                // again; removing the name before adding it covers that case too.
                std::advance(it, rng.below(static_cast<uint32_t>(m.t.size())));
                const std::string name = it->first;
                m.w.remove(name);
                const int64_t a = 1 + rng.below(40), b = 1 + rng.below(40);
                if (rng.below(2)) m.w.add_random_tensor(name, TYPE_F32, {a, b}, rng.next());
                else m.w.add_random_tensor(name, TYPE_F32, {a}, rng.next());
            } else {
                const std::string key = m.arch + kKeys[rng.below(sizeof kKeys / sizeof kKeys[0])];
                m.w.remove(key);
                m.w.set_u32(key, kValues[rng.below(sizeof kValues / sizeof kValues[0])]);
            }
        }
        // A context of 0 asks for the default.
        const int32_t ctxs[] = {0, 4, 64, 0x7fffffff};
        LoadedModel lm(m.w, ctxs[rng.below(4)], 2, 64u << 20);
        if (!lm.ok) {
            // rfind with start 0 can match only at the beginning, so this is a prefix test.
            ASSERT_EQ(lm.error.rfind("model: ", 0), 0u) << lm.error;
            ++refused;
            continue;
        }
        ++loaded;
        // A model may load although its architecture cannot be evaluated, so such a load counts
        // but runs no eval.
        if (!lm.model.arch_supported) continue;
        const int32_t V = lm.model.n_vocab;
        // The ids are the first, second and last of the vocabulary, with 0 repeated when V is 1.
        // With the next call this makes 3 + 1 = 4 tokens, the smallest nonzero context asked for
        // above.
        lm.model.eval({0, V > 1 ? 1 : 0, V - 1});
        lm.model.eval({V / 2});
        lm.model.reset();
        // V + 3 lies past the last id, V - 1, so a token outside the vocabulary must not cause a
        // fault either.
        lm.model.eval({V + 3});
    }
    // Both outcomes must occur, otherwise the run would have exercised only one side of the
    // loader.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
