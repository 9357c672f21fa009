// kstv-llm: command-line access to the inference engine.
//
//   kstv-llm info FILE          architecture, name, parameters, and every tensor's type and shape
//   kstv-llm write-test FILE    a small llama-shaped model from the project's writer (for trying
//                               the engine without a downloaded model)
//   kstv-llm tokenize FILE TEXT ids and pieces of TEXT, encoded as a prompt (plain text)
//   kstv-llm pretok PRESET TEXT the pre-tokens of TEXT under a pre-tokenizer preset
//   kstv-llm encode-lines FILE TEXTFILE, kstv-llm vocab-from-ranks RANKS PRE OUT: for checks
//   kstv-llm write-tiny FILE    a tiny runnable llama model with a letter vocabulary
//   kstv-llm generate FILE PROMPT [--seed N] [--max N] [--temp T]
//                               streams the continuation to standard output
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "generate_command.hpp"
#include "gguf_reader.hpp"
#include "gguf_writer.hpp"
#include "kstv_llm.h"
#include "tensor_types.hpp"
#include "tokenize_commands.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kstv-llm info FILE\n       kstv-llm write-test FILE\n       kstv-llm write-tiny FILE\n"
                 "       kstv-llm tokenize FILE TEXT\n       kstv-llm pretok PRESET TEXT\n"
                 "       kstv-llm generate FILE PROMPT [--seed N] [--max N] [--temp T]\n"
                 "       kstv-llm encode-lines FILE TEXTFILE\n       kstv-llm vocab-from-ranks RANKS PRE OUT\n");
    return 2;
}

int info(const char* path) {
    char err[512];
    kstv_llm_params params = kstv_llm_default_params();
    params.n_threads = 1;
    kstv_llm_model* model = kstv_llm_load(path, &params, err, sizeof err);
    if (model == nullptr) {
        std::printf("%s\n", err);
        return 1;
    }
    std::printf("architecture: %s\n", kstv_llm_arch(model));
    std::printf("name: %s\n", kstv_llm_name(model));
    std::printf("parameters: %d million\n", kstv_llm_n_params_millions(model));
    std::printf("context: %d\n", kstv_llm_n_ctx(model));
    std::printf("backend: %s\n", kstv_llm_backend_name(model));
    std::printf("runnable: %s\n", kstv_llm_arch_supported(model) ? "yes" : "no");
    kstv_llm_free(model);

    // The tensor table comes from the reader directly; the interface does not list tensors.
    std::string error;
    std::unique_ptr<kstv_llm::GGUFModel, void (*)(kstv_llm::GGUFModel*)> gguf(kstv_llm::gguf_open(path, error),
                                                                            kstv_llm::gguf_close);
    if (!gguf) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    std::printf("tensors: %zu\n", gguf->tensors.size());
    for (const kstv_llm::Tensor& t : gguf->tensors) {
        int dims = 4;
        while (dims > 1 && t.ne[dims - 1] == 1) --dims;
        std::string shape;
        for (int d = 0; d < dims; ++d) shape += (d ? " x " : "") + std::to_string(t.ne[d]);
        std::printf("  %-40s %-8s %s\n", t.name.c_str(), kstv_llm::gguf_type_info(static_cast<uint32_t>(t.type)).name,
                    shape.c_str());
    }
    return 0;
}

int write_test(const char* path) {
    using kstv_llm::tooling::GGUFWriter;
    GGUFWriter w;
    w.set_string("general.architecture", "llama");
    w.set_string("general.name", "kstv test model");
    w.set_u32("llama.context_length", 256);
    w.set_u32("llama.embedding_length", 64);
    w.set_u32("llama.block_count", 1);
    w.add_random_tensor("token_embd.weight", kstv_llm::TYPE_Q8_0, {64, 32}, 1);
    w.add_random_tensor("blk.0.attn_norm.weight", kstv_llm::TYPE_F32, {64}, 2);
    w.add_random_tensor("blk.0.attn_q.weight", kstv_llm::TYPE_Q4_0, {64, 64}, 3);
    w.add_random_tensor("output_norm.weight", kstv_llm::TYPE_F32, {64}, 4);
    std::string error;
    if (!w.write(path, &error)) {
        std::fprintf(stderr, "kstv-llm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    namespace tool = kstv_llm::tooling;
    if (argc == 4 && std::strcmp(argv[1], "tokenize") == 0) return tool::tokenize_command(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "pretok") == 0) return tool::pretok_command(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "encode-lines") == 0) return tool::encode_lines_command(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "vocab-from-ranks") == 0)
        return tool::vocab_from_ranks_command(argv[2], argv[3], argv[4]);
    if (argc >= 2 && std::strcmp(argv[1], "generate") == 0)
        return kstv_llm::tooling::generate_command(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "write-tiny") == 0) return kstv_llm::tooling::write_tiny_command(argv[2]);
    if (argc != 3) return usage();
    if (std::strcmp(argv[1], "info") == 0) return info(argv[2]);
    if (std::strcmp(argv[1], "write-test") == 0) return write_test(argv[2]);
    return usage();
}
