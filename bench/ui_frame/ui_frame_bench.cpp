// One 1920 x 1200 window frame through kstv_ui (repaint request, background, ribbon band, paint
// callback, presentation with one SDL_UpdateWindowSurface) against the least a frame can cost:
// one Cairo fill straight into an SDL window surface and one SDL_UpdateWindowSurface.
// Runs on SDL's offscreen video driver; prints kstv_ui's time as a ratio of the direct one.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/median_ratios.hpp"

namespace {

constexpr int kWidth = 1920, kHeight = 1200;

// The offscreen display is 1024 x 768; a larger primary monitor lets the window have its size.
const kstv_ui_test_monitor kMonitor{0, 0, 2560, 1600, 0, 0, 2560, 1560, 1};

void empty_paint(kstv_canvas*, int32_t, int32_t, int32_t, int32_t, float, void*) {}

struct Toolkit {
    kstv_ui_window* window = nullptr;
    Toolkit() {
        const kstv_init_options rt{"bench", KSTV_RUNTIME_ABI_VERSION, 0};
        kstv_init(&rt, nullptr);
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        kstv_ui_init(&ui, nullptr);
        kstv_ui_test_set_monitors(&kMonitor, 1);
        const kstv_ui_window_options o{"bench", kWidth, kHeight, 1, 1};
        kstv_ui_create_window(&o, &window, nullptr);
        kstv_ui_set_paint_callback(window, empty_paint, nullptr);
        kstv_ui_show_window(window);
        kstv_ui_test_pump(0);
    }
};

Toolkit& toolkit() {
    static Toolkit t;
    return t;
}

struct RawWindow {
    SDL_Window* window = SDL_CreateWindow("raw", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
};

RawWindow& raw_window() {
    toolkit();  // SDL video is started by the toolkit with the same hints
    static RawWindow w;
    return w;
}

void BM_frame_raw(benchmark::State& state) {
    SDL_Window* window = raw_window().window;
    for (auto _ : state) {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(s->pixels),
                                                                       CAIRO_FORMAT_ARGB32, s->w, s->h, s->pitch);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 0x1E / 255.0, 0x1E / 255.0, 0x1E / 255.0, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        SDL_UpdateWindowSurface(window);
    }
}

void BM_frame_kstv(benchmark::State& state) {
    kstv_ui_window* window = toolkit().window;
    for (auto _ : state) {
        kstv_ui_request_repaint(window);
        kstv_ui_test_pump(0);
    }
}

BENCHMARK(BM_frame_raw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_frame_kstv)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The runtime's log goes to a temporary folder, not the user's.
    const std::string logs = (std::filesystem::temp_directory_path() / "kstv-bench-ui-frame").string();
    setenv("LOCALAPPDATA", logs.c_str(), 0);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("kstv_ui / direct",
                          {{"1920x1200 paint and present vs Cairo fill + update", "BM_frame_kstv", "BM_frame_raw", 1.3}});
    benchmark::Shutdown();
    kstv_ui_shutdown();
    kstv_shutdown();
    return 0;
}
