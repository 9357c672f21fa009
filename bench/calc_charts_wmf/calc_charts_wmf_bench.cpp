// Kestova-Calc charts and metafiles.
//
// Chart paint: a column chart drawn off-screen from a sheet whose column A holds 1,000,000
// numbers, once over the whole column (A1:A1048576) and once over the used rows only
// (A1:A1000000). The series is read from the sheet at every paint, bounded by the used range the
// grid keeps, so the whole-column chart should cost what the used-rows chart costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "chart_render.hpp"
#include "kstv_ui.h"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::Chart;

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int32_t kUsedRows = 1000000;

CellGrid& chart_sheet() {
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        kstv_sheet_begin_bulk(g->sheet);
        for (int32_t r = 0; r < kUsedRows; ++r)
            kstv_sheet_set_cell(g->sheet, 0, r, std::to_string((r * 37) % 1000 + 1).c_str(), nullptr);
        kstv_sheet_end_bulk(g->sheet);
        return g;
    }();
    return *grid;
}

Chart column_chart(int32_t last_row) {
    Chart c;
    c.kind = kestova::calc::kChartColumn;
    c.last_row = last_row;
    c.x = 60;
    c.y = 70;
    c.width = 360;
    c.height = 240;
    c.show_legend = true;
    return c;
}

struct ChartPaint {
    CellGrid* grid;
    Chart chart;
};

// One chart as the grid paints it: bounded by the grid's used range.
void paint_chart(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    auto* p = static_cast<ChartPaint*>(user);
    kstv_canvas_fill_rect(canvas, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h), 0xFFFFFFFF);
    const kestova::calc::CellRect used = p->grid->used_rect();
    kestova::calc::draw_chart(canvas, p->grid->sheet, p->chart, false, 0, 0, s, false, used.last_col, used.last_row);
}

void chart_paint(benchmark::State& state, int32_t last_row) {
    ChartPaint p{&chart_sheet(), column_chart(last_row)};
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_chart, kWidth, kHeight, 1.0f, &p, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    if (kestova::calc::extract_chart_series(p.grid->sheet, p.chart).points.size() != kUsedRows)
        state.SkipWithError("the chart does not show the used rows");
}

void BM_ChartUsedRows(benchmark::State& state) { chart_paint(state, kUsedRows - 1); }
void BM_ChartWholeColumn(benchmark::State& state) { chart_paint(state, kestova::calc::kMaxRow); }

BENCHMARK(BM_ChartUsedRows)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartWholeColumn)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    chart_sheet();  // the million cells are written before any timing starts
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("chart paint", {
        {"whole-column chart / used-rows chart", "BM_ChartWholeColumn", "BM_ChartUsedRows", 1.5},
    });
    return 0;
}
