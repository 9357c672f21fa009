// Fixtures of the assistant's tests: a runtime and a running scheduler, private data, model and
// temporary folders, no cloud key and no model file (so the daemon stand-in is the only tier that
// can generate), a test clock, the assistant seam restored afterwards, and the process-wide
// host-service registry emptied before each test.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "service_cache.hpp"
#include "support/fake_daemon.hpp"
#include "support/poll.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace kestova::calc::test {

// The seam's clock in tests: milliseconds that move only when a test says so.
inline std::atomic<int64_t>& test_clock() {
    static std::atomic<int64_t> now{1'000'000};
    return now;
}

inline void empty_service_registry() {
    ServiceRegistry& registry = service_registry();
    std::lock_guard lock(registry.mutex);
    registry.cache.clear();
    registry.failures.clear();
    registry.cache_bytes = registry.failure_bytes = 0;
    registry.waits.clear();
    registry.wait_line.clear();
    registry.recalc_all_due = false;
}

// A request front that answers from a script the test sets: the tier, pieces to stream, the
// error text and the result; every call is recorded.
struct StandInFront {
    struct Call {
        bool registry, store;
        std::string question, context;
        int32_t flags;
    };
    std::mutex lock;
    std::vector<Call> calls;
    int32_t tier = 3;
    std::string command;
    std::vector<std::string> pieces;
    std::string error;
    int32_t result = 0;
    std::atomic<bool> hold{false};  // while set, the front waits (polling the callback) before answering

    static StandInFront& instance() {
        static StandInFront front;
        return front;
    }
    void reset() {
        std::lock_guard guard(lock);
        calls.clear();
        tier = 3;
        command.clear();
        pieces.clear();
        error.clear();
        result = 0;
        hold = false;
    }
    static int32_t ask(AgentRegistryHandle registry, LearnStoreHandle store, const char* question, const char* context,
                       int32_t flags, int32_t* out_tier, char* out_command, size_t out_command_len, kstv_text_fn on_text,
                       void* user, char* err, size_t err_len) {
        StandInFront& f = instance();
        std::vector<std::string> pieces;
        std::string command, error;
        int32_t tier = 0, result = 0;
        {
            std::lock_guard guard(f.lock);
            f.calls.push_back({registry != nullptr, store != nullptr, question ? question : "", context ? context : "", flags});
            pieces = f.pieces;
            command = f.command;
            error = f.error;
            tier = f.tier;
            result = f.result;
        }
        for (const std::string& piece : pieces)
            if (on_text(piece.c_str(), user) == 0) break;
        while (f.hold.load()) {
            if (on_text(".", user) == 0) break;  // a cancelled job answers stop
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (out_tier != nullptr) *out_tier = tier;
        if (out_command != nullptr && out_command_len > 0) snprintf(out_command, out_command_len, "%s", command.c_str());
        if (err != nullptr && err_len > 0) snprintf(err, err_len, "%s", error.c_str());
        return result;
    }
    std::vector<Call> recorded() {
        std::lock_guard guard(lock);
        return calls;
    }
};

class AssistTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("LOCALAPPDATA", data.str())
            .set("TMPDIR", temp.str())
            .set("KESTOVA_MODELS_DIR", models.str())
            .unset("XDG_DATA_HOME")
            .unset("KSTV_LLM_MODEL")
            .unset("KESTOVA_CLOUD_AI_KEY")
            .set("KESTOVA_OLLAMA_PORT", "1")  // no daemon unless a test starts its stand-in
            .unset("KESTOVA_OLLAMA_HOST")
            .unset("KESTOVA_OLLAMA_MODEL")
            .unset("KESTOVA_DISABLE_OLLAMA")
            .unset("KSTV_AI_PANEL")
            .unset("KSTV_AI_ATTACH")
            .unset("KSTV_AI_ASK");
        const kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        if (kstv_task_scheduler_is_initialized() == 0) {
            const kstv_task_scheduler_options task{KSTV_TASK_ABI_VERSION, 2, 30000};
            ASSERT_EQ(kstv_task_scheduler_init(&task, nullptr), KSTV_OK);
        }
        saved = assistant_services();
        install_assistant_services();
        assistant_services().clock_ms = [] { return test_clock().load(); };
        empty_service_registry();
    }
    // After the derived fixtures' grids are gone, which destroy their stores with the seam's calls.
    ~AssistTest() override {
        assistant_services() = saved;
        empty_service_registry();
        kstv_shutdown();
    }

    // The stand-in answers every job's request from now on.
    static void use_stand_in_front() {
        StandInFront::instance().reset();
        assistant_services().assist_front = &StandInFront::ask;
    }
    // The local model daemon's stand-in answers the real front's generations from now on.
    void use_daemon(kstv::test::FakeDaemon& daemon) {
        env.set("KESTOVA_OLLAMA_HOST", "127.0.0.1").set("KESTOVA_OLLAMA_PORT", std::to_string(daemon.port()));
        daemon.set_models({"tiny"});
    }
    // The prompts the daemon's stand-in was asked to generate from, in order.
    static std::vector<std::string> prompts(const kstv::test::FakeDaemon& daemon) {
        std::vector<std::string> out;
        for (const auto& request : daemon.requests_for("/api/generate"))
            out.push_back(nlohmann::json::parse(request.body).value("prompt", ""));
        return out;
    }
    // Paints the grid without a canvas (which drains finished jobs) until `done` holds.
    static bool paint_until(CellGrid& grid, const std::function<bool()>& done,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        return kstv::test::poll_until(
            [&] {
                grid.paint(nullptr, 0, 0, 1000, 700, 1.0f);
                return done();
            },
            limit);
    }
    static std::string cell(const CellGrid& grid, const char* a1) {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_display_text(c, r);
    }
    static void set(CellGrid& grid, const char* a1, const std::string& text) {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        kstv_sheet_set_cell(grid.sheet, c, r, text.c_str(), nullptr);
    }

    kstv::test::TempDir data, temp, models;
    kstv::test::ScopedEnv env;
    AssistantServices saved;
};

}  // namespace kestova::calc::test
