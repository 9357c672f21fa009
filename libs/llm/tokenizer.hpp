// The model's tokenizer: UTF-8 text to token ids and back, for the four vocabulary families.
//
// The vocabulary loader fills it once (`init`, then the setters and the special ids); afterwards
// it is read-only. `encode` treats its input as plain text: control-token texts inside a prompt
// (an attached document, a pasted chat) stay ordinary text. `encode_template` additionally
// turns literal special-token texts into their ids, for prompt templates the engine writes
// itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kstv_llm {

// The word-start mark of SentencePiece vocabularies (U+2581, three UTF-8 bytes).
inline constexpr std::string_view kSentencePieceSpace = "\xE2\x96\x81";

struct GGUFModel;

enum TokenizerFamily : int32_t {
    TOKENIZER_BYTE_BPE = 0,    // byte-level BPE by merge rank, after pre-tokenization
    TOKENIZER_SPM = 1,         // SentencePiece merging by token score, byte fallback
    TOKENIZER_UNIGRAM = 2,     // unigram lattice, byte fallback
    TOKENIZER_SPM_MERGES = 3,  // SentencePiece merging by merge rank, byte fallback
};

enum PreTokenizerKind : int32_t {
    PRETOK_BASIC = 0,
    PRETOK_LLAMA3 = 1,
    PRETOK_QWEN2 = 2,
    PRETOK_SEED_CODER = 3,
    PRETOK_TEKKEN = 4,
    PRETOK_GPT4O = 5,
    PRETOK_DEEPSEEK_LLM = 6,
};

// Hash and equality that let the maps be searched with a string_view (no temporary string).
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
}  // namespace kstv_llm

#if defined(__GLIBCXX__)
// libstdc++ stores the hash of each entry only for hashes it considers slow; without it every
// lookup rehashes the token texts it walks past. Text hashing is slow: store them.
template <>
struct std::__is_fast_hash<kstv_llm::TextHash> : std::false_type {};
#endif

namespace kstv_llm {

using TextMap = std::unordered_map<std::string, int32_t, TextHash, TextEqual>;

class Tokenizer {
public:
    std::vector<std::string> tokens;
    std::vector<float> scores;
    TextMap token_to_id;
    std::vector<bool> special_flags;
    std::vector<uint8_t> token_types;
    bool add_space_prefix = true;
    int32_t family = TOKENIZER_BYTE_BPE;
    int32_t pre_tokenizer = PRETOK_BASIC;
    bool ignore_merges = false;
    bool ready = false;
    int32_t bos_id = -1;
    int32_t eos_id = -1;
    int32_t unk_id = -1;
    int32_t pad_id = -1;
    bool add_bos = false;
    // Key: left text, byte 0x01, right text.
    TextMap merge_ranks;
    // Texts matched literally by encode_template, longest first. Built at the end of init from
    // the special flags, which every qualifying text (the four special ids included) carries.
    std::vector<std::pair<std::string, int32_t>> special_tokens;
    bool special_tokens_built = false;

    // Clears every table and fills them from a vocabulary; false (ready stays clear) for an
    // empty token list, an unknown family name or a byte-level vocabulary without its alphabet.
    bool init(const std::vector<std::string>& token_texts, const std::vector<float>& token_scores,
              const std::vector<std::string>& merges, const std::string& model_name);
    void set_token_types(const std::vector<int32_t>& types);
    void set_pre_tokenizer(const std::string& name);

    // Plain text: the BOS id when add_bos, then the family's encoder over the whole text.
    std::vector<int32_t> encode(std::string_view text) const;
    // As encode, but literal special-token texts become their ids (longest match first).
    std::vector<int32_t> encode_template(std::string_view text) const;
    // The family's encoder over one fragment, appending to ids.
    void encode_fragment(std::string_view fragment, std::vector<int32_t>& ids) const;

    std::string token_to_piece(int32_t id) const;
    // The pieces of ids, special ids left out; empty while not ready.
    std::string detokenize(const std::vector<int32_t>& ids) const;
    bool is_special_id(int32_t id) const;
    int32_t find_id(std::string_view text) const;
    int32_t n_tokens() const { return static_cast<int32_t>(tokens.size()); }
    // Score by id; 0 beyond the score list.
    float score_of(int32_t id) const {
        return id >= 0 && static_cast<size_t>(id) < scores.size() ? scores[static_cast<size_t>(id)] : 0.0f;
    }
    // Rank of the merge of two adjacent texts; -1 when there is none.
    int32_t merge_rank(std::string_view left, std::string_view right, std::string& key_buffer) const;

    void build_special_tokens();

    // Unigram search support, built with the vocabulary: the ids of tokens of at most 64 bytes
    // sorted by text, and the score of the unknown step.
    std::vector<int32_t> unigram_sorted;
    float unigram_unknown_score = -10.0f;

private:
    void prepare_unigram();
};

// The 256 byte-alphabet strings (entry b: the code point standing for byte b, in UTF-8).
const std::vector<std::string>& byte_alphabet();
// Byte value of an alphabet string; -1 for any other text.
int byte_of_symbol(std::string_view symbol);

// Lenient UTF-8 reading: the code point at pos, pos moved past it. A byte that does not start a
// complete sequence reads as the code point of its own value; never reads past the end.
uint32_t next_code_point(std::string_view text, size_t& pos);
void append_utf8(std::string& out, uint32_t cp);

// The encoders of the four families, over one non-empty fragment.
std::vector<int32_t> encode_byte_bpe(const Tokenizer& tok, std::string_view fragment);
std::vector<int32_t> encode_spm(const Tokenizer& tok, std::string_view fragment);
std::vector<int32_t> encode_spm_merges(const Tokenizer& tok, std::string_view fragment);
std::vector<int32_t> encode_unigram(const Tokenizer& tok, std::string_view fragment);
// The id of the byte's "<0xHH>" token (upper, then lower case hex), else unk_id, else nothing.
void byte_fallback(const Tokenizer& tok, uint8_t byte, std::vector<int32_t>& ids);

// Fills the tokenizer from the file's "tokenizer.ggml.*" keys; false with a "tokenizer: "
// message when it cannot be built (which does not fail a model load).
bool load_tokenizer(const GGUFModel& gguf, Tokenizer& tokenizer, std::string& error);

}  // namespace kstv_llm
