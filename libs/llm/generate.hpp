// The generation loop behind kstv_llm_generate, and the UTF-8 joining of token pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_llm.h"

namespace kstv_llm {

class FileGuard;
class Model;
class Tokenizer;

// The result of a generation stopped because the model file changed under it.
inline constexpr int32_t kModelFileChanged = KSTV_LLM_MODEL_FILE_CHANGED;
inline constexpr const char* kModelFileChangedText =
    "kstv_llm_generate: the model file changed on disk; load it again";

// Turns the byte pieces of successive tokens into valid UTF-8: an incomplete sequence at the end
// of a piece is held and prefixed to the next; an invalid sequence becomes U+FFFD.
class Utf8Joiner {
public:
    // The valid text that can be delivered now (possibly empty).
    std::string feed(const std::string& piece);
    // U+FFFD when an incomplete sequence is still held, else empty; the joiner is emptied.
    std::string finish();

private:
    std::string pending_;
};

// Evaluates the prompt ids, then samples and delivers up to the limit (steps from the seeding of
// the generator on). Returns 0, or 6 with a "kstv_llm_generate: " text when the prompt cannot
// be evaluated. At most one callback per token; every delivered piece is valid UTF-8. With a
// guard, the file is checked before every step; a change stops the generation with
// kModelFileChanged (the pieces delivered so far stand).
int32_t run_generation(Model& model, const Tokenizer& tokenizer, const std::vector<int32_t>& prompt_ids,
                       const kstv_llm_sampling& sampling, kstv_text_fn on_piece, void* user, std::string& error,
                       FileGuard* guard = nullptr);

}  // namespace kstv_llm
