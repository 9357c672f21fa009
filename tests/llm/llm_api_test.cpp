/*
 * Exercises the C interface through GGUF files written on the spot, checking defaults, return
 * codes and exact message texts. Most tests write a file into a temporary directory and open it
 * with Loaded, which keeps the handle and the error text together and frees the handle when it
 * goes out of scope. The queries then run on that handle, or on null to pin down the neutral
 * answers. The last test starts the kstv-llm binary in a shell and compares what it prints, so it
 * depends on the environment and skips itself without it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gguf_files.hpp"
#include "kstv_llm.h"
#include "tensor_types.hpp"

using kstv_llm::tooling::GGUFWriter;
using namespace kstv_llm::test;

namespace {

// A file of 1,500,000 parameters (and no general.name) of an architecture that loads but
// does not run.
std::string llama_file(const kstv::test::TempDir& dir) {
    GGUFWriter w;
    w.set_string("general.architecture", "qwen");
    w.set_u32("qwen.context_length", 4096);
    // 800 x 1250 is 1,000,000, 512 x 976 is 499,712, and the 288 norm values bring the sum to
    // exactly 1,500,000, the point where rounding to millions turns up. Changing any shape breaks
    // the tests that expect 2 million.
    w.add_random_tensor("token_embd.weight", kstv_llm::TYPE_Q8_0, {800, 1250}, 1);
    w.add_random_tensor("blk.0.attn_q.weight", kstv_llm::TYPE_Q4_K, {512, 976}, 2);
    w.add_random_tensor("blk.0.attn_norm.weight", kstv_llm::TYPE_F32, {288}, 3);
    const std::string path = (dir / "llama.gguf").string();
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which gtest allows
    // only in void functions.
    EXPECT_TRUE(w.write(path));
    return path;
}

// Owns one handle for a scope. The destructor passes the handle on even when the load failed, so
// kstv_llm_free has to accept null.
struct Loaded {
    kstv_llm_model* model = nullptr;
    // Starts with a marker text, so that finding "" after a successful load proves the loader
    // cleared the buffer itself.
    char err[256] = "untouched";
    Loaded(const std::string& path, kstv_llm_params params = kstv_llm_default_params()) {
        // params is this constructor's own copy and ends with it, so the loader must take what it
        // needs during the call.
        model = kstv_llm_load(path.c_str(), &params, err, sizeof err);
    }
    ~Loaded() { kstv_llm_free(model); }
};

}  // namespace

TEST(LlmApi, Defaults) {
    const kstv_llm_params p = kstv_llm_default_params();
    EXPECT_EQ(p.n_ctx, 0);
    EXPECT_EQ(p.n_threads, 0);
    EXPECT_EQ(p.backend, 0);
    EXPECT_EQ(p.reserved, -1);
    const kstv_llm_sampling s = kstv_llm_default_sampling();
    EXPECT_EQ(s.temperature, 0.8f);
    EXPECT_EQ(s.top_k, 40);
    EXPECT_EQ(s.top_p, 0.95f);
    EXPECT_EQ(s.repeat_penalty, 1.1f);
    EXPECT_EQ(s.max_tokens, 512);
    EXPECT_EQ(s.seed, 0u);
    EXPECT_EQ(s.repeat_last_n, 64);
    EXPECT_EQ(s.min_p, 0.0f);
    EXPECT_EQ(s.presence_penalty, 0.0f);
    EXPECT_EQ(s.frequency_penalty, 0.0f);
}

TEST(LlmApi, LoadsAFileOfTheWriter) {
    kstv::test::TempDir dir;
    // Declared after dir and therefore destroyed before it: the model is freed while the directory
    // object still exists.
    Loaded l(llama_file(dir));
    ASSERT_NE(l.model, nullptr) << l.err;
    EXPECT_STREQ(l.err, "");
    EXPECT_STREQ(kstv_llm_arch(l.model), "qwen");
    // The file has no general.name, so the architecture stands in for it.
    EXPECT_STREQ(kstv_llm_name(l.model), "qwen");
    EXPECT_EQ(kstv_llm_n_params_millions(l.model), 2);  // 1,500,000 rounds up
    EXPECT_EQ(kstv_llm_n_ctx(l.model), 4096);
    EXPECT_STREQ(kstv_llm_backend_name(l.model), "cpu");
    EXPECT_EQ(kstv_llm_arch_supported(l.model), 0);
    EXPECT_EQ(kstv_llm_tokenize(l.model, "hello", nullptr, 0), -1);  // no tokenizer in the file

    char err[128];
    // The file lacks a tokenizer as well, but the architecture is what gets reported. Code 2 tells
    // this apart from the null model, which gives 1.
    EXPECT_EQ(kstv_llm_generate(l.model, "hi", nullptr, nullptr, nullptr, err, sizeof err), 2);
    EXPECT_STREQ(err, "kstv_llm_generate: architecture 'qwen' is not supported");
}

TEST(LlmApi, ParameterCountRoundsToTheNearestMillion) {
    struct Case {
        int64_t params;
        int32_t millions;
    };
    // Values on both sides of the half: 1,499,999 goes down to 1 and 1,500,000 up to 2, while
    // 2,499,999 stays at 2. Zero makes a tensor without data, which must still load.
    const Case cases[] = {{1499999, 1}, {1500000, 2}, {0, 0}, {2499999, 2}};
    kstv::test::TempDir dir;
    for (const Case& c : cases) {
        GGUFWriter w;
        w.set_string("general.architecture", "x");
        w.set_string("general.name", "named");
        w.add_tensor_bytes("token_embd.weight", kstv_llm::TYPE_F32, {c.params, 1},
                           std::vector<uint8_t>(static_cast<size_t>(c.params) * 4));
        const std::string path = (dir / "p.gguf").string();
        // Each pass rewrites the same path. The previous Loaded ended with its pass, so no model
        // is open on the file at this point.
        ASSERT_TRUE(w.write(path));
        Loaded l(path);
        ASSERT_NE(l.model, nullptr) << l.err;
        EXPECT_EQ(kstv_llm_n_params_millions(l.model), c.millions) << c.params;
        EXPECT_STREQ(kstv_llm_name(l.model), "named");
    }
}

TEST(LlmApi, ContextSize) {
    struct Case {
        int32_t stored;  // 0: key absent
        int32_t requested;
        int32_t expected;
    };
    // Without a request the stored length counts, but 131072 is cut to 8192, and a missing key
    // gives 2048. An explicit request wins unchanged, even at 100000 over a stored 4096.
    const Case cases[] = {{131072, 0, 8192}, {0, 0, 2048}, {512, 0, 512}, {4096, 100000, 100000}};
    kstv::test::TempDir dir;
    for (const Case& c : cases) {
        GGUFWriter w;
        w.set_string("general.architecture", "qwen");
        if (c.stored) w.set_u32("qwen.context_length", static_cast<uint32_t>(c.stored));
        w.add_random_tensor("token_embd.weight", kstv_llm::TYPE_F32, {8, 4}, 1);
        const std::string path = (dir / "c.gguf").string();
        ASSERT_TRUE(w.write(path));
        kstv_llm_params p = kstv_llm_default_params();
        p.n_ctx = c.requested;
        Loaded l(path, p);
        ASSERT_NE(l.model, nullptr) << l.err;
        EXPECT_EQ(kstv_llm_n_ctx(l.model), c.expected);
    }
}

TEST(LlmApi, BackendRequestsFallBackToCpu) {
    kstv::test::TempDir dir;
    const std::string path = llama_file(dir);
    // Numbers far out of range and negative ones are in the list on purpose: an unusable backend
    // must not fail the load.
    for (int32_t kind : {0, 1, 2, 3, 6, 99, -4}) {
        kstv_llm_params p = kstv_llm_default_params();
        p.backend = kind;
        p.n_threads = 2;
        Loaded l(path, p);
        ASSERT_NE(l.model, nullptr) << l.err;
        EXPECT_STREQ(kstv_llm_backend_name(l.model), "cpu") << kind;
    }
    char two[2] = {'x', 'x'};
    // The return value is the full length of the text without its zero, whatever fits. Two bytes
    // hold "c" and the zero yet the answer is still 3, so a caller can ask with a null buffer
    // first and then allocate one byte more.
    EXPECT_EQ(kstv_llm_available_backends(two, sizeof two), 3);
    EXPECT_STREQ(two, "c");
    char whole[8];
    EXPECT_EQ(kstv_llm_available_backends(whole, sizeof whole), 3);
    EXPECT_STREQ(whole, "cpu");
    EXPECT_EQ(kstv_llm_available_backends(nullptr, 0), 3);
}

TEST(LlmApi, LoadFailures) {
    kstv::test::TempDir dir;
    char err[256];
    // Null and empty paths are refused with the same text, before gguf_open adds its own prefix as
    // it does for the missing file below.
    EXPECT_EQ(kstv_llm_load("", nullptr, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "kstv_llm_load: null/empty path");
    EXPECT_EQ(kstv_llm_load(nullptr, nullptr, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "kstv_llm_load: null/empty path");
    char ten[10];
    // Filled with x so that the closing zero can only come from the call; std::string(ten) relies
    // on it to stop inside the array.
    std::memset(ten, 'x', sizeof ten);
    EXPECT_EQ(kstv_llm_load("", nullptr, ten, sizeof ten), nullptr);
    EXPECT_EQ(std::string(ten), "kstv_llm_");  // nine bytes and a zero
    // With no buffer the message is dropped, and the null result alone reports the failure.
    EXPECT_EQ(kstv_llm_load("", nullptr, nullptr, 0), nullptr);

    const std::string missing = (dir / "none.gguf").string();
    EXPECT_EQ(kstv_llm_load(missing.c_str(), nullptr, err, sizeof err), nullptr);
    EXPECT_EQ(std::string(err), "kstv_llm_load: gguf_open: cannot open '" + missing + "'");

    // A quantized norm weight is refused by the model, not read as floats later.
    GGUFWriter w;
    w.set_string("general.architecture", "llama");
    w.add_random_tensor("blk.0.ffn_norm.weight", kstv_llm::TYPE_Q8_0, {64}, 1);
    const std::string bad_norm = (dir / "norm.gguf").string();
    ASSERT_TRUE(w.write(bad_norm));
    EXPECT_EQ(kstv_llm_load(bad_norm.c_str(), nullptr, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "kstv_llm_load: model: norm weight 'blk.0.ffn_norm.weight' has type Q8_0 (need F32)");
}

TEST(LlmApi, NamesAndNullHandles) {
    kstv::test::TempDir dir;
    // Neither keys nor tensors: the file still opens as GGUF, and it is the model that refuses it,
    // as the "model:" in the message shows.
    GGUFWriter w;
    const std::string path = (dir / "bare.gguf").string();
    ASSERT_TRUE(w.write(path));
    Loaded l(path);
    EXPECT_EQ(l.model, nullptr);
    EXPECT_STREQ(l.err, "kstv_llm_load: model: missing general.architecture");

    kstv_llm_free(nullptr);
    // The text queries give "" instead of null, so the result can be printed or compared without a
    // check.
    EXPECT_STREQ(kstv_llm_arch(nullptr), "");
    EXPECT_STREQ(kstv_llm_name(nullptr), "");
    EXPECT_STREQ(kstv_llm_backend_name(nullptr), "");
    EXPECT_EQ(kstv_llm_arch_supported(nullptr), 0);
    EXPECT_EQ(kstv_llm_n_ctx(nullptr), 0);
    EXPECT_EQ(kstv_llm_n_params_millions(nullptr), 0);
    EXPECT_EQ(kstv_llm_tokenize(nullptr, "x", nullptr, 0), -1);
    char err[64];
    // The prompt is null too, yet the message names the model: the handle is checked first.
    EXPECT_EQ(kstv_llm_generate(nullptr, nullptr, nullptr, nullptr, nullptr, err, sizeof err), 1);
    EXPECT_STREQ(err, "kstv_llm_generate: null model");
}

// The kstv-llm tool, run as a user would.
TEST(LlmTool, InfoPrintsTheLoadErrorOrTheTensorTable) {
    const char* bin = std::getenv("KSTV_BIN_DIR");
    if (bin == nullptr) GTEST_SKIP() << "KSTV_BIN_DIR not set";
    const std::string tool = std::string(bin) + "/kstv-llm";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "kstv-llm not built";
    kstv::test::TempDir dir;
    // The quotes keep paths with spaces in one piece, and 2>&1 brings error output into the pipe,
    // which would otherwise carry only standard output. If popen fails the result is empty, and
    // the comparisons below fail.
    auto run = [&](const std::string& file) {
        std::string out;
        FILE* p = popen(("'" + tool + "' info '" + file + "' 2>&1").c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    };
    std::vector<uint8_t> header = {'G', 'G', 'U', 'F', 3, 0, 0, 0};
    // 24 bytes are just enough to pass the size check, so the complaint moves on to the tensor
    // data offset. One byte less, below, stops at the size.
    header.resize(24, 0);
    EXPECT_EQ(run(write_file(dir, "h24.gguf", header)),
              "kstv_llm_load: gguf_open: tensor data offset past end of file (truncated)\n");
    header.resize(23);
    EXPECT_EQ(run(write_file(dir, "h23.gguf", header)), "kstv_llm_load: gguf_open: file too small to be GGUF\n");
    const std::string out = run(llama_file(dir));
    EXPECT_NE(out.find("architecture: qwen\n"), std::string::npos) << out;
    EXPECT_NE(out.find("parameters: 2 million\n"), std::string::npos) << out;
    EXPECT_NE(out.find("blk.0.attn_q.weight"), std::string::npos) << out;
    EXPECT_NE(out.find("Q4_K     512 x 976"), std::string::npos) << out;
}
