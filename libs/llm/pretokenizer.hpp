// Pre-tokenizers: the hand-written splitters that cut a fragment into the pre-tokens byte-level
// BPE merges within. Each is one forward scan over code points (no regular expressions, no
// backtracking), linear in its input; the pre-tokens are non-empty and concatenate to the input.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kstv_llm {

// Pre-tokens are views into the fragment passed in.
std::vector<std::string_view> split_basic(std::string_view text);
// For the kinds llama3, qwen2, seed_coder, tekken and gpt4o.
std::vector<std::string_view> split_by_kind(std::string_view text, int32_t kind);
std::vector<std::string_view> split_deepseek_llm(std::string_view text);
// The splitter of a kind (basic and deepseek_llm have their own).
std::vector<std::string_view> pre_tokenize(std::string_view text, int32_t kind);

bool cp_is_letter(uint32_t cp);
bool cp_is_number(uint32_t cp);
bool cp_is_space(uint32_t cp);

}  // namespace kstv_llm
