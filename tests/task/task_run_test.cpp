/*
 * Checks what happens to a task from submit to final state: the order in which tasks are picked,
 * the results, cancelling, time limits, progress and shutdown. Many tests use a single worker and
 * hold it with a Gate or a sleeping task, so that later submits stay queued and the outcome does
 * not hang on timing. They poll until the holding task is running before going on, since without
 * that a later task might be picked first.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "support/task_env.hpp"
#include "task_fixtures.hpp"

using namespace kstv::test;
using Clock = std::chrono::steady_clock;

// The tasks are submitted with the high one last, so the recorded order can come only from the
// priorities and not from the order of arrival.
TEST_F(SchedulerTest, BusyWorkerTakesHighThenNormalThenLow) {
    start_scheduler(1);
    Gate gate;
    kstv_task* blocker = submit(Gate::hold, &gate);
    ASSERT_TRUE(poll_until([&] { return gate.entered(); }));
    RunRecorder recorder;
    RunRecorder::Entry low{&recorder, "low"}, normal{&recorder, "normal"}, high{&recorder, "high"},
        other{&recorder, "other value"};
    kstv_task* tasks[] = {
        submit(RunRecorder::record, &low, KSTV_TASK_PRIORITY_LOW),
        submit(RunRecorder::record, &normal, KSTV_TASK_PRIORITY_NORMAL),
        submit(RunRecorder::record, &other, 7),  // any other value is normal
        submit(RunRecorder::record, &high, KSTV_TASK_PRIORITY_HIGH),
    };
    // All four are queued by now; opening the gate earlier would let the worker take low before
    // high exists.
    gate.open();
    for (kstv_task* t : tasks) {
        EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_SUCCEEDED);
        kstv_task_release(t);
    }
    kstv_task_release(blocker);
    // The value 7 ranks as normal and comes after the normal task because it was submitted later:
    // equal priorities run first in, first out.
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"high", "normal", "other value", "low"}));
}

// Zero means success and any other return value means failure, with the value kept as the result
// code. An exception counts as a failure with code -1, whatever its type.
TEST_F(SchedulerTest, FinalStatesAndResultCodes) {
    start_scheduler(2);
    int32_t zero = 0, five = 5, minus = -3;
    struct Case {
        const char* label;
        kstv_task_fn fn;
        void* user;
        kstv_task_state state;
        int32_t result;
    } cases[] = {
        {"returns 0", return_value, &zero, KSTV_TASK_SUCCEEDED, 0},
        {"returns 5", return_value, &five, KSTV_TASK_FAILED, 5},
        {"returns -3", return_value, &minus, KSTV_TASK_FAILED, -3},
        {"throws std::exception", throws_runtime_error, nullptr, KSTV_TASK_FAILED, -1},
        {"throws an int", throws_int, nullptr, KSTV_TASK_FAILED, -1},
    };
    for (const auto& c : cases) {
        kstv_task* t = submit(c.fn, c.user);
        ASSERT_NE(t, nullptr) << c.label;
        // Timeout 0 waits until the task ends, so the state is final when it is compared.
        EXPECT_EQ(kstv_task_wait(t, 0), c.state) << c.label;
        EXPECT_EQ(kstv_task_get_state(t), c.state) << c.label;
        EXPECT_EQ(kstv_task_get_result_code(t), c.result) << c.label;
        kstv_task_release(t);
    }
}

// The one worker has to run both tasks, so the second succeeds only if the exception did not end
// the thread.
TEST_F(SchedulerTest, WorkerSurvivesAThrowingTask) {
    start_scheduler(1);
    kstv_task* bad = submit(throws_runtime_error, nullptr);
    int32_t zero = 0;
    kstv_task* good = submit(return_value, &zero);
    EXPECT_EQ(kstv_task_wait(bad, 5000), KSTV_TASK_FAILED);
    EXPECT_EQ(kstv_task_wait(good, 5000), KSTV_TASK_SUCCEEDED);
    kstv_task_release(bad);
    kstv_task_release(good);
}

TEST_F(SchedulerTest, CancelledWhileQueuedNeverRuns) {
    start_scheduler(1);
    Gate gate;
    kstv_task* blocker = submit(Gate::hold, &gate);
    ASSERT_TRUE(poll_until([&] { return gate.entered(); }));
    RunRecorder recorder;
    RunRecorder::Entry entry{&recorder, "ran"};
    kstv_task* queued = submit(RunRecorder::record, &entry);
    // Shows that the task is still in the queue, so the cancel below reaches it before it can
    // start.
    EXPECT_EQ(kstv_task_get_state(queued), KSTV_TASK_QUEUED);
    kstv_task_cancel(queued);
    gate.open();
    EXPECT_EQ(kstv_task_wait(queued, 5000), KSTV_TASK_CANCELLED);
    // The code is -1 because the function never returned a value.
    EXPECT_EQ(kstv_task_get_result_code(queued), -1);
    EXPECT_TRUE(recorder.order.empty());
    kstv_task_release(queued);
    kstv_task_release(blocker);
}

// A cancel seen while running makes the state cancelled even though the function returns 0, and
// that 0 stays readable as the result code.
TEST_F(SchedulerTest, CancelledRunningTaskKeepsItsReturnValue) {
    start_scheduler(1);
    kstv_task* t = submit(until_cancelled, nullptr);
    // Cancelling before this point would catch the task in the queue and give -1 instead.
    ASSERT_TRUE(poll_until([&] { return kstv_task_get_state(t) == KSTV_TASK_RUNNING; }));
    kstv_task_cancel(t);
    EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_CANCELLED);
    EXPECT_EQ(kstv_task_get_result_code(t), 0);
    kstv_task_release(t);
}

TEST_F(SchedulerTest, WatchdogCancelsATaskPastItsOwnLimit) {
    start_scheduler(1);
    kstv_task* t = submit(until_cancelled, nullptr, KSTV_TASK_PRIORITY_NORMAL, 1000);
    ASSERT_TRUE(poll_until([&] { return kstv_task_get_state(t) == KSTV_TASK_RUNNING; }));
    const auto start = Clock::now();  // the limit counts from the start, not the submission
    EXPECT_EQ(kstv_task_wait(t, 10000), KSTV_TASK_CANCELLED);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The clock starts a little after the task does, because the poll has to notice the running
    // state first, so slightly under 1000 ms is allowed.
    EXPECT_GE(elapsed, 950);
    EXPECT_LT(elapsed, 4000) << "1000 ms limit plus a 250 ms watchdog period, with room for a loaded machine";
    kstv_task_release(t);
}

TEST_F(SchedulerTest, NoWatchdogNeverTimesOut) {
    start_scheduler(1, -1);
    kstv_task* t = submit(until_cancelled, nullptr, KSTV_TASK_PRIORITY_NORMAL, 100);
    ASSERT_TRUE(poll_until([&] { return kstv_task_get_state(t) == KSTV_TASK_RUNNING; }));
    // The wait is six times the task's own 100 ms limit and the task still runs, so nothing but
    // the cancel below ends it.
    EXPECT_EQ(kstv_task_wait(t, 600), KSTV_TASK_RUNNING);
    kstv_task_cancel(t);
    EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_CANCELLED);
    kstv_task_release(t);
}

// A wait that runs out of time reports the current state and leaves the task alone; a later wait
// can still collect the result.
TEST_F(SchedulerTest, WaitTimesOutWhileTheTaskRuns) {
    start_scheduler(1);
    int ms = 1000;
    kstv_task* t = submit(sleep_ms, &ms);
    ASSERT_TRUE(poll_until([&] { return kstv_task_get_state(t) == KSTV_TASK_RUNNING; }));
    const auto start = Clock::now();
    EXPECT_EQ(kstv_task_wait(t, 100), KSTV_TASK_RUNNING);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(waited, 90);
    // Below the task's 1000 ms sleep, so the wait must have come back before the task ended.
    EXPECT_LT(waited, 950);
    // A running task's result code reads as 0, so it tells nothing until the state is final.
    EXPECT_EQ(kstv_task_get_result_code(t), 0);
    EXPECT_EQ(kstv_task_wait(t, 0), KSTV_TASK_SUCCEEDED);
    kstv_task_release(t);
}

TEST_F(SchedulerTest, ProgressIsClampedAndReadable) {
    start_scheduler(1);
    Gate gate;
    // Carries the task's cancel token out to the test, which then reports progress on the task's
    // behalf.
    struct Probe {
        Gate* gate;
        kstv_cancel_token* token = nullptr;
    } probe{&gate};
    const auto capture = [](kstv_cancel_token* token, void* user) -> int32_t {
        auto* p = static_cast<Probe*>(user);
        // The token is stored before the gate is marked as entered, so a test that sees the mark
        // also sees the token.
        p->token = token;
        p->gate->mark_entered();
        p->gate->wait_open();
        return 0;
    };
    kstv_task* t = submit(capture, &probe);
    ASSERT_TRUE(poll_until([&] { return gate.entered(); }));
    const struct {
        float in, out;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {0.75f, 0.75f}};
    // Values outside 0 to 1 are pulled to the nearest end: 1.5 reads as 1 and -0.2 as 0. The
    // progress may also go down, as from 0.25 to 0 over the rows.
    for (const auto& c : cases) {
        kstv_task_report_progress(probe.token, c.in);
        EXPECT_FLOAT_EQ(kstv_task_get_progress(t), c.out) << c.in;
    }
    kstv_task_report_progress(nullptr, 0.5f);  // ignored
    EXPECT_EQ(kstv_cancel_token_is_cancelled(nullptr), 0);
    EXPECT_EQ(kstv_cancel_token_is_cancelled(probe.token), 0);
    // The token is used only above this line, while the gate keeps its task running.
    gate.open();
    EXPECT_EQ(kstv_task_wait(t, 5000), KSTV_TASK_SUCCEEDED);
    kstv_task_release(t);
}

TEST_F(SchedulerTest, ShutdownEndsQueuedTasksAndWaitsForRunningOnes) {
    start_scheduler(1);
    int ms = 300;
    kstv_task* running = submit(sleep_ms, &ms);
    ASSERT_TRUE(poll_until([&] { return kstv_task_get_state(running) == KSTV_TASK_RUNNING; }));
    RunRecorder recorder;
    RunRecorder::Entry entry{&recorder, "queued"};
    kstv_task* queued = submit(RunRecorder::record, &entry);
    // Each handle now has two references, which shows that shutdown forgets handles however many
    // are held.
    kstv_task_retain(running);
    kstv_task_retain(queued);
    // A waiter on the queued task must be woken by the shutdown.
    std::atomic<kstv_task_state> waited{-1};
    // Timeout 0 has no limit, so if the shutdown did not wake this wait, the join below would
    // hang.
    std::thread waiter([&] { waited.store(kstv_task_wait(queued, 0)); });
    // Gives the waiter time to be inside the wait, while the 300 ms task still holds the worker.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kstv_task_scheduler_shutdown();
    waiter.join();
    EXPECT_TRUE(recorder.order.empty());
    EXPECT_EQ(waited.load(), KSTV_TASK_CANCELLED);
    // Shutdown forgets every handle.
    EXPECT_EQ(kstv_task_get_state(running), KSTV_TASK_CANCELLED);
    // The sleeping task returns 0, so -1 shows that its handle is unknown now.
    EXPECT_EQ(kstv_task_get_result_code(running), -1);
    kstv_task* none = nullptr;
    // Submits after a shutdown fail with the same code as before any start.
    EXPECT_EQ(kstv_task_submit(until_cancelled, nullptr, 1, 0, &none, nullptr), 6);
}
