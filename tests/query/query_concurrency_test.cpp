// The fetcher registry under threads: registrations, loads and destructions of many handles at
// once, and registrations for one handle from several threads (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kstv_query.h"

namespace {

// Owns the text that serve hands out by pointer, so a Body has to outlive the loads made through
// it and keep its text unchanged meanwhile.
struct Body {
    std::string text;
};

int32_t serve(const char*, void* user, const char** body, const char**) {
    *body = static_cast<Body*>(user)->text.c_str();
    return 1;
}

TEST(FetcherRegistry, HandlesOnManyThreads) {
    constexpr int kThreads = 8, kRounds = 300;
    // The worker threads only count mismatches; the one gtest check on them runs after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            Body body{"v\n" + std::to_string(t) + "\n"};
            for (int i = 0; i < kRounds; ++i) {
                kstv_query* q = kstv_query_create();
                // A new handle may get the address of one just destroyed, so a registration that
                // outlived its handle would answer this load.
                if (kstv_query_load_url(q, "mem://x", "csv", 0, 1) != 0) ++wrong;  // never an inherited callback
                kstv_query_set_url_fetcher(q, serve, &body);
                // The cell is read only after a load that returned 1. For t = 3 the cell must be
                // "3", so another thread's body would show up as a different digit.
                if (kstv_query_load_url(q, "mem://x", "csv", 0, 1) != 1 || kstv_query_cell(q, 0, 0) != std::to_string(t)) ++wrong;
                kstv_query_destroy(q);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FetcherRegistry, OneHandleRegisteredFromSeveralThreads) {
    kstv_query* q = kstv_query_create();
    std::vector<Body> bodies(4);
    // Filled before the threads start and not resized later, so the registered addresses stay
    // valid up to the load.
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i].text = "v\n" + std::to_string(i) + "\n";
    std::vector<std::thread> threads;
    for (size_t t = 0; t < bodies.size(); ++t)
        threads.emplace_back([q, &bodies, t] {
            for (int i = 0; i < 500; ++i) kstv_query_set_url_fetcher(q, serve, &bodies[t]);
        });
    for (auto& th : threads) th.join();
    // Which registration came last is open, so the loaded digit may be that of any of the four
    // bodies.
    ASSERT_EQ(kstv_query_load_url(q, "mem://x", "csv", 0, 1), 1);
    const std::string cell = kstv_query_cell(q, 0, 0);
    EXPECT_TRUE(cell == "0" || cell == "1" || cell == "2" || cell == "3") << cell;
    kstv_query_destroy(q);
}

}  // namespace
