// Downloads from a fake hub that publishes each file's digest: stored, verified and listed, or
// refused with the old model kept, for names, folders, digests and concurrent calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "file_hash.hpp"
#include "hub_fixture.hpp"
#include "hub_pointer.hpp"
#include "tiny_model.hpp"

using kstv::test::HubTest;
using kstv::test::read_text;
using kstv::test::Route;
using kstv::test::sha256_hex;

namespace {

// The name is stored in the model's metadata, so different names give different bytes and digests,
// and a listed model can be recognised by its name.
std::string model_bytes(const std::string& name) {
    kstv_llm::tooling::TinyModelOptions o;
    o.name = name;
    const std::vector<uint8_t> bytes = kstv_llm::tooling::tiny_model(o).bytes();
    return std::string(bytes.begin(), bytes.end());
}

// std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char
// first.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(HubTest, StoresVerifiesAndLists) {
    const std::string bytes = model_bytes("downloaded");
    publish("Org/Model-GGUF", "model-q8_0.gguf", bytes, sha256_hex(bytes));
    const int32_t before = kstv_models_installed_count();
    ASSERT_EQ(download("Org/Model-GGUF", "model-q8_0.gguf"), 0) << message;
    const std::string dest = (models / "model-q8_0.gguf").string();
    EXPECT_EQ(std::string(out_path), dest);
    // Success writes no message, so the buffer still holds the text it had before the call.
    EXPECT_STREQ(message, "untouched");
    EXPECT_EQ(read_text(dest), bytes);
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"model-q8_0.gguf"}));  // no pointer, probe or staging left
    EXPECT_EQ(kstv_models_installed_count(), before + 1);  // rescanned
    kstv_model_installed r;
    // The folder holds this one file, so index 0 must be the new model whatever the scan order.
    ASSERT_EQ(kstv_models_installed_at(0, &r), 1);
    EXPECT_STREQ(r.name, "downloaded");
    // The exact list fixes the order of the requests: first the pointer under raw, which carries
    // the digest, then the model under resolve, each asked for once.
    EXPECT_EQ(hub->requested_paths(),
              (std::vector<std::string>{"/Org/Model-GGUF/raw/main/model-q8_0.gguf", "/Org/Model-GGUF/resolve/main/model-q8_0.gguf"}));

    // An upper-case digest matches too.
    const std::string other = model_bytes("second");
    publish("Org/Model-GGUF", "upper.gguf", other, upper(sha256_hex(other)));
    ASSERT_EQ(download("Org/Model-GGUF", "upper.gguf"), 0) << message;
    EXPECT_EQ(read_text((models / "upper.gguf").string()), other);
}

// The hub serves the bytes of one model under the digest of another. The older file has to
// survive, so the new bytes may not replace it before their digest has been compared.
TEST_F(HubTest, MismatchKeepsTheOlderModel) {
    const std::string good = model_bytes("good"), bad = model_bytes("tampered");
    const std::string dest = (models / "m.gguf").string();
    write(dest, good);
    ASSERT_EQ(kstv_models_refresh(), 1);
    // Written after the refresh, so the list does not know it yet: a rescan during the failed
    // download would raise the count from 1 to 2.
    write((models / "later.gguf").string(), good);  // shows whether the list was rescanned
    publish("Org/R", "m.gguf", bad, sha256_hex(good));
    EXPECT_EQ(download("Org/R", "m.gguf"), 1);
    EXPECT_STREQ(message, "kstv_models: model integrity check FAILED (sha256 mismatch) \xE2\x80\x94 discarded");
    EXPECT_STREQ(out_path, "");
    EXPECT_EQ(read_text(dest), good);
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"later.gguf", "m.gguf"}));
    EXPECT_EQ(kstv_models_installed_count(), 1);  // not rescanned
}

TEST_F(HubTest, NamesAreCheckedBeforeAnyRequest) {
    const char* const invalid = "kstv_models: invalid repo/file (empty, has spaces, or path traversal)";
    struct Case {
        const char* repo;
        const char* file;
        const char* message;
    };
    // Null is treated like an empty name. "sub/" is the one case that passes the general check and
    // fails later, because nothing follows its last slash; it therefore has a message of its own.
    const std::vector<Case> cases = {
        {"Org/R", "a/../b", invalid},
        {"Org/R", "sub/", "kstv_models: file has no basename"},
        {"", "m.gguf", invalid},
        {nullptr, "m.gguf", invalid},
        {"Org/R", nullptr, invalid},
        {"/Org/R", "m.gguf", invalid},
        {"\\Org", "m.gguf", invalid},
        {"Org/R", "..", invalid},
        {"Org/R", "m .gguf", invalid},
        {"Org/R", "sub\\m.gguf", invalid},
        {"Org/R", "m\t.gguf", invalid},
        {"Org/../R", "m.gguf", invalid},
        {"Org/R", "sub/c:m.gguf", invalid},
        {"Org/R", "sub/.", invalid},
        {"Org/R", "/m.gguf", invalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(download(c.repo, c.file), 1) << (c.file ? c.file : "null");
        EXPECT_STREQ(message, c.message) << (c.file ? c.file : "null");
    }
    // No connection at all, not even for the pointer: the names are refused before the network is
    // used.
    EXPECT_EQ(hub->connections(), 0);
    EXPECT_TRUE(folder_names().empty());
}

// The request keeps the whole path while the local name is only the part after the last slash, so
// "x/m.gguf" and "y/m.gguf" of one repo would both be stored as m.gguf.
TEST_F(HubTest, FileInASubfolderIsStoredByItsBasename) {
    const std::string bytes = model_bytes("sub");
    publish("Org/R", "sub/model.gguf", bytes, sha256_hex(bytes));
    ASSERT_EQ(download("Org/R", "sub/model.gguf"), 0) << message;
    EXPECT_EQ(std::string(out_path), (models / "model.gguf").string());
    EXPECT_EQ(hub->requested_paths().back(), "/Org/R/resolve/main/sub/model.gguf");
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"model.gguf"}));
}

TEST_F(HubTest, NamesAreEncodedInTheAddress) {
    // Left as it is, the "?" would start a query and the hub would be asked for a file named "a".
    // The local file keeps the plain name. These five bytes are no model, so a download is judged
    // by its digest and not by its format.
    const std::string bytes = "small";
    publish("Org/R", "a%3Fb.gguf", bytes, sha256_hex(bytes));  // the hub's path for the name "a?b.gguf"
    ASSERT_EQ(download("Org/R", "a?b.gguf"), 0) << message;
    EXPECT_EQ(read_text((models / "a?b.gguf").string()), bytes);
}

TEST_F(HubTest, PointerOutcomesTable) {
    const std::string bytes = model_bytes("p");
    const std::string digest = sha256_hex(bytes);
    struct Case {
        const char* what;
        Route pointer;
        int32_t result;
        const char* message;
    };
    // The message is compared only when the result is not 0, so the accepted cases leave it empty.
    // In the 65-digit case the extra "0" follows the true digest; the first 64 digits still match
    // the served bytes.
    const std::vector<Case> cases = {
        {"pointer missing", Route::error(404), 1,
         "kstv_models: could not verify model integrity (could not fetch the HuggingFace hash); download aborted"},
        {"63 digits: accepted unchecked", Route::file("oid sha256:" + digest.substr(0, 63) + "\n"), 0, ""},
        {"no oid line: accepted unchecked", Route::file("a small file served directly"), 0, ""},
        {"65 digits: the first 64 count", Route::file("oid sha256:" + digest + "0\n"), 0, ""},
        {"a wrong digest", Route::file("oid sha256:" + std::string(64, 'a')), 1,
         "kstv_models: model integrity check FAILED (sha256 mismatch) \xE2\x80\x94 discarded"},
    };
    for (const Case& c : cases) {
        hub->set_route("/Org/R/resolve/main/p.gguf", Route::file(bytes));
        hub->set_route("/Org/R/raw/main/p.gguf", c.pointer);
        // The hub's record of requests grows over all cases, so each round compares against its
        // own starting count.
        const size_t requests = hub->requested_paths().size();
        EXPECT_EQ(download("Org/R", "p.gguf"), c.result) << c.what;
        if (c.result != 0) {
            EXPECT_STREQ(message, c.message) << c.what;
            EXPECT_TRUE(folder_names().empty()) << c.what;
        } else {
            // An accepted file is removed after this check; otherwise the next refused case would
            // find the folder not empty.
            EXPECT_EQ(read_text((models / "p.gguf").string()), bytes) << c.what;
            ::unlink((models / "p.gguf").c_str());
        }
        if (std::string(c.what) == "pointer missing") {
            EXPECT_EQ(hub->requested_paths().size(), requests + 1) << "the model itself is not asked for";
        }
    }
}

TEST_F(HubTest, TransferFailureKeepsItsMessage) {
    const std::string bytes = model_bytes("t");
    publish("Org/R", "t.gguf", bytes, sha256_hex(bytes));
    // Only the model's route is replaced. The pointer is still served, so the failure comes from
    // the transfer itself and its kstv_net message must arrive without being reworded as an
    // integrity error.
    hub->set_route("/Org/R/resolve/main/t.gguf", Route::error(404));
    EXPECT_EQ(download("Org/R", "t.gguf"), 1);
    EXPECT_STREQ(message, "kstv_net: HTTP 404");
    EXPECT_TRUE(folder_names().empty());
}

// A folder named by KESTOVA_MODELS_DIR is final: if it cannot be written, the download fails
// without a fallback and before any request, which is why no route is published here.
TEST_F(HubTest, NoWritableFolder) {
    // A read-only folder; root may write anywhere on disk, so then a folder of /proc stands in.
    kstv::test::TempDir locked;
    ASSERT_EQ(::chmod(locked.str().c_str(), 0555), 0);
    std::string folder = locked.str();
    // For root, access() grants writing whatever the mode bits say, so the 0555 folder alone would
    // not produce the failure.
    if (::access(folder.c_str(), W_OK) == 0) folder = "/proc/self";
    setenv("KESTOVA_MODELS_DIR", folder.c_str(), 1);
    EXPECT_EQ(download("Org/R", "m.gguf"), 1);
    EXPECT_STREQ(message, "kstv_models: no writable models dir (set KESTOVA_MODELS_DIR or create /opt/kestova-models)");
    EXPECT_EQ(hub->connections(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(data.path()));  // the per-user folder was not tried
    ::chmod(locked.str().c_str(), 0755);
}

TEST_F(HubTest, FolderIsCreatedWhenMissing) {
    // Two levels are missing, so creating only the last folder would not be enough.
    const std::string nested = (models / "a" / "b").string();
    setenv("KESTOVA_MODELS_DIR", nested.c_str(), 1);
    const std::string bytes = "x";
    publish("Org/R", "n.gguf", bytes, sha256_hex(bytes));
    ASSERT_EQ(download("Org/R", "n.gguf"), 0) << message;
    EXPECT_EQ(std::string(out_path), nested + "/n.gguf");
}

// The hub stops for 1.5 s after the first 1 MiB of a file slightly above 2 MiB, which keeps the
// first download running while the second call is made. That call must be refused at once instead
// of waiting its turn.
TEST_F(HubTest, SecondDownloadOfTheSameFileIsRefused) {
    const std::string bytes = model_bytes("slow") + std::string(2 << 20, 'z');
    publish("Org/R", "slow.gguf", bytes, sha256_hex(bytes));
    Route slow = Route::file(bytes);
    slow.pause_at = 1 << 20;
    slow.pause_ms = 1500;
    hub->set_route("/Org/R/resolve/main/slow.gguf", slow);
    std::atomic<bool> started{false};
    int32_t first = -1;
    char first_message[256] = "";
    std::thread t([&] {
        // The callback captures nothing, so it converts to a plain function pointer and gets the
        // flag through the user argument. Returning 1 lets the transfer go on.
        auto progress = [](uint64_t, uint64_t, void* user) -> int32_t {
            static_cast<std::atomic<bool>*>(user)->store(true);
            return 1;
        };
        // Calls the C function directly with its own buffer, because the fixture's download() uses
        // the shared out_path and message that the second call needs at the same time.
        first = kstv_models_download("Org/R", "slow.gguf", nullptr, 0, progress, &started, first_message,
                                     sizeof(first_message));
    });
    ASSERT_TRUE(kstv::test::poll_until([&] { return started.load(); }, std::chrono::seconds(20)));
    const auto at = std::chrono::steady_clock::now();
    EXPECT_EQ(download("Org/R", "slow.gguf"), 1);
    EXPECT_STREQ(message, "kstv_models: download of this file already in progress");
    // 500 ms is well below the 1500 ms pause, so a call that waited for the first download would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - at, std::chrono::milliseconds(500));
    // The thread writes first and first_message, so both may be read only after the join.
    t.join();
    EXPECT_EQ(first, 0) << first_message;
    EXPECT_EQ(read_text((models / "slow.gguf").string()), bytes);
    ASSERT_EQ(download("Org/R", "slow.gguf"), 0) << message;  // free again afterwards
}

TEST(PointerText, DigestTable) {
    const std::string d = std::string(32, 'a') + std::string(32, '0');
    // The prefix must match exactly, in case and spacing, while the digits may be in either case
    // and come back in lower case. At least 64 hex digits must follow directly: with "g" as the
    // 64th the result is empty, and further digits are ignored.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"oid sha256:" + d, d},
        {"version x\noid sha256:" + d + "\nsize 5\n", d},
        {"oid sha256:" + upper(d), d},
        {"oid sha256:" + d.substr(0, 63), ""},
        {"oid sha256:" + d.substr(0, 63) + "g", ""},
        {"oid sha256:" + d + "ff", d},
        {"oid sha256: " + d, ""},
        {"OID SHA256:" + d, ""},
        {"oid sha256:", ""},
        {"", ""},
        {"oid sha256:zz\noid sha256:" + d, ""},  // only the first occurrence counts
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(kestova::models::pointer_sha256(text), digest) << text;
}

TEST(FileHash, KnownDigests) {
    kstv::test::TempDir dir;
    // An empty second value means that the expected digest is computed by sha256_hex from the same
    // bytes. The third file has 3145745 bytes, 17 more than 3 MiB, so reading in blocks of a power
    // of two ends with a partial block.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(3 * 1048576 + 17, 'q'), ""},
    };
    for (const auto& [bytes, known] : cases) {
        const std::string path = (dir / "f").string();
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        EXPECT_EQ(kestova::models::sha256_file_hex(path), known.empty() ? sha256_hex(bytes) : known);
    }
    // An empty result stands for a failed read and differs from the digest of an empty file, which
    // is the first case above.
    EXPECT_EQ(kestova::models::sha256_file_hex((dir / "missing").string()), "");
    EXPECT_EQ(kestova::models::sha256_file_hex(dir.str()), "");  // a folder cannot be read
}

}  // namespace
