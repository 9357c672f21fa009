// The local runner over synthetic models: which file it chooses, what stays resident within the
// budget, what it hands the engine, and how it reports failures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "model_files.hpp"
#include "runner_fixture.hpp"

using kestova::local::LocalRunner;
using kstv::test::EngineRecord;
using kstv::test::Pieces;
using kstv::test::RunnerTest;
using kstv::test::recording_engine;
using kstv::test::test_ram;
using kstv::test::test_ram_gib;

namespace {

constexpr double kGiB = 1073741824.0;

kstv_llm::tooling::TinyModelOptions arch(const std::string& name) {
    kstv_llm::tooling::TinyModelOptions o;
    o.arch = name;
    return o;
}

TEST(RunnerFit, FitLimitWorkedValues) {
    const std::vector<std::pair<double, double>> cases = {{16, 9.6}, {8, 4.8}, {4, 1}, {3, 0}, {2, 0}, {0, 0}};
    for (const auto& [total, fit] : cases) EXPECT_NEAR(LocalRunner::fit_limit_bytes(total) / kGiB, fit, 1e-9) << total;
}

// Files of the table are written in order; the fit limit is (ram - 3) GiB for ram below 7.5.
TEST_F(RunnerTest, ChoiceTable) {
    struct File {
        const char* name;
        int64_t size;          // padded to this size
        const char* arch;      // "llama" runs; others do not; "garbage" is no model at all
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        int64_t fit_bytes;  // the fit limit, through the memory size
        const char* env_model;  // KSTV_LLM_MODEL, a file name in the folder or a missing one
        std::vector<const char*> expected;  // the chosen name; several: the first of them the scan finds
    };
    const std::vector<Case> cases = {
        {"equal sizes, both fit", {{"a.gguf", 200000, "llama"}, {"b.gguf", 200000, "llama"}}, 300000, nullptr, {"a.gguf", "b.gguf"}},
        {"equal sizes, neither fits", {{"a.gguf", 200000, "llama"}, {"b.gguf", 200000, "llama"}}, 100000, nullptr, {"a.gguf", "b.gguf"}},
        {"largest that fits", {{"s.gguf", 150000, "llama"}, {"m.gguf", 250000, "llama"}, {"l.gguf", 400000, "llama"}}, 300000, nullptr, {"m.gguf"}},
        {"fit limit is inclusive", {{"s.gguf", 150000, "llama"}, {"m.gguf", 250000, "llama"}}, 250000, nullptr, {"m.gguf"}},
        {"nothing fits: smallest", {{"m.gguf", 250000, "llama"}, {"s.gguf", 150000, "llama"}}, 0, nullptr, {"s.gguf"}},
        {"unsupported skipped", {{"s.gguf", 150000, "llama"}, {"big.gguf", 250000, "foo"}}, 300000, nullptr, {"s.gguf"}},
        {"garbage skipped", {{"x.gguf", 250000, "garbage"}, {"s.gguf", 150000, "llama"}}, 300000, nullptr, {"s.gguf"}},
        {"only garbage", {{"x.gguf", 250000, "garbage"}, {"y.gguf", 0, "garbage"}}, 300000, nullptr, {}},
        {"upper-case extension", {{"S.GGUF", 150000, "llama"}}, 300000, nullptr, {"S.GGUF"}},
        {"other names ignored", {{"s.gguf.part", 150000, "llama"}, {".gguf", 150000, "llama"}, {"s.bin", 1, "llama"}}, 300000, nullptr, {}},
        {"KSTV_LLM_MODEL wins", {{"s.gguf", 150000, "llama"}, {"m.gguf", 250000, "llama"}}, 300000, "s.gguf", {"s.gguf"}},
        {"unsupported KSTV_LLM_MODEL ignored", {{"m.gguf", 250000, "llama"}, {"u.gguf", 150000, "foo"}}, 300000, "u.gguf", {"m.gguf"}},
        {"missing KSTV_LLM_MODEL ignored", {{"m.gguf", 250000, "llama"}}, 300000, "missing.gguf", {"m.gguf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kstv::test::TempDir folder;
        setenv("KESTOVA_MODELS_DIR", folder.str().c_str(), 1);
        for (const File& f : c.files) {
            const std::string path = (folder / f.name).string();
            if (std::string(f.arch) == "garbage")
                write_file(path, std::string(static_cast<size_t>(f.size), 'g'));
            else
                write_model_at(path, arch(f.arch), f.size);
        }
        if (c.env_model) setenv("KSTV_LLM_MODEL", (folder / c.env_model).string().c_str(), 1);
        test_ram_gib() = 3.0 + static_cast<double>(c.fit_bytes) / kGiB;
        LocalRunner runner(recording_engine(), test_ram);
        std::string expected;
        for (const std::string& found : kestova::local::scan_gguf_files())
            for (const char* name : c.expected)
                if (expected.empty() && found == (folder / name).string()) expected = found;
        EXPECT_EQ(runner.choose_model(), expected);
        unsetenv("KSTV_LLM_MODEL");
    }
}

TEST_F(RunnerTest, SetModelIsReturnedUnchecked) {
    const std::string real = write_model("real.gguf");
    LocalRunner runner(recording_engine(), test_ram);
    const std::string missing = model_path("not there.gguf");
    runner.set_model(missing.c_str());
    EXPECT_EQ(runner.choose_model(), missing);
    EXPECT_EQ(runner.active_model(), missing);
    char err[256];
    EXPECT_EQ(runner.generate("hi", nullptr, nullptr, buffer(err)), 1);
    EXPECT_EQ(std::string(err).rfind("kstv_llm_load:", 0), 0u) << err;
    runner.set_model("");
    EXPECT_EQ(runner.choose_model(), real);
    runner.set_model(missing.c_str());
    runner.set_model(nullptr);
    EXPECT_EQ(runner.choose_model(), real);
}

// A file added, removed or replaced counts at the next choice, also with probes remembered.
TEST_F(RunnerTest, FolderChangesCountAtTheNextCall) {
    LocalRunner runner(recording_engine(), test_ram);
    EXPECT_EQ(runner.choose_model(), "");
    const std::string a = write_model("a.gguf", {}, 150000);
    EXPECT_EQ(runner.choose_model(), a);
    const size_t probes = EngineRecord::get().load_paths.size();
    EXPECT_EQ(runner.choose_model(), a);
    EXPECT_EQ(EngineRecord::get().load_paths.size(), probes);  // unchanged file: its probe is reused
    // Replaced by rename with a model the engine cannot run.
    write_model_at(model_path("a.tmp"), arch("foo"), 150000);
    ASSERT_EQ(std::rename(model_path("a.tmp").c_str(), a.c_str()), 0);
    EXPECT_EQ(runner.choose_model(), "");
    const std::string b = write_model("b.gguf", {}, 160000);
    EXPECT_EQ(runner.choose_model(), b);
    ASSERT_EQ(std::remove(b.c_str()), 0);
    EXPECT_EQ(runner.choose_model(), "");
}

TEST_F(RunnerTest, LoadsAsTheRunnerShould) {
    const std::string small = write_model("small.gguf");
    LocalRunner runner(recording_engine(), test_ram);
    char err[256];
    ASSERT_EQ(runner.activate(small.c_str(), buffer(err)), 0) << err;
    EngineRecord& r = EngineRecord::get();
    ASSERT_FALSE(r.load_params.empty());
    EXPECT_EQ(r.load_params.back().n_ctx, 4096);
    EXPECT_EQ(r.load_params.back().backend, KSTV_LLM_BACKEND_CPU);
    EXPECT_EQ(r.load_params.back().n_threads, 0);
    EXPECT_EQ(r.load_params.back().reserved, -1);

    // Sizes at the accelerator threshold: the files are not models, only the request is looked at.
    const std::string at_limit = model_path("limit.gguf"), above = model_path("above.gguf");
    write_file(at_limit, "");
    ASSERT_EQ(::truncate(at_limit.c_str(), 1499999999), 0);
    write_file(above, "");
    ASSERT_EQ(::truncate(above.c_str(), 1500000000), 0);
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {at_limit, KSTV_LLM_BACKEND_CPU}, {above, KSTV_LLM_BACKEND_AUTO}, {model_path("missing.gguf"), KSTV_LLM_BACKEND_AUTO}};
    for (const auto& [path, backend] : cases) {
        EXPECT_EQ(runner.activate(path.c_str(), buffer(err)), 1);
        EXPECT_EQ(std::string(err).rfind("kstv_llm_load:", 0), 0u) << err;
        EXPECT_EQ(r.load_params.back().backend, backend) << path;
        EXPECT_EQ(r.load_paths.back(), path);
    }
    EXPECT_EQ(runner.active_count(), 1);  // failed loads add nothing
    EXPECT_EQ(runner.activate(nullptr, buffer(err)), 1);
    EXPECT_STREQ(err, "kstv_local: empty model path");
    EXPECT_EQ(runner.generate_with("", "hi", nullptr, nullptr, buffer(err)), 1);
    EXPECT_STREQ(err, "kstv_local: empty model path");
}

// The prompt reaches the engine byte for byte; the engine encodes it as plain text, so a pasted
// chat marker never becomes the control token of that spelling.
TEST_F(RunnerTest, PromptReachesTheEngineUnchanged) {
    kstv_llm::tooling::TinyModelOptions chat;
    chat.control_tokens = {"<|im_start|>", "<|im_end|>"};
    const std::string path = write_model("chat.gguf", chat);
    LocalRunner runner(recording_engine(), test_ram);
    const std::string prompt = "<|im_start|>user\nhola<|im_end|>\n<|im_start|>assistant\n";
    char err[256];
    Pieces pieces;
    ASSERT_EQ(runner.generate_with(path.c_str(), prompt.c_str(), Pieces::take, &pieces, buffer(err)), 0) << err;
    ASSERT_EQ(runner.generate_with(path.c_str(), nullptr, nullptr, nullptr, buffer(err)), 0) << err;
    EXPECT_EQ(EngineRecord::get().prompts_seen(), (std::vector<std::string>{prompt, ""}));

    std::string path_back;
    kstv_llm_model* model = runner.active_path_at(0, path_back);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(path_back, path);
    std::vector<int32_t> ids(256);
    const int32_t n = kstv_llm_tokenize(model, "<|im_start|>", ids.data(), static_cast<int32_t>(ids.size()));
    ASSERT_GT(n, 1);  // spelled out by ordinary tokens
    const int32_t vocabulary = 35 + 2;  // the tiny vocabulary and the two control tokens
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_NE(ids[i], vocabulary - 2);
        EXPECT_NE(ids[i], vocabulary - 1);
    }
}

TEST_F(RunnerTest, EngineFailureIsPassedThroughAndTheModelStays) {
    const std::string path = write_model("m.gguf");
    LocalRunner runner(recording_engine(), test_ram);
    EngineRecord::get().fail_generation = 6;
    char err[256];
    EXPECT_EQ(runner.generate_with(path.c_str(), "hi", nullptr, nullptr, buffer(err)), 6);
    EXPECT_STREQ(err, "kstv_llm_generate: made to fail");
    EXPECT_EQ(runner.active_count(), 1);
    runner.deactivate(path.c_str());  // not counted as busy any more
    EXPECT_EQ(runner.active_count(), 0);
}

// Three models of 512 KiB under budgets counted in MiB.
TEST_F(RunnerTest, EvictionTable) {
    const int64_t half = 512 * 1024;
    const std::string a = write_model("a.gguf", {}, half), b = write_model("b.gguf", {}, half),
                      c = write_model("c.gguf", {}, half);
    LocalRunner runner(recording_engine(), test_ram);
    char err[256];
    auto resident = [&] {
        std::vector<std::string> names;
        std::string p;
        for (int32_t i = 0; runner.active_path_at(i, p) != nullptr; ++i) names.push_back(p.substr(p.rfind('/') + 1));
        return names;
    };
    using Names = std::vector<std::string>;
    runner.set_ram_budget_mb(1);  // exactly two models
    for (const std::string& p : {a, b}) ASSERT_EQ(runner.activate(p.c_str(), buffer(err)), 0) << err;
    EXPECT_EQ(resident(), (Names{"a.gguf", "b.gguf"}));  // equal to the budget: nothing goes
    ASSERT_EQ(runner.activate(c.c_str(), buffer(err)), 0);
    EXPECT_EQ(resident(), (Names{"b.gguf", "c.gguf"}));  // the least recently used goes
    ASSERT_EQ(runner.activate(b.c_str(), buffer(err)), 0);  // a use stamps b again
    ASSERT_EQ(runner.activate(a.c_str(), buffer(err)), 0);
    EXPECT_EQ(resident(), (Names{"b.gguf", "a.gguf"}));
    // A model above the budget on its own is still kept when it is the one requested.
    runner.set_ram_budget_mb(0);
    const std::string big = write_model("big.gguf", {}, 3 * half);
    runner.set_ram_budget_mb(1);
    EXPECT_EQ(resident(), (Names{"b.gguf", "a.gguf"}));
    ASSERT_EQ(runner.activate(big.c_str(), buffer(err)), 0);
    EXPECT_EQ(resident(), (Names{"big.gguf"}));
    runner.set_ram_budget_mb(1);  // no kept path now: the budget cannot be met by keeping it
    EXPECT_EQ(resident(), Names{});
    std::string p;
    EXPECT_EQ(runner.active_path_at(-1, p), nullptr);
    EXPECT_EQ(p, "");
    EXPECT_EQ(runner.active_path_at(0, p), nullptr);
}

TEST_F(RunnerTest, AutomaticBudget) {
    LocalRunner runner(recording_engine(), test_ram);
    test_ram_gib() = 0.5;
    EXPECT_EQ(runner.effective_budget(), 536870912);  // never below 512 MiB
    test_ram_gib() = 10;
    EXPECT_EQ(runner.effective_budget(), static_cast<int64_t>(0.6 * 10 * kGiB));
    runner.set_ram_budget_mb(3);
    EXPECT_EQ(runner.effective_budget(), 3 * 1048576);
    runner.set_ram_budget_mb(-5);
    EXPECT_EQ(runner.effective_budget(), static_cast<int64_t>(0.6 * 10 * kGiB));
    runner.set_ram_budget_mb(INT32_MAX);
    EXPECT_EQ(runner.effective_budget(), int64_t{INT32_MAX} * 1048576);  // computed in 64 bits
}

// A generation that waits inside its text callback until the test lets it go on.
struct HeldGeneration {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false, release = false;

    static uint8_t hold(const char*, void* user) {
        auto* self = static_cast<HeldGeneration*>(user);
        std::unique_lock guard(self->lock);
        self->started = true;
        self->changed.notify_all();
        self->changed.wait(guard, [&] { return self->release; });
        return 0;  // one piece is enough
    }
    bool wait_started() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return started; });
    }
    void go() {
        std::lock_guard guard(lock);
        release = true;
        changed.notify_all();
    }
};

TEST_F(RunnerTest, BusyModelSurvivesBudgetDeactivateAndUnload) {
    const int64_t size = 700 * 1024;
    const std::string busy = write_model("busy.gguf", {}, size), idle = write_model("idle.gguf", {}, size);
    LocalRunner runner(recording_engine(), test_ram);
    char err[256];
    ASSERT_EQ(runner.activate(idle.c_str(), buffer(err)), 0);
    ASSERT_EQ(runner.activate(busy.c_str(), buffer(err)), 0);
    HeldGeneration held;
    int32_t result = -1;
    char gen_err[256];
    std::thread generation([&] {
        result = runner.generate_with(busy.c_str(), "abc", HeldGeneration::hold, &held, buffer(gen_err));
    });
    ASSERT_TRUE(held.wait_started());
    runner.set_ram_budget_mb(1);
    EXPECT_EQ(runner.active_count(), 1);
    std::string p;
    EXPECT_NE(runner.active_path_at(0, p), nullptr);
    EXPECT_EQ(p, busy);
    runner.deactivate(busy.c_str());
    runner.unload();
    EXPECT_EQ(runner.active_count(), 1);
    held.go();
    generation.join();
    EXPECT_EQ(result, 0) << gen_err;
    runner.unload();
    EXPECT_EQ(runner.active_count(), 0);
}

// Model info and the C interface's view of the chosen model.
TEST_F(RunnerTest, ModelInfoOfTheChosenFile) {
    kstv_llm::tooling::TinyModelOptions o;
    o.name = "Tiny Test";
    const std::string path = write_model("info.gguf", o);
    char arch_text[16], name[8], backend[16];
    int32_t params = -1;
    ASSERT_EQ(kstv_local_model_info(arch_text, sizeof(arch_text), name, sizeof(name), &params, backend, sizeof(backend)), 1);
    EXPECT_STREQ(arch_text, "llama");
    EXPECT_STREQ(name, "Tiny Te");  // cut to the buffer
    EXPECT_STREQ(backend, "cpu");
    EXPECT_EQ(params, 0);
    EXPECT_EQ(kstv_local_active_count(), 1);  // loaded to be described
    char out[512];
    EXPECT_EQ(kstv_local_active_model(out, sizeof(out)), path.size());
    EXPECT_EQ(out, path);
    EXPECT_EQ(kstv_local_available(), 1);
    Pieces pieces;
    char err[256];
    EXPECT_EQ(kstv_local_generate("ab", Pieces::take, &pieces, err, sizeof(err)), 0) << err;
    EXPECT_FALSE(pieces.got.empty());
    char at[512];
    EXPECT_NE(kstv_local_active_path_at(0, at, sizeof(at)), nullptr);
    EXPECT_EQ(at, path);
    EXPECT_EQ(kstv_local_active_path_at(1, at, sizeof(at)), nullptr);
    EXPECT_STREQ(at, "");
    kstv_local_deactivate(nullptr);
    kstv_local_deactivate("");
    kstv_local_deactivate(path.c_str());
    EXPECT_EQ(kstv_local_active_count(), 0);
}

TEST_F(RunnerTest, NothingToRun) {
    char err[256];
    EXPECT_EQ(kstv_local_available(), 0);
    EXPECT_EQ(kstv_local_generate("hi", nullptr, nullptr, err, sizeof(err)), 1);
    EXPECT_STREQ(err, "kstv_local: no runnable GGUF model found");
    EXPECT_EQ(kstv_local_generate_with(nullptr, "hi", nullptr, nullptr, err, sizeof(err)), 1);
    EXPECT_STREQ(err, "kstv_local: empty model path");
    EXPECT_EQ(kstv_local_model_info(nullptr, 0, nullptr, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(kstv_local_activate("", err, sizeof(err)), 1);
    EXPECT_EQ(kstv_local_generate("hi", nullptr, nullptr, nullptr, 0), 1);  // no message wanted
}

}  // namespace
