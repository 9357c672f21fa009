/*
 * Checks the life of a task handle: when it stops being known, what the calls answer for it then,
 * and that its release does not disturb the task. A submit gives one reference, retain adds one,
 * and the last release makes the handle unknown. expect_unknown holds the agreed answers for such
 * a handle and is used for released, null and made-up values alike. The last test calls shutdown
 * from inside a task and checks that handles survive it.
 */
#include <gtest/gtest.h>

#include "support/task_env.hpp"
#include "task_fixtures.hpp"

using namespace kstv::test;

namespace {

// The answers for an unknown handle are fixed: cancelled, progress 0 and result -1. Cancel, retain
// and release must simply do nothing, so calling this twice on one handle gives the same result.
void expect_unknown(kstv_task* t, const char* label) {
    EXPECT_EQ(kstv_task_get_state(t), KSTV_TASK_CANCELLED) << label;
    EXPECT_FLOAT_EQ(kstv_task_get_progress(t), 0.0f) << label;
    EXPECT_EQ(kstv_task_get_result_code(t), -1) << label;
    const auto start = std::chrono::steady_clock::now();
    // A timeout of 0 waits without limit for a live task, so the time check proves that an unknown
    // handle returns at once.
    EXPECT_EQ(kstv_task_wait(t, 0), KSTV_TASK_CANCELLED) << label;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)) << label;
    kstv_task_cancel(t);
    kstv_task_retain(t);
    kstv_task_release(t);
}

int32_t half_done(kstv_cancel_token* token, void*) {
    kstv_task_report_progress(token, 0.5f);
    return 0;
}

}  // namespace

TEST_F(SchedulerTest, ReleasedHandleStaysUnknownAfterNewSubmissions) {
    start_scheduler(2);
    kstv_task* first = submit(half_done, nullptr);
    ASSERT_EQ(kstv_task_wait(first, 5000), KSTV_TASK_SUCCEEDED);
    EXPECT_FLOAT_EQ(kstv_task_get_progress(first), 0.5f);
    kstv_task_release(first);
    expect_unknown(first, "released");

    // New tasks must never take over the old value, however many are made.
    std::vector<kstv_task*> later;
    for (int i = 0; i < 200; ++i) {
        kstv_task* t = submit(half_done, nullptr);
        ASSERT_NE(t, first);
        later.push_back(t);
    }
    expect_unknown(first, "released, after new submissions");
    for (kstv_task* t : later) {
        EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_SUCCEEDED);
        kstv_task_release(t);
    }
    expect_unknown(nullptr, "null handle");
    // This address belongs to no task, so the calls have to look the value up rather than read
    // through it.
    expect_unknown(reinterpret_cast<kstv_task*>(0x12345), "never issued");
}

// The count goes 1 at submit, 2 after retain, 1 after the first release and 0 after the second, so
// the result is still readable in between.
TEST_F(SchedulerTest, RetainOnceReleaseTwice) {
    start_scheduler(1);
    int32_t seven = 7;
    kstv_task* t = submit(return_value, &seven);
    kstv_task_retain(t);
    kstv_task_release(t);
    EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_FAILED);
    EXPECT_EQ(kstv_task_get_result_code(t), 7);
    kstv_task_release(t);
    expect_unknown(t, "after the last release");
    kstv_task_release(t);  // a release past zero does nothing
    expect_unknown(t, "after an extra release");
}

// The release drops the handle only; the task stays on the worker until the gate opens.
TEST_F(SchedulerTest, ReleasingARunningTaskLetsItFinish) {
    start_scheduler(1);
    Gate gate;
    kstv_task* t = submit(Gate::hold, &gate);
    ASSERT_TRUE(poll_until([&] { return gate.entered(); }));
    kstv_task_release(t);
    expect_unknown(t, "released while running");
    gate.open();
    int32_t zero = 0;
    kstv_task* next = submit(return_value, &zero);
    // With one worker, this task can run only after the held one has returned, so the gate is no
    // longer in use when the test ends.
    EXPECT_EQ(kstv_task_wait(next, 5000), KSTV_TASK_SUCCEEDED);
    kstv_task_release(next);
}

namespace {
// Both start at -1, a value the test does not expect, so a task that never stored its readings
// cannot pass.
struct ShutdownFromTask {
    std::atomic<int> workers_after{-1};
    std::atomic<int> running_after{-1};
};
// A shutdown that waited for running tasks would here wait for its own caller and never return.
int32_t call_shutdown(kstv_cancel_token*, void* user) {
    auto* probe = static_cast<ShutdownFromTask*>(user);
    kstv_task_scheduler_shutdown();
    probe->workers_after.store(kstv_task_scheduler_worker_count());
    probe->running_after.store(kstv_task_scheduler_is_initialized());
    return 0;
}
}  // namespace

TEST_F(SchedulerTest, ShutdownInsideATaskReturnsAtOnceAndChangesNothing) {
    start_scheduler(2);
    ShutdownFromTask probe;
    kstv_task* t = submit(call_shutdown, &probe);
    ASSERT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_SUCCEEDED);
    EXPECT_EQ(probe.workers_after.load(), 2);
    EXPECT_EQ(probe.running_after.load(), 1);
    EXPECT_EQ(kstv_task_get_state(t), KSTV_TASK_SUCCEEDED) << "the handle table was kept";
    kstv_task_release(t);
    int32_t zero = 0;
    kstv_task* next = submit(return_value, &zero);
    // A new task still runs, so the workers were left going as well as the handle table.
    EXPECT_EQ(kstv_task_wait(next, 5000), KSTV_TASK_SUCCEEDED);
    kstv_task_release(next);
}
