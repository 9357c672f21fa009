// Inserting a picture file of about half a megabyte that holds 12000 x 12000 pixels: the insert
// reads the header, refuses the size and decodes nothing, so it should cost about as much as the
// header probe alone (target 2) and leave the process's peak resident size below 256 MiB
// (decoding would take 576 MB). The log line of each refusal is switched off while timing.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kstv_ui.h"
#include "main_window.hpp"
#include "png_fixture.hpp"
#include "slides_log.hpp"
#include "support/median_ratios.hpp"
#include "support/peak_memory.hpp"

namespace {

using kestova::slides::MainWindow;

std::string& huge_path() {
    static std::string path;
    return path;
}

MainWindow& window() {
    static MainWindow* w = [] {
        auto* m = new MainWindow();
        m->deck.insert_slide(0, 2);
        return m;
    }();
    return *w;
}

void BM_InsertHugePicture(benchmark::State& state) {
    MainWindow& w = window();
    for (auto _ : state) {
        if (w.insert_picture_file(huge_path())) state.SkipWithError("the picture was inserted");
    }
    if (!w.deck.slides[0].pictures.empty() || !w.undo_stack.empty()) state.SkipWithError("the deck changed");
}

void BM_ProbeHeader(benchmark::State& state) {
    for (auto _ : state) {
        int32_t width = 0, height = 0;
        if (kstv_ui_image_probe_file(huge_path().c_str(), &width, &height) != KSTV_OK || width != 12000)
            state.SkipWithError("the probe failed");
        benchmark::DoNotOptimize(height);
    }
}

BENCHMARK(BM_InsertHugePicture)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeHeader)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kstv_picture_limit_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    huge_path() = (dir / "huge.png").string();
    {
        const std::string png = kestova::slides::test::solid_png(12000, 12000, 0x3366CCFF);
        std::ofstream(huge_path(), std::ios::binary) << png;
        std::printf("picture file: 12000 x 12000 pixels in %zu bytes\n", png.size());
    }
    window();
    // No log line for each of the many refusals.
    kestova::slides::slides_log().set_level(spdlog::level::off);
    const double before = kstv::bench::status_mib("VmRSS:");
    kstv::bench::reset_peak();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("refusing a picture too large against its header probe", {
        {"insert_picture_file refused / kstv_ui_image_probe_file", "BM_InsertHugePicture", "BM_ProbeHeader", 2.0},
    });
    const double peak = kstv::bench::peak_mib();
    std::printf("\npeak resident size while refusing: %.1f MiB (%.1f MiB before; target < 256 MiB) %s\n", peak,
                before, peak < 256.0 ? "ok" : "OVER");
    std::filesystem::remove_all(dir);
    return 0;
}
