// The slideshow's frame pacing: a deck of fade transitions and animation steps shown for five
// seconds at 1920 x 1080 under the offscreen driver, one advance every 400 ms, every frame asked
// for by the one before (no timer). Every paint of the window is timed where it ends (the window's
// paint callback is wrapped), and the intervals between presented frames are measured with the
// steady clock while the show is in motion, as is a baseline of sixty ticks a second kept by
// sleeping to the same clock; the
// mean and 99th percentile of both are printed with their ratio (target: p99 at most 1.5 x the
// baseline interval). The thread's CPU time per frame is printed beside them: on a loaded machine
// the intervals also hold the time the thread waited for a core. Half a second of show before the
// measured five seconds makes the full-screen buffer and loads the faces.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include "animation.hpp"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "support/slides_show_deck.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using kestova::slides::MainWindow;

constexpr auto kRun = std::chrono::seconds(5);
constexpr auto kAdvanceEvery = std::chrono::milliseconds(400);

struct Stats {
    double mean_ms = 0, p99_ms = 0;
    size_t count = 0;
};

Stats stats_of(std::vector<double> ms) {
    Stats s;
    s.count = ms.size();
    if (ms.empty()) return s;
    s.mean_ms = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    s.p99_ms = ms[std::min(ms.size() - 1, static_cast<size_t>(static_cast<double>(ms.size()) * 0.99))];
    return s;
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The window's paint, timed: an interval runs from the end of one frame to the end of the next,
// counted when the frame before it left the show in motion (so the next one was due at once).
struct FrameClock {
    MainWindow* window = nullptr;
    bool recording = false;
    bool due = false;
    Clock::time_point last{};
    double last_cpu = 0;
    std::vector<double> intervals, cpu;
};

bool in_motion(const MainWindow& w) {
    return w.show_running && (w.transition_playing || w.anim_step_playing || w.auto_advance_armed || w.rehearsing);
}

void timed_paint(kstv_canvas* c, int32_t x, int32_t y, int32_t width, int32_t height, float scale, void* user) {
    auto& clock = *static_cast<FrameClock*>(user);
    clock.window->paint(c, x, y, width, height, scale);
    const auto now = Clock::now();
    const double cpu_now = thread_cpu_ms();
    if (clock.recording && clock.due) {
        clock.intervals.push_back(ms_between(clock.last, now));
        clock.cpu.push_back(cpu_now - clock.last_cpu);
    }
    clock.last = now;
    clock.last_cpu = cpu_now;
    clock.due = in_motion(*clock.window);
}

// Sixty ticks a second for one second, each slept to its place on the steady clock.
Stats baseline_60hz() {
    std::vector<double> intervals;
    const auto period = std::chrono::nanoseconds(16666667);
    auto next = Clock::now();
    auto last = next;
    for (int i = 0; i < 60; ++i) {
        next += period;
        std::this_thread::sleep_until(next);
        const auto now = Clock::now();
        intervals.push_back(ms_between(last, now));
        last = now;
    }
    return stats_of(intervals);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "kstv-bench-slides-show";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    const kstv_init_options rt{"bench", KSTV_RUNTIME_ABI_VERSION, 0};
    kstv_init(&rt, nullptr);
    const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    kstv_ui_init(&ui, nullptr);
    const kstv_ui_test_monitor monitor{0, 0, 1920, 1080, 0, 0, 1920, 1040, 1};
    kstv_ui_test_set_monitors(&monitor, 1);

    auto w = std::make_unique<MainWindow>();
    const char* resources = std::getenv("KSTV_RESOURCES");
    if (!w->create("en", false, resources != nullptr ? resources : KSTV_SOURCE_RESOURCES)) {
        std::fprintf(stderr, "slides_show: the main window could not be made\n");
        return 1;
    }
    kstv::bench::build_show_deck(w->deck, 12, 600);
    const Stats tick = baseline_60hz();

    w->start_slideshow_from_beginning();
    // The first frames after going full screen make the window's buffer and load the faces.
    const auto warm = Clock::now();
    while (Clock::now() - warm < std::chrono::milliseconds(500)) kstv_ui_test_pump(0);
    w->go_to_slide(0, false);
    kstv_ui_test_pump(0);
    kstv_ui_test_window_state info{};
    kstv_ui_test_window_info(w->window, &info);
    const int32_t width = info.client_width, height = info.client_height;
    // One test pump handles up to 64 rounds of repaints that request the next one, so frames are
    // timed inside the paint callback, not between pumps.
    FrameClock clock;
    clock.window = w.get();
    kstv_ui_set_paint_callback(w->window, &timed_paint, &clock);
    const auto start = Clock::now();
    auto last_advance = start;
    clock.recording = true;
    while (Clock::now() - start < kRun) {
        if (Clock::now() - last_advance >= kAdvanceEvery) {
            last_advance = Clock::now();
            if (!w->show_running) w->start_slideshow_from_beginning();
            else w->play_next(true);
        }
        kstv_ui_test_pump(0);
    }
    clock.recording = false;
    w->end_slideshow();
    const Stats show = stats_of(clock.intervals);
    const Stats work = stats_of(clock.cpu);
    std::printf("slides_show: %zu frames at %dx%d (scale %.2f) in 5 s\n", show.count, width, height, info.scale);
    std::printf("  show frame interval   mean %.2f ms, p99 %.2f ms\n", show.mean_ms, show.p99_ms);
    std::printf("  show CPU time per frame mean %.2f ms, p99 %.2f ms (ratio p99 / 60 Hz interval %.2f)\n",
                work.mean_ms, work.p99_ms, work.p99_ms / tick.mean_ms);
    std::printf("  60 Hz interval (same clock) mean %.2f ms, p99 %.2f ms\n", tick.mean_ms, tick.p99_ms);
    std::printf("  ratio p99 / 60 Hz interval: %.2f (target at most 1.50)%s\n", show.p99_ms / tick.mean_ms,
                show.p99_ms / tick.mean_ms <= 1.5 ? "" : "  MISSED");
    w.reset();
    kstv_task_scheduler_shutdown();
    kstv_ui_shutdown();
    kstv_shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
