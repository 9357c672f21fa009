/*
 * Fills a GGUFWriter with vocabulary, metadata and tensors and returns it; saving it is left to
 * the caller. The vocabulary comes first because its size V shapes the embedding and output
 * tensors. The architecture name prefixes the model's size keys. One seed counter runs through the
 * random tensors, so adding or reordering them changes the seeds of those that follow.
 */
#include "tiny_model.hpp"

#include "tensor_types.hpp"

namespace kstv_llm::tooling {

GGUFWriter tiny_model(const TinyModelOptions& o) {
    const int E = o.embedding, F = o.feed_forward;
    std::vector<std::string> tokens = {"<s>", "</s>", " "};
    for (char c = 'a'; c <= 'z'; ++c) tokens.push_back(std::string(1, c));
    // The last three are the letter ñ in UTF-8 and its two bytes as separate tokens. They bring
    // the base vocabulary to 3 + 26 + 6 = 35 entries.
    for (const char* t : {"ho", "la", "hola", "\xC3\xB1", "\xC3", "\xB1"}) tokens.push_back(t);
    std::vector<int32_t> types(tokens.size(), 1);  // normal
    types[0] = types[1] = 3;                        // control
    for (const std::string& t : o.control_tokens) {
        tokens.push_back(t);
        types.push_back(3);
    }
    const int V = static_cast<int>(tokens.size());
    const std::string a = o.arch;
    GGUFWriter w;
    w.set_string("general.architecture", a);
    w.set_string("general.name", o.name);
    w.set_u32(a + ".context_length", static_cast<uint32_t>(o.context));
    w.set_u32(a + ".embedding_length", static_cast<uint32_t>(E));
    w.set_u32(a + ".block_count", static_cast<uint32_t>(o.layers));
    w.set_u32(a + ".attention.head_count", static_cast<uint32_t>(o.heads));
    w.set_u32(a + ".feed_forward_length", static_cast<uint32_t>(F));
    w.set_string("tokenizer.ggml.model", "llama");
    w.set_strings("tokenizer.ggml.tokens", tokens);
    // The token types are written only when the options add control tokens.
    if (!o.control_tokens.empty()) w.set_i32s("tokenizer.ggml.token_type", types);
    w.set_u32("tokenizer.ggml.bos_token_id", 0);
    w.set_u32("tokenizer.ggml.eos_token_id", 1);
    if (o.padding_bytes > 0) w.set_string("kstv.padding", std::string(o.padding_bytes, 'p'));
    uint32_t seed = 1;
    w.add_random_tensor("token_embd.weight", o.weight_type, {E, V}, seed++);
    w.add_random_tensor("output.weight", o.weight_type, {E, V}, seed++);
    // Norm weights are all ones and use no seed.
    w.add_tensor("output_norm.weight", TYPE_F32, {E}, std::vector<float>(E, 1.0f));
    for (int i = 0; i < o.layers; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        w.add_tensor(p + "attn_norm.weight", TYPE_F32, {E}, std::vector<float>(E, 1.0f));
        w.add_tensor(p + "ffn_norm.weight", TYPE_F32, {E}, std::vector<float>(E, 1.0f));
        for (const char* m : {"attn_q.weight", "attn_k.weight", "attn_v.weight", "attn_output.weight"})
            w.add_random_tensor(p + m, o.weight_type, {E, E}, seed++, 0.3f);
        w.add_random_tensor(p + "ffn_gate.weight", o.ffn_type, {E, F}, seed++, 0.3f);
        w.add_random_tensor(p + "ffn_up.weight", o.ffn_type, {E, F}, seed++, 0.3f);
        // The shape is reversed because this tensor leads from the feed-forward width back to the
        // embedding width.
        w.add_random_tensor(p + "ffn_down.weight", o.ffn_type, {F, E}, seed++, 0.3f);
    }
    return w;
}

}  // namespace kstv_llm::tooling
