// The tokenizer commands of kstv-llm. They read the vocabulary through gguf_open and
// load_tokenizer directly, so they work on vocabulary-only files too.
#include "tokenize_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gguf_reader.hpp"
#include "gguf_writer.hpp"
#include "pretokenizer.hpp"
#include "tokenizer.hpp"

namespace kstv_llm::tooling {

namespace {

// Control bytes and backslashes escaped; everything else as it is.
std::string escaped(const std::string& s) {
    std::string out;
    // Reading unsigned char keeps UTF-8 bytes from 0x80 up out of the c < 0x20 test, which they
    // would pass as negative signed chars.
    for (unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Owns the open model through gguf_close. Members are destroyed in reverse order, so the tokenizer
// goes before the model it was loaded from is closed.
struct LoadedVocab {
    std::unique_ptr<GGUFModel, void (*)(GGUFModel*)> gguf{nullptr, gguf_close};
    Tokenizer tokenizer;
    std::string error;
};

// On false, the step that failed was given v.error to fill, and the commands print it.
bool load_vocab(const char* path, LoadedVocab& v) {
    v.gguf.reset(gguf_open(path, v.error));
    if (!v.gguf) return false;
    return load_tokenizer(*v.gguf, v.tokenizer, v.error);
}

}  // namespace

int tokenize_command(const char* path, const char* text) {
    LoadedVocab v;
    if (!load_vocab(path, v)) {
        std::fprintf(stderr, "kstv-llm: %s\n", v.error.c_str());
        // A failure also prints -1 on standard output, where the ids would have been, besides the
        // message on standard error.
        std::printf("-1\n");
        return 1;
    }
    for (int32_t id : v.tokenizer.encode(text))
        std::printf("%d\t%s\n", id, escaped(v.tokenizer.token_to_piece(id)).c_str());
    return 0;
}

int pretok_command(const char* preset, const char* text) {
    static const struct {
        const char* name;
        int32_t kind;
    } kinds[] = {{"basic", PRETOK_BASIC},   {"llama3", PRETOK_LLAMA3}, {"qwen2", PRETOK_QWEN2},
                 {"seed_coder", PRETOK_SEED_CODER}, {"tekken", PRETOK_TEKKEN}, {"gpt4o", PRETOK_GPT4O},
                 {"deepseek_llm", PRETOK_DEEPSEEK_LLM}};
    // -1 marks a name missing from the table; such a name is then tried as a tokenizer.ggml.pre
    // name through set_pre_tokenizer.
    int32_t kind = -1;
    for (const auto& k : kinds)
        if (std::string(preset) == k.name) kind = k.kind;
    if (kind < 0) {
        Tokenizer t;
        t.set_pre_tokenizer(preset);
        kind = t.pre_tokenizer;
    }
    for (std::string_view piece : pre_tokenize(text, kind)) std::printf("[%s]\n", escaped(std::string(piece)).c_str());
    return 0;
}

int encode_lines_command(const char* path, const char* text_path) {
    LoadedVocab v;
    if (!load_vocab(path, v)) {
        std::fprintf(stderr, "kstv-llm: %s\n", v.error.c_str());
        return 1;
    }
    // Binary mode keeps line endings as they are; segments may contain newlines.
    std::ifstream in(text_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kstv-llm: cannot read %s\n", text_path);
        return 1;
    }
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    size_t start = 0;
    // The test is <=, so an empty last segment still gets its line: "ab" plus a NUL prints two
    // lines, the second from an empty text, and an empty file prints one.
    while (start <= all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        line.clear();
        for (int32_t id : v.tokenizer.encode(std::string_view(all).substr(start, end - start))) {
            if (!line.empty()) line.push_back(' ');
            line += std::to_string(id);
        }
        std::printf("%s\n", line.c_str());
        start = end + 1;
    }
    return 0;
}

int vocab_from_ranks_command(const char* ranks_path, const char* pre, const char* out_path) {
    std::ifstream in(ranks_path);
    if (!in) {
        std::fprintf(stderr, "kstv-llm: cannot read %s\n", ranks_path);
        return 1;
    }
    std::vector<std::string> raw;
    std::string hex;
    while (std::getline(in, hex)) {
        std::string bytes;
        // Two hex digits make a byte, so 6869 becomes "hi"; a last digit without a partner is
        // ignored.
        for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
        raw.push_back(bytes);
    }
    const auto& alphabet = byte_alphabet();
    // Writes raw bytes as the text symbols of byte_alphabet. The cast to uint8_t keeps bytes from
    // 0x80 up from becoming negative indexes.
    auto in_alphabet = [&](const std::string& bytes) {
        std::string s;
        for (char c : bytes) s += alphabet[static_cast<uint8_t>(c)];
        return s;
    };
    std::unordered_map<std::string, size_t> rank_of;
    rank_of.reserve(raw.size() * 2);
    // emplace keeps the first rank of a repeated token; below, the map only answers whether a byte
    // string is a token.
    for (size_t r = 0; r < raw.size(); ++r) rank_of.emplace(raw[r], r);
    std::vector<std::string> tokens;
    tokens.reserve(raw.size());
    for (const std::string& t : raw) tokens.push_back(in_alphabet(t));
    // A pair merges when its concatenation is a token, the lower the token's rank the earlier.
    std::vector<std::string> merges;
    // Walking the tokens in rank order puts the merges in rank order too. For "abc" the splits
    // a|bc and ab|c are tried, and those with both halves in the table are added; a one-byte token
    // has no split.
    for (size_t r = 0; r < raw.size(); ++r) {
        const std::string& t = raw[r];
        for (size_t k = 1; k < t.size(); ++k) {
            // The split is made on raw bytes and mapped afterwards, because one byte may take
            // several bytes in the alphabet's text.
            if (rank_of.count(t.substr(0, k)) && rank_of.count(t.substr(k)))
                merges.push_back(in_alphabet(t.substr(0, k)) + " " + in_alphabet(t.substr(k)));
        }
    }
    // No tensors are added: the file holds just the vocabulary and the keys that describe it.
    GGUFWriter w;
    w.set_string("general.architecture", "llama");
    w.set_string("tokenizer.ggml.model", "gpt2");
    w.set_string("tokenizer.ggml.pre", pre);
    w.set_strings("tokenizer.ggml.tokens", tokens);
    w.set_strings("tokenizer.ggml.merges", merges);
    std::string error;
    if (!w.write(out_path, &error)) {
        std::fprintf(stderr, "kstv-llm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kstv_llm::tooling
