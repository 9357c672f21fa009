// The tokenizer commands of kstv-llm.
#pragma once

namespace kstv_llm::tooling {

// kstv-llm tokenize FILE TEXT: the ids and pieces of TEXT (plain text), one per line.
int tokenize_command(const char* path, const char* text);
// kstv-llm pretok PRESET TEXT: the pre-tokens of TEXT under a preset (a kind such as gpt4o, or
// a tokenizer.ggml.pre name such as gpt-4o).
int pretok_command(const char* preset, const char* text);
// kstv-llm encode-lines FILE TEXTFILE: TEXTFILE's segments (separated by NUL bytes) encoded
// one per output line, ids separated by spaces.
int encode_lines_command(const char* path, const char* text_path);
// kstv-llm vocab-from-ranks RANKS PRE OUT: a byte-level vocabulary file from a rank table (one
// token per line, its bytes in hex, the line number being the rank), with every split of a
// token into two tokens as a merge at the token's rank.
int vocab_from_ranks_command(const char* ranks_path, const char* pre, const char* out_path);

}  // namespace kstv_llm::tooling
