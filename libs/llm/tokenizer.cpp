#include "tokenizer.hpp"

#include "gguf_reader.hpp"

namespace kstv_llm {

bool load_tokenizer(const GGUFModel& gguf, Tokenizer& tokenizer, std::string& error) {
    tokenizer = Tokenizer{};
    error = gguf.has("tokenizer.ggml.model") ? "tokenizer: vocabulary loading not available"
                                             : "tokenizer: no tokenizer.ggml.model in file";
    return false;
}

}  // namespace kstv_llm
