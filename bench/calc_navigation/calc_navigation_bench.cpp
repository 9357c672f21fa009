// Navigation on a sheet of 1,000,000 filled cells (columns A..D, rows 1..250000): Ctrl+Down across
// a full column and from its last cell to the sheet's edge, and rebuilding the row slots of a view
// whose rows are one in three hidden, each beside the plain work on the same cells.
#include <vector>

#include "cell_grid.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;

constexpr int32_t kRows = 250000;
constexpr int32_t kCols = 4;
constexpr int32_t kSlots = 60;

CellGrid& filled_grid() {
    // All the benchmarks share this one grid, so the cursor, scroll position and hidden rows left
    // by one are what the next one finds.
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        g->visible_cols = 12;
        g->visible_rows = kSlots;
        kstv_sheet_begin_bulk(g->sheet);
        for (int32_t c = 0; c < kCols; ++c)
            for (int32_t r = 0; r < kRows; ++r) kstv_sheet_set_cell(g->sheet, c, r, "1", nullptr);
        kstv_sheet_end_bulk(g->sheet);
        return g;
    }();
    return *grid;
}

void BM_CtrlDownAcrossColumn(benchmark::State& state) {
    CellGrid& g = filled_grid();
    for (auto _ : state) {
        // The jump leaves the cursor on the last filled row, so it goes back to the top each time.
        // Without this, every iteration after the first would measure the jump past the data
        // instead.
        g.set_active_cell(0, 0);
        g.jump_to_data_edge(0, 1, false);
        benchmark::DoNotOptimize(g.cursor_row);
    }
    // Rows count from zero, so the last filled one is 249999. The check stands after the loop to
    // stay out of the timing.
    if (g.cursor_row != kRows - 1) state.SkipWithError("Ctrl+Down missed the last filled cell");
}

void BM_ScanColumn(benchmark::State& state) {
    CellGrid& g = filled_grid();
    for (auto _ : state) {
        int32_t last = -1;
        // Reads all 250,000 cells with no early exit, which makes it the full cost of one column
        // and the divisor for both Ctrl+Down ratios.
        for (int32_t r = 0; r < kRows; ++r)
            if (kstv_sheet_cell_kind(g.sheet, 0, r) != 0) last = r;
        benchmark::DoNotOptimize(last);
    }
}

void BM_CtrlDownPastData(benchmark::State& state) {
    CellGrid& g = filled_grid();
    for (auto _ : state) {
        // Starts on the last filled cell of column 1, with only empty rows below. The 0.01 limit
        // in main leaves no room for visiting those rows one by one.
        g.set_active_cell(1, kRows - 1);
        g.jump_to_data_edge(0, 1, false);
        benchmark::DoNotOptimize(g.cursor_row);
    }
    if (g.cursor_row != kestova::calc::kMaxRow) state.SkipWithError("Ctrl+Down missed the sheet's edge");
}

// One row in three hidden, the view scrolled into the middle of the data.
void hide_rows(CellGrid& g) {
    if (!g.hidden_rows.empty()) return;
    // Hides rows 2, 5, 8 and so on up to 249998, which leaves pairs such as 0, 1 and 3, 4 visible.
    for (int32_t r = 2; r < kRows; r += 3) g.hidden_rows.insert(r);
}

void BM_RebuildRowSlots(benchmark::State& state) {
    CellGrid& g = filled_grid();
    hide_rows(g);
    for (auto _ : state) {
        g.scroll_row = kRows / 2;
        g.rebuild_row_slots(kSlots);
        benchmark::DoNotOptimize(g.row_slots.data());
    }
    // The Ctrl+Down benchmarks use the same grid and expect no hidden rows, so the set is emptied
    // again here.
    g.hidden_rows.clear();
}

void BM_WalkHiddenSetDirect(benchmark::State& state) {
    CellGrid& g = filled_grid();
    hide_rows(g);
    const kestova::calc::LineRuns& hidden = g.hidden_rows;
    std::vector<int32_t> slots;
    for (auto _ : state) {
        slots.clear();
        // Row 125000 is itself hidden (125000 % 3 is 2), so the first slot is 125001. Filling 60
        // slots tests 90 rows and ends at 125089, well inside the data.
        for (int32_t r = kRows / 2; static_cast<int32_t>(slots.size()) < kSlots; ++r)
            if (hidden.count(r) == 0) slots.push_back(r);
        benchmark::DoNotOptimize(slots.data());
    }
    g.hidden_rows.clear();
}

BENCHMARK(BM_CtrlDownAcrossColumn)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanColumn)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CtrlDownPastData)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildRowSlots)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkHiddenSetDirect)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    filled_grid();  // the million cells are entered before any timing starts
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("navigation against plain scans", {
        {"Ctrl+Down across a 250000-cell column / scan of it", "BM_CtrlDownAcrossColumn", "BM_ScanColumn", 1.0},
        {"Ctrl+Down from the last cell to the edge / column scan", "BM_CtrlDownPastData", "BM_ScanColumn", 0.01},
        {"row slots over hidden rows / the same walk of the set", "BM_RebuildRowSlots", "BM_WalkHiddenSetDirect", 2.0},
    });
    return 0;
}
