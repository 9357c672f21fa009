// Speed of loading cells within one bulk update, each figure a ratio against a baseline measured
// in the same run (medians of several rounds):
//   1. 1,000,000 number texts set (100k rows by 10 columns) against std::from_chars of the same
//      texts into a vector;
//   2. 100,000 chained formulas (=A{i}+1) set, plus the end of the bulk update, against the
//      engine's own lexing of the same formula texts: the median of later loads in this process,
//      and first loads in fresh processes (this program started again five times), each against
//      the lexing in the same process, the median of those five ratios.
//      A fresh process faults in all its memory; the first of them often meets memory the machine
//      has not handed out for a while (returned to a virtual machine's host, or fragmented so that
//      huge pages are compacted first) and is slower than the next ones, which get the pages the
//      one before just gave back; the median keeps that one-off out of the figure;
//   3. 100,000 fan-out formulas (=$A$1+{i}) the same way.
// The machine's load average is printed beside the figures, and beside each fresh process's
// figure the peak of its resident memory at the end of the load and the page faults the load took.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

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
    std::printf("%s: %.0f ns per cell, %s %.0f ns: %.2fx (target <= %.1fx) %s\n", what, t.first / cells * 1e9, base,
                t.second / cells * 1e9, ratio, target, ratio <= target ? "ok" : "short");
}

std::vector<std::string> formula_texts(int kind, int count) {
    std::vector<std::string> formulas;
    formulas.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        formulas.push_back(kind == 0 ? "=A" + std::to_string(i + 1) + "+1" : "=$A$1+" + std::to_string(i + 1));
    return formulas;
}

// One load of the formulas (kind 0 the chain down column A, 1 the fan-out in column B), timed.
double load_formulas(int kind, const std::vector<std::string>& formulas) {
    const int n = static_cast<int>(formulas.size());
    kstv_sheet* s = kstv_sheet_create();
    const double t = seconds_of([&] {
        kstv_sheet_begin_bulk(s);
        kstv_sheet_set_cell(s, 0, 0, "1", nullptr);
        for (int i = 0; i < n; ++i)
            kstv_sheet_set_cell(s, kind == 0 ? 0 : 1, kind == 0 ? i + 1 : i, formulas[static_cast<size_t>(i)].c_str(),
                                nullptr);
        kstv_sheet_end_bulk(s);
    });
    const double last = kstv_sheet_cell_number(s, kind == 0 ? 0 : 1, kind == 0 ? n : n - 1);
    if (last != 1.0 + n) std::printf("wrong result %g\n", last);
    kstv_sheet_destroy(s);
    return t;
}

double lex_formulas(const std::vector<std::string>& formulas) {
    return seconds_of([&] {
        size_t tokens = 0;
        for (const std::string& f : formulas) tokens += ci::tokenize(f.substr(1)).size();
        benchmark::DoNotOptimize(tokens);
    });
}

// The child's part: the first chain load of this process, then the median of five lexings.
int first_chain_load(int count) {
    const std::vector<std::string> formulas = formula_texts(0, count);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double load = load_formulas(0, formulas);
    getrusage(RUSAGE_SELF, &after);
    std::vector<double> lex;
    for (int i = 0; i < 5; ++i) lex.push_back(lex_formulas(formulas));
    std::printf("%.9f %.9f %ld %ld\n", load, median(lex), after.ru_maxrss, after.ru_minflt - before.ru_minflt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr int kFormulaCount = 100000;
    if (argc == 2 && std::string(argv[1]) == "--first-chain-load") return first_chain_load(kFormulaCount);
    std::printf("load average at start %.1f\n", load_average());
    constexpr int kRows = 100000, kCols = 10, kNumbers = kRows * kCols, kFormulas = kFormulaCount;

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
        const std::vector<std::string> formulas = formula_texts(kind, kFormulas);
        const auto times = medians(
            5, [&] { return load_formulas(kind, formulas); }, [&] { return lex_formulas(formulas); });
        report(kind == 0 ? "100k chained formulas (set + end_bulk), later loads" : "100k fan-out formulas (set + end_bulk)",
               times, kFormulas, kind == 0 ? 2 : 3, "lexing");
    }
    // The chain's first load in a fresh process each time.
    std::vector<double> loads, lexes;
    for (int i = 0; i < 5; ++i) {
        const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --first-chain-load";
        std::FILE* child = popen(command.c_str(), "r");
        double load = 0, lex = 0;
        long peak_kb = 0, faults = 0;
        if (!child || std::fscanf(child, "%lf %lf %ld %ld", &load, &lex, &peak_kb, &faults) != 4 || lex <= 0) {
            std::printf("the fresh process failed\n");
            if (child) pclose(child);
            return 1;
        }
        pclose(child);
        loads.push_back(load);
        lexes.push_back(lex);
        std::printf("  fresh process %d: first chain load %.1f ms, lexing %.1f ms: %.2fx (peak %.1f MB, %ld page faults "
                    "in the load)\n",
                    i + 1, load * 1e3, lex * 1e3, load / lex, static_cast<double>(peak_kb) / 1024, faults);
    }
    // Each child's load against its own lexing, taken under the same conditions; the median ratio.
    std::vector<double> ratios;
    for (size_t i = 0; i < loads.size(); ++i) ratios.push_back(loads[i] / lexes[i]);
    const double ratio = median(ratios);
    std::printf("100k chained formulas (set + end_bulk), first load in a fresh process: %.0f ns per cell, lexing %.0f ns "
                "(medians): %.2fx, the median of the processes' ratios (target <= 2.0x) %s\n",
                median(loads) / kFormulas * 1e9, median(lexes) / kFormulas * 1e9, ratio, ratio <= 2.0 ? "ok" : "short");
    std::printf("load average at end %.1f\n", load_average());
    return 0;
}
