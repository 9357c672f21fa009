// Threads evaluating the clock, dates, regular expressions, TEXT and language detection at once:
// the wall clock, the time zone and every table these functions build on first use are shared.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine.hpp"
#include "kernels/date_kernels.hpp"

namespace kestova::compute::internal {
namespace dates_text_concurrency_cases {

std::chrono::system_clock::time_point noon_15_march_2024() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1710504000));  // 12:00 UTC
}

TEST(DatesTextConcurrency, FunctionsShareNothingButTheirTables) {
    set_wall_clock(noon_15_march_2024);
    const std::vector<std::pair<std::string, std::string>> mix = {
        {"TODAY()-TODAY()", "0"},
        {"INT(NOW())>45000", "TRUE"},
        {"WORKDAY(45366,10,45369)", "45383"},
        {"REGEXREPLACE(\"a1b22\",\"(\\d+)\",\"<$1>\")", "a<1>b<22>"},
        {"TEXT(1234.5,\"#,##0.0\")&TEXT(45366,\"yyyy\")", "1,234.52024"},
        {"DETECTLANGUAGE(\"le chat est la\")", "fr"},
        {"BAHTTEXT(11)", "สิบเอ็ดบาทถ้วน"},
        {"CONCAT(TEXTSPLIT(\"a,b;c\",\",\",\";\"))", "abc"},
    };
    const CellGetter cells = [](int32_t, int32_t) { return Value(); };
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const auto& [text, expected] = mix[static_cast<size_t>(i + t) % mix.size()];
                const EvalResult r = evaluate_formula(text, cells);
                if (!r.ok || r.value.to_text() != expected) ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    set_wall_clock(nullptr);
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace dates_text_concurrency_cases
}  // namespace kestova::compute::internal
