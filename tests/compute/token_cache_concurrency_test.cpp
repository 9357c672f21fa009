// Eight threads evaluating and analysing a shared mix of formulas through the one token cache.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine.hpp"

namespace kestova::compute::internal {
namespace token_cache_concurrency_cases {

TEST(TokenCacheConcurrency, SharedMixIsConsistent) {
    const std::vector<std::pair<std::string, double>> mix = {
        {"1+2*3", 7}, {"IF(A1>0,A1*2,0)", 14}, {"AND(A1:B3)+0", 1}, {"(A1+B2)/2", 7},
        {"SWITCH(A1,7,70,0)", 70}, {"-2^2+A1", 11}, {"OR(A1<0,B1=7)*5", 5}, {"50%*A1", 3.5},
    };
    const CellGetter cells = [](int32_t, int32_t) { return Value::number(7); };
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                const auto& [text, expected] = mix[static_cast<size_t>(i + t) % mix.size()];
                // Distinct texts too, so misses and the emptying of a full cache race with hits.
                const std::string fresh = "1+" + std::to_string(t * 100000 + i);
                const EvalResult r = evaluate_formula(text, cells);
                const EvalResult f = evaluate_formula(fresh, cells);
                FormulaRefs refs;
                std::string error;
                if (!r.ok || r.value.num != expected || !f.ok || !analyze_formula(text, refs, error))
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace token_cache_concurrency_cases
}  // namespace kestova::compute::internal
