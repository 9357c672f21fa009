// The tokenizers: the input text encoded by every tokenizer family and pre-tokenizer preset the
// engine knows, each a small model file made by the project's GGUF writer and loaded once; an
// input that starts with "GGUF" is instead loaded as the model and a few fixed texts encoded.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "gguf_writer.hpp"
#include "kstv_llm.h"
#include "tiny_model.hpp"
#include "tokenizer.hpp"

namespace {

// The longest text taken, in bytes. A longer one returns -1, which tells libFuzzer to leave it out
// of the corpus; inputs starting with GGUF have a separate cap of 1 MiB.
constexpr size_t kMaxText = 4096;
// U+2581 in UTF-8, the character SentencePiece vocabularies use for a space; preset_model writes
// it as an underscore in its piece list.
constexpr const char* kMarker = "\xE2\x96\x81";

struct Preset {
    const char* file;
    const char* model;  // tokenizer.ggml.model
    const char* pre;    // tokenizer.ggml.pre, "" for none
};

// The order matters to kstv_fuzz_seeds, which takes entry 1 as its model seed. The two spm entries
// have the same model and pre, so preset_model tells them apart by file.
const Preset kPresets[] = {
    {"bpe-basic", "gpt2", ""},          {"bpe-llama3", "gpt2", "llama-bpe"},
    {"bpe-qwen2", "gpt2", "qwen2"},     {"bpe-seed-coder", "gpt2", "seed-coder"},
    {"bpe-tekken", "gpt2", "tekken"},   {"bpe-gpt4o", "gpt2", "gpt-4o"},
    {"bpe-deepseek", "gpt2", "deepseek-llm"}, {"gemma4", "gemma4", ""},
    {"spm", "llama", ""},               {"spm-merges", "llama", ""},
    {"unigram", "unigram", ""},
};

// Replaces each byte by its entry in the engine's byte alphabet, so a two-byte character such as
// C3 B1 becomes two entries in a row. The cast keeps the index in 0..255 where char is signed.
std::string in_alphabet(const std::string& bytes) {
    std::string s;
    for (char c : bytes) s += kstv_llm::byte_alphabet()[static_cast<uint8_t>(c)];
    return s;
}

// A model file whose tokenizer is the preset's; the weights are the tiny model's (an unknown
// architecture, so the file loads but never runs).
std::vector<uint8_t> preset_model(const Preset& p) {
    kstv_llm::tooling::TinyModelOptions o;
    o.arch = "kstv-tokenizer";
    o.embedding = 32;
    o.heads = 2;
    o.feed_forward = 32;
    o.weight_type = 0;  // f32
    o.ffn_type = 0;
    o.layers = 1;
    o.context = 64;
    kstv_llm::tooling::GGUFWriter w = kstv_llm::tooling::tiny_model(o);
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<int32_t> types;
    std::vector<std::string> merges;
    const std::string family = p.model;
    if (family == "gpt2" || family == "gemma4") {
        // Each alphabet entry is a token by itself, so a byte that no merge covers still has one.
        for (const std::string& s : kstv_llm::byte_alphabet()) tokens.push_back(s);
        for (const char* t : {"he", "ll", "hell", "hello", " w", " wor", " world", "12", "\xC3\xB1"})
            tokens.push_back(in_alphabet(t));
        for (const char* m : {"h e", "l l", "he ll", "hell o", "  w", " w or", " wor ld", "1 2", "\xC3 \xB1"}) {
            const std::string plain = m;
            // The last space separates the two halves, because the left half may itself start with
            // a space: "  w" splits at index 1 into " " and "w", where a search from the front
            // would give an empty left half.
            const size_t sp = plain.rfind(' ');
            merges.push_back(in_alphabet(plain.substr(0, sp)) + " " + in_alphabet(plain.substr(sp + 1)));
        }
        tokens.push_back("<|endoftext|>");
        types.assign(tokens.size(), 1);
        // The end token was pushed last, so it alone gets type 3, the type <s> and </s> have in
        // the other branch.
        types.back() = 3;
    } else {
        // These three must stay first: their positions 0, 1 and 2 are written below as the
        // unknown, start and end ids. The types run parallel to the tokens, so each push to one
        // needs a push to the other.
        tokens = {"<unk>", "<s>", "</s>"};
        types = {2, 3, 3};
        for (const char* piece : {"_", "_h", "_hello", "hello", "ll", "o", "_w", "orld", "a", "b", "\xC3\xB1"}) {
            std::string t;
            for (const char* c = piece; *c; ++c) t += *c == '_' ? std::string(kMarker) : std::string(1, *c);
            tokens.push_back(t);
            types.push_back(1);
        }
        // The llama presets also get one token per byte value, <0x00> to <0xFF>. A name takes six
        // characters and its terminator, which fits the eight-byte buffer.
        if (family != "unigram") {
            for (int b = 0; b < 256; ++b) {
                char name[8];
                std::snprintf(name, sizeof name, "<0x%02X>", b);
                tokens.push_back(name);
                types.push_back(6);
            }
        }
        // Scores fall with the index except in spm-merges, where they rise: the piece at index 5
        // scores -5 in spm and 5 in spm-merges.
        for (size_t i = 0; i < tokens.size(); ++i)
            scores.push_back(std::string(p.file) == "spm-merges" ? static_cast<float>(i) : -static_cast<float>(i));
        if (std::string(p.file) == "spm-merges") merges = {kMarker + std::string(" h"), "l l", "h e"};
    }
    // The tiny model's tokenizer keys go first. The byte-level branch sets no start id, so one
    // left in place would point into a vocabulary that has been replaced.
    w.remove("tokenizer.ggml.model");
    w.remove("tokenizer.ggml.tokens");
    w.remove("tokenizer.ggml.token_type");
    w.remove("tokenizer.ggml.bos_token_id");
    w.remove("tokenizer.ggml.eos_token_id");
    w.set_string("tokenizer.ggml.model", p.model);
    if (*p.pre) w.set_string("tokenizer.ggml.pre", p.pre);
    w.set_strings("tokenizer.ggml.tokens", tokens);
    w.set_i32s("tokenizer.ggml.token_type", types);
    // Scores and merges are written only when the preset has them: the byte-level families have no
    // scores, and spm and unigram have no merges.
    if (!scores.empty()) w.set_f32s("tokenizer.ggml.scores", scores);
    if (!merges.empty()) w.set_strings("tokenizer.ggml.merges", merges);
    if (family == "gpt2" || family == "gemma4") {
        w.set_u32("tokenizer.ggml.eos_token_id", static_cast<uint32_t>(tokens.size() - 1));
    } else {
        w.set_u32("tokenizer.ggml.unknown_token_id", 0);
        w.set_u32("tokenizer.ggml.bos_token_id", 1);
        w.set_u32("tokenizer.ggml.eos_token_id", 2);
    }
    return w.bytes();
}

// The preset models, loaded on first use and freed at exit.
struct Loaded {
    std::vector<kstv_llm_model*> models;
    ~Loaded() {
        for (kstv_llm_model* m : models) kstv_llm_free(m);
    }
};

// Builds and loads every preset on the first call, in table order, and hands out the same list
// afterwards. The static Loaded owns the handles, so callers must not free them.
std::vector<kstv_llm_model*>& models() {
    static Loaded loaded;
    if (loaded.models.empty()) {
        std::vector<kstv_llm_model*>& out = loaded.models;
        kstv_llm_params params = kstv_llm_default_params();
        params.n_ctx = 32;
        params.n_threads = 1;
        for (const Preset& p : kPresets) {
            const std::vector<uint8_t> bytes = preset_model(p);
            const std::string path = kstv::fuzz::scratch_dir() + "/" + p.file + ".gguf";
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            char err[256] = "";
            kstv_llm_model* m = kstv_llm_load(path.c_str(), &params, err, sizeof err);
            // Loading is not enough: a one-letter text must also encode, or a preset with an
            // unusable tokenizer would make every later encode return early and test nothing.
            if (m == nullptr || kstv_llm_tokenize(m, "x", nullptr, 0) < 0) {
                std::fprintf(stderr, "tokenizer preset %s does not load: %s\n", p.file, err);
                std::abort();
            }
            out.push_back(m);
        }
    }
    return loaded.models;
}

// Encodes twice, first into room for four ids and then into a buffer of the size the first call
// reported. The first result must be the total count even when it exceeds four: for six ids, few
// holds the first four and all holds six.
void encode(kstv_llm_model* m, const std::string& text) {
    int32_t few[4];
    const int32_t n = kstv_llm_tokenize(m, text.c_str(), few, 4);
    // A negative count is a refusal, which is an accepted outcome for any text.
    if (n < 0) return;
    std::vector<int32_t> all(static_cast<size_t>(n));
    if (kstv_llm_tokenize(m, text.c_str(), all.data(), n) != n) KSTV_FUZZ_FAIL("same count twice");
    for (int32_t i = 0; i < n && i < 4; ++i)
        if (few[i] != all[i]) KSTV_FUZZ_FAIL("the prefix is the same encoding");
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    // The literal after C3 B1 is split in two because a hex escape takes every hex digit that
    // follows, and the "a" of "and" would become part of it.
    for (const char* t : {"hello world", " hello  world\n\n\tx", "12345 678 1.5e3", "I'm can't we'll",
                          "\xC3\xB1" "and\xC3\xBA \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", "<|endoftext|>hi</s><s>",
                          "\xFF\xFE broken \xC3"})
        seeds.push_back({"text-" + std::to_string(seeds.size()), t});
    const std::vector<uint8_t> model = preset_model(kPresets[1]);
    seeds.push_back({"model.gguf", std::string(model.begin(), model.end())});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The size test comes first so that memcmp never reads past a shorter input.
    if (size >= 4 && std::memcmp(data, "GGUF", 4) == 0) {
        if (size > (1 << 20)) return -1;
        const std::string& path = kstv::fuzz::input_file(data, size);
        kstv_llm_params params = kstv_llm_default_params();
        params.n_ctx = 32;
        params.n_threads = 1;
        kstv_llm_model* m = kstv_llm_load(path.c_str(), &params, nullptr, 0);
        // A mutated model may be refused; only one that loads has to encode consistently.
        if (m == nullptr) return 0;
        for (const char* t : {"", "hello world", "<|endoftext|> 12 \xC3\xB1", "\xFF\xFE"}) encode(m, t);
        kstv_llm_free(m);
        return 0;
    }
    if (size > kMaxText) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);  // cut at a zero byte by the API
    for (kstv_llm_model* m : models()) encode(m, text);
    return 0;
}
