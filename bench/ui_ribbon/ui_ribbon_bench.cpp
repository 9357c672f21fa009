// The ribbon's per-frame costs: layout plus paint of the word-processor sample band on a window's
// back buffer (wide at two scales, and narrow enough to collapse groups), and one mouse move over
// the band (hit_tab and update_hovered_item). The program ends by printing each median time as a
// ratio of the 16.7 ms frame of a 60 Hz display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "back_buffer.hpp"
#include "canvas.hpp"
#include "ribbon/ribbon.hpp"
#include "ribbon/samples.hpp"

namespace {

namespace ui = kestova::ui::internal;

constexpr double kFrameMs = 1000.0 / 60.0;

// Layout and paint of the band, as a window's paint does it each frame.
void band_paint(benchmark::State& state, int32_t width, float scale) {
    ui::BackBuffer buffer;
    buffer.size(width, ui::Ribbon::height(scale) + 1);
    ui::Ribbon ribbon;
    ui::build_sample_ribbon(ribbon, ui::SampleVariant::word_processor);
    kstv_canvas canvas{buffer.canvas(), 0, -1};
    ribbon.paint(&canvas, ui::light_theme(), width, scale);  // fonts and icon state warmed up
    for (auto _ : state) {
        ribbon.paint(&canvas, ui::light_theme(), width, scale);
        benchmark::ClobberMemory();
    }
    state.counters["collapsed"] = static_cast<double>(ribbon.collapsed_buttons.size());
}

void BM_band_1920_scale1(benchmark::State& state) { band_paint(state, 1920, 1.0f); }
void BM_band_1920_scale15(benchmark::State& state) { band_paint(state, 1920, 1.5f); }
void BM_band_600_collapsing(benchmark::State& state) { band_paint(state, 600, 1.0f); }

// One mouse move: the tab under the pointer, then the hovered item, over a path across the band.
void BM_mouse_move(benchmark::State& state) {
    ui::BackBuffer buffer;
    buffer.size(1920, 120);
    ui::Ribbon ribbon;
    ui::build_sample_ribbon(ribbon, ui::SampleVariant::word_processor);
    kstv_canvas canvas{buffer.canvas(), 0, -1};
    ribbon.paint(&canvas, ui::light_theme(), 1920, 1.0f);
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t i = 0; i < 1024; ++i) points.emplace_back((i * 37) % 1920, (i * 13) % 118);
    std::size_t n = 0;
    for (auto _ : state) {
        const auto [x, y] = points[n++ & 1023];
        const int32_t tab = ribbon.hit_tab(x, y, 1920, 1.0f);
        if (tab != ribbon.hover_tab) ribbon.set_hover_tab(tab);
        benchmark::DoNotOptimize(ribbon.update_hovered_item(x, y));
    }
}

BENCHMARK(BM_band_1920_scale1)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_band_1920_scale15)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_band_600_collapsing)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_mouse_move)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// Remembers each benchmark's median time per iteration, in milliseconds, for the ratios.
class FrameShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ms_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
    }
    void print_ratios() const {
        struct Line {
            const char* what;
            const char* name;
            double target;
        } lines[] = {
            {"band layout + paint, 1920 wide, scale 1", "BM_band_1920_scale1", 0.1},
            {"band layout + paint, 1920 wide, scale 1.5", "BM_band_1920_scale15", 0.1},
            {"band layout + paint, 600 wide (collapsing)", "BM_band_600_collapsing", 0.1},
            {"mouse move: hit_tab + update_hovered_item", "BM_mouse_move", 0.001},
        };
        std::printf("\nratio (time / 16.7 ms frame, target):\n");
        for (const Line& l : lines) {
            const auto it = ms_.find(l.name);
            if (it == ms_.end()) continue;
            const double ratio = it->second / kFrameMs;
            std::printf("  %-50s %.3g (<= %.3g) %s\n", l.what, ratio, l.target, ratio <= l.target ? "ok" : "OVER");
        }
    }

private:
    std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FrameShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
