// A task's payload is freed exactly once: by the task function when it runs, else by its
// release function (cancelled while queued, or dropped at shutdown). Run under LeakSanitizer,
// a payload freed by nobody shows as a leak.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "support/task_env.hpp"
#include "task_fixtures.hpp"

using namespace kstv::test;

namespace {

struct Counts {
    std::atomic<int> ran{0};
    std::atomic<int> released{0};
};

// A heap payload with something of its own on the heap, as callers' payloads are.
struct Payload {
    Counts* counts;
    std::vector<char> bytes = std::vector<char>(256, 'x');
};

int32_t run_and_free(kstv_cancel_token*, void* user) {
    std::unique_ptr<Payload> payload(static_cast<Payload*>(user));
    payload->counts->ran.fetch_add(1);
    return 0;
}

void release_payload(void* user) {
    std::unique_ptr<Payload> payload(static_cast<Payload*>(user));
    payload->counts->released.fetch_add(1);
}

kstv_task* submit_payload(Counts& counts) {
    kstv_task* handle = nullptr;
    auto* payload = new Payload{&counts};
    if (kstv_task_submit_v2(run_and_free, release_payload, payload, KSTV_TASK_PRIORITY_NORMAL, 0, &handle, nullptr) != 0) {
        delete payload;
        return nullptr;
    }
    return handle;
}

}  // namespace

TEST_F(SchedulerTest, EveryPayloadIsFreedOnceWhetherItRunsIsCancelledOrDropped) {
    start_scheduler(1);
    Gate gate;
    kstv_task* blocker = submit(Gate::hold, &gate);
    ASSERT_TRUE(poll_until([&] { return gate.entered(); }));

    Counts counts;
    constexpr int kTasks = 1000;
    std::vector<kstv_task*> tasks;
    for (int i = 0; i < kTasks; ++i) {
        kstv_task* t = submit_payload(counts);
        ASSERT_NE(t, nullptr);
        tasks.push_back(t);
    }
    // Every even task is cancelled while the one worker is held: none of them may run.
    for (int i = 0; i < kTasks; i += 2) kstv_task_cancel(tasks[i]);
    gate.open();
    // Let the worker reach part of the queue, then shut down with the rest still queued.
    ASSERT_TRUE(poll_until([&] { return counts.ran.load() + counts.released.load() >= kTasks / 4; }));
    kstv_task_scheduler_shutdown();

    EXPECT_EQ(counts.ran.load() + counts.released.load(), kTasks);
    EXPECT_GE(counts.released.load(), kTasks / 2);  // at least the cancelled half
    EXPECT_LE(counts.ran.load(), kTasks / 2);
    for (kstv_task* t : tasks) kstv_task_release(t);
    kstv_task_release(blocker);
}

TEST_F(SchedulerTest, ReleaseIsNotCalledForATaskThatRan) {
    start_scheduler(2);
    Counts counts;
    kstv_task* t = submit_payload(counts);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_SUCCEEDED);
    kstv_task_release(t);
    kstv_task_scheduler_shutdown();
    EXPECT_EQ(counts.ran.load(), 1);
    EXPECT_EQ(counts.released.load(), 0);
}

TEST_F(SchedulerTest, AFailedSubmitLeavesThePayloadWithTheCaller) {
    // No scheduler: nothing is queued, so the release function must not run.
    Counts counts;
    Payload payload{&counts};
    kstv_task* handle = nullptr;
    EXPECT_EQ(kstv_task_submit_v2(run_and_free, release_payload, &payload, KSTV_TASK_PRIORITY_NORMAL, 0, &handle,
                                  nullptr),
              KSTV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(counts.released.load(), 0);
    EXPECT_EQ(handle, nullptr);
}

namespace {

// A release function that queues another task, as a caller tidying up might.
std::atomic<int> g_resubmitted{0};
int32_t count_run(kstv_cancel_token*, void*) {
    g_resubmitted.fetch_add(1);
    return 0;
}
void release_by_submitting(void*) {
    kstv_task* t = nullptr;
    if (kstv_task_submit(count_run, nullptr, KSTV_TASK_PRIORITY_NORMAL, 0, &t, nullptr) == 0) kstv_task_release(t);
}
int32_t never_runs(kstv_cancel_token*, void*) { return 0; }

}  // namespace

TEST_F(SchedulerTest, AReleaseFunctionMaySubmitWork) {
    start_scheduler(1);
    Gate gate;
    kstv_task* blocker = submit(Gate::hold, &gate);
    ASSERT_TRUE(poll_until([&] { return gate.entered(); }));
    kstv_task* t = nullptr;
    ASSERT_EQ(kstv_task_submit_v2(never_runs, release_by_submitting, nullptr, KSTV_TASK_PRIORITY_NORMAL, 0, &t, nullptr),
              0);
    kstv_task_cancel(t);
    gate.open();
    EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_CANCELLED);
    EXPECT_TRUE(poll_until([&] { return g_resubmitted.load() == 1; }));
    kstv_task_release(t);
    kstv_task_release(blocker);
}
