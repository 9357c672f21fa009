/*
 * Runs text generation through the C interface on tiny models written to a temporary directory,
 * and checks the UTF-8 joining of token pieces on its own. Handle writes and loads a model, then
 * passes each prompt to the generator, whose callback gathers the pieces in a Pieces object. The
 * tests cover repeatable seeds, greedy choice, a full context and the trace output. The trace test
 * starts a separate tool instead, since the setting has to be in place before the process first
 * reads it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generate.hpp"
#include "kstv_llm.h"
#include "tiny_models.hpp"
#include "support/temp_dir.hpp"

using namespace kstv_llm;
using namespace kstv_llm::test;

namespace {

// Walks the string one character at a time. The lead byte gives the length, and 0 marks bytes that
// cannot start a character, such as C0, C1 or anything from F5 up. The length is checked before
// any following byte is read, so a lone C3 at the end is rejected without reading past it.
bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
        // The second byte has a narrower range after four lead bytes: E0 and F0 would otherwise
        // admit overlong forms, ED the surrogates, and F4 values above U+10FFFF.
        if (n == 3 && b == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return false;
        if (n == 3 && b == 0xED && static_cast<unsigned char>(s[i + 1]) > 0x9F) return false;
        if (n == 4 && b == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90) return false;
        if (n == 4 && b == 0xF4 && static_cast<unsigned char>(s[i + 1]) > 0x8F) return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

// Receives the pieces through the callback's user pointer. Runs append to the list, so separate
// results need separate objects.
struct Pieces {
    std::vector<std::string> list;
    int stop_after = -1;  // answer 0 after this many pieces
    static uint8_t collect(const char* piece, void* user) {
        auto* self = static_cast<Pieces*>(user);
        self->list.emplace_back(piece);
        // The piece is stored before the limit is tested, so stop_after 1 keeps one piece and then
        // answers 0. A negative limit never stops the run.
        return self->stop_after >= 0 && static_cast<int>(self->list.size()) >= self->stop_after ? 0 : 1;
    }
    std::string joined() const {
        std::string s;
        for (const auto& p : list) s += p;
        return s;
    }
};

// A tiny llama with a vocabulary holding byte fragments of "ñ" and "€".
TinyModel byte_vocabulary_model() {
    TinyModel m = tiny_llama();
    // The order fixes the token ids: the begin and end markers sit at 0 and 1, as the two id keys
    // below state. C3 with B1, and E2 82 with AC, form whole characters only when drawn in
    // sequence, while FF is never valid, so sampling is likely to produce text that needs joining
    // or replacing.
    std::vector<std::string> tokens = {"<s>", "</s>", "h", "o", "l", "a", "\xC3", "\xB1", "\xE2\x82", "\xAC", "\xFF"};
    while (static_cast<int>(tokens.size()) < m.V) tokens.push_back(std::string(1, static_cast<char>('b' + tokens.size() % 20)));
    m.w.set_string("tokenizer.ggml.model", "llama");
    m.w.set_strings("tokenizer.ggml.tokens", tokens);
    m.w.set_u32("tokenizer.ggml.bos_token_id", 0);
    m.w.set_u32("tokenizer.ggml.eos_token_id", 1);
    return m;
}

// Keeps the directory and the model together. The destructor body frees the model before the dir
// member is destroyed. If loading fails the model is null and err holds the reason, so the tests
// assert on the model before running it.
struct Handle {
    kstv::test::TempDir dir;
    kstv_llm_model* model = nullptr;
    char err[256] = "";
    Handle(const tooling::GGUFWriter& w, int32_t n_ctx = 0) {
        const std::string path = (dir / "g.gguf").string();
        EXPECT_TRUE(w.write(path));
        kstv_llm_params p = kstv_llm_default_params();
        p.n_ctx = n_ctx;
        p.n_threads = 2;
        model = kstv_llm_load(path.c_str(), &p, err, sizeof err);
    }
    ~Handle() { kstv_llm_free(model); }
    int32_t run(const char* prompt, kstv_llm_sampling s, Pieces& out) {
        return kstv_llm_generate(model, prompt, &s, Pieces::collect, &out, err, sizeof err);
    }
};

}  // namespace

TEST(Utf8Joiner, HoldsTailsAndReplacesInvalidBytes) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> delivered;  // per piece, then the finish text
    };
    // Each case delivers one text more than it has pieces, the last coming from finish(). For E2
    // 82 followed by AC and "!", the first feed holds the incomplete bytes and returns "", the
    // second returns the whole character with "!", and finish() has nothing left. Invalid bytes
    // are replaced one by one, so the three-byte surrogate gives three replacement characters.
    const Case cases[] = {
        {{"a", "b"}, {"a", "b", ""}},
        {{"\xC3", "\xB1"}, {"", "\xC3\xB1", ""}},
        {{"\xE2\x82", "\xAC!"}, {"", "\xE2\x82\xAC!", ""}},
        {{"x\xC3"}, {"x", "\xEF\xBF\xBD"}},                        // a tail at the end
        {{"\xC3", "a"}, {"", "\xEF\xBF\xBD" "a", ""}},             // a lead byte without its continuation
        {{"\xFF\xB1" "b"}, {"\xEF\xBF\xBD\xEF\xBF\xBD" "b", ""}},  // bytes that never start a character
        {{"\xED\xA0\x80"}, {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", ""}},  // a surrogate
        {{"\xF0\x9F", "\x98", "\x80"}, {"", "", "\xF0\x9F\x98\x80", ""}},
    };
    for (const Case& c : cases) {
        Utf8Joiner j;
        std::vector<std::string> got;
        for (const std::string& p : c.pieces) got.push_back(j.feed(p));
        got.push_back(j.finish());
        EXPECT_EQ(got, c.delivered) << c.pieces[0];
    }
}

TEST(Generate, SeededRunsRepeatAndEveryPieceIsValidUtf8) {
    TinyModel m = byte_vocabulary_model();
    Handle h(m.w);
    ASSERT_NE(h.model, nullptr) << h.err;
    kstv_llm_sampling s = kstv_llm_default_sampling();
    s.seed = 7;
    s.max_tokens = 60;
    s.temperature = 1.5f;
    s.top_k = 0;
    Pieces a, b;
    ASSERT_EQ(h.run("hola", s, a), 0) << h.err;
    // The same loaded model serves both runs, so equal lists also show that nothing from the first
    // run affects the second.
    ASSERT_EQ(h.run("hola", s, b), 0) << h.err;
    EXPECT_EQ(a.list, b.list);
    EXPECT_FALSE(a.list.empty());
    EXPECT_LE(a.list.size(), 61u);  // one per token, and a possible replacement of a held tail
    for (const std::string& p : a.list) {
        // The joiner returns "" while it holds a tail, but the callback must not be called with
        // such an empty piece.
        EXPECT_FALSE(p.empty());
        EXPECT_TRUE(valid_utf8(p)) << p;
    }
    // A callback answering 0 stops after its first piece.
    Pieces one;
    one.stop_after = 1;
    // Stopping through the callback is a normal end and returns 0, not an error.
    EXPECT_EQ(h.run("hola", s, one), 0);
    EXPECT_EQ(one.list.size(), 1u);
}

TEST(Generate, GreedyFollowsTheLargestLogit) {
    // One layer whose attention and feed-forward add nothing: the hidden state stays the last
    // token's embedding, and the output matrix has that embedding as row k only.
    TinyModel m;
    m.L = 1;
    m.common_keys();
    m.add_vocabulary();
    m.add("token_embd.weight", {m.E, m.V}, 1.0f);
    m.add_values("output_norm.weight", {m.E}, std::vector<float>(static_cast<size_t>(m.E), 1.0f));
    const int k = 17;
    // Two ids come before the letters, so "o" has id 2 + 14 = 16. It is the last token of the
    // prompt "ho".
    const int last = 2 + ('o' - 'a');  // the vocabulary's "o"
    std::vector<float> out(static_cast<size_t>(m.E * m.V), 0.0f);
    const auto& emb = m.get("token_embd.weight");
    // Row k repeats the embedding the hidden state is made from, so its logit is a sum of squares
    // times a positive factor. All other rows are zero and give 0, which leaves k as the largest.
    for (int i = 0; i < m.E; ++i) out[static_cast<size_t>(k * m.E + i)] = emb[static_cast<size_t>(last * m.E + i)];
    m.add_values("output.weight", {m.E, m.V}, out);
    m.attention_weights(0);
    m.dense_ffn(0);
    // The helpers above have already added these two tensors with other values, so they are
    // removed and then added again filled with zeros. Zero output projections make both residual
    // branches add nothing.
    m.w.remove("blk.0.attn_output.weight");
    m.w.remove("blk.0.ffn_down.weight");
    m.add_values("blk.0.attn_output.weight", {m.H * m.D, m.E}, std::vector<float>(static_cast<size_t>(m.H * m.D * m.E)));
    m.add_values("blk.0.ffn_down.weight", {m.F, m.E}, std::vector<float>(static_cast<size_t>(m.F * m.E)));
    Handle h(m.w);
    ASSERT_NE(h.model, nullptr) << h.err;
    kstv_llm_sampling s = kstv_llm_default_sampling();
    s.temperature = 0.0f;
    s.max_tokens = 1;
    s.seed = 3;
    Pieces p;
    ASSERT_EQ(h.run("ho", s, p), 0) << h.err;
    ASSERT_EQ(p.list.size(), 1u);
    // Id 17 less the two leading ids is letter 15 counted from 'a', which is "p".
    EXPECT_EQ(p.list[0], std::string(1, static_cast<char>('a' + k - 2)));
}

TEST(Generate, PromptFillingTheContextIsRefused) {
    TinyModel m = tiny_llama();
    m.add_vocabulary();
    Handle h(m.w, 8);
    ASSERT_NE(h.model, nullptr) << h.err;
    // The longest prefix of the letters that encodes to at most 7 ids (the tokenizer may add a
    // space-prefix token of its own).
    std::string fits = "abcdefghij";
    while (!fits.empty() && kstv_llm_tokenize(h.model, fits.c_str(), nullptr, 0) > 7) fits.pop_back();
    // Tokenizing into a null buffer only counts the ids. Landing on exactly 7 matters: the prompt
    // then leaves one of the eight context slots free, and one more letter fills the context.
    ASSERT_EQ(kstv_llm_tokenize(h.model, fits.c_str(), nullptr, 0), 7);
    const std::string full = fits + "h";
    ASSERT_GE(kstv_llm_tokenize(h.model, full.c_str(), nullptr, 0), 8);
    Pieces p;
    EXPECT_EQ(h.run(full.c_str(), kstv_llm_default_sampling(), p), 5);
    EXPECT_STREQ(h.err, "kstv_llm_generate: prompt longer than context window");
    // Seven ids fit: generation stops when the cache is full.
    kstv_llm_sampling s = kstv_llm_default_sampling();
    s.seed = 1;
    EXPECT_EQ(h.run(fits.c_str(), s, p), 0) << h.err;
    // One token comes from the prompt's own logits. Feeding it back takes the last slot and allows
    // at most one more, hence two pieces.
    EXPECT_LE(p.list.size(), 2u);
}

// The trace of a generation, in a fresh process so that the variable is read on first use.
TEST(Generate, TraceOfLayerZeroPositionZero) {
    const char* bin = std::getenv("KSTV_BIN_DIR");
    if (bin == nullptr) GTEST_SKIP() << "KSTV_BIN_DIR not set";
    const std::string tool = std::string(bin) + "/kstv-llm";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "kstv-llm not built";
    kstv::test::TempDir dir;
    const std::string model = (dir / "tiny.gguf").string();
    // Returns only what the command writes to stdout; the redirections in args decide what that
    // is. The single quotes keep paths with spaces in one piece.
    auto run = [&](const std::string& args) {
        std::string out;
        FILE* p = popen(("'" + tool + "' " + args).c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    };
    run("write-tiny '" + model + "'");
    const std::string first = run("generate '" + model + "' hola --seed 7 --max 20 2>/dev/null");
    EXPECT_EQ(first, run("generate '" + model + "' hola --seed 7 --max 20 2>/dev/null"));
    EXPECT_GT(first.size(), 1u);
    // The child process started by popen inherits the variable. It is unset right after the run so
    // that it does not reach later ones.
    setenv("KSTV_LLM_TRACE", "0:0", 1);
    // The order of the redirections matters: stderr is sent to the pipe first, then stdout is
    // discarded. The other way round both would be lost and no trace line would arrive.
    const std::string lines = run("generate '" + model + "' ab --max 1 --temp 0 2>&1 >/dev/null");
    unsetenv("KSTV_LLM_TRACE");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines.rfind("[trace] ", 0), 0u) << lines;
    EXPECT_NE(lines.find(" prompt ids: "), std::string::npos) << lines;
    for (const char* label : {"inp", "attn_norm", "Qrope h0", "Krope h3", "kqv_out", "attn_out", "ffn_inp", "ffn_norm",
                              "l_out"})
        EXPECT_NE(lines.find("[trace L00 p0  ] " + std::string(label) + " "), std::string::npos) << label << lines;
    EXPECT_EQ(lines.find("[trace L01"), std::string::npos);
}
