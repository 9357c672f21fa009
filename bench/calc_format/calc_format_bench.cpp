// Formatting costs, each beside a baseline measured in the same run:
//   format_number (Currency, 2 decimals) and format_custom ("#,##0.00") of 1M values against
//   snprintf("%.2f") of the same values (target: within 3x);
//   a 1920 x 1200 frame showing 5k styled number cells under two colour-scale rules against the
//   same frame without rules (target: within 1.5x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_ui.h"
#include "number_format.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::CellStyle;
using kestova::calc::CfRule;

constexpr int32_t kValues = 1000000;
constexpr int32_t kWidth = 1920, kHeight = 1200;
constexpr int32_t kCols = 20, kRows = 250;  // 5k cells; the frame shows the first rows of them

const std::vector<double>& values() {
    // Built on the first call and kept for the whole run, so all three formatting benchmarks read
    // the same million values.
    static const std::vector<double> v = [] {
        std::vector<double> out(kValues);
        // Signs alternate and every value sits about half a cent past two decimals, so formatting
        // to two decimals keeps meeting near-ties: i = 2 gives 2.745 and i = 3 gives -4.105. The
        // sign factor comes first, which makes the whole product a double.
        for (int32_t i = 0; i < kValues; ++i) out[static_cast<size_t>(i)] = (i % 2 ? -1.0 : 1.0) * i * 1.37 + 0.005;
        return out;
    }();
    return v;
}

void BM_Snprintf(benchmark::State& state) {
    char buf[64];
    // One iteration is a pass over all the values, so a reported time is for a million calls, not
    // for one.
    for (auto _ : state)
        for (double v : values()) {
            std::snprintf(buf, sizeof buf, "%.2f", v);
            benchmark::DoNotOptimize(buf);
        }
}

void BM_FormatNumber(benchmark::State& state) {
    for (auto _ : state)
        for (double v : values()) {
            // The string is created and destroyed inside the timed loop, so any allocation it
            // needs counts here, while the snprintf baseline reuses one stack buffer.
            std::string s = kestova::calc::format_number(v, kestova::calc::kFormatCurrency, 2);
            benchmark::DoNotOptimize(s);
        }
}

void BM_FormatCustom(benchmark::State& state) {
    for (auto _ : state)
        for (double v : values()) {
            std::string s = kestova::calc::format_custom(v, "#,##0.00");
            benchmark::DoNotOptimize(s);
        }
}

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

CellGrid& styled_grid() {
    // Both frame benchmarks paint this one grid, which is never freed. Whatever a benchmark
    // changes on it has to be undone before the other runs.
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        kstv_sheet_begin_bulk(g->sheet);
        char text[32];
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) {
                // Spreads the numbers over 0 to 999 without a random source, so each run paints
                // the same sheet: row 2, column 3 holds 62 + 51 = 113.
                std::snprintf(text, sizeof text, "%d", (r * 31 + c * 17) % 1000);
                kstv_sheet_set_cell(g->sheet, c, r, text, nullptr);
                CellStyle st;
                st.bold = (r + c) % 3 == 0;
                st.borders = r % 5 == 0 ? 4 : 0;
                st.font_color = (r + c) % 4 == 0 ? 0xFF1F4E78 : 0;
                g->cell_styles[kestova::calc::cell_key(c, r)] = st;
                // Even columns only, so 2,500 of the 5,000 cells go through the currency format
                // and the rest do not.
                if (c % 2 == 0) g->number_formats[kestova::calc::cell_key(c, r)] = kestova::calc::kFormatCurrency;
            }
        kstv_sheet_end_bulk(g->sheet);
        g->reveal_cursor = false;
        return g;
    }();
    return *grid;
}

std::vector<uint32_t>& surface() {
    static std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    return pixels;
}

void frame(benchmark::State& state, bool rules) {
    CellGrid& g = styled_grid();
    // Rules left on the shared grid would be painted in the frame that is meant to have none, so
    // they are cleared on entry and again after the loop.
    g.cf_rules.clear();
    if (rules) {
        // The two rules split the block without overlapping: columns 0 to 9 here and 10 to 19 in
        // the next, both over rows 0 to 249, so every filled cell lies under exactly one.
        g.cf_rules.push_back(CfRule{4, 0, 0, kCols / 2 - 1, kRows - 1, 0, 0, "", 0});
        g.cf_rules.push_back(CfRule{0, kCols / 2, 0, kCols - 1, kRows - 1, 0, 0, "", 2});
    }
    std::vector<uint32_t>& pixels = surface();
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    g.cf_rules.clear();
}

void BM_FrameWithoutRules(benchmark::State& state) { frame(state, false); }
void BM_FrameWithColorScales(benchmark::State& state) { frame(state, true); }

BENCHMARK(BM_Snprintf)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatNumber)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatCustom)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutRules)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithColorScales)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Building the values and the grid here keeps that one-time cost out of whichever benchmark
    // would touch them first.
    values();
    styled_grid();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("formatting against its baselines", {
        {"format_number Currency of 1M / snprintf %.2f", "BM_FormatNumber", "BM_Snprintf", 3.0},
        {"format_custom #,##0.00 of 1M / snprintf %.2f", "BM_FormatCustom", "BM_Snprintf", 3.0},
        {"1920x1200 frame with two colour scales / without", "BM_FrameWithColorScales", "BM_FrameWithoutRules", 1.5},
    });
    return 0;
}
