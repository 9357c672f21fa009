/*
 * Runs a prompt through a model file and prints the continuation piece by piece, or writes a tiny
 * model to try this with. Options are parsed before the model is loaded, so an unknown one costs
 * no load. Loading and generation share one error buffer, and the model is freed whether or not
 * generation succeeds.
 */
#include "generate_command.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gguf_writer.hpp"
#include "kstv_llm.h"
#include "tensor_types.hpp"
#include "tiny_model.hpp"

namespace kstv_llm::tooling {

namespace {

uint8_t print_piece(const char* piece, void*) {
    std::fputs(piece, stdout);
    // Without the flush, buffered output would hold pieces back instead of showing them as they
    // arrive.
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
    // A fixed seed replaces the library's default unless --seed is given.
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
    std::string error;
    if (!tiny_model().write(path, &error)) {
        std::fprintf(stderr, "kstv-llm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kstv_llm::tooling
