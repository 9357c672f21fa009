// Inserting one row at the top of a sheet whose grid holds 1,000,000 styled cells (1000 columns by
// 1000 rows), 10,000 notes and 10,000 merged ranges: every map is rebuilt with its keys moved.
// Beside it, the same maps built once from scratch (what any edit that touches every entry must at
// least pay). Target: within 1.5 times the build.
#include <string>
#include <unordered_map>

#include "cell_grid.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::CellStyle;
using kestova::calc::MergeRange;
using kestova::calc::cell_key;

constexpr int32_t kSide = 1000;
constexpr int32_t kNoteStep = 100;  // one note per 100 cells
constexpr int32_t kMergeStep = 10;  // merges two cells wide on every tenth row and column pair

struct Maps {
    std::unordered_map<uint64_t, CellStyle> styles;
    std::unordered_map<uint64_t, std::string> notes;
    std::unordered_map<uint64_t, MergeRange> merges;
};

// Built as the grid's maps are: one entry per key, inserted into maps reserved for the count.
Maps build_maps(int32_t row_offset) {
    Maps m;
    m.styles.max_load_factor(1.0f);
    m.styles.reserve(static_cast<size_t>(kSide) * kSide);
    m.notes.max_load_factor(1.0f);
    m.notes.reserve(static_cast<size_t>(kSide) * kSide / kNoteStep);
    m.merges.max_load_factor(1.0f);
    m.merges.reserve(static_cast<size_t>(kSide / kMergeStep) * (kSide / kMergeStep));
    CellStyle bold;
    bold.bold = true;
    for (int32_t c = 0; c < kSide; ++c)
        for (int32_t r = 0; r < kSide; ++r) {
            const uint64_t key = cell_key(c, r + row_offset);
            m.styles.emplace(key, bold);
            if ((c * kSide + r) % kNoteStep == 0) m.notes.emplace(key, "note");
            if (c % kMergeStep == 0 && r % kMergeStep == 0)
                m.merges.emplace(key, MergeRange{c, r + row_offset, c + 1, r + row_offset});
        }
    return m;
}

CellGrid& styled_grid() {
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        Maps m = build_maps(0);
        g->cell_styles = std::move(m.styles);
        g->notes = std::move(m.notes);
        g->merges = std::move(m.merges);
        return g;
    }();
    return *grid;
}

// The insertion is timed; the deletion that restores the sheet for the next iteration is not.
void BM_InsertRowAtTop(benchmark::State& state) {
    CellGrid& g = styled_grid();
    for (auto _ : state) {
        if (!g.insert_row_at(0)) state.SkipWithError("insert refused");
        state.PauseTiming();
        g.delete_row_at(0);
        state.ResumeTiming();
    }
    if (g.cell_styles.size() != static_cast<size_t>(kSide) * kSide) state.SkipWithError("styles lost");
}

void BM_BuildMapsOnce(benchmark::State& state) {
    for (auto _ : state) {
        Maps m = build_maps(1);
        benchmark::DoNotOptimize(m.styles.size());
        state.PauseTiming();
        m = Maps{};  // freeing is not part of the build
        state.ResumeTiming();
    }
}

BENCHMARK(BM_InsertRowAtTop)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMapsOnce)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    styled_grid();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("one row inserted at the top of 1M styled cells against building the maps once", {
        {"insert_row_at(0) / build styles, notes and merges", "BM_InsertRowAtTop", "BM_BuildMapsOnce", 1.5},
    });
    return 0;
}
