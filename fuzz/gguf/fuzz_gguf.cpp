// The GGUF reader and model load: the input as a model file, loaded with a small context and one
// thread; a loaded model answers its facts, tokenizes a text and generates two tokens greedily.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "gguf_writer.hpp"
#include "kstv_llm.h"
#include "tiny_model.hpp"

namespace {

// Writes the input to a file, loads it as a model and, if that works, puts the model through its
// queries, the tokenizer and a short generation. A failed load ends the run after its message is
// checked. The seeds are tiny generated models that vary in weight types, control tokens and
// architecture name.
constexpr size_t kMaxInput = 2 << 20;

// Adds the length of each generated piece to the counter behind user, which reads every piece up
// to its terminator.
uint8_t on_piece(const char* piece, void* user) {
    *static_cast<size_t*>(user) += std::strlen(piece);
    return 1;
}

std::string bytes_of(const kstv_llm::tooling::GGUFWriter& w) {
    const std::vector<uint8_t> b = w.bytes();
    return std::string(b.begin(), b.end());
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    using kstv_llm::tooling::TinyModelOptions;
    TinyModelOptions small;
    small.embedding = 32;
    small.heads = 2;
    small.feed_forward = 32;
    small.layers = 1;
    small.context = 64;
    seeds.push_back({"tiny-llama.gguf", bytes_of(kstv_llm::tooling::tiny_model(small))});
    // Each variant starts as a copy of small, so it differs only in the fields set after the copy.
    TinyModelOptions f32 = small;
    f32.weight_type = 0;  // f32
    f32.ffn_type = 1;     // f16
    f32.control_tokens = {"<|im_start|>", "<|im_end|>"};
    seeds.push_back({"tiny-f32.gguf", bytes_of(kstv_llm::tooling::tiny_model(f32))});
    TinyModelOptions other = small;
    other.arch = "kstv-unknown";
    seeds.push_back({"unknown-arch.gguf", bytes_of(kstv_llm::tooling::tiny_model(other))});
    TinyModelOptions qwen = small;
    qwen.arch = "qwen2";
    seeds.push_back({"tiny-qwen2.gguf", bytes_of(kstv_llm::tooling::tiny_model(qwen))});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::string& path = kstv::fuzz::input_file(data, size);
    kstv_llm_params params = kstv_llm_default_params();
    params.n_ctx = 32;
    params.n_threads = 1;
    char err[256] = "";
    kstv_llm_model* model = kstv_llm_load(path.c_str(), &params, err, sizeof err);
    if (model == nullptr) {
        // The 15 characters compared are the whole prefix with its trailing space. err starts
        // empty, so a load that fails without a message is caught too.
        if (std::strncmp(err, "kstv_llm_load: ", 15) != 0) KSTV_FUZZ_FAIL("a failure says why");
        return 0;
    }
    size_t n = std::strlen(kstv_llm_arch(model)) + std::strlen(kstv_llm_name(model)) +
               std::strlen(kstv_llm_backend_name(model));
    if (kstv_llm_n_ctx(model) < 0 || kstv_llm_n_params_millions(model) < 0) KSTV_FUZZ_FAIL("unexpected result");
    int32_t ids[8];
    const int32_t count = kstv_llm_tokenize(model, "hola mundo <|im_start|>", ids, 8);
    if (count >= 0) {
        std::vector<int32_t> all(static_cast<size_t>(count) + 1);
        // A second call with room for one more token than the first reported must give the same
        // count.
        if (kstv_llm_tokenize(model, "hola mundo <|im_start|>", all.data(), count + 1) != count) KSTV_FUZZ_FAIL("unexpected result");
    }
    if (kstv_llm_arch_supported(model)) {
        kstv_llm_sampling s = kstv_llm_default_sampling();
        // Temperature 0 and a limit of two tokens keep the run short and repeatable.
        s.temperature = 0;
        s.max_tokens = 2;
        s.seed = 1;
        // The result is ignored, since a model that loads may still fail to generate.
        kstv_llm_generate(model, "hola", &s, on_piece, &n, err, sizeof err);
    }
    kstv_llm_free(model);
    return n == 0xFFFFFFFF;  // keeps n used
}
