// Compare (the walk of review.compare) of a sheet of 100,000 cells, numbers and texts, against a
// copy of the other workbook that differs in one cell of a hundred, beside the least any such
// comparison does: walking the sheet's cells, reading each input and probing the copy's hash map.
// The comparison also visits the copy's own cells in row order and compares comparable forms; its
// ratio should stay at 3 or lower.
#include <cstdio>
#include <string>

#include "sheet_state.hpp"
#include "support/median_ratios.hpp"
#include "workbook_compare.hpp"

namespace {

using kestova::calc::CompareCopy;
using kestova::calc::cell_key;

constexpr int32_t kRows = 2000, kCols = 50;  // 100,000 cells

std::string cell_text(int32_t col, int32_t row) {
    if (col % 3 == 0) return "item " + std::to_string(row) + "-" + std::to_string(col);
    if (col % 3 == 1) return std::to_string(row * 7 + col);
    return std::to_string(row) + ".25";
}

kstv_sheet* sheet() {
    static kstv_sheet* s = [] {
        kstv_sheet* created = kstv_sheet_create();
        kstv_sheet_begin_bulk(created);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) kstv_sheet_set_cell(created, c, r, cell_text(c, r).c_str(), nullptr);
        kstv_sheet_end_bulk(created);
        return created;
    }();
    return s;
}

const CompareCopy& copy() {
    static const CompareCopy c = [] {
        CompareCopy made;
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c)
                made.cells[cell_key(c, r)] = (r * kCols + c) % 100 == 0 ? "changed" : cell_text(c, r);
        made.max_row = kRows - 1;
        made.max_col = kCols - 1;
        return made;
    }();
    return c;
}

void BM_Compare(benchmark::State& state) {
    int64_t differences = 0;
    for (auto _ : state) {
        const auto outcome = kestova::calc::compare_sheet_with_copy(sheet(), copy(), false);
        differences = outcome.differences;
        benchmark::DoNotOptimize(differences);
    }
    if (differences != kRows * kCols / 100) {
        std::fprintf(stderr, "differences: %lld\n", static_cast<long long>(differences));
        state.SkipWithError("wrong difference count");
    }
}

void BM_ReadAndProbe(benchmark::State& state) {
    for (auto _ : state) {
        int64_t found = 0;
        int32_t col = -1, row = -1;
        char buf[256];
        while (kstv_sheet_next_cell(sheet(), 0, 0, kCols - 1, kRows - 1, &col, &row) == 1) {
            size_t len = sizeof buf;
            kstv_sheet_cell_input(sheet(), col, row, buf, &len, nullptr);
            const auto it = copy().cells.find(cell_key(col, row));
            found += it != copy().cells.end() && it->second.size() == len ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_Compare)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndProbe)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    sheet();
    copy();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("Compare of a 100,000-cell sheet against reading its inputs and probing the copy", {
        {"compare / read inputs and probe hash map", "BM_Compare", "BM_ReadAndProbe", 3.0},
    });
    return 0;
}
