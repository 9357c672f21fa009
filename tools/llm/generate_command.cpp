#include "generate_command.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gguf_writer.hpp"
#include "kstv_llm.h"
#include "tensor_types.hpp"

namespace kstv_llm::tooling {

namespace {

uint8_t print_piece(const char* piece, void*) {
    std::fputs(piece, stdout);
    std::fflush(stdout);
    return 1;
}

}  // namespace

int generate_command(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kstv-llm generate FILE PROMPT [--seed N] [--max N] [--temp T]\n");
        return 2;
    }
    kstv_llm_sampling s = kstv_llm_default_sampling();
    s.seed = 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) s.seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--max") == 0) s.max_tokens = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--temp") == 0) s.temperature = std::strtof(argv[i + 1], nullptr);
        else {
            std::fprintf(stderr, "kstv-llm: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    char err[512];
    kstv_llm_params params = kstv_llm_default_params();
    kstv_llm_model* model = kstv_llm_load(argv[0], &params, err, sizeof err);
    if (model == nullptr) {
        std::fprintf(stderr, "%s\n", err);
        return 1;
    }
    const int32_t code = kstv_llm_generate(model, argv[1], &s, print_piece, nullptr, err, sizeof err);
    std::fputs("\n", stdout);
    if (code != 0) std::fprintf(stderr, "%s\n", err);
    kstv_llm_free(model);
    return code;
}

int write_tiny_command(const char* path) {
    const int E = 64, H = 4, F = 128, L = 2;
    std::vector<std::string> tokens = {"<s>", "</s>", " "};
    for (char c = 'a'; c <= 'z'; ++c) tokens.push_back(std::string(1, c));
    for (const char* t : {"ho", "la", "hola", "\xC3\xB1", "\xC3", "\xB1"}) tokens.push_back(t);
    const int V = static_cast<int>(tokens.size());
    GGUFWriter w;
    w.set_string("general.architecture", "llama");
    w.set_string("general.name", "kstv tiny model");
    w.set_u32("llama.context_length", 256);
    w.set_u32("llama.embedding_length", E);
    w.set_u32("llama.block_count", L);
    w.set_u32("llama.attention.head_count", H);
    w.set_u32("llama.feed_forward_length", F);
    w.set_string("tokenizer.ggml.model", "llama");
    w.set_strings("tokenizer.ggml.tokens", tokens);
    w.set_u32("tokenizer.ggml.bos_token_id", 0);
    w.set_u32("tokenizer.ggml.eos_token_id", 1);
    uint32_t seed = 1;
    w.add_random_tensor("token_embd.weight", TYPE_Q8_0, {E, V}, seed++);
    w.add_random_tensor("output.weight", TYPE_Q8_0, {E, V}, seed++);
    w.add_tensor("output_norm.weight", TYPE_F32, {E}, std::vector<float>(E, 1.0f));
    for (int i = 0; i < L; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        w.add_tensor(p + "attn_norm.weight", TYPE_F32, {E}, std::vector<float>(E, 1.0f));
        w.add_tensor(p + "ffn_norm.weight", TYPE_F32, {E}, std::vector<float>(E, 1.0f));
        for (const char* m : {"attn_q.weight", "attn_k.weight", "attn_v.weight", "attn_output.weight"})
            w.add_random_tensor(p + m, TYPE_Q8_0, {E, E}, seed++, 0.3f);
        w.add_random_tensor(p + "ffn_gate.weight", TYPE_Q4_0, {E, F}, seed++, 0.3f);
        w.add_random_tensor(p + "ffn_up.weight", TYPE_Q4_0, {E, F}, seed++, 0.3f);
        w.add_random_tensor(p + "ffn_down.weight", TYPE_Q4_0, {F, E}, seed++, 0.3f);
    }
    std::string error;
    if (!w.write(path, &error)) {
        std::fprintf(stderr, "kstv-llm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kstv_llm::tooling
