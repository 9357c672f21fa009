// Two costs of Get Data, each against the nearest plain work, in alternating rounds (best of
// each, so load that comes and goes on a shared machine falls on both sides alike):
//   1. write_query_result of a 1,000,000-row query table into an empty sheet, against import_csv
//      of the same file into an empty sheet (the same cells through the same engine calls);
//      target 2 or lower.
//   2. A query refresh of a 64 MB source (what refresh_query does before it writes: re-read the
//      file, rebuild the query from its steps text and replay its step on the fresh text)
//      against one kstv_query_load_delimited of the text; time and peak memory, target 3 or
//      lower each.
// Peak memory is the rise of the resident peak over the resident size at the start of the run,
// with freed heap handed back first (malloc_trim) and the peak reset (/proc/self/clear_refs).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cell_grid.hpp"
#include "kstv_query.h"
#include "query_source.hpp"
#include "support/peak_memory.hpp"

namespace {

using kestova::calc::CellGrid;
using Clock = std::chrono::steady_clock;

constexpr int32_t kRows = 1000000;
constexpr int kRounds = 3;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts a memory measurement; the returned base is subtracted from the peak afterwards.
double start_memory() {
    malloc_trim(0);
    kstv::bench::reset_peak();
    return kstv::bench::status_mib("VmRSS:");
}

double peak_since(double base) { return kstv::bench::peak_mib() - base; }

// The sheet of the grid replaced by an empty one.
void empty_sheet(CellGrid& g) {
    kstv_sheet_destroy(g.sheet);
    g.sheet = kstv_sheet_create();
    g.sheets[0]->sheet = g.sheet;
    g.query_sheet = nullptr;
}

std::string make_csv(int32_t rows, size_t min_bytes) {
    std::string csv = "id,name,amount,flag\n";
    char line[96];
    for (int32_t r = 0; r < rows || csv.size() < min_bytes; ++r) {
        const int n = std::snprintf(line, sizeof line, "%d,item %d,%d.%02d,%s\n", r, r % 9973, r % 100000, r % 100,
                                    r % 3 == 0 ? "yes" : "no");
        csv.append(line, static_cast<size_t>(n));
    }
    return csv;
}

std::string write_temp(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

void write_against_import() {
    const std::string csv = make_csv(kRows, 0);
    const std::string path = write_temp("kstv-bench-query-1m.csv", csv);
    CellGrid g;
    if (!g.init(false)) return;
    kstv_query* q = kstv_query_create();
    kstv_query_load_delimited(q, csv.c_str(), ',', 1);
    double best_write = 1e9, best_import = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        empty_sheet(g);
        auto start = Clock::now();
        g.import_csv(path, ',');
        best_import = std::min(best_import, seconds_since(start));
        empty_sheet(g);
        start = Clock::now();
        g.write_query_result(q, 0, 0);
        best_write = std::min(best_write, seconds_since(start));
    }
    int32_t cols = 0, rows = 0, cells = 0;
    kstv_sheet_used_bounds(g.sheet, &cols, &rows, &cells);
    kstv_query_destroy(q);
    ::unlink(path.c_str());
    const double ratio = best_write / best_import;
    std::printf("write_query_result of %d rows (%d cells, %.0f MB of CSV), best of %d alternating runs\n", kRows,
                cells, csv.size() / 1e6, kRounds);
    std::printf("  import_csv: %.3f s\n  write_query_result: %.3f s\n", best_import, best_write);
    std::printf("  ratio %.2f (target 2.00 or less)%s\n", ratio, ratio <= 2.0 ? "" : " ABOVE TARGET");
}

void refresh_against_load() {
    const std::string csv = make_csv(0, kestova::calc::kQuerySourceLimit - 4096);
    const std::string path = write_temp("kstv-bench-query-64m.csv", csv);
    // The kept connection: the query's steps text after one step, as Get Data leaves it.
    std::string spec;
    {
        kstv_query* q = kstv_query_create();
        kstv_query_load_delimited(q, csv.c_str(), 0, 1);
        kstv_query_remove_column(q, 3);
        spec = kstv_query_steps_serialize(q);
        kstv_query_destroy(q);
    }
    double best_load = 1e9, best_refresh = 1e9, load_peak = 0, refresh_peak = 0;
    int32_t rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        double base = start_memory();
        auto start = Clock::now();
        {
            kstv_query* q = kstv_query_create();
            kstv_query_load_delimited(q, csv.c_str(), 0, 1);
            best_load = std::min(best_load, seconds_since(start));
            load_peak = std::max(load_peak, peak_since(base));
            kstv_query_destroy(q);
        }
        base = start_memory();
        start = Clock::now();
        {
            std::string text;
            kestova::calc::read_source_file(path, kestova::calc::kQuerySourceLimit, text);
            kstv_query* q = kstv_query_create();
            const bool ok = kstv_query_apply_spec(q, spec.c_str()) == 1 && kstv_query_refresh(q, text.c_str()) == 1;
            std::string().swap(text);
            const char* next = ok ? kstv_query_steps_serialize(q) : nullptr;
            std::string kept = next != nullptr ? next : "";
            best_refresh = std::min(best_refresh, seconds_since(start));
            refresh_peak = std::max(refresh_peak, peak_since(base));
            rows = kstv_query_rows(q);
            kstv_query_destroy(q);
            if (!ok) std::printf("  refresh failed\n");
        }
    }
    ::unlink(path.c_str());
    const double time_ratio = best_refresh / best_load, memory_ratio = refresh_peak / std::max(load_peak, 1.0);
    std::printf("query refresh of a %.1f MB source (%d rows), best of %d alternating runs\n", csv.size() / 1048576.0,
                rows, kRounds);
    std::printf("  kstv_query_load_delimited: %.3f s, peak +%.0f MiB\n", best_load, load_peak);
    std::printf("  refresh (read, apply_spec, refresh, serialize): %.3f s, peak +%.0f MiB\n", best_refresh, refresh_peak);
    std::printf("  time ratio %.2f (target 3.00 or less)%s\n", time_ratio, time_ratio <= 3.0 ? "" : " ABOVE TARGET");
    std::printf("  memory ratio %.2f (target 3.00 or less)%s\n", memory_ratio, memory_ratio <= 3.0 ? "" : " ABOVE TARGET");
}

}  // namespace

int main() {
    write_against_import();
    refresh_against_load();
    return 0;
}
