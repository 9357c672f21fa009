// The workbook lock's mutex under sharers, exclusive holders and threads that come and go: no
// sharer meets an exclusive holder, exclusive holders never overlap, and everyone gets through.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "workbook_mutex.hpp"

namespace kestova::compute::internal {
namespace workbook_mutex_concurrency_cases {

TEST(WorkbookMutexConcurrency, SharersAndExclusiveHoldersNeverMeet) {
    WorkbookMutex& m = WorkbookMutex::instance();  // no sheet call runs meanwhile
    std::atomic<int> sharing{0}, exclusive{0}, meetings{0};
    // Written only under the exclusive hold and read under the shared one: the thread sanitizer
    // reports a race if a hold does not order them.
    int64_t first = 0, second = 0;
    int64_t seen_sum = 0;
    std::atomic<int64_t> shared_reads{0};

    auto sharer = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            m.lock_shared();
            sharing.fetch_add(1);
            if (exclusive.load() != 0) meetings.fetch_add(1);
            if (first != second) meetings.fetch_add(1);  // a half-done exclusive write
            shared_reads.fetch_add(1);
            sharing.fetch_sub(1);
            m.unlock_shared();
        }
    };
    auto writer = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            m.lock();
            if (exclusive.fetch_add(1) != 0 || sharing.load() != 0) meetings.fetch_add(1);
            ++first;
            seen_sum += first;
            ++second;
            exclusive.fetch_sub(1);
            m.unlock();
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(sharer, 3000);
    for (int t = 0; t < 2; ++t) threads.emplace_back(writer, 300);
    // Short-lived sharers: their slots join and leave the list while exclusive holders wait.
    threads.emplace_back([&] {
        for (int i = 0; i < 60; ++i) std::thread(sharer, 5).join();
    });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(meetings.load(), 0);
    EXPECT_EQ(first, 600);
    EXPECT_EQ(second, 600);
    EXPECT_EQ(seen_sum, 600 * 601 / 2);
    EXPECT_EQ(shared_reads.load(), 4 * 3000 + 60 * 5);
    // Free again for both kinds of hold.
    m.lock();
    m.unlock();
    m.lock_shared();
    m.unlock_shared();
}

}  // namespace workbook_mutex_concurrency_cases
}  // namespace kestova::compute::internal
