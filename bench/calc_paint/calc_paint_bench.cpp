// One 1920 x 1080 frame of the grid off-screen: a sheet of 100,000 filled, styled cells (numbers
// and texts in 20 columns of 5000 rows) under five conditional formats, with the whole sheet
// selected, so the status bar sums the selection and every header is highlighted. Measured: the
// frame as it stands, the frame after a scroll of one row, and the frame after select all and
// bold, beside the toolkit's plain fill of the same surface. Prints each frame against the fill
// and against the 16.7 ms budget of a 60 Hz display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_ui.h"
#include "style_attributes.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::CellStyle;
using kestova::calc::CfRule;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kCols = 20, kRows = 5000;
constexpr double kBudgetMs = 1000.0 / 60.0;

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

void paint_fill(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float, void*) {
    kstv_canvas_fill_rect(canvas, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h), 0xFFFFFFFF);
}

CfRule rule(int32_t kind, int32_t col, int32_t n = 0, const char* formula = "") {
    CfRule r;
    r.kind = kind;
    r.first_col = r.last_col = col;
    r.first_row = 0;
    r.last_row = kRows - 1;
    r.n = n;
    r.formula = formula;
    return r;
}

CellGrid& sheet_grid() {
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        kstv_sheet_begin_bulk(g->sheet);
        char text[64];
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) {
                if (c % 5 == 4) std::snprintf(text, sizeof text, "item %d", (r * 7 + c) % 900);
                else std::snprintf(text, sizeof text, "%d", (r * 31 + c * 17) % 1000);
                kstv_sheet_set_cell(g->sheet, c, r, text, nullptr);
                CellStyle st;
                st.fill_color = 0xFF000000u | static_cast<uint32_t>(0xE0E0E0 + ((r + c) % 16) * 0x010101);
                st.bold = (r + c) % 3 == 0;
                st.italic = (r + c) % 7 == 0;
                st.h_align = static_cast<uint8_t>(c % 4);
                st.borders = (r % 10 == 0) ? 4 : 0;
                g->cell_styles[kestova::calc::cell_key(c, r)] = st;
                if (c % 5 == 1) g->number_formats[kestova::calc::cell_key(c, r)] = kestova::calc::kFormatNumber;
            }
        kstv_sheet_end_bulk(g->sheet);
        g->cf_rules = {rule(0, 0), rule(1, 2), rule(5, 3, 100), rule(10, 5, 0, ">=500"), rule(9, 9)};
        // The whole sheet selected, the active cell at the far corner.
        g->anchor_col = 0;
        g->anchor_row = 0;
        g->cursor_col = kestova::calc::kMaxCol;
        g->cursor_row = kestova::calc::kMaxRow;
        g->reveal_cursor = false;
        return g;
    }();
    return *grid;
}

std::vector<uint32_t>& surface() {
    static std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    return pixels;
}

void BM_PlainFill(benchmark::State& state) {
    std::vector<uint32_t>& pixels = surface();
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_fill, kWidth, kHeight, 1.0f, nullptr, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_FullFrame(benchmark::State& state) {
    CellGrid& g = sheet_grid();
    std::vector<uint32_t>& pixels = surface();
    g.scroll_row = 0;
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    if (g.visible_rows < 30) state.SkipWithError("the frame shows too few rows");
}

// Each frame follows a scroll of one row, down and back up.
void BM_FrameAfterScroll(benchmark::State& state) {
    CellGrid& g = sheet_grid();
    std::vector<uint32_t>& pixels = surface();
    for (auto _ : state) {
        g.scroll_row = g.scroll_row == 0 ? 1 : 0;
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    g.scroll_row = 0;
}

// The whole sheet made bold: a layer, so the frame costs what it did before.
void BM_FrameAfterSelectAllBold(benchmark::State& state) {
    CellGrid& g = sheet_grid();
    std::vector<uint32_t>& pixels = surface();
    const size_t records = g.cell_styles.size();
    g.set_selection_style(kestova::calc::kAttrBold, 0);
    g.undo_stack.clear();
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    if (g.cell_styles.size() > records) state.SkipWithError("select all then bold added cell records");
    g.set_selection_style(kestova::calc::kAttrBold, 0);  // and back
    g.undo_stack.clear();
}

BENCHMARK(BM_PlainFill)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterScroll)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterSelectAllBold)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Keeps the medians in milliseconds for the budget lines.
class FrameReporter : public kstv::bench::MedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        MedianReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ms[run.run_name.function_name] = run.GetAdjustedRealTime();  // the unit is ms
    }
    std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
    sheet_grid();  // the cells, styles and rules are made before any timing starts
    FrameReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("grid frames against the plain fill of the surface", {
        {"full 1920x1080 frame / plain fill", "BM_FullFrame", "BM_PlainFill", 12.0},
        {"frame after a one-row scroll / plain fill", "BM_FrameAfterScroll", "BM_PlainFill", 12.0},
        {"frame after select all + bold / full frame", "BM_FrameAfterSelectAllBold", "BM_FullFrame", 1.2},
    });
    std::printf("\nratio (frame / 16.7 ms budget, target <= 0.48 = 8 ms):\n");
    for (const char* name : {"BM_FullFrame", "BM_FrameAfterScroll", "BM_FrameAfterSelectAllBold"}) {
        const auto it = reporter.ms.find(name);
        if (it == reporter.ms.end()) continue;
        const double ratio = it->second / kBudgetMs;
        std::printf("  %-55s %.3f (%.2f ms) %s\n", name, ratio, it->second, it->second <= 8.0 ? "ok" : "OVER");
    }
    return 0;
}
