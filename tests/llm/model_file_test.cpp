// A model file written, replaced or removed under a loaded model: the engine stops with its
// message instead of reading a mapping that no longer matches the file, and a writer that comes
// while it works waits only until the current step ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kstv_llm.h"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"
#include "tiny_models.hpp"

extern char** environ;

using namespace kstv_llm;
using namespace kstv_llm::test;

namespace model_file_test {

namespace fs = std::filesystem;

TinyModel talking_llama(uint32_t seed) {
    TinyModel m = tiny_llama();
    m.seed = seed;
    m.add_vocabulary();
    return m;
}

// `cp` of one file over another, started and left running.
pid_t start_copy(const std::string& from, const std::string& to) {
    std::vector<std::string> args = {"/bin/cp", from, to};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// True when the process has ended (and was reaped) within the time.
bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
    return kstv::test::poll_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, limit);
}

// The kernel lists a lease being broken while its writer waits.
bool lease_breaking() { return kstv::test::read_text("/proc/locks").find("BREAKING") != std::string::npos; }

struct WatchedModel {
    kstv::test::TempDir dir;
    std::string path = (dir / "model.gguf").string();
    std::string other = (dir / "other.gguf").string();
    kstv_llm_model* model = nullptr;
    char err[256] = "";
    WatchedModel() {
        EXPECT_TRUE(talking_llama(1).w.write(path));
        EXPECT_TRUE(talking_llama(99).w.write(other));
        kstv_llm_params p = kstv_llm_default_params();
        p.n_threads = 2;
        model = kstv_llm_load(path.c_str(), &p, err, sizeof err);
        EXPECT_NE(model, nullptr) << err;
    }
    ~WatchedModel() { kstv_llm_free(model); }
    int32_t run(int32_t max_tokens, kstv_text_fn fn = nullptr, void* user = nullptr) {
        kstv_llm_sampling s = kstv_llm_default_sampling();
        s.seed = 7;
        s.max_tokens = max_tokens;
        return kstv_llm_generate(model, "abc", &s, fn, user, err, sizeof err);
    }
};

TEST(ModelFile, ChangesSeenBeforeTheNextGeneration) {
    struct Case {
        const char* what;
        std::function<void(const WatchedModel&)> change;
        int32_t expected;
    };
    const Case cases[] = {
        {"read by another process", [](const WatchedModel& l) { std::ifstream(l.path).get(); }, 0},
        {"written over by cp", [](const WatchedModel& l) {
             const pid_t cp = start_copy(l.other, l.path);
             ASSERT_GT(cp, 0);
             // The lease of an idle model is given up at once: cp does not wait for it.
             EXPECT_TRUE(ends_within(cp, std::chrono::seconds(10)));
         }, KSTV_LLM_MODEL_FILE_CHANGED},
        {"replaced by a rename", [](const WatchedModel& l) { fs::rename(l.other, l.path); }, KSTV_LLM_MODEL_FILE_CHANGED},
        {"removed", [](const WatchedModel& l) { fs::remove(l.path); }, KSTV_LLM_MODEL_FILE_CHANGED},
        {"times touched", [](const WatchedModel& l) { ::utime(l.path.c_str(), nullptr); }, KSTV_LLM_MODEL_FILE_CHANGED},
    };
    for (const Case& c : cases) {
        WatchedModel l;
        ASSERT_NE(l.model, nullptr);
        ASSERT_EQ(l.run(4), 0) << l.err;
        // A second later: a rewrite within the same clock tick would keep the modification time.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(l);
        EXPECT_EQ(l.run(4), c.expected) << c.what << ": " << l.err;
        if (c.expected == 0) continue;
        EXPECT_STREQ(l.err, "kstv_llm_generate: the model file changed on disk; load it again") << c.what;
        EXPECT_EQ(l.run(4), KSTV_LLM_MODEL_FILE_CHANGED) << c.what << ": stays changed";
        EXPECT_NE(kstv_llm_tokenize(l.model, "ab", nullptr, 0), -1) << c.what;
    }
}

// The report's case: another model copied over the active one during a chat.
TEST(ModelFile, CopyDuringAGenerationStopsItAtTheNextStep) {
    WatchedModel l;
    ASSERT_NE(l.model, nullptr);
    struct Run {
        const WatchedModel* l;
        int pieces = 0;
        pid_t cp = -1;
        static uint8_t piece(const char*, void* user) {
            auto& r = *static_cast<Run*>(user);
            if (++r.pieces == 1) {
                r.cp = start_copy(r.l->other, r.l->path);
                // cp now waits in its open for the lease.
                kstv::test::poll_until(lease_breaking, std::chrono::milliseconds(3000));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return 1;
        }
    } run{&l};
    EXPECT_EQ(l.run(400, Run::piece, &run), KSTV_LLM_MODEL_FILE_CHANGED) << l.err;
    EXPECT_EQ(run.pieces, 1);
    ASSERT_GT(run.cp, 0);
    EXPECT_TRUE(ends_within(run.cp, std::chrono::seconds(10)));
    EXPECT_EQ(kstv::test::read_text(l.path), kstv::test::read_text(l.other));
    EXPECT_EQ(l.run(4), KSTV_LLM_MODEL_FILE_CHANGED);
    // The new file loads and runs.
    kstv_llm_model* again = kstv_llm_load(l.path.c_str(), nullptr, l.err, sizeof l.err);
    ASSERT_NE(again, nullptr) << l.err;
    char err[256] = "";
    EXPECT_EQ(kstv_llm_generate(again, "abc", nullptr, nullptr, nullptr, err, sizeof err), 0) << err;
    kstv_llm_free(again);
}

// The kernel's list of leases names this process and the file's inode while a model holds one.
bool lease_listed(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    const std::string pid = " " + std::to_string(::getpid()) + " ";
    const std::string locks = kstv::test::read_text("/proc/locks");
    std::size_t start = 0;
    while (start < locks.size()) {
        const std::size_t end = locks.find('\n', start);
        const std::string line = locks.substr(start, end - start);
        if (line.find("LEASE") != std::string::npos && line.find(pid) != std::string::npos &&
            line.find(inode) != std::string::npos)
            return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

TEST(ModelFile, ALoadedModelHoldsALeaseOnItsOwnFile) {
    {
        WatchedModel l;
        ASSERT_NE(l.model, nullptr);
        EXPECT_TRUE(lease_listed(l.path));
        kstv_llm_free(l.model);
        l.model = nullptr;
        EXPECT_FALSE(lease_listed(l.path));
    }
    // A file someone holds open for writing gets no lease; the checks alone guard it.
    WatchedModel l;
    kstv_llm_free(l.model);
    const int writer = ::open(l.path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    l.model = kstv_llm_load(l.path.c_str(), nullptr, l.err, sizeof l.err);
    ASSERT_NE(l.model, nullptr) << l.err;
    EXPECT_FALSE(lease_listed(l.path));
    EXPECT_EQ(l.run(4), 0) << l.err;
    ::close(writer);
    fs::rename(l.other, l.path);
    EXPECT_EQ(l.run(4), KSTV_LLM_MODEL_FILE_CHANGED);
}

}  // namespace model_file_test
