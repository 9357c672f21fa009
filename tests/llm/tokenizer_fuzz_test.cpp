// Hostile vocabularies and hostile text: load_tokenizer over mistyped, duplicated and truncated
// vocabularies (and byte mutations of whole files), encode over random bytes for every family
// and preset. Each loop stops after a time budget so CI stays short; the sanitizers catch any
// bad read. KSTV_LLM_FUZZ_SECONDS runs longer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "gguf_files.hpp"
#include "tokenizer.hpp"
#include "tokenizer_vocabs.hpp"

using kstv_llm::tooling::GGUFWriter;
using namespace kstv_llm;
using namespace kstv_llm::test;

namespace {

// A deadline on the steady clock, so changes to the system time cannot stretch or cut a run.
struct Budget {
    std::chrono::steady_clock::time_point end;
    explicit Budget(double seconds) {
        // The variable replaces the built-in time of each Budget, so each test gets the full
        // amount. atof returns 0 for text that is not a number, which the lower bound raises to
        // 0.1 seconds.
        if (const char* env = std::getenv("KSTV_LLM_FUZZ_SECONDS")) seconds = std::max(0.1, std::atof(env));
        end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(seconds));
    }
    bool left() const { return std::chrono::steady_clock::now() < end; }
};

std::string random_bytes(std::mt19937& rng, size_t max_len) {
    static const char* const kPieces[] = {" ", "a", "Z", "1", "'s", "\n", "\r\n", "<s>", "<|im_start|>", "\xE2\x96\x81",
                                          "\xC3\xA9", "\xE4\xB8\x96", "\xF0\x9F\x98\x80", "\xE3\x80\x80", "<0x41>", "/"};
    std::string s;
    const size_t len = rng() % (max_len + 1);
    // `len` is a target, not a limit. The last piece may run past it, by up to 11 bytes when the
    // 12-byte "<|im_start|>" lands one byte short of it.
    while (s.size() < len) {
        // Evenly random bytes would hardly ever spell a special token, the marker or a whole
        // multi-byte character, so about a third of the steps insert one of the pieces.
        if (rng() % 3 == 0)
            s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
        else
            s.push_back(static_cast<char>(rng() % 256));
    }
    return s;
}

const char* const kPresets[] = {"", "llama-bpe", "qwen2", "seed-coder", "tekken", "gpt-4o", "deepseek-llm"};

// A vocabulary file whose pieces the generator chooses: family, token texts (often
// duplicated or random), scores, merges (some truncated or without a space) and types, each key
// sometimes of the wrong type.
GGUFWriter random_vocab(std::mt19937& rng) {
    GGUFWriter w;
    w.set_string("general.architecture", "llama");
    static const char* const kModels[] = {"gpt2", "llama", "spm", "unigram", "bpe", "gemma4", "bert", ""};
    const std::string model = kModels[rng() % 8];
    // About one file in ten stores the name as a number, and a few leave the key out. `model`
    // still steers the token choice below in those cases.
    if (rng() % 10 == 0)
        w.set_u32("tokenizer.ggml.model", rng());
    else if (rng() % 20 != 0)
        w.set_string("tokenizer.ggml.model", model);

    std::vector<std::string> tokens;
    // Byte-level names start from the full byte alphabet, which short random tokens would almost
    // never supply.
    if (model == "gpt2" || model == "bpe" || rng() % 2) tokens = ByteVocab().tokens;
    const size_t extra = rng() % 40;
    for (size_t k = 0; k < extra; ++k) {
        if (!tokens.empty() && rng() % 3 == 0)
            tokens.push_back(tokens[rng() % tokens.size()]);  // duplicate
        else
            tokens.push_back(random_bytes(rng, 8));
    }
    // The number is written in decimal without padding, so 42 gives the well-formed "<0x42>" and 7
    // gives the odd "<0x7>".
    if (rng() % 4 == 0) tokens.push_back("<0x" + std::to_string(rng() % 100) + ">");
    switch (rng() % 6) {
        case 0: w.set_i32s("tokenizer.ggml.tokens", {1, 2, 3}); break;
        case 1: w.set_string("tokenizer.ggml.tokens", "not an array"); break;
        default: w.set_strings("tokenizer.ggml.tokens", tokens); break;
    }

    std::vector<float> scores;
    const bool ranks = rng() % 2;
    // A third of the files draw the score count from 0 to one more than the number of tokens, so
    // it may not match the token list.
    const size_t n_scores = rng() % 3 == 0 ? rng() % (tokens.size() + 2) : tokens.size();
    for (size_t k = 0; k < n_scores; ++k) {
        const uint32_t pick = rng() % 20;
        // `ranks` makes each score equal to its id, the pattern that goes with rank merging.
        // Otherwise about one in twenty is NaN and one in twenty is minus infinity.
        scores.push_back(ranks ? static_cast<float>(k) : pick == 0 ? NAN : pick == 1 ? -INFINITY : -static_cast<float>(rng() % 100));
    }
    if (rng() % 8 == 0)
        w.set_strings("tokenizer.ggml.scores", {"x"});
    else
        w.set_f32s("tokenizer.ggml.scores", scores);

    std::vector<std::string> merges;
    const size_t n_merges = rng() % 60;
    // The empty check also keeps the modulo in the body from dividing by zero.
    for (size_t k = 0; k < n_merges && !tokens.empty(); ++k) {
        std::string m = tokens[rng() % tokens.size()] + " " + tokens[rng() % tokens.size()];
        // Cutting "ab c" to two bytes leaves "ab", an entry with no separator. A cut to zero
        // leaves an empty string.
        if (rng() % 5 == 0) m = m.substr(0, rng() % (m.size() + 1));  // truncated, maybe no space
        merges.push_back(m);
    }
    if (rng() % 8 == 0)
        w.set_i32s("tokenizer.ggml.merges", {4, 5});
    else
        w.set_strings("tokenizer.ggml.merges", merges);

    std::vector<int32_t> types;
    // The bound is drawn again on each pass, which leaves the list zero to two entries longer than
    // the tokens, never shorter. Values run from -1 to 6.
    for (size_t k = 0; k < tokens.size() + rng() % 3; ++k) types.push_back(static_cast<int32_t>(rng() % 8) - 1);
    if (rng() % 8 == 0)
        w.set_string("tokenizer.ggml.token_type", "x");
    else
        w.set_i32s("tokenizer.ggml.token_type", types);

    // The 7 must match the length of kPresets: too small skips presets, too large reads past the
    // array.
    w.set_string("tokenizer.ggml.pre", kPresets[rng() % 7]);
    // 4294967295 is the largest 32-bit value and turns into -1 in a signed id. The other values,
    // up to 299, can lie beyond a small vocabulary.
    if (rng() % 2) w.set_u32("tokenizer.ggml.bos_token_id", rng() % 3 == 0 ? 4294967295u : rng() % 300);
    if (rng() % 2) w.set_u32("tokenizer.ggml.unknown_token_id", rng() % 300);
    if (rng() % 3 == 0) w.set_string("tokenizer.ggml.eos_token_id", "x");
    if (rng() % 2) w.set_bool("tokenizer.ggml.add_space_prefix", rng() % 2);
    if (rng() % 2) w.set_bool("tokenizer.ggml.add_bos_token", rng() % 2);
    return w;
}

// Nothing is compared here, because a random vocabulary has no known right answer. The calls only
// have to finish without a crash or a sanitizer report.
void exercise(const Tokenizer& tok, std::mt19937& rng) {
    for (int k = 0; k < 4; ++k) {
        const std::string text = random_bytes(rng, 200);
        const std::vector<int32_t> ids = tok.encode(text);
        const std::vector<int32_t> templ = tok.encode_template(text);
        for (int32_t id : ids) (void)tok.token_to_piece(id);
        (void)tok.detokenize(ids);
        (void)tok.detokenize(templ);
    }
}

}  // namespace

TEST(TokenizerFuzz, HostileVocabulariesLoadOrFailCleanly) {
    kstv::test::TempDir dir;
    std::mt19937 rng(2024);
    Budget budget(1.5);
    int loaded = 0, rounds = 0;
    // At least 20 rounds run even if the time is already used up, so a slow build still gives the
    // final check something to count.
    while (budget.left() || rounds < 20) {
        ++rounds;
        GGUFWriter w = random_vocab(rng);
        std::vector<uint8_t> bytes = w.bytes();
        // Every other round also damages the file itself.
        if (rounds % 2 == 0) {
            // A truncation to offset 0 empties the file. The loop condition then stops further
            // edits, which would otherwise take a modulo by zero.
            for (int e = 0; e < 3 && !bytes.empty(); ++e) {
                const size_t at = rng() % bytes.size();
                if (rng() % 4 == 0)
                    bytes.resize(at);
                else
                    bytes[at] = static_cast<uint8_t>(rng());
            }
        }
        Opened f;
        open_bytes(dir, bytes, f);
        // The file itself would not open, so there is no tokenizer to judge in this round.
        if (f.model == nullptr) continue;
        Tokenizer tok;
        std::string error;
        // The capture must end before the first ASSERT below. An ASSERT returns from the test, and
        // GoogleTest allows only one stderr capture at a time.
        testing::internal::CaptureStderr();
        const bool ok = load_tokenizer(*f.model, tok, error);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(ok, tok.ready);
        if (!ok) {
            // rfind with position 0 matches only at the start, so this checks the message's
            // prefix.
            ASSERT_EQ(error.rfind("tokenizer: ", 0), 0u) << error;
            ASSERT_TRUE(tok.encode("x").empty());
            continue;
        }
        ++loaded;
        exercise(tok, rng);
    }
    // If each file were refused, the loop would pass without ever calling exercise, so at least
    // one must load.
    EXPECT_GT(loaded, 0);
}

TEST(TokenizerFuzz, RandomBytesThroughEveryFamilyAndPreset) {
    const ByteVocab bpe({"he", "hel", "hello", " W", "<s>", "aa", "aaaa"}, {"h e", "he l", "hel lo", "  W", "a a", "aa aa"});
    std::vector<Tokenizer> tokenizers;
    for (const char* pre : kPresets) tokenizers.push_back(bpe.make(pre));
    const PieceVocab pieces({{"<s>", 0}, {"_", -1}, {"h", -2}, {"e", -2}, {"he", -3}, {"_he", -4}, {"a", -1}, {"aa", -1}});
    tokenizers.push_back(pieces.make("llama", true));
    tokenizers.push_back(pieces.make("llama", false));
    tokenizers.push_back(pieces.make("unigram"));
    Tokenizer merges;
    std::vector<float> ranks;
    for (size_t i = 0; i < pieces.tokens.size(); ++i) ranks.push_back(static_cast<float>(i));
    ASSERT_TRUE(merges.init(pieces.tokens, ranks, {"h e", kMarker + " he", "a a"}, "llama"));
    tokenizers.push_back(merges);
    for (Tokenizer& t : tokenizers) {
        // "<s>" is in both vocabularies and among the pieces random_bytes inserts, so the random
        // text often contains a special token's text.
        t.bos_id = t.find_id("<s>");
        t.build_special_tokens();
    }

    std::mt19937 rng(99);
    Budget budget(1.5);
    int rounds = 0;
    while (budget.left() || rounds < 10) {
        ++rounds;
        const std::string text = random_bytes(rng, 300);
        // `k` in a failure message names the tokenizer: 0 to 6 are the presets in kPresets order,
        // 7 and 8 are llama with and without the prefix, 9 is unigram and 10 is rank merging.
        for (size_t k = 0; k < tokenizers.size(); ++k) {
            const Tokenizer& t = tokenizers[k];
            const std::vector<int32_t> ids = t.encode(text);
            for (int32_t id : ids) ASSERT_TRUE(id >= 0 && id < t.n_tokens());
            // Byte-level BPE with the whole alphabet loses nothing, whatever the bytes.
            if (t.family == TOKENIZER_BYTE_BPE) {
                // The piece families are left out because they may add a leading space, so their
                // output need not equal the input.
                ASSERT_EQ(t.detokenize(ids), text) << k;
            }
            (void)t.encode_template(text);
        }
    }
}
