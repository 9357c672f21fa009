#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "thread_pool.hpp"

using kstv_llm::ThreadPool;

TEST(ThreadPoolConcurrency, EveryIndexOnceOverManyCalls) {
    ThreadPool pool(4);
    std::vector<int> hits(1000, 0);
    for (int round = 0; round < 500; ++round) {
        const int n = 1 + round % 997;
        pool.parallel_for(n, [&](int b, int e) {
            for (int i = b; i < e; ++i) hits[static_cast<size_t>(i)] += 1;
        });
    }
    int total = 0;
    for (int h : hits) total += h;
    int expected = 0;
    for (int round = 0; round < 500; ++round) expected += 1 + round % 997;
    EXPECT_EQ(total, expected);
}

// A throwing chunk does not leave the other chunks running against a dead stack frame: the call
// waits for every chunk, then rethrows the failure.
TEST(ThreadPoolConcurrency, FailureWaitsForAllChunksThenRethrows) {
    ThreadPool pool(4);
    for (int thrower = 0; thrower < 4; ++thrower) {
        std::atomic<int> finished{0};
        auto run = [&] {
            pool.parallel_for(4, [&](int b, int) {
                if (b == thrower) throw std::bad_alloc();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                finished.fetch_add(1);
            });
        };
        EXPECT_THROW(run(), std::bad_alloc) << "chunk " << thrower;
        EXPECT_EQ(finished.load(), 3) << "chunk " << thrower;
    }
    // The pool still works afterwards.
    std::atomic<int> sum{0};
    pool.parallel_for(100, [&](int b, int e) { sum.fetch_add(e - b); });
    EXPECT_EQ(sum.load(), 100);
}

TEST(ThreadPoolConcurrency, DestroyedRightAfterWork) {
    for (int i = 0; i < 50; ++i) {
        std::atomic<int> sum{0};
        {
            ThreadPool pool(3);
            pool.parallel_for(9, [&](int b, int e) { sum.fetch_add(e - b); });
        }
        EXPECT_EQ(sum.load(), 9);
    }
}

TEST(ThreadPoolConcurrency, SeparatePoolsOnSeparateThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> total{0};
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            ThreadPool pool(3);
            for (int i = 0; i < 200; ++i) pool.parallel_for(7, [&](int b, int e) { total.fetch_add(e - b); });
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(total.load(), 3 * 200 * 7);
}

// Calls far enough apart that the workers park between them: each call still covers every index
// once, and a pool destroyed with its workers parked wakes and joins them.
TEST(ThreadPoolConcurrency, ParkedWorkersWakeForCallsAndForTheStop) {
    for (int pools = 0; pools < 3; ++pools) {
        ThreadPool pool(4);
        for (int round = 0; round < 10; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            std::vector<int> hits(64, 0);
            pool.parallel_for(64, [&](int b, int e) {
                for (int i = b; i < e; ++i) hits[static_cast<size_t>(i)] += 1;
            });
            EXPECT_EQ(hits, std::vector<int>(64, 1)) << "round " << round;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}
