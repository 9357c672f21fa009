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

namespace {

// A small llama of q4_0 and q8_0 weights: the prompt's logits with four workers against those of
// one token at a time.
void expect_prompt_equals_single_tokens() {
    TinyModel tm;
    tm.E = 64;
    tm.F = 128;
    tm.H = 4;
    tm.Hkv = 2;
    tm.D = 16;
    tm.common_keys();
    tm.w.add_random_tensor("token_embd.weight", TYPE_Q8_0, {64, 40}, 1);
    tm.add_norm("output_norm.weight", 64);
    tm.w.add_random_tensor("output.weight", TYPE_Q4_0, {64, 40}, 2);
    for (int i = 0; i < tm.L; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        tm.add_norm(p + "attn_norm.weight", 64);
        tm.add_norm(p + "ffn_norm.weight", 64);
        tm.w.add_random_tensor(p + "attn_q.weight", TYPE_Q4_0, {64, 64}, 3 + i);
        tm.w.add_random_tensor(p + "attn_k.weight", TYPE_Q8_0, {64, 32}, 5 + i);
        tm.w.add_random_tensor(p + "attn_v.weight", TYPE_Q4_0, {64, 32}, 7 + i);
        tm.w.add_random_tensor(p + "attn_output.weight", TYPE_Q8_0, {64, 64}, 9 + i);
        tm.w.add_random_tensor(p + "ffn_gate.weight", TYPE_Q4_0, {64, 128}, 11 + i);
        tm.w.add_random_tensor(p + "ffn_up.weight", TYPE_Q8_0, {64, 128}, 13 + i);
        tm.w.add_random_tensor(p + "ffn_down.weight", TYPE_Q4_0, {128, 64}, 15 + i);
    }
    LoadedModel lm(tm.w, 0, 4);
    ASSERT_TRUE(lm.ok) << lm.error;
    ASSERT_TRUE(lm.model.arch_supported) << lm.model.unsupported_reason;
    std::vector<int32_t> ids;
    for (int i = 0; i < 30; ++i) ids.push_back((i * 11) % 40);
    std::vector<float> single;
    for (int32_t id : ids) {
        const float* l = lm.model.eval({id});
        ASSERT_NE(l, nullptr);
        single.assign(l, l + lm.model.n_vocab);
    }
    float mx = 0;
    for (float v : single) mx = std::max(mx, std::fabs(v));
    for (int rep = 0; rep < 2; ++rep) {
        lm.model.reset();
        const float* l = lm.model.eval(ids);
        ASSERT_NE(l, nullptr);
        for (int32_t i = 0; i < lm.model.n_vocab; ++i) ASSERT_NEAR(l[i], single[static_cast<size_t>(i)], 1e-4f * mx);
    }
}

}  // namespace

// The panel products: tokens packed on several workers, blocks of rows of Q, K and V (and of
// gate and up) claimed together.
TEST(PrefillConcurrency, PanelProductsOnThePool) { expect_prompt_equals_single_tokens(); }
