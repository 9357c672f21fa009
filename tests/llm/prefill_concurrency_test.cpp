// The batched attention runs on the backend's pool: with several workers the prompt's logits
// equal those of one token at a time, for a dense and a hybrid family.
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.hpp"
#include "tiny_families.hpp"

using namespace kstv_llm;
using namespace kstv_llm::test;

TEST(PrefillConcurrency, PoolAttentionEqualsSingleTokens) {
    for (auto make : {tiny_gemma2, tiny_qwen35}) {
        TinyModel tm = make();
        LoadedModel lm(tm.w, 0, 4);
        ASSERT_TRUE(lm.ok) << lm.error;
        std::vector<int32_t> ids;
        for (int i = 0; i < 40; ++i) ids.push_back((i * 7) % tm.V);
        std::vector<float> single;
        for (int32_t id : ids) {
            const float* l = lm.model.eval({id});
            ASSERT_NE(l, nullptr);
            single.assign(l, l + lm.model.n_vocab);
        }
        for (int rep = 0; rep < 3; ++rep) {
            lm.model.reset();
            const float* l = lm.model.eval(ids);
            ASSERT_NE(l, nullptr);
            float mx = 0;
            for (float v : single) mx = std::max(mx, std::fabs(v));
            for (int32_t i = 0; i < lm.model.n_vocab; ++i) ASSERT_NEAR(l[i], single[static_cast<size_t>(i)], 1e-4f * mx);
        }
    }
}
