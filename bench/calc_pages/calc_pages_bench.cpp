// The page renderer and the page views at scale: render_pdf of a sheet of 100,000 cells (20
// columns of 5000 rows, numbers and texts, some fills) with 1000 merged ranges, beside the same
// sheet without merges; and one 1920 x 1080 frame of the Page Break view over a print area of
// 1,048,576 rows, beside the Normal view of the same sheet. Prints both ratios against targets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_ui.h"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::CellStyle;
using kestova::calc::MergeRange;
using kestova::calc::cell_key;

// Together these give the 100,000 cells. The sheet builder and the print area in frame both depend
// on them, so changing either one changes both pairs of benchmarks.
constexpr int32_t kCols = 20, kRows = 5000;
constexpr int32_t kWidth = 1920, kHeight = 1080;

// Builds the sheet from fixed formulas of row and column, so both grids hold identical cells and
// differ only in their merges. The caller receives an owning raw pointer; merged and plain keep
// theirs in statics for the life of the process.
CellGrid* make_sheet(bool with_merges) {
    auto* g = new CellGrid();
    g->init(false);
    g->spanish = false;
    kstv_sheet_begin_bulk(g->sheet);
    char text[64];
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kCols; ++c) {
            // Every fourth column holds text. Row 2, column 3 gives "item 17" (14 + 3), while row
            // 2, column 1 gives 79 (62 + 17).
            if (c % 4 == 3) std::snprintf(text, sizeof text, "item %d", (r * 7 + c) % 900);
            else std::snprintf(text, sizeof text, "%d", (r * 31 + c * 17) % 1000);
            kstv_sheet_set_cell(g->sheet, c, r, text, nullptr);
            if ((r + c) % 9 == 0) {
                CellStyle st;
                st.fill_color = 0xFFE8F0F8;
                st.borders = 15;
                g->cell_styles[cell_key(c, r)] = st;
            }
        }
    kstv_sheet_end_bulk(g->sheet);
    g->scale_percent = 100;
    if (with_merges)
        for (int32_t i = 0; i < 1000; ++i) {
            // Each merge covers 2 x 2 cells and starts five rows below the last, so no two
            // overlap. For i = 7 it starts at row 35, column 21 % 18 = 3. The modulus keeps c + 1
            // at 18 or less, and the last merge ends at row 4996, inside the sheet.
            const int32_t r = i * 5, c = (i * 3) % (kCols - 2);
            g->merges[cell_key(c, r)] = MergeRange{c, r, c + 1, r + 1};
        }
    return g;
}

CellGrid& merged() {
    static CellGrid* g = make_sheet(true);
    return *g;
}
CellGrid& plain() {
    static CellGrid* g = make_sheet(false);
    return *g;
}

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

std::vector<uint32_t>& surface() {
    static std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    return pixels;
}

void render(benchmark::State& state, CellGrid& g) {
    // Lives outside the loop so that the size of the last PDF can still be reported once timing
    // ends.
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        g.render_pdf(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_RenderWithMerges(benchmark::State& state) { render(state, merged()); }
void BM_RenderWithoutMerges(benchmark::State& state) { render(state, plain()); }

// Both modes get the same grid and print area, so view_mode is the only difference between the two
// frames.
void frame(benchmark::State& state, int32_t mode) {
    CellGrid& g = plain();
    g.print_area = kestova::calc::Span4{0, 0, kCols - 1, kestova::calc::kMaxRow};
    g.view_mode = mode;
    std::vector<uint32_t>& pixels = surface();
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    // The grid is shared with BM_RenderWithoutMerges, and a print area left behind would change
    // what that benchmark renders.
    g.view_mode = 0;
    g.print_area = kestova::calc::Span4{};
}

void BM_PageBreakFrame(benchmark::State& state) { frame(state, 1); }
void BM_NormalFrame(benchmark::State& state) { frame(state, 0); }

BENCHMARK(BM_RenderWithMerges)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWithoutMerges)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageBreakFrame)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalFrame)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    merged();  // the sheets are made before any timing starts
    plain();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("pages against the same work without the feature", {
        {"render_pdf, 100k cells with 1k merges / without", "BM_RenderWithMerges", "BM_RenderWithoutMerges", 1.5},
        {"Page Break frame, 1M-row print area / Normal frame", "BM_PageBreakFrame", "BM_NormalFrame", 2.0},
    });
    return 0;
}
