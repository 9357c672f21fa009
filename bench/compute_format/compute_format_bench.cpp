// Speed of number formatting and of GROUPBY, each a ratio against a baseline measured in the
// same run:
//   1. format_by_code with "#,##0.00" over 100k values against snprintf("%.2f") of the same;
//   2. GROUPBY of 100k rows into 1k numeric groups (SUM) against a std::map grouping in C++;
//   3. GROUPBY of 200k rows whose first key is NaN against the same rows without the NaN.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine.hpp"
#include "formatting.hpp"
#include "../support/best_seconds.hpp"

namespace ci = kestova::compute::internal;

namespace {

using Clock = std::chrono::steady_clock;

using kstv::bench::best_seconds;

}  // namespace

int main(int, char**) {
    // 1. Formatting.
    const int count = 100000;
    std::vector<double> values(count);
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = (i * 7919 % 1000003) * 1.37 - 600000.0;
    const double engine = best_seconds([&] {
        size_t total = 0;
        for (double v : values) total += ci::format_by_code(v, "#,##0.00").size();
        benchmark::DoNotOptimize(total);
    });
    const double plain = best_seconds([&] {
        size_t total = 0;
        char buf[64];
        for (double v : values) {
            const int n = std::snprintf(buf, sizeof buf, "%.2f", v);
            total += std::string(buf, static_cast<size_t>(n)).size();
        }
        benchmark::DoNotOptimize(total);
    });
    std::printf("format_by_code(\"#,##0.00\") against snprintf(\"%%.2f\") over %d values: %.2fx (target <= 3x)\n",
                count, engine / plain);
    std::printf("  format_by_code %.0f ns per value, snprintf %.0f ns per value\n", engine / count * 1e9,
                plain / count * 1e9);

    // 2. GROUPBY against std::map.
    const int rows = 100000, groups = 1000;
    const ci::CellGetter cells = [](int32_t col, int32_t row) {
        return ci::Value::number(col == 0 ? row * 37 % groups : row % 13);
    };
    const std::string formula = "GROUPBY(A1:A" + std::to_string(rows) + ",B1:B" + std::to_string(rows) + ",SUM)";
    const ci::EvalResult check = ci::evaluate_formula(formula, cells);
    if (!check.ok || !check.value.is_array() || check.value.arr->rows != groups) {
        std::printf("GROUPBY did not give %d groups\n", groups);
        return 1;
    }
    const double grouped = best_seconds([&] { benchmark::DoNotOptimize(ci::evaluate_formula(formula, cells)); }, 3);
    const double mapped = best_seconds([&] {
        std::map<double, double> sums;
        for (int32_t r = 0; r < rows; ++r) {
            const ci::Value key = cells(0, r);
            sums[key.num] += cells(1, r).num;
        }
        benchmark::DoNotOptimize(sums);
    }, 3);
    std::printf("GROUPBY of %d rows into %d groups against std::map grouping: %.1fx (target <= 30x)\n", rows,
                groups, grouped / mapped);
    std::printf("  GROUPBY %.2f ms, std::map %.2f ms\n", grouped * 1e3, mapped * 1e3);

    // 3. A NaN first key (equal to every number) against the same rows without it.
    const int nan_rows = 200000;
    const auto keyed = [](bool nan_first) {
        return ci::CellGetter([nan_first](int32_t col, int32_t row) {
            if (col == 0 && row == 0 && nan_first) return ci::Value::number(std::nan(""));
            return ci::Value::number(col == 0 ? row * 37 % groups : row % 13);
        });
    };
    const std::string nan_formula =
        "GROUPBY(A1:A" + std::to_string(nan_rows) + ",B1:B" + std::to_string(nan_rows) + ",SUM)";
    const ci::CellGetter with_nan = keyed(true), without_nan = keyed(false);
    const double nan_first = best_seconds([&] { benchmark::DoNotOptimize(ci::evaluate_formula(nan_formula, with_nan)); }, 3);
    const double no_nan = best_seconds([&] { benchmark::DoNotOptimize(ci::evaluate_formula(nan_formula, without_nan)); }, 3);
    std::printf("GROUPBY of %d rows with a NaN first key against none: %.2fx (target <= 2x)\n", nan_rows,
                nan_first / no_nan);
    std::printf("  NaN first %.2f ms, without %.2f ms\n", nan_first * 1e3, no_nan * 1e3);
    return 0;
}
