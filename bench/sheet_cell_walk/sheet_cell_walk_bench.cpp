// Walking 1,000,000 used cells spread over the whole grid (64 columns, 15,625 rows, both evenly
// spaced up to XFD1048576) with kstv_sheet_next_cell, beside iterating a sorted vector of the
// same (row, column) keys. Both sum the coordinates they visit. Target: the walk within 3x.
// The first walk after loading, which builds the sheet's row-order index, is timed apart.
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "kstv_compute.h"
#include "support/median_ratios.hpp"

namespace {

constexpr int32_t kCols = 64, kRows = 15625;
constexpr int32_t kColStep = 16384 / kCols, kRowStep = 1048576 / kRows;
constexpr int32_t kLastCol = 16383, kLastRow = 1048575;

kstv_sheet* sheet() {
    static kstv_sheet* s = [] {
        kstv_sheet* h = kstv_sheet_create();
        kstv_sheet_begin_bulk(h);
        for (int32_t c = 0; c < kCols; ++c)
            for (int32_t r = 0; r < kRows; ++r) kstv_sheet_set_cell(h, c * kColStep, r * kRowStep, "1", nullptr);
        kstv_sheet_end_bulk(h);
        return h;
    }();
    return s;
}

const std::vector<std::pair<int32_t, int32_t>>& sorted_keys() {
    static const auto keys = [] {
        std::vector<std::pair<int32_t, int32_t>> k;  // (row, column), in row order
        k.reserve(static_cast<size_t>(kCols) * kRows);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) k.emplace_back(r * kRowStep, c * kColStep);
        return k;
    }();
    return keys;
}

int64_t walk_sum(int64_t& visited) {
    int64_t sum = 0;
    visited = 0;
    int32_t col = -1, row = -1;
    while (kstv_sheet_next_cell(sheet(), 0, 0, kLastCol, kLastRow, &col, &row) == 1) {
        sum += col + row;
        ++visited;
    }
    return sum;
}

void BM_WalkUsedCells(benchmark::State& state) {
    int64_t visited = 0;
    for (auto _ : state) benchmark::DoNotOptimize(walk_sum(visited));
    if (visited != int64_t{kCols} * kRows) state.SkipWithError("the walk missed cells");
}

void BM_SortedVector(benchmark::State& state) {
    const auto& keys = sorted_keys();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& [r, c] : keys) {
            sum += c + r;
            benchmark::DoNotOptimize(sum);
        }
    }
}

// The same keys, each cell read through the sheet's interface: what a caller holding its own key
// list would pay, and a floor for any per-call walk (a handle check and the sheet's lock).
void BM_SortedVectorReadingKinds(benchmark::State& state) {
    const auto& keys = sorted_keys();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& [r, c] : keys) sum += c + r + kstv_sheet_cell_kind(sheet(), c, r);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_WalkUsedCells)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedVector)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedVectorReadingKinds)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    sorted_keys();
    const auto start = std::chrono::steady_clock::now();
    sheet();
    const auto loaded = std::chrono::steady_clock::now();
    int64_t visited = 0;
    walk_sum(visited);
    const auto walked = std::chrono::steady_clock::now();
    std::printf("loading %lld cells: %.0f ms; the first walk, building the index: %.0f ms\n",
                static_cast<long long>(visited), std::chrono::duration<double, std::milli>(loaded - start).count(),
                std::chrono::duration<double, std::milli>(walked - loaded).count());
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("walking used cells against a sorted vector", {
        {"walk of 1,000,000 used cells / sorted vector of their keys", "BM_WalkUsedCells", "BM_SortedVector", 3.0},
        {"the walk / the sorted vector reading each cell's kind", "BM_WalkUsedCells", "BM_SortedVectorReadingKinds",
         1.0},
    });
    return 0;
}
