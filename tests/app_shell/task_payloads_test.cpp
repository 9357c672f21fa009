// Task payloads are freed exactly once whatever becomes of the task: by the task function when it
// runs, by the scheduler when the task is cancelled while queued or dropped at shutdown, at once
// when the submit is refused. Under LeakSanitizer a payload freed by nobody shows as a leak.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "assistant/task_payloads.hpp"
#include "kstv_runtime.h"

namespace {

std::atomic<int> g_ran{0}, g_freed{0};

struct Payload {
    std::vector<char> bytes = std::vector<char>(512, 'x');  // something of its own on the heap
    ~Payload() { g_freed.fetch_add(1); }
};

int32_t run(kstv_cancel_token*, void* user) {
    const std::unique_ptr<Payload> payload = kestova::assistant::take_payload<Payload>(user);
    g_ran.fetch_add(1);
    return 0;
}

// Holds the one worker until opened.
struct Gate {
    std::mutex mutex;
    std::condition_variable cond;
    bool open = false;
    std::atomic<bool> entered{false};
    static int32_t hold(kstv_cancel_token*, void* user) {
        auto* g = static_cast<Gate*>(user);
        g->entered.store(true);
        std::unique_lock lock(g->mutex);
        g->cond.wait(lock, [&] { return g->open; });
        return 0;
    }
    void release() {
        { std::lock_guard lock(mutex); open = true; }
        cond.notify_all();
    }
};

class TaskPayloads : public ::testing::Test {
protected:
    void SetUp() override {
        const kstv_init_options options{"payloads", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        g_ran = 0;
        g_freed = 0;
    }
    void TearDown() override {
        kstv_task_scheduler_shutdown();
        kstv_shutdown();
    }
};

TEST_F(TaskPayloads, EachIsFreedOnceWhetherItRunsIsCancelledOrDropped) {
    const kstv_task_scheduler_options options{KSTV_TASK_ABI_VERSION, 1, -1};
    ASSERT_EQ(kstv_task_scheduler_init(&options, nullptr), KSTV_OK);
    Gate gate;
    kstv_task* blocker = nullptr;
    ASSERT_EQ(kstv_task_submit(&Gate::hold, &gate, KSTV_TASK_PRIORITY_HIGH, 0, &blocker, nullptr), KSTV_OK);
    while (!gate.entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    constexpr int kTasks = 400;
    std::vector<kstv_task*> tasks;
    for (int i = 0; i < kTasks; ++i) {
        kstv_task* t = nullptr;
        ASSERT_EQ(kestova::assistant::submit_payload(&run, std::make_unique<Payload>(), KSTV_TASK_PRIORITY_NORMAL, 0, &t,
                                                     nullptr),
                  KSTV_OK);
        tasks.push_back(t);
    }
    for (int i = 0; i < kTasks; i += 2) kstv_task_cancel(tasks[i]);  // cancelled while queued
    gate.release();
    while (g_freed.load() < kTasks / 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kstv_task_scheduler_shutdown();  // the rest dropped while queued
    EXPECT_EQ(g_freed.load(), kTasks);
    EXPECT_LE(g_ran.load(), kTasks / 2);
    for (kstv_task* t : tasks) kstv_task_release(t);
    kstv_task_release(blocker);
}

TEST_F(TaskPayloads, ARefusedSubmitFreesAtOnceAndWithoutASchedulerTheWorkRunsHere) {
    kstv_task* t = nullptr;
    EXPECT_NE(kestova::assistant::submit_payload(&run, std::make_unique<Payload>(), KSTV_TASK_PRIORITY_NORMAL, 0, &t,
                                                 nullptr),
              KSTV_OK);
    EXPECT_EQ(g_freed.load(), 1);
    EXPECT_EQ(g_ran.load(), 0);
    EXPECT_FALSE(kestova::assistant::submit_or_run(&run, std::make_unique<Payload>(), KSTV_TASK_PRIORITY_NORMAL, 0));
    EXPECT_EQ(g_ran.load(), 1);
    EXPECT_EQ(g_freed.load(), 2);
}

}  // namespace
