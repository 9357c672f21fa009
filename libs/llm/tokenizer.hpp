// The model's tokenizer, in a minimal form: the vocabulary's texts, greedy longest-match
// encoding over bytes and concatenation of texts for decoding. Enough for the generation loop;
// the full vocabulary families replace it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kstv_llm {

struct GGUFModel;

class Tokenizer {
public:
    std::vector<std::string> tokens;
    bool ready = false;
    bool add_bos = false;
    int32_t bos_id = -1;
    int32_t eos_id = -1;

    // The BOS id when add_bos, then the ids of the text (longest token text first at each byte;
    // a byte no token starts with is skipped).
    std::vector<int32_t> encode(std::string_view text) const;
    // The texts of the ids, BOS, EOS and unknown ids left out.
    std::string detokenize(const std::vector<int32_t>& ids) const;
    int32_t n_tokens() const { return static_cast<int32_t>(tokens.size()); }
};

// Fills the tokenizer from the file's vocabulary keys; false with a "tokenizer: " message when
// it cannot be built (which does not fail a load).
bool load_tokenizer(const GGUFModel& gguf, Tokenizer& tokenizer, std::string& error);

}  // namespace kstv_llm
