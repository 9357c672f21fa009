// A runner over the real engine with its calls recorded, a physical memory size of the test's
// choosing, and synthetic models written by the project's GGUF writer.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "local_env.hpp"
#include "local_runner.hpp"
#include "support/poll.hpp"
#include "tiny_model.hpp"

namespace kstv::test {

// What the runner asked of the engine.
struct EngineRecord {
    // Guards the fields below, since generations on several threads record at the same time.
    std::mutex lock;
    std::vector<std::string> load_paths;
    std::vector<kstv_llm_params> load_params;
    std::vector<std::string> prompts;
    int frees = 0;
    int32_t fail_generation = 0;  // a code the next generations answer instead of running

    // One record serves the whole process, because the replacement calls below are plain functions
    // with no argument that could carry a record of their own.
    static EngineRecord& get() {
        static EngineRecord record;
        return record;
    }
    void clear() {
        std::lock_guard guard(lock);
        load_paths.clear();
        load_params.clear();
        prompts.clear();
        frees = 0;
        fail_generation = 0;
    }
    // Returns a copy made under the lock, so the caller can look through it while generations go
    // on recording.
    std::vector<std::string> prompts_seen() {
        std::lock_guard guard(lock);
        return prompts;
    }
};

inline kstv_llm_model* recorded_load(const char* path, const kstv_llm_params* params, char* err, size_t len) {
    {
        // The lock is released at the end of this block, before the real load. Held longer, it
        // would make engine calls wait for each other and hide whether the runner lets them
        // overlap.
        EngineRecord& r = EngineRecord::get();
        std::lock_guard guard(r.lock);
        r.load_paths.emplace_back(path);
        // Keeps a copy of the parameters, so params must not be null.
        r.load_params.push_back(*params);
    }
    return kstv_llm_load(path, params, err, len);
}

inline void recorded_free(kstv_llm_model* model) {
    {
        EngineRecord& r = EngineRecord::get();
        std::lock_guard guard(r.lock);
        ++r.frees;
    }
    kstv_llm_free(model);
}

inline int32_t recorded_generate(kstv_llm_model* model, const char* prompt, const kstv_llm_sampling* sampling,
                                 kstv_text_fn on_piece, void* user, char* err, size_t err_len) {
    int32_t fail = 0;
    {
        EngineRecord& r = EngineRecord::get();
        std::lock_guard guard(r.lock);
        // Recorded before the failure check, so a prompt is listed even when its generation is
        // made to fail.
        r.prompts.emplace_back(prompt);
        fail = r.fail_generation;
    }
    if (fail != 0) {
        std::snprintf(err, err_len, "kstv_llm_generate: made to fail");
        // The real engine is not called and on_piece receives nothing. The code stays in force for
        // later generations until it is changed or clear() resets it.
        return fail;
    }
    return kstv_llm_generate(model, prompt, sampling, on_piece, user, err, err_len);
}

inline kestova::local::EngineCalls recording_engine() {
    // Starts from the real table and replaces three entries; the others still go straight to the
    // engine.
    kestova::local::EngineCalls calls = kestova::local::engine_calls();
    calls.load = recorded_load;
    calls.free = recorded_free;
    calls.generate = recorded_generate;
    return calls;
}

// The physical memory the runner sees, in GiB.
inline double& test_ram_gib() {
    // Shared by the whole process and changed through the returned reference, as SetUp does. A
    // runner given test_ram sees the new value the next time it asks.
    static double ram = 8.0;
    return ram;
}
inline double test_ram() { return test_ram_gib(); }

// Gives each test an empty record and 8 GiB of memory on top of LocalEnv's own folders.
class RunnerTest : public LocalEnv {
protected:
    void SetUp() override {
        LocalEnv::SetUp();
        // The record outlives a test, so calls made by an earlier one would otherwise be counted
        // here.
        EngineRecord::get().clear();
        test_ram_gib() = 8.0;
    }

    // A synthetic model in the models folder; size_bytes > 0 pads it with zeros to that size.
    std::string write_model(const std::string& name, kstv_llm::tooling::TinyModelOptions options = {},
                            int64_t size_bytes = 0) {
        const std::string path = model_path(name);
        write_model_at(path, options, size_bytes);
        // Returned even if writing failed: a failed ASSERT leaves only write_model_at, so the test
        // is marked as failed but goes on.
        return path;
    }
    static void write_model_at(const std::string& path, const kstv_llm::tooling::TinyModelOptions& options,
                               int64_t size_bytes = 0) {
        std::string error;
        ASSERT_TRUE(kstv_llm::tooling::tiny_model(options).write(path, &error)) << error;
        if (size_bytes > 0) {
            // truncate extends the file with zero bytes, but a size_bytes below the written size
            // would cut the model short.
            ASSERT_EQ(::truncate(path.c_str(), size_bytes), 0);
        }
    }
    static void write_file(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(write_text(path, bytes)) << path;
    }
    static int64_t size_of(const std::string& path) {
        struct stat st {};
        // A missing file gives -1, which keeps it apart from an empty one with size 0.
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }
    // Taking the array by reference fixes its size at 256, so sizeof gives the whole array and not
    // the size of a pointer. The result points into text, which must outlive it.
    static kestova::local::MessageBuffer buffer(char (&text)[256]) { return {text, sizeof(text)}; }
};

}  // namespace kstv::test
