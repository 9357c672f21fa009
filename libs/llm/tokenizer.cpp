// Tokenizer tables, the encode driver, pieces and detokenizing.
#include "tokenizer.hpp"

#include <algorithm>
#include <cstdio>

namespace kstv_llm {

namespace {

// <0xHH> names one byte; such texts are never flagged special.
bool looks_like_byte_token(const std::string& t) {
    // The outer brackets are not tested here because both callers check '<' and '>' themselves.
    // The two digits are not examined either, so the shape alone decides.
    return t.size() == 6 && t[1] == '0' && (t[2] == 'x' || t[2] == 'X');
}

// The -1 for a character that is no hex digit makes token_to_piece fall back to the literal text.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Clears the tables first and sets ready only at the very end, so after a false return encode,
// encode_template and detokenize give empty results. The steps depend on each other: the family
// decides which tables are built, and the special and unigram lists read the token map, scores and
// flags filled before them.
bool Tokenizer::init(const std::vector<std::string>& token_texts, const std::vector<float>& token_scores,
                     const std::vector<std::string>& merges, const std::string& model_name) {
    ready = false;
    tokens.clear();
    scores.clear();
    token_to_id.clear();
    special_flags.clear();
    token_types.clear();
    merge_ranks.clear();
    special_tokens.clear();
    special_tokens_built = false;
    unigram_sorted.clear();
    if (token_texts.empty()) return false;
    // Ids are int32 throughout; a larger list cannot be a vocabulary.
    if (token_texts.size() > static_cast<size_t>(INT32_MAX)) return false;

    if (model_name == "gpt2" || model_name == "bpe" || model_name == "gemma4") {
        family = TOKENIZER_BYTE_BPE;
    } else if (model_name == "spm" || model_name == "llama") {
        family = TOKENIZER_SPM;
    } else if (model_name == "unigram") {
        family = TOKENIZER_UNIGRAM;
    } else {
        return false;
    }
    // Scores that run 0, 1, 2 and so on merely repeat the ids and express no preference between
    // tokens, so the merge list takes over. Only the first 4096 are compared, and one mismatch
    // keeps the family chosen by name.
    if ((family == TOKENIZER_SPM || family == TOKENIZER_UNIGRAM) && !merges.empty() &&
        token_scores.size() == token_texts.size()) {
        const size_t n = std::min<size_t>(4096, token_scores.size());
        bool ranks_as_scores = true;
        for (size_t i = 0; i < n && ranks_as_scores; ++i) ranks_as_scores = token_scores[i] == static_cast<float>(i);
        if (ranks_as_scores) family = TOKENIZER_SPM_MERGES;
    }

    tokens = token_texts;
    scores = token_scores;
    token_to_id.reserve(tokens.size() * 2);
    // emplace leaves an existing entry alone, so a repeated text keeps its lowest id: for the
    // texts a, b, a the map holds 0 for a.
    for (size_t i = 0; i < tokens.size(); ++i) token_to_id.emplace(tokens[i], static_cast<int32_t>(i));

    special_flags.assign(tokens.size(), false);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        // <s> is flagged and <0x0A> is not, so detokenize drops the first and still emits the byte
        // of the second.
        special_flags[i] = t.size() >= 2 && t.front() == '<' && t.back() == '>' && !looks_like_byte_token(t);
    }

    if (family == TOKENIZER_BYTE_BPE || family == TOKENIZER_SPM_MERGES) {
        merge_ranks.reserve(merges.size() * 2);
        std::string key;
        // The rank is the position in the list. An entry without a space is skipped but still uses
        // up its number, and a repeated pair keeps its first rank.
        for (size_t k = 0; k < merges.size() && k <= static_cast<size_t>(INT32_MAX); ++k) {
            const std::string& m = merges[k];
            const size_t space = m.find(' ');
            if (space == std::string::npos) continue;
            key.assign(m, 0, space);
            // The separator keeps different splits apart: without it, a + bc and ab + c would
            // share one key. merge_rank must build its key in exactly the same way.
            key.push_back('\x01');
            key.append(m, space + 1, std::string::npos);
            merge_ranks.emplace(key, static_cast<int32_t>(k));
        }
    }

    if (family == TOKENIZER_BYTE_BPE) {
        const auto& alphabet = byte_alphabet();
        for (int b = 0; b < 256; ++b) {
            // These bytes never occur in valid UTF-8, so a vocabulary may lack their symbols.
            if (b == 0xC0 || b == 0xC1 || b >= 0xF5) continue;
            if (token_to_id.find(alphabet[static_cast<size_t>(b)]) == token_to_id.end()) {
                std::fprintf(stderr,
                             "kstv_llm tokenizer: byte-level BPE vocab is missing byte-alphabet symbol for byte "
                             "0x%02X \xE2\x80\x94 vocab is not a valid GPT-2 byte BPE\n",
                             static_cast<unsigned>(b));
                return false;
            }
        }
    }

    build_special_tokens();
    prepare_unigram();
    ready = true;
    return true;
}

// Call after init, which clears the types and fixes the number of tokens. Tokens beyond the end of
// the given list keep type 1, and surplus entries are ignored. The types decide which scores count
// toward the unknown score, hence the second prepare_unigram.
void Tokenizer::set_token_types(const std::vector<int32_t>& types) {
    token_types.assign(tokens.size(), 1);
    const size_t n = std::min(types.size(), token_types.size());
    for (size_t i = 0; i < n; ++i) token_types[i] = static_cast<uint8_t>(types[i] & 0xFF);
    prepare_unigram();
}

void Tokenizer::set_pre_tokenizer(const std::string& name) {
    struct Preset {
        const char* name;
        PreTokenizerKind kind;
        bool ignore_merges;
    };
    static const Preset presets[] = {
        {"llama-bpe", PRETOK_LLAMA3, true},       {"llama-v3", PRETOK_LLAMA3, true},
        {"smaug-bpe", PRETOK_LLAMA3, true},       {"falcon3", PRETOK_LLAMA3, true},
        {"qwen2", PRETOK_QWEN2, false},           {"deepseek-r1-qwen", PRETOK_QWEN2, false},
        {"seed-coder", PRETOK_SEED_CODER, false}, {"tekken", PRETOK_TEKKEN, true},
        {"gpt-4o", PRETOK_GPT4O, false},          {"llama4", PRETOK_GPT4O, false},
        {"deepseek-llm", PRETOK_DEEPSEEK_LLM, false},
    };
    // The defaults are set before the search, so an unlisted name gives the basic kind with merges
    // not ignored, whatever an earlier call chose. Names must match exactly.
    ignore_merges = false;
    pre_tokenizer = PRETOK_BASIC;
    for (const Preset& p : presets) {
        if (name == p.name) {
            pre_tokenizer = p.kind;
            ignore_merges = p.ignore_merges;
            return;
        }
    }
}

void Tokenizer::build_special_tokens() {
    special_tokens.clear();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto id = static_cast<int32_t>(i);
        const std::string& t = tokens[i];
        const bool wanted = id == bos_id || id == eos_id || id == unk_id || id == pad_id || special_flags[i];
        // A bos, eos, unk or pad token without angle brackets is left out; encode_template relies
        // on this, as it looks for entries only at a '<'.
        if (wanted && t.size() >= 3 && t.front() == '<' && t.back() == '>' && !looks_like_byte_token(t))
            special_tokens.emplace_back(t, id);
    }
    // Longest first, because encode_template takes the first entry that matches: with both <a> and
    // <a><b> in the list, the longer one must be tried before its own prefix. Entries of equal
    // length stay in id order.
    std::stable_sort(special_tokens.begin(), special_tokens.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    special_tokens_built = true;
}

// Runs from init and again from set_token_types. The sorted list depends only on the texts and is
// built once, while the score floor depends on the types and is recomputed on each call.
void Tokenizer::prepare_unigram() {
    if (family != TOKENIZER_UNIGRAM) return;
    if (unigram_sorted.empty()) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            if (t.empty() || t.size() > 64) continue;
            // A repeated text stands for its lowest id, the one token_to_id holds.
            if (token_to_id.find(t)->second != static_cast<int32_t>(i)) continue;
            unigram_sorted.push_back(static_cast<int32_t>(i));
        }
        std::sort(unigram_sorted.begin(), unigram_sorted.end(),
                  [this](int32_t a, int32_t b) { return tokens[static_cast<size_t>(a)] < tokens[static_cast<size_t>(b)]; });
    }
    float floor = 0.0f;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // A token with no recorded type counts too, so before set_token_types is called all scores
        // take part.
        const bool counted = i >= token_types.size() || token_types[i] == 1 || token_types[i] == 4;
        if (counted) floor = std::min(floor, score_of(static_cast<int32_t>(i)));
    }
    // Puts an unknown ten below the lowest counted score: scores -3 and -12.5 give -22.5. The
    // floor starts at 0, so a vocabulary with only positive scores gives -10.
    unigram_unknown_score = floor - 10.0f;
}

// Hands the whole text to the family's encoder without looking for special tokens; encode_template
// is the variant that turns their texts into ids.
std::vector<int32_t> Tokenizer::encode(std::string_view text) const {
    std::vector<int32_t> ids;
    if (!ready) return ids;
    if (add_bos && bos_id >= 0) ids.push_back(bos_id);
    encode_fragment(text, ids);
    return ids;
}

std::vector<int32_t> Tokenizer::encode_template(std::string_view text) const {
    std::vector<int32_t> ids;
    if (!ready) return ids;
    if (add_bos && bos_id >= 0) ids.push_back(bos_id);
    if (special_tokens.empty()) {
        encode_fragment(text, ids);
        return ids;
    }
    // start marks the first byte not yet encoded and p the scan position. With <s> in the list,
    // hi<s>yo encodes hi, appends the id of <s>, moves both past it and leaves yo for the final
    // call.
    size_t start = 0;
    size_t p = 0;
    while (p < text.size()) {
        // Every entry begins with '<'; other positions cannot match.
        bool matched = false;
        if (text[p] == '<') {
            for (const auto& [s, id] : special_tokens) {
                if (text.size() - p >= s.size() && text.compare(p, s.size(), s) == 0) {
                    // The pending text must go out before the special id to keep the order. It is
                    // empty when two special tokens touch, which encode_fragment ignores.
                    encode_fragment(text.substr(start, p - start), ids);
                    ids.push_back(id);
                    p += s.size();
                    start = p;
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) ++p;
    }
    encode_fragment(text.substr(start), ids);
    return ids;
}

// Each fragment is encoded on its own and appended, so no merge can reach across a special token.
void Tokenizer::encode_fragment(std::string_view fragment, std::vector<int32_t>& ids) const {
    if (fragment.empty()) return;
    std::vector<int32_t> part;
    switch (family) {
        case TOKENIZER_BYTE_BPE: part = encode_byte_bpe(*this, fragment); break;
        case TOKENIZER_SPM: part = encode_spm(*this, fragment); break;
        case TOKENIZER_UNIGRAM: part = encode_unigram(*this, fragment); break;
        case TOKENIZER_SPM_MERGES: part = encode_spm_merges(*this, fragment); break;
        default: return;
    }
    ids.insert(ids.end(), part.begin(), part.end());
}

// Returns the raw bytes of one token, empty for an id out of range. A piece may hold only part of
// a multi-byte character, so pieces have to be joined before they are read as UTF-8.
std::string Tokenizer::token_to_piece(int32_t id) const {
    std::string piece;
    if (id < 0 || id >= n_tokens()) return piece;
    const std::string& t = tokens[static_cast<size_t>(id)];
    if (family == TOKENIZER_BYTE_BPE) {
        size_t pos = 0;
        while (pos < t.size()) {
            const size_t start = pos;
            // Moves pos past one symbol, which both delimits the symbol and ends the loop. Symbols
            // outside the byte alphabet are copied unchanged.
            next_code_point(t, pos);
            const std::string_view symbol(t.data() + start, pos - start);
            const int b = byte_of_symbol(symbol);
            if (b >= 0)
                piece.push_back(static_cast<char>(b));
            else
                piece.append(symbol);
        }
        return piece;
    }
    if (t.size() == 6 && t[0] == '<' && t[1] == '0' && (t[2] == 'x' || t[2] == 'X') && t[5] == '>') {
        const int hi = hex_value(t[3]);
        const int lo = hex_value(t[4]);
        // <0x0A> has digits 0 and 10 and yields the single byte 10, a newline.
        if (hi >= 0 && lo >= 0) return std::string(1, static_cast<char>(hi * 16 + lo));
    }
    for (size_t i = 0; i < t.size();) {
        // The space marker is several bytes long, so it is matched and skipped as a whole; other
        // bytes are copied one at a time.
        if (t.compare(i, kSentencePieceSpace.size(), kSentencePieceSpace) == 0) {
            piece.push_back(' ');
            i += kSentencePieceSpace.size();
        } else {
            piece.push_back(t[i++]);
        }
    }
    return piece;
}

std::string Tokenizer::detokenize(const std::vector<int32_t>& ids) const {
    std::string text;
    if (!ready) return text;
    for (int32_t id : ids) {
        // Special ids leave no text, and ids out of range add an empty piece.
        if (id >= 0 && id < n_tokens() && is_special_id(id)) continue;
        text += token_to_piece(id);
    }
    return text;
}

bool Tokenizer::is_special_id(int32_t id) const {
    if (id < 0 || id >= n_tokens()) return false;
    return id == bos_id || id == eos_id || id == unk_id || id == pad_id ||
           (static_cast<size_t>(id) < special_flags.size() && special_flags[static_cast<size_t>(id)]);
}

int32_t Tokenizer::find_id(std::string_view text) const {
    const auto it = token_to_id.find(text);
    return it == token_to_id.end() ? -1 : it->second;
}

// A lower rank means an earlier entry in the merge list, and -1 means the pair is not listed. The
// caller supplies key_buffer so that its storage can be reused across many lookups; its old
// content is overwritten.
int32_t Tokenizer::merge_rank(std::string_view left, std::string_view right, std::string& key_buffer) const {
    key_buffer.assign(left);
    key_buffer.push_back('\x01');
    key_buffer.append(right);
    const auto it = merge_ranks.find(std::string_view(key_buffer));
    return it == merge_ranks.end() ? -1 : it->second;
}

}  // namespace kstv_llm
