#include "tokenizer.hpp"

#include "gguf_reader.hpp"

namespace kstv_llm {

std::vector<int32_t> Tokenizer::encode(std::string_view text) const {
    std::vector<int32_t> ids;
    if (!ready) return ids;
    if (add_bos && bos_id >= 0) ids.push_back(bos_id);
    size_t pos = 0;
    while (pos < text.size()) {
        int32_t best = -1;
        size_t best_len = 0;
        for (int32_t id = 0; id < n_tokens(); ++id) {
            if (id == bos_id || id == eos_id) continue;
            const std::string& t = tokens[static_cast<size_t>(id)];
            if (t.size() > best_len && text.compare(pos, t.size(), t) == 0) {
                best = id;
                best_len = t.size();
            }
        }
        if (best < 0) {
            ++pos;
            continue;
        }
        ids.push_back(best);
        pos += best_len;
    }
    return ids;
}

std::string Tokenizer::detokenize(const std::vector<int32_t>& ids) const {
    std::string text;
    if (!ready) return text;
    for (int32_t id : ids) {
        if (id < 0 || id >= n_tokens() || id == bos_id || id == eos_id) continue;
        text += tokens[static_cast<size_t>(id)];
    }
    return text;
}

bool load_tokenizer(const GGUFModel& gguf, Tokenizer& tokenizer, std::string& error) {
    tokenizer = Tokenizer{};
    if (!gguf.has("tokenizer.ggml.model")) {
        error = "tokenizer: no tokenizer.ggml.model in file";
        return false;
    }
    if (const auto* list = gguf.get_array("tokenizer.ggml.tokens"))
        for (const GGUFValue& v : *list) tokenizer.tokens.push_back(v.type == GGUF_STRING ? v.string_value : "");
    if (tokenizer.tokens.empty()) {
        error = "tokenizer: missing tokenizer.ggml.tokens";
        return false;
    }
    tokenizer.bos_id = gguf.has("tokenizer.ggml.bos_token_id")
                           ? static_cast<int32_t>(gguf.get_u32("tokenizer.ggml.bos_token_id", 0))
                           : -1;
    tokenizer.eos_id = gguf.has("tokenizer.ggml.eos_token_id")
                           ? static_cast<int32_t>(gguf.get_u32("tokenizer.ggml.eos_token_id", 0))
                           : -1;
    tokenizer.add_bos = gguf.get_bool("tokenizer.ggml.add_bos_token", false);
    tokenizer.ready = true;
    error.clear();
    return true;
}

}  // namespace kstv_llm
