// 1000 TRANSLATE cells of one sheet, answered one job at a time through the host service, the
// request front and the local model daemon's stand-in (instant replies), against the same 1000
// prompts each as a sheet's only TRANSLATE cell, one round trip after the other. An answer
// recalculates only the cells that waited for it and the cell that starts the next job, so the
// first should cost little more than the second: its ratio should stay at 2 or lower.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "service_cache.hpp"
#include "support/fake_daemon.hpp"
#include "support/median_ratios.hpp"
#include "support/temp_dir.hpp"

namespace {

using kestova::calc::CellGrid;

constexpr int kCells = 1000;
std::atomic<int> g_round{0};  // keeps every run's prompts new to the cache

std::string translate(int round, int i) {
    return "=TRANSLATE(\"palabra " + std::to_string(round) + "-" + std::to_string(i) + "\",\"es\",\"en\")";
}

size_t cached() {
    kestova::calc::ServiceRegistry& registry = kestova::calc::service_registry();
    std::lock_guard lock(registry.mutex);
    return registry.cache.size();
}

void empty_cache() {
    kestova::calc::ServiceRegistry& registry = kestova::calc::service_registry();
    std::lock_guard lock(registry.mutex);
    registry.cache.clear();
    registry.failures.clear();
    registry.cache_bytes = registry.failure_bytes = 0;
    registry.waits.clear();  // the last grid's cells
    registry.wait_line.clear();
    registry.recalc_all_due = false;
}

// Paints (which takes finished jobs) until the cache holds `count` answers.
bool drain_until(CellGrid& grid, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (cached() < count) {
        grid.paint(nullptr, 0, 0, 1000, 700, 1.0f);
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A run on a fresh grid with an empty cache, timed from the first cell on.
template <typename Run>
void timed_run(benchmark::State& state, Run run) {
    std::optional<CellGrid> grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid.reset();  // the last grid's end is not timed
        empty_cache();
        grid.emplace();
        grid->init(false);
        const int round = ++g_round;
        state.ResumeTiming();
        if (!run(*grid, round)) state.SkipWithError("cells left unanswered");
    }
}

void BM_ThousandCells(benchmark::State& state) {
    timed_run(state, [](CellGrid& grid, int round) {
        kstv_sheet_begin_bulk(grid.sheet);
        for (int i = 0; i < kCells; ++i) kstv_sheet_set_cell(grid.sheet, 0, i, translate(round, i).c_str(), nullptr);
        kstv_sheet_end_bulk(grid.sheet);
        if (!drain_until(grid, kCells)) return false;
        grid.paint(nullptr, 0, 0, 1000, 700, 1.0f);
        return grid.cell_display_text(0, kCells - 1) == "hello";
    });
}

void BM_SingleRoundTrips(benchmark::State& state) {
    timed_run(state, [](CellGrid& grid, int round) {
        for (int i = 0; i < kCells; ++i) {
            kstv_sheet_set_cell(grid.sheet, 0, 0, translate(round, i).c_str(), nullptr);
            if (!drain_until(grid, static_cast<size_t>(i) + 1)) return false;
        }
        return true;
    });
}

BENCHMARK(BM_ThousandCells)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleRoundTrips)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kstv::test::TempDir data, models;
    setenv("LOCALAPPDATA", data.str().c_str(), 1);
    setenv("KESTOVA_MODELS_DIR", models.str().c_str(), 1);
    unsetenv("KSTV_LLM_MODEL");
    unsetenv("KESTOVA_CLOUD_AI_KEY");
    const kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
    if (kstv_init(&options, nullptr) != KSTV_OK) return 1;
    const kstv_task_scheduler_options tasks{KSTV_TASK_ABI_VERSION, 0, 30000};
    if (kstv_task_scheduler_init(&tasks, nullptr) != KSTV_OK) return 1;
    kstv::test::FakeDaemon daemon;  // points KESTOVA_OLLAMA_HOST and _PORT at itself
    daemon.set_models({"tiny"});
    daemon.set_pieces({"hel", "lo"}, 0);
    kestova::calc::install_assistant_services();

    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("1000 TRANSLATE cells answered through the host service", {
        {"1000 cells of one sheet / 1000 single round trips", "BM_ThousandCells", "BM_SingleRoundTrips", 2.0},
    });
    kstv_task_scheduler_shutdown();
    kstv_shutdown();
    return 0;
}
