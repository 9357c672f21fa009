// Loading the tokenizer from a file's vocabulary keys, kstv_llm_tokenize and the tokenizer
// commands of kstv-llm.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gguf_files.hpp"
#include "kstv_llm.h"
#include "tensor_types.hpp"
#include "tokenizer.hpp"
#include "tokenizer_vocabs.hpp"

using kstv_llm::tooling::Bytes;
using kstv_llm::tooling::GGUFWriter;
using namespace kstv_llm;
using namespace kstv_llm::test;

namespace {

// A complete one-layer llama of f32 weights for a vocabulary of n_vocab tokens, so the files
// load (and can run) through kstv_llm_load.
void add_model(GGUFWriter& w, int64_t n_vocab = 261) {
    // H * D = 16 gives back the embedding width E, while the two key/value heads project to Hkv *
    // D = 8. The default of 261 tokens is the 256 alphabet symbols plus the five extra tokens of
    // bpe_file.
    const int64_t E = 16, H = 4, Hkv = 2, D = 4, F = 24;
    w.set_string("general.architecture", "llama");
    w.set_u32("llama.block_count", 1);
    w.set_u32("llama.embedding_length", static_cast<uint32_t>(E));
    w.set_u32("llama.attention.head_count", static_cast<uint32_t>(H));
    w.set_u32("llama.attention.head_count_kv", static_cast<uint32_t>(Hkv));
    w.set_u32("llama.feed_forward_length", static_cast<uint32_t>(F));
    w.set_u32("llama.context_length", 256);
    w.set_f32("llama.attention.layer_norm_rms_epsilon", 1e-5f);
    uint32_t seed = 1;
    auto add = [&](const std::string& name, std::vector<int64_t> dims) { w.add_random_tensor(name, TYPE_F32, dims, seed++, 0.5f); };
    auto norm = [&](const std::string& name) { w.add_tensor(name, TYPE_F32, {E}, std::vector<float>(static_cast<size_t>(E), 1.0f)); };
    add("token_embd.weight", {E, n_vocab});
    norm("output_norm.weight");
    add("output.weight", {E, n_vocab});
    norm("blk.0.attn_norm.weight");
    add("blk.0.attn_q.weight", {E, H * D});
    add("blk.0.attn_k.weight", {E, Hkv * D});
    add("blk.0.attn_v.weight", {E, Hkv * D});
    add("blk.0.attn_output.weight", {H * D, E});
    norm("blk.0.ffn_norm.weight");
    add("blk.0.ffn_gate.weight", {E, F});
    add("blk.0.ffn_up.weight", {E, F});
    add("blk.0.ffn_down.weight", {F, E});
}

// A byte-level vocabulary with a few merges and the chat markers as tokens.
GGUFWriter bpe_file(const std::string& pre = "") {
    GGUFWriter w;
    add_model(w);
    // The extra tokens get the ids 256 to 260 in this order, and the BOS and EOS keys below and
    // the tests rely on it: 258 is <|im_start|>. The merges build hello through he, ll and hell;
    // ll and hell have no token here, since only the finished piece needs one.
    ByteVocab v({"<s>", "</s>", "<|im_start|>", "he", "hello"}, {"h e", "l l", "he ll", "hell o"});
    w.set_string("tokenizer.ggml.model", "gpt2");
    // Without a preset the key is left out altogether, so the loader meets a missing key and not
    // an empty string.
    if (!pre.empty()) w.set_string("tokenizer.ggml.pre", pre);
    w.set_strings("tokenizer.ggml.tokens", v.tokens);
    w.set_strings("tokenizer.ggml.merges", v.merges);
    w.set_u32("tokenizer.ggml.bos_token_id", 256);
    w.set_u32("tokenizer.ggml.eos_token_id", 257);
    return w;
}

struct LoadedVocab {
    Opened file;
    Tokenizer tok;
    std::string error;
    bool ok = false;
};

// Fills an out parameter because ASSERT_NE returns from the function and so needs a void one. If
// the file does not open, ok keeps its initial false.
void load(const kstv::test::TempDir& dir, const GGUFWriter& w, LoadedVocab& out) {
    open_bytes(dir, w.bytes(), out.file);
    ASSERT_NE(out.file.model, nullptr) << out.file.error;
    out.ok = load_tokenizer(*out.file.model, out.tok, out.error);
}

}  // namespace

TEST(TokenizerVocab, LoadsTheKeys) {
    kstv::test::TempDir dir;
    LoadedVocab l;
    load(dir, bpe_file(), l);
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_TRUE(l.tok.ready);
    EXPECT_EQ(l.tok.family, TOKENIZER_BYTE_BPE);
    EXPECT_EQ(l.tok.bos_id, 256);
    EXPECT_EQ(l.tok.eos_id, 257);
    EXPECT_EQ(l.tok.unk_id, -1);
    EXPECT_EQ(l.tok.pad_id, -1);
    EXPECT_FALSE(l.tok.add_bos);  // gpt2 without a pre-tokenizer
    EXPECT_EQ(l.tok.pre_tokenizer, PRETOK_BASIC);
    // All four merges have to run for the text to become one id; stopping early would leave
    // several pieces. find_id looks up the stored spelling, hence in_alphabet.
    EXPECT_EQ(l.tok.encode("hello"), (std::vector<int32_t>{l.tok.find_id(in_alphabet("hello"))}));
}

TEST(TokenizerVocab, AddBosFollowsTheKeyElseTheFamilyAndPreset) {
    kstv::test::TempDir dir;
    struct Case {
        std::string model;
        std::string pre;
        int stored;  // -1: no add_bos_token key
        bool add_bos;
    } cases[] = {
        {"gpt2", "", -1, false},  {"gpt2", "llama-bpe", -1, true}, {"gpt2", "tekken", -1, true},
        {"gpt2", "qwen2", -1, false}, {"gpt2", "", 1, true},       {"llama", "", -1, true},
        {"llama", "", 0, false},  {"unigram", "", -1, true},
    };
    // A stored key wins in both directions: 1 turns BOS on for a plain gpt2 and 0 turns it off for
    // llama. Without the key, llama and unigram add it, and gpt2 does so with the llama-bpe and
    // tekken presets but not with qwen2 or no preset.
    for (const Case& c : cases) {
        GGUFWriter w;
        add_model(w);
        w.set_string("tokenizer.ggml.model", c.model);
        w.set_strings("tokenizer.ggml.tokens", ByteVocab().tokens);
        if (!c.pre.empty()) w.set_string("tokenizer.ggml.pre", c.pre);
        if (c.stored >= 0) w.set_bool("tokenizer.ggml.add_bos_token", c.stored != 0);
        LoadedVocab l;
        load(dir, w, l);
        ASSERT_TRUE(l.ok) << l.error;
        EXPECT_EQ(l.tok.add_bos, c.add_bos) << c.model << " " << c.pre << " " << c.stored;
    }
}

// Each case writes its keys into an otherwise complete model, so the file opens and only the
// tokenizer is refused. A model or token key of the wrong type, or an empty one, gives the same
// message as a missing key, and a gpt2 vocabulary without its alphabet is reported like an unknown
// family.
TEST(TokenizerVocab, RefusalsLeaveTheTokenizerNotReady) {
    kstv::test::TempDir dir;
    struct Case {
        const char* what;
        void (*fill)(GGUFWriter&);
        std::string message;
    } cases[] = {
        {"no model", [](GGUFWriter& w) { w.set_strings("tokenizer.ggml.tokens", {"a"}); },
         "tokenizer: missing tokenizer.ggml.model"},
        {"empty model",
         [](GGUFWriter& w) {
             w.set_string("tokenizer.ggml.model", "");
             w.set_strings("tokenizer.ggml.tokens", {"a"});
         },
         "tokenizer: missing tokenizer.ggml.model"},
        {"model not a string",
         [](GGUFWriter& w) {
             w.set_u32("tokenizer.ggml.model", 7);
             w.set_strings("tokenizer.ggml.tokens", {"a"});
         },
         "tokenizer: missing tokenizer.ggml.model"},
        {"no tokens", [](GGUFWriter& w) { w.set_string("tokenizer.ggml.model", "llama"); },
         "tokenizer: missing tokenizer.ggml.tokens"},
        {"empty tokens",
         [](GGUFWriter& w) {
             w.set_string("tokenizer.ggml.model", "llama");
             w.set_strings("tokenizer.ggml.tokens", {});
         },
         "tokenizer: missing tokenizer.ggml.tokens"},
        {"tokens not an array",
         [](GGUFWriter& w) {
             w.set_string("tokenizer.ggml.model", "llama");
             w.set_string("tokenizer.ggml.tokens", "a b");
         },
         "tokenizer: missing tokenizer.ggml.tokens"},
        {"unknown family",
         [](GGUFWriter& w) {
             w.set_string("tokenizer.ggml.model", "bert");
             w.set_strings("tokenizer.ggml.tokens", {"a"});
         },
         "tokenizer: unsupported tokenizer family 'bert'"},
        {"gpt2 without its alphabet",
         [](GGUFWriter& w) {
             w.set_string("tokenizer.ggml.model", "gpt2");
             w.set_strings("tokenizer.ggml.tokens", {"a", "b"});
         },
         "tokenizer: unsupported tokenizer family 'gpt2'"},
    };
    for (const Case& c : cases) {
        GGUFWriter w;
        add_model(w);
        c.fill(w);
        LoadedVocab l;
        // The gpt2 case also prints the missing symbol to stderr. The capture keeps that out of
        // the test output, and the text is dropped because only the returned message matters here.
        testing::internal::CaptureStderr();
        load(dir, w, l);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(l.ok) << c.what;
        EXPECT_EQ(l.error, c.message) << c.what;
        EXPECT_FALSE(l.tok.ready) << c.what;
        // The defaults must still stand after a refusal, and encode must answer with no ids.
        EXPECT_EQ(l.tok.bos_id, -1);
        EXPECT_FALSE(l.tok.add_bos);
        EXPECT_TRUE(l.tok.encode("x").empty());
    }
}

TEST(TokenizerVocab, OddValuesAreConvertedAsStated) {
    kstv::test::TempDir dir;
    GGUFWriter w;
    add_model(w);
    w.set_string("tokenizer.ggml.model", "llama");
    w.set_strings("tokenizer.ggml.tokens", {"<s>", "</s>", "a", "a", kMarker + "a"});
    w.set_i32s("tokenizer.ggml.scores", {0, -1, -2, -3, 5});  // integers read as floats
    // Six types for five tokens: the surplus 9 is dropped, as the check on token_types below
    // shows.
    w.set_i32s("tokenizer.ggml.token_type", {3, 3, 1, 1, 1, 9});
    // 4294967295 is 2^32 - 1, which becomes -1 as a signed 32-bit id, the same value as for an
    // absent key.
    w.set_u32("tokenizer.ggml.eos_token_id", 4294967295u);
    w.set_string("tokenizer.ggml.unknown_token_id", "2");  // exists: reads as 0
    w.set_bool("tokenizer.ggml.add_space_prefix", false);
    LoadedVocab l;
    load(dir, w, l);
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.tok.eos_id, -1);
    EXPECT_EQ(l.tok.bos_id, -1);
    EXPECT_EQ(l.tok.unk_id, 0);
    EXPECT_FALSE(l.tok.add_space_prefix);
    EXPECT_EQ(l.tok.find_id("a"), 2);  // the repeated text keeps the lower id
    EXPECT_EQ(l.tok.scores, (std::vector<float>{0, -1, -2, -3, 5}));
    EXPECT_EQ(l.tok.token_types, (std::vector<uint8_t>{3, 3, 1, 1, 1}));

    // A token list of integers gives empty texts of the same number.
    GGUFWriter ints;
    add_model(ints);
    ints.set_string("tokenizer.ggml.model", "llama");
    ints.set_i32s("tokenizer.ggml.tokens", {1, 2, 3});
    LoadedVocab li;
    load(dir, ints, li);
    ASSERT_TRUE(li.ok) << li.error;
    EXPECT_EQ(li.tok.tokens, (std::vector<std::string>{"", "", ""}));
}

namespace {

struct VocabModel {
    kstv_llm_model* model = nullptr;
    // Only EXPECT is possible here, since a fatal assertion cannot return from a constructor;
    // tests that cannot go on without a model check it again with ASSERT_NE.
    explicit VocabModel(const std::string& path) {
        char err[256];
        kstv_llm_params p = kstv_llm_default_params();
        p.n_threads = 1;
        model = kstv_llm_load(path.c_str(), &p, err, sizeof err);
        EXPECT_NE(model, nullptr) << err;
    }
    ~VocabModel() { kstv_llm_free(model); }
};

}  // namespace

TEST(TokenizerVocab, TokenizeExportEncodesPlainText) {
    kstv::test::TempDir dir;
    GGUFWriter w = bpe_file("llama-bpe");  // add_bos by the preset
    const std::string path = (dir / "bpe.gguf").string();
    ASSERT_TRUE(w.write(path));
    VocabModel m(path);
    ASSERT_NE(m.model, nullptr);
    int32_t ids[64];
    const int32_t n = kstv_llm_tokenize(m.model, "<|im_start|>hello", ids, 64);
    ASSERT_GT(n, 2);
    EXPECT_EQ(ids[0], 256);  // BOS
    const int32_t im_start = 258;
    // Starts behind the BOS, the one place where 256 belongs. An id of 258 would mean that the
    // control text had been matched as a token.
    for (int32_t k = 1; k < n; ++k) {
        EXPECT_NE(ids[k], im_start);
        EXPECT_NE(ids[k], 256);
    }
    // The count is the full count; only cap ids are copied.
    int32_t two[3] = {-7, -7, -7};
    EXPECT_EQ(kstv_llm_tokenize(m.model, "<|im_start|>hello", two, 2), n);
    EXPECT_EQ(two[0], ids[0]);
    EXPECT_EQ(two[1], ids[1]);
    // The third element lies past the cap of 2 and must keep its fill value.
    EXPECT_EQ(two[2], -7);
    // A null buffer with a cap of 0 asks for the count alone, so a caller can size its buffer
    // first.
    EXPECT_EQ(kstv_llm_tokenize(m.model, "<|im_start|>hello", nullptr, 0), n);
    EXPECT_EQ(kstv_llm_tokenize(m.model, nullptr, ids, 64), 1);  // null is the empty text: BOS alone
    EXPECT_EQ(kstv_llm_tokenize(nullptr, "x", ids, 64), -1);
}

TEST(TokenizerVocab, GenerateEncodesThePromptAsPlainText) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "bpe.gguf").string();
    ASSERT_TRUE(bpe_file("llama-bpe").write(path));
    VocabModel m(path);
    ASSERT_NE(m.model, nullptr);
    kstv_llm_sampling s = kstv_llm_default_sampling();
    s.max_tokens = 1;
    s.seed = 1;
    char err[256];
    // The variable has to be set before kstv_llm_generate runs. It is removed before the possible
    // skip below, so later tests in this process do not inherit it.
    setenv("KSTV_LLM_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    const int32_t code = kstv_llm_generate(m.model, "<|im_start|>hello", &s, nullptr, nullptr, err, sizeof err);
    const std::string trace = testing::internal::GetCapturedStderr();
    unsetenv("KSTV_LLM_TRACE");
    if (code == 2) GTEST_SKIP() << "no forward pass for this architecture yet: " << err;
    // The traced prompt ids are those of kstv_llm_tokenize: the control text as ordinary pieces.
    int32_t ids[64];
    const int32_t n = kstv_llm_tokenize(m.model, "<|im_start|>hello", ids, 64);
    std::string want = "[trace] " + std::to_string(n) + " prompt ids:";
    for (int32_t k = 0; k < n; ++k) want += " " + std::to_string(ids[k]);
    // The newline ends the search text, so a longer list that merely starts with the same ids
    // would not pass.
    EXPECT_NE(trace.find(want + "\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" 258"), std::string::npos) << trace;
}

TEST(TokenizerVocab, TokenizeExportRefusesAnUnusableTokenizer) {
    kstv::test::TempDir dir;
    GGUFWriter w;
    // 255 matches the length of the token list, which is the 256 symbols less the first one.
    add_model(w, 255);
    std::vector<std::string> tokens = ByteVocab().tokens;
    tokens.erase(tokens.begin());  // no U+0100
    w.set_string("tokenizer.ggml.model", "gpt2");
    w.set_strings("tokenizer.ggml.tokens", tokens);
    const std::string path = (dir / "broken.gguf").string();
    ASSERT_TRUE(w.write(path));
    testing::internal::CaptureStderr();
    // The vocabulary is checked during the load, so the capture has to surround it. The model
    // itself still loads; it is the tokenizer that is unusable.
    VocabModel m(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("missing byte-alphabet symbol for byte 0x00"), std::string::npos) << err;
    // Both entry points have to refuse such a model: tokenize with -1, generate with a nonzero
    // code.
    EXPECT_EQ(kstv_llm_tokenize(m.model, "x", nullptr, 0), -1);
    char msg[128];
    EXPECT_NE(kstv_llm_generate(m.model, "x", nullptr, nullptr, nullptr, msg, sizeof msg), 0);
}

namespace {

// Runs kstv-llm through the shell and returns its stdout and stderr as one string, or <skip> if
// KSTV_BIN_DIR is unset or the tool is not there. Only the tool's path is quoted here; args
// reaches the shell as written, so callers quote their own paths and texts.
std::string run_tool(const std::string& args) {
    const char* bin = std::getenv("KSTV_BIN_DIR");
    if (bin == nullptr) return "<skip>";
    const std::string tool = std::string(bin) + "/kstv-llm";
    if (!std::filesystem::exists(tool)) return "<skip>";
    std::string out;
    FILE* p = popen(("'" + tool + "' " + args + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out;
}

}  // namespace

TEST(TokenizerTool, TokenizeAndPretok) {
    if (run_tool("") == "<skip>") GTEST_SKIP() << "kstv-llm not available";
    kstv::test::TempDir dir;
    const std::string path = (dir / "bpe.gguf").string();
    ASSERT_TRUE(bpe_file().write(path));
    // Plain text: the control text comes out as ordinary pieces.
    const std::string out = run_tool("tokenize '" + path + "' '<|im_start|>hello x'");
    // The tool prints id, tab, piece. No id in this vocabulary is above 260, so 258 followed by a
    // tab can only be <|im_start|>; a lone < shows that the control text was split instead.
    EXPECT_EQ(out.find("258\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\t<\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\thello\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tx\n"), std::string::npos) << out;

    // Digits are grouped by up to three from the left, so 12345 gives 123 and 45.
    EXPECT_EQ(run_tool("pretok llama3 12345"), "[123]\n[45]\n");
    EXPECT_EQ(run_tool("pretok gpt-4o helloWorld"), "[hello]\n[World]\n");
    // Here 's stays one piece, while the basic rules below make the apostrophe of DON'T a piece of
    // its own. The double quotes carry the apostrophe through the shell.
    EXPECT_EQ(run_tool("pretok tekken \"it's\""), "[it]\n['s]\n");
    EXPECT_EQ(run_tool("pretok basic \"DON'T\""), "[DON]\n[']\n[T]\n");

    GGUFWriter broken;
    add_model(broken);
    std::vector<std::string> tokens = ByteVocab().tokens;
    tokens.erase(tokens.begin());
    broken.set_string("tokenizer.ggml.model", "gpt2");
    broken.set_strings("tokenizer.ggml.tokens", tokens);
    const std::string bad = (dir / "broken.gguf").string();
    ASSERT_TRUE(broken.write(bad));
    const std::string refused = run_tool("tokenize '" + bad + "' x");
    EXPECT_NE(refused.find("kstv_llm tokenizer: byte-level BPE vocab is missing byte-alphabet symbol for byte 0x00"),
              std::string::npos)
        << refused;
    // The count of -1 is printed besides the message; run_tool has merged both streams, so one
    // string holds the two.
    EXPECT_NE(refused.find("-1\n"), std::string::npos) << refused;
}
