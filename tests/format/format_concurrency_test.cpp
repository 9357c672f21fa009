// The tree handle table under several threads: own trees built and read in parallel, stale
// handles answered as unknown, and a tree destroyed while another thread reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kstv_format.h"

// Puts the tree handle calls under contention in two ways: eight threads that each build, read and
// destroy trees of their own, and one thread that reads a tree while the main thread destroys it.
// The workers share the stale handles, which are filled in before they start and just read
// afterwards, and an atomic failure count that is checked after the join. In the second test a
// read may give the full answer or not-found, but nothing in between.
TEST(FormatConcurrency, ThreadsBuildAndReadTheirOwnTrees) {
    std::vector<kstv_doctree*> stale;
    for (int i = 0; i < 16; ++i) {
        kstv_doctree* t = kstv_doctree_create();
        stale.push_back(t);
        kstv_doctree_destroy(t);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while threads start;
        // the stale list and the counter are captured by reference and outlive the threads through
        // the join below.
        threads.emplace_back([&, t] {
            const std::string word = "w" + std::to_string(t);
            for (int round = 0; round < 50; ++round) {
                kstv_doctree* tree = kstv_doctree_create();
                for (int i = 0; i < 10; ++i) {
                    const int32_t p = kstv_doctree_add_paragraph(tree, i);
                    kstv_doctree_add_run(tree, p, word.c_str(), -1, 0, nullptr);
                }
                const int32_t table = kstv_doctree_add_table(tree, 3, 3);
                kstv_doctree_table_set_cell_text(tree, table, 2, 2, word.c_str(), -1, 0, nullptr);
                size_t len = 0;
                kstv_doctree_paragraph_text(tree, 9, nullptr, &len, nullptr);
                // Ten paragraphs and one table make 11 blocks, and paragraph 9 holds one run, so
                // its length is that of this thread's word.
                if (len != word.size() || kstv_doctree_block_count(tree) != 11) failures.fetch_add(1);
                for (kstv_doctree* s : stale) {
                    if (kstv_doctree_add_paragraph(s, 0) != -1) failures.fetch_add(1);
                }
                kstv_doctree_destroy(tree);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(FormatConcurrency, DestroyDuringReadsOnAnotherThreadIsSafe) {
    for (int round = 0; round < 20; ++round) {
        kstv_doctree* tree = kstv_doctree_create();
        kstv_doctree_add_run(tree, kstv_doctree_add_paragraph(tree, 0), "abc", 3, 0, nullptr);
        std::atomic<bool> started{false};
        std::thread reader([&] {
            started.store(true);
            for (int i = 0; i < 2000; ++i) {
                size_t len = 0;
                const kstv_result r = kstv_doctree_paragraph_text(tree, 0, nullptr, &len, nullptr);
                EXPECT_TRUE((r == KSTV_OK && len == 3) || r == KSTV_ERR_NOT_FOUND);
            }
        });
        while (!started.load()) std::this_thread::yield();
        // The wait on started puts this call after the reader has begun, so the two can overlap.
        kstv_doctree_destroy(tree);
        reader.join();
        EXPECT_EQ(kstv_doctree_paragraph_count(tree), 0);
    }
}
