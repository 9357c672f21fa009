/*
 * Stress tests for the runtime's C entry points under concurrent use: logging that overlaps a
 * shutdown, and init and shutdown pairs that overlap each other. The runtime's state is shared by
 * the whole process, so which call meets a live logger depends on timing. The final state is
 * therefore checked only after the workers are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kstv_runtime.h"
#include "support/runtime_env.hpp"

TEST(RuntimeConcurrency, ThreadsLogWhileShutdownRuns) {
    kstv::test::LogRoot root;
    for (int round = 0; round < 3; ++round) {
        const kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), 0);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // t is captured by value because the loop variable changes while the threads run; go
            // outlives the threads because of the joins below.
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                const std::string text = "line from thread " + std::to_string(t);
                for (int i = 0; i < 2000; ++i) {
                    kstv_log(i % 6, "calc", text.c_str());
                    if (i % 500 == 0) (void)kstv_is_initialized();
                }
            });
        }
        go.store(true);
        // A short head start makes it likely that shutdown lands among the log calls; the
        // remaining calls then reach a stopped runtime.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        kstv_shutdown();
        for (auto& th : threads) th.join();
        EXPECT_EQ(kstv_is_initialized(), 0);
    }
}

TEST(RuntimeConcurrency, InitAndShutdownRaceFromSeveralThreads) {
    kstv::test::LogRoot root;
    std::vector<std::thread> threads;
    std::atomic<int> successes{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                const kstv_init_options options{"writer", KSTV_RUNTIME_ABI_VERSION, 0};
                // An init may find the runtime already started by another thread, so failures are
                // expected and only the successes are counted.
                if (kstv_init(&options, nullptr) == 0) successes.fetch_add(1);
                kstv_log_info("writer", "busy");
                kstv_shutdown();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_GT(successes.load(), 0);
    // Each worker ends with a shutdown after its own last init, so no logger can be left over.
    EXPECT_EQ(kstv_is_initialized(), 0);
}
