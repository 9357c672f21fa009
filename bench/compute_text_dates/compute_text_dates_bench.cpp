// Date and text functions against the same work done directly, in the same run:
//   1. NETWORKDAYS over thirty years with 100 holiday cells, against the plain day-by-day walk
//      with a linear holiday search (the cost the whole-week count removes);
//   2. REGEXREPLACE of every digit run in a 32,000-byte text, against a hand-written loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine.hpp"
#include "support/median_ratios.hpp"

namespace ci = kestova::compute::internal;

namespace {

// The span is 10957 days with both ends counted by the walk below. The engine's formula and the
// walk take their bounds from these two constants, so both sides count the same range.
constexpr int64_t kFirst = 36526;  // 1 January 2000
constexpr int64_t kLast = 47483;   // 1 January 2030
constexpr int kHolidays = 100;

std::vector<int64_t> holidays() {
    std::vector<int64_t> h;
    // The step of 997 shares no factor with the span of 10957, so the 100 dates are distinct and
    // stay below kLast. They are not sorted: i = 10 gives offset 9970, while i = 11 gives 10967 %
    // 10957 = 10.
    for (int i = 0; i < kHolidays; ++i) h.push_back(kFirst + (i * 997) % (kLast - kFirst));
    return h;
}

std::string sample_text() {
    std::string s;
    // Stops at the first item that reaches 32000 bytes, so the text may run a few bytes over. It
    // starts "item 0, item 37, item 74, ".
    for (int i = 0; s.size() < 32000; ++i) s += "item " + std::to_string(i * 37) + ", ";
    return s;
}

ci::Value eval(const std::string& formula, const ci::CellGetter& cells) {
    return ci::evaluate_formula(formula, cells).value;
}

void BM_networkdays_engine(benchmark::State& state) {
    const std::vector<int64_t> h = holidays();
    const ci::CellGetter cells = [&h](int32_t col, int32_t row) {
        // Column A holds the holidays as date serials and every other cell is empty. The row bound
        // keeps the index inside h.
        if (col == 0 && row < kHolidays) return ci::Value::number(static_cast<double>(h[static_cast<size_t>(row)]));
        return ci::Value();
    };
    // The range A1:A100 is spelled out, so it has to change together with kHolidays.
    const std::string formula = "NETWORKDAYS(" + std::to_string(kFirst) + "," + std::to_string(kLast) + ",A1:A100)";
    for (auto _ : state) benchmark::DoNotOptimize(eval(formula, cells));
}

void BM_networkdays_loop(benchmark::State& state) {
    const std::vector<int64_t> h = holidays();
    for (auto _ : state) {
        int64_t n = 0;
        for (int64_t d = kFirst; d <= kLast; ++d) {
            // Gives the weekday with 0 for Sunday and 6 for Saturday. Serial 25569 is 1 January
            // 1970, a Thursday: 0 + 11 leaves 4. For kFirst, 10957 % 7 = 2 and 13 % 7 = 6, a
            // Saturday. Adding 11 rather than 4 keeps the sum positive for dates before 1970 too.
            const int64_t w = ((d - 25569) % 7 + 11) % 7;
            if (w == 0 || w == 6) continue;
            bool holiday = false;
            // The loop runs through the whole list even after a match, so each weekday costs a
            // full pass over the 100 holidays.
            for (int64_t x : h) holiday = holiday || x == d;
            n += holiday ? 0 : 1;
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_regexreplace_engine(benchmark::State& state) {
    const ci::Value text = ci::Value::text(sample_text());
    const ci::CellGetter cells = [&text](int32_t, int32_t) { return text; };
    for (auto _ : state) benchmark::DoNotOptimize(eval("REGEXREPLACE(A1,\"[0-9]+\",\"#\")", cells));
}

void BM_regexreplace_loop(benchmark::State& state) {
    const std::string text = sample_text();
    for (auto _ : state) {
        std::string out;
        // The header has no increment because both branches move i themselves: past a whole digit
        // run, or by one character.
        for (size_t i = 0; i < text.size();) {
            if (text[i] >= '0' && text[i] <= '9') {
                // One mark stands for the whole run, as with the pattern [0-9]+, so "item 37, "
                // becomes "item #, ".
                out += '#';
                while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            } else {
                out += text[i++];
            }
        }
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(BM_networkdays_engine)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_networkdays_loop)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_regexreplace_engine)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_regexreplace_loop)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    // The names must match the registered functions, since results are looked up by them. The last
    // number is the target for engine time over direct time: 0.5 asks for half the walk's time or
    // less.
    reporter.print_ratios("formula / direct", {
        {"NETWORKDAYS, 30 years, 100 holidays / day walk", "BM_networkdays_engine", "BM_networkdays_loop", 0.5},
        {"REGEXREPLACE of digit runs, 32 kB / hand loop", "BM_regexreplace_engine", "BM_regexreplace_loop", 15.0},
    });
    return 0;
}
