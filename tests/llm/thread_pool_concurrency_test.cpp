#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "row_claims.hpp"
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

// Many short calls back to back, most with fewer chunks than threads: a worker that wakes late
// never runs a chunk after its call has returned, nor one the caller has run already.
TEST(ThreadPoolConcurrency, LateWorkersNeverRunAFinishedCallsChunks) {
    ThreadPool pool(6);
    std::atomic<int> current{-1}, wrong{0}, runs{0};
    int expected = 0;
    for (int call = 0; call < 20000; ++call) {
        const int n = 1 + call % 9;
        current.store(call);
        pool.parallel_for(n, [&, call](int b, int e) {
            if (current.load() != call) wrong += 1;
            runs += e - b;
        });
        current.store(-1);
        expected += n;
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(runs.load(), expected);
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

// Every row of a product is handed out once, in blocks within [0, n) that never cross a bound,
// each with the rows ahead of it in the same share and bound, for row counts below, at and above
// the threads' shares; and a thread held back in its first
// block leaves the rest of its share to the others: here it waits until every other row is
// done, which happens only if they take its share over.
TEST(ThreadPoolConcurrency, RowClaimsCoverEveryRowOnceAndTakeOverAHeldShare) {
    struct Case {
        int threads, n, step;
        std::vector<int> bounds;  // product ends, the last n
        bool hold;  // the worker that starts on the second share waits in its first block
    };
    const Case cases[] = {
        {4, 1000, 7, {1000}, false},   {5, 5, 1, {5}, false},       {13, 3, 4, {3}, false},
        {3, 301, 15, {100, 101, 301}, false}, {13, 2560, 15, {2048, 2304, 2560}, false},
        {4, 1000, 7, {1000}, true},    {13, 5632, 14, {5632}, true}, {6, 777, 5, {300, 777}, true},
    };
    for (const Case& c : cases) {
        ThreadPool pool(c.threads);
        std::vector<std::atomic<int>> hits(static_cast<size_t>(c.n));
        std::atomic<int> done{0}, crossed{0}, held_rows{0};
        std::atomic<bool> timed_out{false};
        const int units = (c.n + c.step - 1) / c.step;
        const int parts = std::min(units, c.threads);
        const int second = parts > 1 ? units / parts * c.step : -1;
        thread_local bool holder = false;
        auto stop = [&](int row) {
            for (int b : c.bounds)
                if (row < b) return b;
            return c.n;
        };
        kstv_llm::claim_rows(pool, c.threads, c.n, c.step, stop, [&](int first, int last, int ahead) {
            if (first < 0 || last > c.n || first >= last || stop(first) < last) crossed += 1;
            if (ahead < last || ahead > stop(first)) crossed += 1;
            for (int r = std::max(first, 0); r < std::min(last, c.n); ++r) hits[static_cast<size_t>(r)] += 1;
            if (c.hold && first == second) {
                holder = true;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (done.load() < c.n - (last - first))
                    if (std::chrono::steady_clock::now() > deadline) {
                        timed_out = true;
                        break;
                    }
            }
            if (holder) held_rows += last - first;
            done += last - first;
        });
        holder = false;
        const std::string what = std::to_string(c.threads) + " threads, " + std::to_string(c.n) + " rows";
        EXPECT_EQ(crossed.load(), 0) << what;
        EXPECT_FALSE(timed_out.load()) << what;
        for (int r = 0; r < c.n; ++r) ASSERT_EQ(hits[static_cast<size_t>(r)].load(), 1) << what << ", row " << r;
        if (c.hold) {
            EXPECT_GT(held_rows.load(), 0) << what;
            EXPECT_LE(held_rows.load(), 2 * c.step) << what;
        }
    }
}
