// Mutated outside input for every parser of model acquisition: daemon replies (bodies and their
// JSON strings), hub pointer texts, URLs and model files. Each must end with an answer, never a
// crash, a hang or a read past its input (the sanitizers watch). KSTV_MODELS_FUZZ_SECONDS runs
// each loop for that long instead of its fixed count.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "http_reply.hpp"
#include "hub_pointer.hpp"
#include "installed_models.hpp"
#include "json_text.hpp"
#include "kstv_models.h"
#include "local_runner.hpp"
#include "support/mutation.hpp"
#include "support/temp_dir.hpp"
#include "tiny_model.hpp"
#include "url_parts.hpp"

using kstv::test::MutationRng;
using kstv::test::mutate;
using kstv::test::run_mutations;

namespace {

constexpr const char* kSeconds = "KSTV_MODELS_FUZZ_SECONDS";

// The body decoded from pieces of random sizes equals the body of the whole reply.
std::string body_in_pieces(const std::string& raw, MutationRng& rng) {
    const size_t start = kestova::local::body_offset(raw);
    if (start == std::string::npos) return {};
    const bool chunked = kestova::local::is_chunked(std::string_view(raw).substr(0, start));
    std::string out;
    kestova::local::ChunkDecoder decoder;
    for (size_t at = start; at < raw.size();) {
        const size_t n = 1 + rng.below(std::min<size_t>(raw.size() - at, 40));
        if (chunked)
            decoder.feed(std::string_view(raw).substr(at, n), out);
        else
            out.append(raw, at, n);
        at += n;
    }
    return out;
}

TEST(AcquisitionFuzz, DaemonReplies) {
    const std::vector<std::string> seeds = {
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "1f\r\n{\"response\":\"He\\u00e9\",\"x\":1}\n\r\n13\r\n{\"response\":\"llo\"}\n\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 44\r\n\r\n{\"models\":[{\"name\":\"m1\"},{\"name\":\"m\\\"2\"}]}",
        "HTTP/1.1 500 x\n\n{\"error\":\"bad \\ud83d\\ude00 \\u12\"}",
    };
    const std::vector<std::string> words = {"\r\n", "\r\n\r\n", "chunked", "transfer-encoding:", "ffffffffffffffffff",
                                            ";", "\"response\"", ":", "\"", "\\u", "\\ud800", "\\", "0\r\n"};
    MutationRng rng{20240611};
    const int runs = run_mutations(kSeconds, 6000, [&](int i) {
        std::string raw = seeds[static_cast<size_t>(i) % seeds.size()];
        mutate(raw, rng, words);
        const std::string body = kestova::local::http_body(raw);
        ASSERT_EQ(body_in_pieces(raw, rng), body);
        // The streamed scan of "response" values equals repeated searches over the whole body.
        std::vector<std::string> searched, streamed;
        size_t pos = 0;
        for (std::string v; kestova::local::json_find_string(body, "response", pos, v);) searched.push_back(v);
        kestova::local::StringFieldScanner scanner("response");
        for (size_t at = 0; at < body.size();) {
            const size_t n = 1 + rng.below(std::min<size_t>(body.size() - at, 17));
            scanner.feed(std::string_view(body).substr(at, n), [&](std::string v) {
                streamed.push_back(std::move(v));
                return true;
            });
            at += n;
        }
        ASSERT_EQ(streamed, searched);
        const std::string text = kestova::local::json_unescape(raw);
        ASSERT_LE(text.size(), raw.size() * 2);  // at most two bytes more per escape of six
        ASSERT_EQ(kestova::local::json_unescape(kestova::local::json_escape(raw)), raw);
        kestova::local::status_code(raw);
    });
    EXPECT_GT(runs, 0);
}

TEST(AcquisitionFuzz, PointerTextsAndUrls) {
    const std::string digest(64, 'c');
    const std::vector<std::string> pointers = {
        "version https://git-lfs.github.com/spec/v1\noid sha256:" + digest + "\nsize 42\n", "oid sha256:" + digest};
    const std::vector<std::string> urls = {
        "https://huggingface.co/Qwen/Qwen2.5-0.5B-Instruct-GGUF/resolve/main/qwen2.5-0.5b-instruct-q8_0.gguf?download=1",
        "http://[::1]:8080/a/b?c=d#frag", "https://user:pw@hub.test:443/%41%zz"};
    const std::vector<std::string> words = {"oid sha256:", "A", "f", "\n", "://", "https", "@", ":", "[", "]", "%",
                                            "?", "#", "/../", std::string(300, 'h')};
    MutationRng rng{777};
    run_mutations(kSeconds, 6000, [&](int i) {
        std::string pointer = pointers[static_cast<size_t>(i) % pointers.size()];
        mutate(pointer, rng, words);
        const std::string hash = kestova::models::pointer_sha256(pointer);
        ASSERT_TRUE(hash.empty() || hash.size() == 64);
        for (const char c : hash) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));

        std::string url = urls[static_cast<size_t>(i) % urls.size()];
        mutate(url, rng, words);
        kestova::net::UrlParts parts;
        if (kestova::net::split_url(url, parts)) {
            ASSERT_TRUE(parts.scheme == "http" || parts.scheme == "https") << url;
            ASSERT_LE(parts.host.size(), kestova::net::kMaxHost);
            ASSERT_LE(parts.path.size(), kestova::net::kMaxPath);
            ASSERT_FALSE(parts.host.empty());
            ASSERT_TRUE(parts.port >= 1 && parts.port <= 65535);
        }
    });
}

// Mutated model files in the models folder: the catalogue describes them and the runner chooses
// among them, loading each; none may bring the process down.
TEST(AcquisitionFuzz, GarbageModelFiles) {
    kstv::test::TempDir folder;
    setenv("KESTOVA_MODELS_DIR", folder.str().c_str(), 1);
    setenv("KESTOVA_DISABLE_OLLAMA", "1", 1);
    kstv_llm::tooling::TinyModelOptions options;
    options.embedding = 32;
    options.feed_forward = 32;
    options.layers = 1;
    const std::vector<uint8_t> bytes = kstv_llm::tooling::tiny_model(options).bytes();
    const std::string seed(bytes.begin(), bytes.end());
    MutationRng rng{99};
    kestova::local::LocalRunner runner;
    run_mutations(kSeconds, 48, [&](int i) {
        std::string data = seed;
        // Most edits in the header and metadata, where the reader makes its decisions.
        std::string head = data.substr(0, std::min<size_t>(data.size(), 2048));
        mutate(head, rng, {"GGUF", std::string(8, '\xff'), std::string(8, '\0')});
        data = head + data.substr(std::min<size_t>(data.size(), 2048));
        const std::string path = (folder / ("m" + std::to_string(i % 3) + ".gguf")).string();
        FILE* f = std::fopen((path + ".tmp").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        std::filesystem::rename(path + ".tmp", path);  // files arrive by rename
        const kstv_model_installed record = kestova::models::describe_model_file(path);
        ASSERT_EQ(record.path[sizeof(record.path) - 1], '\0');
        const std::string chosen = runner.choose_model();
        if (!chosen.empty()) {
            char err[256];
            if (i % 8 == 0)
                runner.generate_with(chosen.c_str(), "ab", nullptr, nullptr, {err, sizeof(err)});
            else
                runner.activate(chosen.c_str(), {err, sizeof(err)});
            runner.unload();
        }
    });
    ASSERT_GE(kstv_models_refresh(), 0);
    unsetenv("KESTOVA_MODELS_DIR");
    unsetenv("KESTOVA_DISABLE_OLLAMA");
}

}  // namespace
