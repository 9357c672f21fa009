/*
 * Drives the scheduler's C interface from several threads at once, to show that handles may be
 * submitted, cancelled, waited on and released from different threads, and that shutdown may
 * overlap with submits. The tasks share count_up, which adds to an atomic counter owned by the
 * test. Outcomes depend on timing, so the checks accept each possible final state instead of exact
 * counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/task_env.hpp"
#include "task_fixtures.hpp"

using namespace kstv::test;

namespace {
// Returns 1 without counting when the cancel arrives before the check, so the counter holds only
// runs that got past it.
int32_t count_up(kstv_cancel_token* token, void* user) {
    kstv_task_report_progress(token, 0.5f);
    if (kstv_cancel_token_is_cancelled(token)) return 1;
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
    return 0;
}
}  // namespace

TEST_F(SchedulerTest, SubmitCancelWaitAndReleaseFromManyThreads) {
    start_scheduler(3);
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                // Priorities cycle through 0, 1 and 2; even rounds carry a 5000 ms limit and odd
                // ones none.
                kstv_task* task = submit(count_up, &ran, i % 3, i % 2 ? 0 : 5000);
                ASSERT_NE(task, nullptr);
                // Adding t shifts the cancelled rounds per thread: thread 0 cancels rounds 0, 4, 8
                // and thread 1 cancels 3, 7, 11.
                if ((i + t) % 4 == 0) kstv_task_cancel(task);
                if (i % 5 == 0) {
                    kstv_task_retain(task);
                    kstv_task_release(task);
                }
                (void)kstv_task_get_state(task);
                (void)kstv_task_get_progress(task);
                const kstv_task_state s = kstv_task_wait(task, 5000);
                EXPECT_TRUE(s == KSTV_TASK_SUCCEEDED || s == KSTV_TASK_CANCELLED || s == KSTV_TASK_FAILED);
                kstv_task_release(task);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_GT(ran.load(), 0);
}

TEST_F(SchedulerTest, HandlesCrossThreads) {
    start_scheduler(2);
    std::vector<kstv_task*> handles(64, nullptr);
    std::atomic<int> ran{0};
    std::thread producer([&] {
        for (auto& h : handles) h = submit(count_up, &ran);
    });
    // The join makes the handles written by the producer visible to the threads started next.
    producer.join();
    std::thread canceller([&] {
        // Every third handle is cancelled, 22 of the 64, while the waiter goes through the same
        // list.
        for (std::size_t i = 0; i < handles.size(); i += 3) kstv_task_cancel(handles[i]);
    });
    std::thread waiter([&] {
        for (auto* h : handles) (void)kstv_task_wait(h, 5000);
    });
    canceller.join();
    waiter.join();
    std::thread releaser([&] {
        for (auto* h : handles) kstv_task_release(h);
    });
    releaser.join();
    // A released handle reads as cancelled even if its task succeeded.
    for (auto* h : handles) EXPECT_EQ(kstv_task_get_state(h), KSTV_TASK_CANCELLED) << "released";
}

TEST_F(SchedulerTest, ShutdownWhileOtherThreadsSubmit) {
    start_scheduler(2);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            std::atomic<int> ran{0};
            while (!stop.load()) {
                kstv_task* task = nullptr;
                if (kstv_task_submit(count_up, &ran, 1, 0, &task, nullptr) == 0) {
                    (void)kstv_task_wait(task, 1000);
                    kstv_task_release(task);
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Submits that come after this fail and the threads keep looping, so they end only once stop
    // is set.
    kstv_task_scheduler_shutdown();
    stop.store(true);
    for (auto& th : threads) th.join();
    EXPECT_EQ(kstv_task_scheduler_is_initialized(), 0);
}
