// Typing a value into A1 of a sheet whose column B holds 100,000 formulas chained on it (B1 =A1+1,
// each next one adding 1 to the one above): the program's whole path from the typed character and
// Enter to a repainted 1280 x 720 frame, beside the engine's own set-and-recalculate of the same
// edit on an identical sheet. The program's share is the difference; it should stay under 2 ms.
#include <cstdio>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;

constexpr int32_t kFormulas = 100000;
constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kVkReturn = 0x0D;
constexpr double kTargetExtraMs = 2.0;

void fill_chain(kstv_sheet* sheet) {
    kstv_sheet_begin_bulk(sheet);
    kstv_sheet_set_cell(sheet, 0, 0, "1", nullptr);
    kstv_sheet_set_cell(sheet, 1, 0, "=A1+1", nullptr);
    for (int32_t r = 1; r < kFormulas; ++r) {
        const std::string formula = "=B" + std::to_string(r) + "+1";
        kstv_sheet_set_cell(sheet, 1, r, formula.c_str(), nullptr);
    }
    kstv_sheet_end_bulk(sheet);
}

CellGrid& chained_grid() {
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        fill_chain(g->sheet);
        return g;
    }();
    return *grid;
}

kstv_sheet* chained_sheet() {
    static kstv_sheet* sheet = [] {
        kstv_sheet* s = kstv_sheet_create();
        fill_chain(s);
        return s;
    }();
    return sheet;
}

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

std::vector<uint32_t>& frame() {
    static std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    return pixels;
}

// The typed digit alternates, so every edit changes A1 and recalculates the chain.
char next_digit() {
    static bool odd = false;
    odd = !odd;
    return odd ? '2' : '1';
}

void BM_TypeValueAndRepaint(benchmark::State& state) {
    CellGrid& g = chained_grid();
    for (auto _ : state) {
        g.set_active_cell(0, 0);
        g.on_char(static_cast<uint32_t>(next_digit()));
        g.on_key(kVkReturn, false, false);
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, frame().data());
    }
    if (kstv_sheet_cell_number(g.sheet, 1, kFormulas - 1) < kFormulas) state.SkipWithError("the chain was not recalculated");
}

void BM_EngineSetAndRecalc(benchmark::State& state) {
    kstv_sheet* sheet = chained_sheet();
    for (auto _ : state) {
        const char text[2] = {next_digit(), 0};
        kstv_sheet_set_cell(sheet, 0, 0, text, nullptr);
    }
    if (kstv_sheet_cell_number(sheet, 1, kFormulas - 1) < kFormulas) state.SkipWithError("the chain was not recalculated");
}

// The same with undo recording off: what the snapshot's size check costs (it asks the engine for
// the used range and count, which the engine finds by visiting every cell).
void BM_TypeValueAndRepaintWithoutUndo(benchmark::State& state) {
    CellGrid& g = chained_grid();
    g.undo_suspended = true;
    for (auto _ : state) {
        g.set_active_cell(0, 0);
        g.on_char(static_cast<uint32_t>(next_digit()));
        g.on_key(kVkReturn, false, false);
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, frame().data());
    }
    g.undo_suspended = false;
}

void BM_UsedBounds(benchmark::State& state) {
    CellGrid& g = chained_grid();
    for (auto _ : state) {
        int32_t col = 0, row = 0, count = 0;
        kstv_sheet_used_bounds(g.sheet, &col, &row, &count);
        benchmark::DoNotOptimize(count);
    }
}

// Where the difference goes: the frame alone, and the key path without the frame.
void BM_RepaintOnly(benchmark::State& state) {
    CellGrid& g = chained_grid();
    for (auto _ : state) kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, frame().data());
}

void BM_TypeValueOnly(benchmark::State& state) {
    CellGrid& g = chained_grid();
    for (auto _ : state) {
        g.set_active_cell(0, 0);
        g.on_char(static_cast<uint32_t>(next_digit()));
        g.on_key(kVkReturn, false, false);
    }
}

BENCHMARK(BM_TypeValueAndRepaint)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSetAndRecalc)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeValueAndRepaintWithoutUndo)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsedBounds)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintOnly)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeValueOnly)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's median real time in milliseconds.
class MedianMs : public kstv::bench::MedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        MedianReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ms[run.run_name.function_name] = run.GetAdjustedRealTime();  // the unit above
    }
    std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
    chained_grid();  // both sheets are filled before any timing starts
    chained_sheet();
    MedianMs reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("typing into a chained sheet against the engine alone", {
        {"key press to repainted frame / engine set and recalc", "BM_TypeValueAndRepaint", "BM_EngineSetAndRecalc", 1.5},
    });
    const auto ours = reporter.ms.find("BM_TypeValueAndRepaint"), engine = reporter.ms.find("BM_EngineSetAndRecalc");
    if (ours != reporter.ms.end() && engine != reporter.ms.end()) {
        const double extra = ours->second - engine->second;
        std::printf("\nprogram's share (median, ms): %.3f - %.3f = %.3f (<= %.1f) %s\n", ours->second, engine->second,
                    extra, kTargetExtraMs, extra <= kTargetExtraMs ? "ok" : "OVER");
        const auto paint = reporter.ms.find("BM_RepaintOnly"), keys = reporter.ms.find("BM_TypeValueOnly");
        const auto no_undo = reporter.ms.find("BM_TypeValueAndRepaintWithoutUndo");
        const auto bounds = reporter.ms.find("BM_UsedBounds");
        if (paint != reporter.ms.end() && keys != reporter.ms.end())
            std::printf("  repaint alone %.3f ms, key path without the frame %.3f ms\n", paint->second, keys->second);
        if (no_undo != reporter.ms.end() && bounds != reporter.ms.end())
            std::printf("  without undo recording: %.3f ms over the engine; the engine's used-range count %.3f ms\n",
                        no_undo->second - engine->second, bounds->second);
    }
    return 0;
}
