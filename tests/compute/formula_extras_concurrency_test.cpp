// Threads evaluating LET, LAMBDA, GROUPBY, PIVOTBY and host calls and formatting at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine.hpp"
#include "formatting.hpp"

namespace kestova::compute::internal {
namespace formula_extras_concurrency_cases {

// Eight threads evaluate a rotating mix of formulas and format numbers at the same time, and count
// results that differ from the expected text. Cell reads and host calls go to two stateless
// lambdas that the threads share. The counts are checked after the threads have been joined.
TEST(FormulaExtrasConcurrency, EvaluationsAndFormattingShareNothing) {
    const std::vector<std::pair<std::string, std::string>> mix = {
        {"LET(x,A1,y,x*3,x+y)", "28"},
        {"LET(f,LAMBDA(g,n,IF(n=0,0,n+g(g,n-1))),f(f,5))", "15"},
        {"GROUPBY({\"b\";\"a\";\"b\"},{1;2;3},COUNT)", "a"},
        {"PIVOTBY({\"x\";\"y\"},{\"p\";\"q\"},{1;2},COUNTA)", ""},
        {"TRANSLATE(\"hi\",\"en\",\"es\")&A1", "hi|en|es7"},
    };
    const CellGetter cells = [](int32_t, int32_t) { return Value::number(7); };
    const HostServiceFn host = [](const std::string&, const std::string& text, const std::string& option) {
        return Value::text(text + "|" + option);
    };
    std::vector<std::thread> threads;
    // Each thread adds only to its own slot, so the counters need no lock.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                // Adding t starts the threads at different formulas, so at equal i neighbouring
                // threads run different ones.
                const auto& [text, expected] = mix[static_cast<size_t>(i + t) % mix.size()];
                const EvalResult r = evaluate_formula(text, cells, SheetCellGetter(), NameGetter(), -1, -1,
                                                      CellInfoGetter(), ModelResolver(), host);
                if (!r.ok || r.value.to_text() != expected) ++failures[static_cast<size_t>(t)];
                // t runs from 0 to 7, so the days are 15 to 22 and stay within January.
                if (format_by_code(45306.75 + t, "yyyy-mm-dd hh:mm") != "2024-01-" + std::to_string(15 + t) + " 18:00")
                    ++failures[static_cast<size_t>(t)];
                if (format_by_code(-1234.5 * (t + 1), "#,##0.00").empty()) ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace formula_extras_concurrency_cases
}  // namespace kestova::compute::internal
