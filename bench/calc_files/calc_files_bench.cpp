// The program's file paths against the libraries they call, on the same data in the same run:
//   save    CellGrid::save_xlsx of 1M numbers (records from the engine, the write, the outcome)
//           against kstv_fmt_export_xlsx_styled_v3 of prepared records;
//   reopen  CellGrid::open_xlsx of that file (the styled import into 32-byte staging records, the
//           pictures' pass, the new sheet filled in one bulk update, the old one destroyed, the
//           sidecar looked for) against the same reader storing each cell into a fresh sheet
//           through the same "%.17g" text, that sheet destroyed in the timing as well;
//   CSV     CellGrid::import_csv of 1M rows against the streaming reader storing each field into a
//           sheet; beside it, with no target, against the reader with a no-op callback (storing the
//           cells is most of an import, so that ratio only shows the share the reader takes).
// Target for each ratio but the last: at most 1.3.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "file_commands.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;

constexpr int32_t kRows = 100000, kCols = 10;  // 1M cells
constexpr int32_t kCsvRows = 1000000;

std::string& folder() {
    static std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kstv-bench-calc-files-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return dir;
}

std::string at(const char* name) { return folder() + "/" + name; }

CellGrid& filled_grid() {
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        g->spanish = false;
        kstv_sheet_begin_bulk(g->sheet);
        char text[32];
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) {
                std::snprintf(text, sizeof text, "%d", r * kCols + c);
                kstv_sheet_set_cell(g->sheet, c, r, text, nullptr);
            }
        kstv_sheet_end_bulk(g->sheet);
        kestova::calc::file_commands().ask_path = [](CellGrid&, int32_t, const std::string&) {
            return at("saved.xlsx");
        };
        return g;
    }();
    return *grid;
}

const std::vector<kstv_xlsx_cell_ms>& prepared_cells() {
    static std::vector<kstv_xlsx_cell_ms> cells = [] {
        std::vector<kstv_xlsx_cell_ms> v;
        v.reserve(static_cast<size_t>(kRows) * kCols);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) {
                kstv_xlsx_cell_ms cell{};
                cell.row = r;
                cell.col = c;
                cell.type = 1;
                cell.number = r * kCols + c;
                v.push_back(cell);
            }
        return v;
    }();
    return cells;
}

void BM_ProgramSave(benchmark::State& state) {
    CellGrid& g = filled_grid();
    for (auto _ : state) {
        g.save_xlsx(true);
        g.finish_saves(true);
    }
    if (g.status_text.rfind("Saved: ", 0) != 0) state.SkipWithError(g.status_text.c_str());
}

void BM_LibraryExport(benchmark::State& state) {
    const auto& cells = prepared_cells();
    const char* names[] = {"Sheet1"};
    const std::string path = at("direct.xlsx");
    for (auto _ : state) {
        if (kstv_fmt_export_xlsx_styled_v3(path.c_str(), names, 1, cells.data(), static_cast<int32_t>(cells.size()),
                                           nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                           nullptr, 0, nullptr) != KSTV_OK)
            state.SkipWithError("export failed");
    }
}

void BM_ProgramReopen(benchmark::State& state) {
    static CellGrid* g = [] {
        auto* grid = new CellGrid();
        grid->init(false);
        return grid;
    }();
    for (auto _ : state)
        if (!g->open_xlsx(at("saved.xlsx"))) state.SkipWithError("open failed");
}

void store_cell(const kstv_xlsx_cell_ms* cell, void* user) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", cell->number);
    kstv_sheet_set_cell(static_cast<kstv_sheet*>(user), cell->col, cell->row, text, nullptr);
}

void BM_ImportIntoSheet(benchmark::State& state) {
    for (auto _ : state) {
        kstv_sheet* sheet = kstv_sheet_create();
        kstv_sheet_begin_bulk(sheet);
        kstv_fmt_import_xlsx_styled(at("saved.xlsx").c_str(), nullptr, store_cell, sheet, nullptr, nullptr);
        kstv_sheet_end_bulk(sheet);
        kstv_sheet_destroy(sheet);
    }
}

const std::string& csv_file() {
    static std::string path = [] {
        const std::string p = at("rows.csv");
        std::string text;
        text.reserve(static_cast<size_t>(kCsvRows) * 12);
        for (int32_t r = 0; r < kCsvRows; ++r) text += std::to_string(r) + ",x" + std::to_string(r % 97) + "\n";
        kstv_io_write_atomic(p.c_str(), text.data(), text.size(), nullptr);
        return p;
    }();
    return path;
}

void BM_ProgramCsvImport(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* g = new CellGrid();
        g->init(false);
        state.ResumeTiming();
        if (!g->import_csv(csv_file(), ',')) state.SkipWithError("import failed");
        state.PauseTiming();
        delete g;
        state.ResumeTiming();
    }
}

int32_t noop_row(uint64_t, const char* const*, uint64_t, void*) { return 0; }

int32_t store_row(uint64_t row, const char* const* fields, uint64_t count, void* user) {
    for (uint64_t i = 0; i < count; ++i)
        if (fields[i][0] != '\0')
            kstv_sheet_set_cell(static_cast<kstv_sheet*>(user), static_cast<int32_t>(i), static_cast<int32_t>(row), fields[i],
                                nullptr);
    return 0;
}

void BM_StreamNoop(benchmark::State& state) {
    for (auto _ : state) kstv_io_csv_read_streaming(csv_file().c_str(), ',', 65536, noop_row, nullptr, nullptr, nullptr);
}

void BM_StreamIntoSheet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        kstv_sheet* sheet = kstv_sheet_create();
        state.ResumeTiming();
        kstv_sheet_begin_bulk(sheet);
        kstv_io_csv_read_streaming(csv_file().c_str(), ',', 65536, store_row, sheet, nullptr, nullptr);
        kstv_sheet_end_bulk(sheet);
        state.PauseTiming();
        kstv_sheet_destroy(sheet);
        state.ResumeTiming();
    }
}

#define KSTV_FILES_BENCH(fn) BENCHMARK(fn)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1)->Unit(benchmark::kMillisecond)
KSTV_FILES_BENCH(BM_ProgramSave);
KSTV_FILES_BENCH(BM_LibraryExport);
KSTV_FILES_BENCH(BM_ProgramReopen);
KSTV_FILES_BENCH(BM_ImportIntoSheet);
KSTV_FILES_BENCH(BM_ProgramCsvImport);
KSTV_FILES_BENCH(BM_StreamNoop);
KSTV_FILES_BENCH(BM_StreamIntoSheet);

}  // namespace

int main(int argc, char** argv) {
    filled_grid();
    csv_file();
    // The file the reopen benchmarks read exists before any timing starts.
    filled_grid().save_xlsx(true);
    filled_grid().finish_saves(true);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("the program's file paths against the libraries alone", {
        {"save 1M cells / export library", "BM_ProgramSave", "BM_LibraryExport", 1.3},
        {"reopen 1M cells / import into a sheet", "BM_ProgramReopen", "BM_ImportIntoSheet", 1.3},
        {"CSV 1M rows / streaming into a sheet", "BM_ProgramCsvImport", "BM_StreamIntoSheet", 1.3},
        {"CSV 1M rows / no-op streaming", "BM_ProgramCsvImport", "BM_StreamNoop", 0},
    });
    std::string cleanup = "rm -rf '" + folder() + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
