// Speed of loading cells within one bulk update, each figure a ratio against a baseline measured
// in the same run (medians of several rounds):
//   1. 1,000,000 number texts set (100k rows by 10 columns) against std::from_chars of the same
//      texts into a vector;
//   2. 100,000 chained formulas (=A{i}+1) set, plus the end of the bulk update, against the
//      engine's own lexing of the same formula texts;
//   3. 100,000 fan-out formulas (=$A$1+{i}) the same way.
// The machine's load average is printed beside the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kstv_compute.h"
#include "tokens.hpp"
#include "support/load_average.hpp"

namespace ci = kestova::compute::internal;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(const std::function<void()>& fn) {
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using kstv::bench::load_average;

// Median times of `ours` and `base` over rounds run alternately, so that load falls on both.
std::pair<double, double> medians(int rounds, const std::function<double()>& ours, const std::function<double()>& base) {
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(ours());
        b.push_back(base());
    }
    return {median(a), median(b)};
}

void report(const char* what, std::pair<double, double> t, int cells, double target, const char* base) {
    const double ratio = t.first / t.second;
    std::printf("%s: %.0f ns per cell, %s %.0f ns: %.2fx (target <= %.0fx) %s\n", what, t.first / cells * 1e9, base,
                t.second / cells * 1e9, ratio, target, ratio <= target ? "ok" : "OVER");
}

}  // namespace

int main(int, char**) {
    std::printf("load average at start %.1f\n", load_average());
    constexpr int kRows = 100000, kCols = 10, kNumbers = kRows * kCols, kFormulas = 100000;

    // 1. Numbers: texts of the kinds a file holds (integers, decimals, negatives, exponents).
    std::vector<std::string> numbers;
    numbers.reserve(kNumbers);
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < kNumbers; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        char buf[32];
        const double v = static_cast<double>(x % 100000000) / (1 + x % 1000);
        const auto r = i % 4 == 0 ? std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x % 1000000))
                                  : std::to_chars(buf, buf + sizeof buf, i % 4 == 3 ? -v : v);
        numbers.emplace_back(buf, r.ptr);
    }
    std::vector<double> parsed(kNumbers);
    const auto number_times = medians(
        5,
        [&] {
            kstv_sheet* s = kstv_sheet_create();
            const double t = seconds_of([&] {
                kstv_sheet_begin_bulk(s);
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c)
                        kstv_sheet_set_cell(s, c, r, numbers[static_cast<size_t>(r * kCols + c)].c_str(), nullptr);
                kstv_sheet_end_bulk(s);
            });
            if (kstv_sheet_cell_number(s, 3, 7) == 0.12345) std::printf(" ");
            kstv_sheet_destroy(s);
            return t;
        },
        [&] {
            return seconds_of([&] {
                for (size_t i = 0; i < numbers.size(); ++i) {
                    const std::string& t = numbers[i];
                    std::from_chars(t.data(), t.data() + t.size(), parsed[i]);
                }
                benchmark::DoNotOptimize(parsed.data());
            });
        });
    report("1M number texts", number_times, kNumbers, 4, "from_chars");

    // 2 and 3. Formulas against lexing their texts.
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<std::string> formulas;
        formulas.reserve(kFormulas);
        for (int i = 0; i < kFormulas; ++i)
            formulas.push_back(kind == 0 ? "=A" + std::to_string(i + 1) + "+1" : "=$A$1+" + std::to_string(i + 1));
        const auto times = medians(
            5,
            [&] {
                kstv_sheet* s = kstv_sheet_create();
                const double t = seconds_of([&] {
                    kstv_sheet_begin_bulk(s);
                    kstv_sheet_set_cell(s, 0, 0, "1", nullptr);
                    // The chain runs down column A; the fan-out fills column B.
                    for (int i = 0; i < kFormulas; ++i)
                        kstv_sheet_set_cell(s, kind == 0 ? 0 : 1, kind == 0 ? i + 1 : i, formulas[static_cast<size_t>(i)].c_str(),
                                            nullptr);
                    kstv_sheet_end_bulk(s);
                });
                const double last = kstv_sheet_cell_number(s, kind == 0 ? 0 : 1, kind == 0 ? kFormulas : kFormulas - 1);
                if (last != 1.0 + kFormulas) std::printf("wrong result %g\n", last);
                kstv_sheet_destroy(s);
                return t;
            },
            [&] {
                return seconds_of([&] {
                    size_t tokens = 0;
                    for (const std::string& f : formulas) tokens += ci::tokenize(f.substr(1)).size();
                    benchmark::DoNotOptimize(tokens);
                });
            });
        report(kind == 0 ? "100k chained formulas (set + end_bulk)" : "100k fan-out formulas (set + end_bulk)", times,
               kFormulas, 3, "lexing");
    }
    std::printf("load average at end %.1f\n", load_average());
    return 0;
}
