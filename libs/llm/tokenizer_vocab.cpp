// Filling the tokenizer from the "tokenizer.ggml.*" keys of a GGUF file.
#include "gguf_reader.hpp"
#include "tokenizer.hpp"

namespace kstv_llm {

namespace {

// Elements of another type keep their place in the list, because a token's index is its id and
// skipping one would shift all later ids. An absent key and an empty array both give an empty
// list.
std::vector<std::string> strings_of(const GGUFModel& gguf, const char* key) {
    std::vector<std::string> out;
    if (const auto* elements = gguf.get_array(key)) {
        out.reserve(elements->size());
        // An element of another type stands for the empty text.
        for (const GGUFValue& e : *elements) out.push_back(e.type == GGUF_STRING ? e.string_value : std::string());
    }
    return out;
}

// -1 when the key is absent; a stored 4294967295 reads as -1 too.
int32_t id_of(const GGUFModel& gguf, const char* key) {
    // The -1 matters to the encoders, which treat a negative id as no such token; a default of 0
    // would name the first token instead.
    if (!gguf.has(key)) return -1;
    return static_cast<int32_t>(gguf.get_u32(key, 0));
}

}  // namespace

// The order of the steps matters: init clears the tables, so types, pre-tokenizer and special ids
// are applied after it, and the literal-match list comes last. The early returns for a missing
// model or token list leave the tokenizer in its default state, with ready false.
bool load_tokenizer(const GGUFModel& gguf, Tokenizer& tokenizer, std::string& error) {
    tokenizer = Tokenizer{};
    const std::string model = gguf.get_string("tokenizer.ggml.model");
    if (model.empty()) {
        error = "tokenizer: missing tokenizer.ggml.model";
        return false;
    }
    const std::vector<std::string> tokens = strings_of(gguf, "tokenizer.ggml.tokens");
    if (tokens.empty()) {
        error = "tokenizer: missing tokenizer.ggml.tokens";
        return false;
    }
    std::vector<float> scores;
    // Scores are optional: with none stored the list stays empty and score_of answers 0 for each
    // id.
    if (const auto* elements = gguf.get_array("tokenizer.ggml.scores")) {
        scores.reserve(elements->size());
        for (const GGUFValue& e : *elements) scores.push_back(static_cast<float>(e.as_f64()));
    }
    const std::vector<std::string> merges = strings_of(gguf, "tokenizer.ggml.merges");
    std::vector<int32_t> types;
    if (const auto* elements = gguf.get_array("tokenizer.ggml.token_type")) {
        types.reserve(elements->size());
        for (const GGUFValue& e : *elements) types.push_back(static_cast<int32_t>(e.as_i64()));
    }

    if (!tokenizer.init(tokens, scores, merges, model)) {
        error = "tokenizer: unsupported tokenizer family '" + model + "'";
        return false;
    }
    tokenizer.set_token_types(types);
    tokenizer.add_space_prefix = gguf.get_bool("tokenizer.ggml.add_space_prefix", true);
    tokenizer.set_pre_tokenizer(gguf.get_string("tokenizer.ggml.pre"));
    tokenizer.bos_id = id_of(gguf, "tokenizer.ggml.bos_token_id");
    tokenizer.eos_id = id_of(gguf, "tokenizer.ggml.eos_token_id");
    tokenizer.unk_id = id_of(gguf, "tokenizer.ggml.unknown_token_id");
    tokenizer.pad_id = id_of(gguf, "tokenizer.ggml.padding_token_id");
    if (gguf.has("tokenizer.ggml.add_bos_token")) {
        tokenizer.add_bos = gguf.get_bool("tokenizer.ggml.add_bos_token", false);
    } else {
        // Without the key the default follows the family, so this has to run after init and
        // set_pre_tokenizer. A SentencePiece or unigram vocabulary gets a BOS, while a byte-level
        // one gets it only with the two pre-tokenizers named here; PRETOK_QWEN2, for instance,
        // gives false.
        tokenizer.add_bos = tokenizer.family != TOKENIZER_BYTE_BPE || tokenizer.pre_tokenizer == PRETOK_LLAMA3 ||
                            tokenizer.pre_tokenizer == PRETOK_TEKKEN;
    }
    // The special ids are set now; the literal-match list includes them.
    tokenizer.build_special_tokens();
    // Drops any message left in the caller's string by an earlier attempt, so an empty error goes
    // with success.
    error.clear();
    return true;
}

}  // namespace kstv_llm
