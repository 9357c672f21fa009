/*
 * Checks the forward pass of Model by computing the same logits in different ways and comparing
 * them: with a plain reference, with one eval call per id, and with one call for the whole prompt.
 * Each comparison helper resets the model first, so no result depends on what ran before, and a
 * refused eval shows up as an empty result. The family tests walk one table, so a new row there is
 * covered by both. The remaining tests cover long prompts, the context bound, decoding of single
 * embedding rows and mixed quantized types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kernels.hpp"
#include "model_fixture.hpp"
#include "quantize.hpp"
#include "reference_deepseek2.hpp"
#include "reference_gemma4.hpp"
#include "reference_qwen35.hpp"
#include "tiny_families.hpp"

using namespace kstv_llm;
using namespace kstv_llm::test;

namespace {

// Maps values from -1..1 onto 0..vocab-1, cutting off the fraction. With a vocabulary of 40, v = 0
// gives 19.5 and so id 19, and v = 1 gives 39, the last valid id.
std::vector<int32_t> prompt_ids(int n, int vocab, uint32_t seed = 5) {
    std::vector<float> r = tooling::random_values(seed, static_cast<size_t>(n), 1.0f);
    std::vector<int32_t> ids;
    for (float v : r) ids.push_back(static_cast<int32_t>((v + 1.0f) * 0.5f * static_cast<float>(vocab - 1)));
    return ids;
}

float max_abs(const std::vector<float>& v) {
    float m = 0;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Logits after each id, one eval call per id.
std::vector<std::vector<float>> single_steps(Model& m, const std::vector<int32_t>& ids) {
    // eval continues from the ids already taken in, so without the reset the first id would not be
    // at position 0.
    m.reset();
    std::vector<std::vector<float>> out;
    for (int32_t id : ids) {
        const float* l = m.eval({id});
        // An empty result marks a refused step; callers compare the size with ids.size() before
        // they index into it.
        if (l == nullptr) return {};
        // Copied before the next eval, which could overwrite what l points to.
        out.emplace_back(l, l + m.n_vocab);
    }
    return out;
}

// eval hands back logits for the last id only, so this compares with the last entry of
// single_steps. A refused call gives an empty vector, which expect_close reports as a size
// mismatch.
std::vector<float> batched(Model& m, const std::vector<int32_t>& ids) {
    m.reset();
    const float* l = m.eval(ids);
    return l ? std::vector<float>(l, l + m.n_vocab) : std::vector<float>{};
}

// A failed assertion leaves only this helper; the calling test goes on with its next comparison.
void expect_close(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    // The tolerance follows the largest logit, not each one, because a small logit may be the
    // difference of much larger terms. A peak of 20 allows 0.002; the floor of 1e-3 keeps at least
    // 1e-7 when all the wanted values are near zero.
    const float tol = 1e-4f * std::max(max_abs(want), 1e-3f);
    for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], tol) << what << " logit " << i;
}

using Logits = std::vector<std::vector<float>>;

Logits plain_reference(const TinyModel& m, const std::vector<int32_t>& ids) { return Reference(m).run(ids); }

// Each family with its plain reference: the shared one, or the family's own where its layers
// differ from it.
struct Family {
    const char* name;
    std::function<TinyModel()> make;
    // Gives one row of logits per position, not just the last.
    Logits (*reference)(const TinyModel& m, const std::vector<int32_t>& ids);
};

const Family kFamilies[] = {
    {"llama", tiny_llama, plain_reference},         {"gemma2", tiny_gemma2, plain_reference},
    {"gpt-oss", tiny_gpt_oss, plain_reference},     {"gemma4", tiny_gemma4, reference_gemma4},
    {"deepseek2", tiny_deepseek2, reference_deepseek2}, {"qwen35", tiny_qwen35, reference_qwen35},
};

}  // namespace

TEST(ModelForward, MatchesThePlainReference) {
    for (const Family& f : kFamilies) {
        TinyModel tm = f.make();
        LoadedModel lm(tm.w);
        ASSERT_TRUE(lm.ok) << f.name << ": " << lm.error;
        ASSERT_TRUE(lm.model.arch_supported) << f.name << ": " << lm.model.unsupported_reason;
        const std::vector<int32_t> ids = prompt_ids(9, tm.V);
        // The reference works from tm in memory and the model from the file written out of tm.w,
        // so a loading mistake shows up here as well as a wrong calculation.
        const auto want = f.reference(tm, ids);
        const auto steps = single_steps(lm.model, ids);
        ASSERT_EQ(steps.size(), ids.size()) << f.name;
        for (size_t p = 0; p < ids.size(); ++p)
            expect_close(steps[p], want[p], std::string(f.name) + " single, position " + std::to_string(p));
        expect_close(batched(lm.model, ids), want.back(), std::string(f.name) + " batched");
    }
}

TEST(ModelForward, BatchedEqualsSingleTokenForEveryFamily) {
    for (const Family& f : kFamilies) {
        TinyModel tm = f.make();
        LoadedModel lm(tm.w);
        ASSERT_TRUE(lm.ok) << f.name << ": " << lm.error;
        ASSERT_TRUE(lm.model.arch_supported) << f.name << ": " << lm.model.unsupported_reason;
        const std::vector<int32_t> ids = prompt_ids(11, tm.V, 8);
        const auto steps = single_steps(lm.model, ids);
        ASSERT_EQ(steps.size(), ids.size()) << f.name;
        // Every prefix batched gives the logits of its last token.
        for (size_t n = 2; n <= ids.size(); n += 3) {
            // n runs through 2, 5, 8 and 11, the last being the whole prompt.
            const std::vector<int32_t> prefix(ids.begin(), ids.begin() + static_cast<long>(n));
            expect_close(batched(lm.model, prefix), steps[n - 1], std::string(f.name) + " prefix " + std::to_string(n));
        }
        // A prompt then single tokens continue from the batched cache.
        lm.model.reset();
        // Six ids fill positions 0 to 5, so ids[6] lands on position 6 and must match steps[6].
        // This fails if the batch left wrong entries in the cache, even when its own logits were
        // right.
        ASSERT_NE(lm.model.eval(std::vector<int32_t>(ids.begin(), ids.begin() + 6)), nullptr);
        const float* l = lm.model.eval({ids[6]});
        ASSERT_NE(l, nullptr);
        expect_close(std::vector<float>(l, l + lm.model.n_vocab), steps[6], std::string(f.name) + " continue");
    }
}

TEST(ModelForward, LongPromptsRunInChunks) {
    TinyModel tm = tiny_llama();
    LoadedModel lm(tm.w);
    ASSERT_TRUE(lm.ok) << lm.error;
    for (int n : {129, 200}) {
        const std::vector<int32_t> ids = prompt_ids(n, tm.V, 3);
        const auto steps = single_steps(lm.model, ids);
        ASSERT_EQ(static_cast<int>(steps.size()), n);
        expect_close(batched(lm.model, ids), steps.back(), "batched " + std::to_string(n));
        // The count must cover the whole prompt, not just its last chunk.
        EXPECT_EQ(lm.model.n_past, n);
    }
}

TEST(ModelForward, ContextBoundAndOutOfRangeIds) {
    TinyModel tm = tiny_llama();
    LoadedModel lm(tm.w, 8);
    ASSERT_TRUE(lm.ok) << lm.error;
    Model& m = lm.model;
    m.reset();
    EXPECT_EQ(m.eval({}), nullptr);
    // Seven of eight places are taken. The refused pair must leave the count at 7, or the single
    // id after it would no longer fit.
    ASSERT_NE(m.eval(std::vector<int32_t>(7, 3)), nullptr);
    EXPECT_EQ(m.eval({1, 2}), nullptr);  // 7 + 2 > 8: refused, nothing changes
    EXPECT_EQ(m.n_past, 7);
    EXPECT_NE(m.eval({3}), nullptr);     // exactly full
    EXPECT_EQ(m.eval({3}), nullptr);
    // Ids outside the vocabulary embed as zeros, single and batched alike.
    const auto single = single_steps(m, {-1, tm.V, 4});
    ASSERT_EQ(single.size(), 3u);
    expect_close(batched(m, {-1, tm.V, 4}), single.back(), "out-of-range ids");
}

TEST(ModelForward, EmbeddingRowsEqualUnitVectorDots) {
    // The direct row decode gives what a dot product with each unit vector gives, per type.
    const int32_t n = 256;
    for (int32_t type : kernel_types) {
        tooling::GGUFWriter w;
        w.add_random_tensor("e", type, {n, 3}, static_cast<uint32_t>(type) + 1);
        kstv::test::TempDir dir;
        const std::string path = (dir / "e.gguf").string();
        ASSERT_TRUE(w.write(path));
        std::string error;
        std::unique_ptr<GGUFModel, void (*)(GGUFModel*)> g(gguf_open(path.c_str(), error), gguf_close);
        ASSERT_TRUE(g) << error;
        // Never loaded: fill_row gets by with the tensor it is given.
        Model m;
        std::vector<float> row(n), unit(n, 0.0f);
        m.fill_row(g->tensors[0], 2, row.data(), n);
        // Row 2 is the last of three and starts two whole rows in; for F32 that is 2 x 256 x 4 =
        // 2048 bytes.
        const uint8_t* data = g->tensors[0].data + 2 * row_bytes(type, n);
        for (int32_t i = 0; i < n; ++i) {
            unit[static_cast<size_t>(i)] = 1.0f;
            // Compared exactly, without a tolerance: both paths have to decode an element to the
            // same float.
            ASSERT_EQ(row[static_cast<size_t>(i)], row_dot(data, type, unit.data(), n))
                << tensor_type_info(type).name << " element " << i;
            // Cleared again so that the next dot product picks out one element, not the sum of
            // two.
            unit[static_cast<size_t>(i)] = 0.0f;
        }
        // A row past the tensor reads as zeros.
        m.fill_row(g->tensors[0], 3, row.data(), n);
        // row still held the values of row 2, so the zeros must have been written, not merely left
        // alone.
        EXPECT_EQ(max_abs(row), 0.0f) << tensor_type_info(type).name;
    }
}

TEST(ModelForward, QuantizedModelBatchedEqualsSingle) {
    TinyModel tm;
    // Four heads of 16 make 64, and with as many key/value heads the query, key and value are 64
    // wide each: hence 192 rows in the fused qkv, and 2 x 64 = 128 in the fused gate/up. Rows of
    // 64 are also two whole blocks of 32 for the quantized types used here.
    tm.E = 64;
    tm.F = 64;
    tm.H = 4;
    tm.Hkv = 4;
    tm.D = 16;
    tm.common_keys();
    tm.w.add_random_tensor("token_embd.weight", TYPE_Q8_0, {64, 40}, 1);
    tm.add_norm("output_norm.weight", 64);
    tm.w.add_random_tensor("output.weight", TYPE_Q4_0, {64, 40}, 2);
    for (int i = 0; i < tm.L; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        tm.add_norm(p + "attn_norm.weight", 64);
        tm.add_norm(p + "ffn_norm.weight", 64);
        // A fused qkv splits into three views, a fused gate/up into two.
        tm.w.add_random_tensor(p + "attn_qkv.weight", TYPE_Q8_0, {64, 192}, 3 + i);
        tm.w.add_random_tensor(p + "attn_output.weight", TYPE_Q4_1, {64, 64}, 5 + i);
        tm.w.add_random_tensor(p + "ffn_up.weight", TYPE_Q8_0, {64, 128}, 7 + i);
        tm.w.add_random_tensor(p + "ffn_down.weight", TYPE_Q5_0, {64, 64}, 9 + i);
    }
    LoadedModel lm(tm.w);
    ASSERT_TRUE(lm.ok) << lm.error;
    ASSERT_TRUE(lm.model.arch_supported) << lm.model.unsupported_reason;
    // 40 matches the row count of the embedding and output tensors above.
    const std::vector<int32_t> ids = prompt_ids(10, 40);
    const auto steps = single_steps(lm.model, ids);
    ASSERT_EQ(steps.size(), ids.size());
    // There is no reference for this model: the check is that both ways of running it agree.
    expect_close(batched(lm.model, ids), steps.back(), "quantized");
}
