// The model's tokenizer. Until the vocabulary loaders exist it stays unusable (`ready` false),
// which the interface reports as "tokenizer unavailable".
#pragma once

#include <cstdint>
#include <string>

namespace kstv_llm {

struct GGUFModel;

struct Tokenizer {
    bool ready = false;
    bool add_bos = false;
    int32_t bos_id = -1;
    int32_t eos_id = -1;
};

// Fills the tokenizer from the file's vocabulary keys; false with a "tokenizer: " message when
// it cannot be built (which does not fail a load).
bool load_tokenizer(const GGUFModel& gguf, Tokenizer& tokenizer, std::string& error);

}  // namespace kstv_llm
