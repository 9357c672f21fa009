// RAND from many threads at once: every value of the shared sequence is drawn exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "formula_fixture.hpp"
#include "kernels/random_generator.hpp"

namespace kestova::compute::internal {
namespace random_concurrency_cases {

TEST(RandomConcurrency, EightSheetsShareOneSequence) {
    constexpr int kThreads = 8;
    constexpr int kDraws = 2000;
    const uint64_t start = xorshift_state();
    std::vector<std::vector<double>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            testing::TestSheet sheet;  // one sheet per thread
            for (int i = 0; i < kDraws; ++i) {
                const EvalResult r = sheet.eval("RAND()");
                drawn[t].push_back(r.ok && r.value.is_number() ? r.value.num : -1.0);
            }
        });
    }
    for (std::thread& th : threads) th.join();

    std::vector<double> all;
    for (const auto& d : drawn) {
        // Each thread sees its own draws in sequence order, but values come from all threads.
        all.insert(all.end(), d.begin(), d.end());
    }
    std::vector<double> expected;
    uint64_t s = start;
    for (int i = 0; i < kThreads * kDraws; ++i) {
        s = xorshift_step(s);
        expected.push_back(xorshift_output(s));
    }
    EXPECT_EQ(xorshift_state(), s);
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

}  // namespace random_concurrency_cases
}  // namespace kestova::compute::internal
