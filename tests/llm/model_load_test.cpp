/*
 * Builds small GGUF files in memory, loads them through LoadedModel and checks what the loader
 * makes of them. The first tests cover files that load: an architecture that cannot generate,
 * sizes and layer roles derived from keys and tensors, and a fused attention tensor split into
 * views. The last test goes through a table of damaged models, each expected to fail with an exact
 * message. Those messages contain values from the tiny families, so a change to a family can
 * change the expected text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kstv_llm.h"
#include "model_fixture.hpp"
#include "tiny_families.hpp"

using namespace kstv_llm;
using namespace kstv_llm::test;

TEST(ModelLoad, UnsupportedArchitectureLoadsAndIsRefusedAtGeneration) {
    TinyModel tm = tiny_llama();
    tm.arch = "qwen";
    tooling::GGUFWriter w;
    w.set_string("general.architecture", "qwen");
    // One tensor is enough here: the layer weights required of a supported architecture are not
    // demanded of this one.
    w.add_random_tensor("token_embd.weight", TYPE_F32, {16, 40}, 1);
    w.set_string("tokenizer.ggml.model", "llama");
    w.set_strings("tokenizer.ggml.tokens", {"a", "b"});
    LoadedModel lm(w);
    ASSERT_TRUE(lm.ok) << lm.error;
    EXPECT_FALSE(lm.model.arch_supported);
    EXPECT_TRUE(lm.model.rope_neox_layout);
    // No KV cache is set up for a model that cannot be evaluated.
    EXPECT_TRUE(lm.model.k_cache.empty());

    // The same file now goes through the C interface, which needs it on disk. It is written into
    // the directory of lm, which stays in scope until the handle is freed.
    const std::string path = (lm.dir / "q.gguf").string();
    ASSERT_TRUE(w.write(path));
    kstv_llm_params p = kstv_llm_default_params();
    char err[256];
    kstv_llm_model* h = kstv_llm_load(path.c_str(), &p, err, sizeof err);
    ASSERT_NE(h, nullptr) << err;
    // Loading succeeds and the refusal comes only at generation, as return code 2 with the text in
    // err. The handle stays valid after it and must still be freed.
    EXPECT_EQ(kstv_llm_generate(h, "ab", nullptr, nullptr, nullptr, err, sizeof err), 2);
    EXPECT_STREQ(err, "kstv_llm_generate: architecture 'qwen' is not supported");
    kstv_llm_free(h);
}

TEST(ModelLoad, DerivedHyperparameters) {
    // Head size from attn_k rows whatever key_length says; contexts; qwen35 KV array maximum.
    TinyModel tm = tiny_llama();
    tm.w.set_u32("llama.attention.key_length", 7);
    LoadedModel lm(tm.w);
    ASSERT_TRUE(lm.ok) << lm.error;
    EXPECT_EQ(lm.model.head_dim, 4);
    // No context was given to LoadedModel, so this is the default length.
    EXPECT_EQ(lm.model.n_ctx, 512);
    EXPECT_EQ(lm.model.layers[0].attn_q->name, "blk.0.attn_q.weight");

    TinyModel q = tiny_qwen35();
    LoadedModel lq(q.w);
    ASSERT_TRUE(lq.ok) << lq.error;
    EXPECT_EQ(lq.model.head_count_kv, 2);
    // The two layer kinds keep different state: recurrent layer 0 has a convolution state and an
    // empty key cache, while layer 1 is an attention layer with a gated query.
    EXPECT_TRUE(lq.model.layers[0].recurrent);
    EXPECT_TRUE(lq.model.layers[1].gated_query);
    EXPECT_EQ(lq.model.ssm_v_heads, 4);
    EXPECT_EQ(lq.model.ssm_k_dim, 8);
    EXPECT_TRUE(lq.model.k_cache[0].empty());
    EXPECT_FALSE(lq.model.conv_state[0].empty());

    TinyModel g = tiny_gemma4();
    LoadedModel lg(g.w);
    ASSERT_TRUE(lg.ok) << lg.error;
    // Layers from index 2 on own no KV cache and read that of an earlier layer: 2 reads 0 and 3
    // reads 1. The cache of layer 2 is therefore empty, and the source layer must have the same
    // head size.
    EXPECT_EQ(lg.model.first_shared_kv_layer, 2);
    EXPECT_EQ(lg.model.layers[2].kv_source_layer, 0);
    EXPECT_EQ(lg.model.layers[3].kv_source_layer, 1);
    EXPECT_TRUE(lg.model.k_cache[2].empty());
    EXPECT_TRUE(lg.model.layers[0].sliding_window);
    EXPECT_FALSE(lg.model.layers[1].sliding_window);
}

TEST(ModelLoad, FusedQkvSplits) {
    tooling::GGUFWriter w;
    w.set_string("general.architecture", "llama");
    w.set_u32("llama.block_count", 1);
    w.set_u32("llama.embedding_length", 32);
    w.set_u32("llama.attention.head_count", 32);
    w.set_u32("llama.attention.head_count_kv", 8);
    w.set_u32("llama.attention.key_length", 128);
    w.set_u32("llama.feed_forward_length", 32);
    w.add_random_tensor("token_embd.weight", TYPE_F32, {32, 8}, 1);
    w.add_random_tensor("output_norm.weight", TYPE_F32, {32}, 2);
    w.add_random_tensor("blk.0.attn_norm.weight", TYPE_F32, {32}, 3);
    w.add_random_tensor("blk.0.ffn_norm.weight", TYPE_F32, {32}, 3);
    // The rows are those of Q, K and V together: 32 · 128 = 4096 for the query heads and 8 · 128 =
    // 1024 each for keys and values, 6144 in all.
    w.add_random_tensor("blk.0.attn_qkv.weight", TYPE_Q8_0, {32, 6144}, 4);
    w.add_random_tensor("blk.0.attn_out.weight", TYPE_F32, {4096, 32}, 5);
    w.add_random_tensor("blk.0.ffn_gate.weight", TYPE_F32, {32, 32}, 6);
    w.add_random_tensor("blk.0.ffn_up.weight", TYPE_F32, {32, 32}, 6);
    w.add_random_tensor("blk.0.ffn_down.weight", TYPE_F32, {32, 32}, 6);
    LoadedModel lm(w, 16);
    ASSERT_TRUE(lm.ok) << lm.error;
    const LayerWeights& L = lm.model.layers[0];
    const Tensor* parent = lm.gguf->find_tensor("blk.0.attn_qkv.weight");
    EXPECT_EQ(L.attn_q->name, "blk.0.attn_q.view");
    EXPECT_EQ(L.attn_k->name, "blk.0.attn_k.view");
    EXPECT_EQ(L.attn_v->name, "blk.0.attn_v.view");
    EXPECT_EQ(L.attn_q->ne[1], 4096);
    EXPECT_EQ(L.attn_k->ne[1], 1024);
    EXPECT_EQ(L.attn_v->ne[1], 1024);
    // The views point into the parent's bytes instead of copying them. K begins after the 4096 Q
    // rows; a Q8_0 row of 32 values takes 34 bytes, so its offset is 139264 bytes.
    EXPECT_EQ(L.attn_k->data, parent->data + 4096 * row_bytes(TYPE_Q8_0, 32));
    EXPECT_EQ(L.attn_output->name, "blk.0.attn_out.weight");  // the short name is the fallback
}

namespace {

// One row of the refusal table. A context of 0 asks for the default, and an empty message asks
// only for the "model: " prefix.
struct Refusal {
    const char* what;
    std::function<TinyModel()> make;
    int32_t n_ctx;
    std::string message;
};

// Takes the model by value, so the change works on a copy of its own and the edited model is
// returned.
TinyModel with(TinyModel m, const std::function<void(TinyModel&)>& change) {
    change(m);
    return m;
}

TinyModel llama_without(const std::vector<std::string>& missing) {
    TinyModel m = tiny_llama();
    for (const std::string& name : missing) m.w.remove(name);
    return m;
}

}  // namespace

TEST(ModelLoad, RefusalsOfHostileFiles) {
    // The three escaped bytes are a dash in UTF-8. A hex escape takes in every hex digit after it,
    // so the space behind \x94 is needed to end it.
    const std::string gqa = "model: head_count (32) not a multiple of head_count_kv (6) \xE2\x80\x94 invalid GQA grouping";
    const Refusal cases[] = {
        {"gqa", [] { return with(tiny_llama(), [](TinyModel& m) {
             // Starts from an empty writer so that no llama keys or tensors remain. H and Hkv are
             // set before common_keys writes them; 32 % 6 leaves 2, and this is refused even for
             // an architecture that would otherwise load as unsupported.
             m.w = tooling::GGUFWriter{};
             m.arch = "qwen";
             m.H = 32;
             m.Hkv = 6;
             m.common_keys();
             m.add("token_embd.weight", {16, 40});
         }); }, 0, gqa},
        {"missing", [] { return llama_without({"blk.0.attn_q.weight", "blk.0.ffn_norm.weight"}); }, 0,
         "model: layer 0 missing required weight(s): attn_q,ffn_norm"},
        {"no ffn", [] { return llama_without({"blk.0.ffn_gate.weight"}); }, 0,
         "model: layer 0 missing required weight(s): ffn_gate/up/down(or MoE exps)"},
        {"no output norm", [] { return llama_without({"output_norm.weight"}); }, 0, "model: missing output_norm.weight"},
        {"no embedding", [] { return llama_without({"token_embd.weight"}); }, 0, "model: missing token_embd.weight"},
        {"zero heads", [] { return with(tiny_llama(), [](TinyModel& m) {
             // The old key is removed before the new value is set, here and in the cases below, so
             // that the hostile value replaces the good one.
             m.w.remove("llama.attention.head_count");
             m.w.set_u32("llama.attention.head_count", 0);
         }); }, 0, "model: incomplete hyperparameters for arch 'llama'"},
        {"layers beyond the tensors", [] { return with(tiny_llama(), [](TinyModel& m) {
             // The family has layers 0 and 1, so the first layer without tensors is 2. All its
             // absent weights are listed in one message, and layers 3 and 4 are not reported.
             m.w.remove("llama.block_count");
             m.w.set_u32("llama.block_count", 5);
         }); }, 0,
         "model: layer 2 missing required weight(s): attn_norm,attn_q,attn_k,attn_v,attn_output,ffn_norm,"
         "ffn_gate/up/down(or MoE exps)"},
        {"a block count no file could hold", [] { return with(tiny_llama(), [](TinyModel& m) {
             // The count is held against the number of tensors in the file, so the refusal names
             // that limit and not a missing weight in layer 2. The 21 changes if tiny_llama gains
             // or loses a tensor.
             m.w.remove("llama.block_count");
             m.w.set_u32("llama.block_count", 16777216);
         }); }, 0, "model: block_count (16777216) exceeds the file's 21 tensors"},
        {"width that does not match", [] { return with(tiny_llama(), [](TinyModel& m) {
             m.w.remove("llama.embedding_length");
             m.w.set_u32("llama.embedding_length", 15);
         }); }, 0, "model: token_embd width (16) != embedding_length (15)"},
        {"zero KV heads", [] { return with(tiny_llama(), [](TinyModel& m) {
             m.w.remove("llama.attention.head_count_kv");
             m.w.set_u32("llama.attention.head_count_kv", 0);
         }); }, 0, "model: head_count_kv must be > 0 for arch 'llama'"},
        {"huge head count", [] { return with(tiny_llama(), [](TinyModel& m) {
             // Both counts are equal, so the grouping check passes with remainder 0 and the memory
             // needed is what refuses the file. The sizes reach far past 32 bits: 0x7ffffffe · 64
             // is about 1.4e11.
             m.w.remove("llama.attention.head_count");
             m.w.set_u32("llama.attention.head_count", 0x7ffffffe);
             m.w.remove("llama.attention.head_count_kv");
             m.w.set_u32("llama.attention.head_count_kv", 0x7ffffffe);
             m.w.set_u32("llama.attention.key_length", 64);
         }); }, 0, "model: caches and buffers for n_ctx 512 do not fit in memory"},
        {"huge context", [] { return with(tiny_llama(), [](TinyModel& m) {
             // The hyperparameters are moderate here and the size comes from the requested
             // context, the largest int32. The message repeats that number, so the request is not
             // lowered silently.
             m.w.remove("llama.attention.head_count");
             m.w.set_u32("llama.attention.head_count", 32);
             m.w.remove("llama.attention.head_count_kv");
             m.w.set_u32("llama.attention.head_count_kv", 32);
             m.w.remove("llama.attention.key_length");
             m.w.set_u32("llama.attention.key_length", 128);
         }); }, 2147483647, "model: caches and buffers for n_ctx 2147483647 do not fit in memory"},
        {"gpt-oss 300 experts", [] { return with(tiny_gpt_oss(), [](TinyModel& m) {
             m.w.remove("gpt-oss.expert_count");
             m.w.set_u32("gpt-oss.expert_count", 300);
         }); }, 0, "model: expert_count (300) exceeds 256"},
        {"gpt-oss 65 chosen", [] { return with(tiny_gpt_oss(), [](TinyModel& m) {
             // The limit on chosen experts depends on the family: 65 is the first value refused
             // for gpt-oss, while deepseek2 below allows up to 256.
             m.w.remove("gpt-oss.expert_used_count");
             m.w.set_u32("gpt-oss.expert_used_count", 65);
         }); }, 0, "model: expert_used_count (65) exceeds 64"},
        {"gpt-oss experts past the tensor", [] { return with(tiny_gpt_oss(), [](TinyModel& m) {
             // Eight experts are within the count limit, so this reaches the later check that the
             // expert tensors are large enough for the count.
             m.w.remove("gpt-oss.expert_count");
             m.w.set_u32("gpt-oss.expert_count", 8);
         }); }, 0, "model: layer 0 expert tensors do not hold 8 experts"},
        {"gpt-oss without sinks", [] { return with(tiny_gpt_oss(), [](TinyModel& m) {
             // Only layer 1 loses its sinks, which shows that every layer is checked and that the
             // message names the right one.
             m.w.remove("blk.1.attn_sinks.weight");
         }); }, 0, "model: gpt-oss layer 1 missing attn_sinks.weight"},
        {"deepseek2 257 chosen", [] { return with(tiny_deepseek2(), [](TinyModel& m) {
             m.w.remove("deepseek2.expert_used_count");
             m.w.set_u32("deepseek2.expert_used_count", 257);
         }); }, 0, "model: expert_used_count (257) exceeds 256"},
        {"deepseek2 value length 512", [] { return with(tiny_deepseek2(), [](TinyModel& m) {
             m.w.remove("deepseek2.attention.value_length");
             m.w.set_u32("deepseek2.attention.value_length", 512);
         }); }, 0, "model: value_length (512) exceeds 256"},
        {"qwen35 zero value heads", [] { return with(tiny_qwen35(), [](TinyModel& m) {
             // The value head count comes out as 0 once ssm_a is gone and the norm is 32 wide; it
             // has to be refused before anything is sized or divided by it.
             m.w.remove("blk.0.ssm_a");
             m.w.remove("blk.0.ssm_norm.weight");
             m.w.add_tensor("blk.0.ssm_norm.weight", TYPE_F32, {32}, std::vector<float>(32, 1.0f));
         }); }, 0, "model: qwen35 ssm value head count must be > 0"},
        {"qwen35 value head 512", [] { return with(tiny_qwen35(), [](TinyModel& m) {
             // The length of ssm_norm is taken as the value head size, so a norm of 512 elements
             // exceeds the limit of 256.
             m.w.remove("blk.0.ssm_norm.weight");
             m.w.add_tensor("blk.0.ssm_norm.weight", TYPE_F32, {512}, std::vector<float>(512, 1.0f));
         }); }, 0, "model: ssm value head size (512) must be in 1..256"},
        {"short norm", [] { return with(tiny_llama(), [](TinyModel& m) {
             // Three elements cannot cover a width of 16. Model::norm would answer such a weight
             // with NaN, but the loader refuses it before any evaluation.
             m.w.remove("blk.1.attn_norm.weight");
             m.w.add_tensor("blk.1.attn_norm.weight", TYPE_F32, {3}, {1, 1, 1});
         }); }, 0, "model: tensor blk.1.attn_norm.weight is not f32 or is too short for its use"},
        {"f16 norm", [] { return with(tiny_llama(), [](TinyModel& m) {
             // The length of 16 is right, so only the type can be the reason; the message differs
             // from that for a short tensor.
             m.w.remove("blk.1.ffn_norm.weight");
             m.w.add_tensor("blk.1.ffn_norm.weight", TYPE_F16, {16}, std::vector<float>(16, 1.0f));
         }); }, 0, "model: norm weight 'blk.1.ffn_norm.weight' has type F16 (need F32)"},
        {"mismatched shared KV", [] { return with(tiny_gemma4(), [](TinyModel& m) {
             // Layer 2 slides and reads layer 0, a full layer of another head size.
             m.w.remove("gemma4.attention.sliding_window_pattern");
             // A 1 marks a sliding layer. Sliding layers then get a head size of 2, with the
             // rotary size lowered to match, while layer 0 keeps the full size, so layer 2 could
             // not read its cache correctly.
             m.w.set_i32s("gemma4.attention.sliding_window_pattern", {0, 1, 1, 0});
             m.w.set_u32("gemma4.attention.key_length_swa", 2);
             m.w.set_u32("gemma4.rope.dimension_count_swa", 2);
         }); }, 0, "model: layer 2 shares the KV cache of layer 0 with a different head size"},
    };
    for (const Refusal& c : cases) {
        TinyModel m = c.make();
        // Each case gets a freshly built model, so no change carries over to the next one.
        LoadedModel lm(m.w, c.n_ctx);
        EXPECT_FALSE(lm.ok) << c.what;
        if (c.message.empty()) EXPECT_EQ(lm.error.rfind("model: ", 0), 0u) << c.what << ": " << lm.error;
        else EXPECT_EQ(lm.error, c.message) << c.what;
    }
}
