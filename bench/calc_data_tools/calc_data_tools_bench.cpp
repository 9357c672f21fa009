// Two data tools at the sizes users meet, each beside the least any implementation must do:
//
// - Remove Duplicates over 100,000 rows of three columns, a quarter of them repeats of earlier
//   rows, beside reading every row's three inputs through the sheet interface and hashing the
//   row keys. The command also writes the kept rows back and empties the rest.
// - The AutoFilter drop-down of a 1,000,000-row column (a distinct text in every row, so the
//   value set holds a million texts), opened and dismissed, beside a loop that reads each cell's
//   display text with kstv_sheet_cell_display. The drop-down also reads each cell's kind and
//   number format and keeps the distinct texts in a hash set.
// - The Standard Filter of a whole column (A1:A1048576) over a table of 1,000 rows, one of which
//   passes, beside reading each used row's display text and testing it against the criterion.
//   The filter also hides the million empty rows below the table.
//
// Every ratio should stay at 3 or lower.
#include <cstdio>
#include <string>
#include <unordered_set>

#include "cell_grid.hpp"
#include "criteria.hpp"
#include "data_dialogs.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;

constexpr int32_t kDedupRows = 100000, kDedupCols = 3;
constexpr int32_t kFilterRows = 1000000;
constexpr int32_t kTableRows = 1000;

std::string dedup_text(int32_t col, int32_t row) {
    const int32_t source = row % 4 == 3 ? row - 1 : row;  // every fourth row repeats the one above
    if (col == 0) return "item " + std::to_string(source);
    if (col == 1) return std::to_string(source % 997) + ".5";
    return source % 2 == 0 ? "even" : "odd";
}

void fill_dedup(kstv_sheet* sheet) {
    kstv_sheet_begin_bulk(sheet);
    for (int32_t r = 0; r < kDedupRows; ++r)
        for (int32_t c = 0; c < kDedupCols; ++c) kstv_sheet_set_cell(sheet, c, r, dedup_text(c, r).c_str(), nullptr);
    kstv_sheet_end_bulk(sheet);
}

CellGrid& dedup_grid() {
    static CellGrid* g = [] {
        auto* made = new CellGrid();
        made->init(false);
        made->spanish = false;
        fill_dedup(made->sheet);
        return made;
    }();
    return *g;
}

CellGrid& filter_grid() {
    static CellGrid* g = [] {
        auto* made = new CellGrid();
        made->init(false);
        static int fake_window = 0;  // a window the toolkit does not hold: the menu is the seam's
        made->window = reinterpret_cast<kstv_ui_window*>(&fake_window);
        kstv_sheet_begin_bulk(made->sheet);
        kstv_sheet_set_cell(made->sheet, 0, 0, "Code", nullptr);
        for (int32_t r = 1; r <= kFilterRows; ++r) {
            const std::string text = r % 3 == 0 ? std::to_string(r) : "code-" + std::to_string(r);
            kstv_sheet_set_cell(made->sheet, 0, r, text.c_str(), nullptr);
        }
        kstv_sheet_end_bulk(made->sheet);
        made->autofilter_on = true;
        made->autofilter_range = kestova::calc::FilterRange{0, 0, 0, kFilterRows};
        return made;
    }();
    return *g;
}

// A table of kTableRows codes under a header, in a grid with a window the toolkit does not hold.
CellGrid& table_grid() {
    static CellGrid* g = [] {
        auto* made = new CellGrid();
        made->init(false);
        made->spanish = false;
        static int fake_window = 0;
        made->window = reinterpret_cast<kstv_ui_window*>(&fake_window);
        kstv_sheet_begin_bulk(made->sheet);
        kstv_sheet_set_cell(made->sheet, 0, 0, "Code", nullptr);
        for (int32_t r = 1; r <= kTableRows; ++r)
            kstv_sheet_set_cell(made->sheet, 0, r, ("code-" + std::to_string(r)).c_str(), nullptr);
        kstv_sheet_end_bulk(made->sheet);
        return made;
    }();
    return *g;
}

// The Standard Filter's form answered: Code = code-5, no second or third condition.
int32_t code_five_form(kstv_ui_window*, const char*, kstv_ui_form_field* fields, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (fields[i].choices != nullptr) fields[i].selected = 0;
    fields[0].selected = 1;
    std::snprintf(fields[2].text, static_cast<size_t>(fields[2].text_capacity), "code-5");
    return 1;
}

int32_t dismiss_menu(kstv_ui_window*, const kstv_ui_menu_item*, int32_t, int32_t, int32_t) { return 0; }

void BM_RemoveDuplicates(benchmark::State& state) {
    CellGrid& g = dedup_grid();
    std::string status;
    for (auto _ : state) {
        state.PauseTiming();
        fill_dedup(g.sheet);
        g.set_active_cell(0, 0);
        g.extend_selection_to(kDedupCols - 1, kDedupRows - 1);
        state.ResumeTiming();
        g.remove_duplicates();
        status = g.status_text;
    }
    if (status != "Duplicates removed: 25000 (keys A:C, rows A:C)") {
        std::fprintf(stderr, "status: %s\n", status.c_str());
        state.SkipWithError("wrong duplicate count");
    }
}

void BM_ReadAndHashRowKeys(benchmark::State& state) {
    CellGrid& g = dedup_grid();
    fill_dedup(g.sheet);  // as the command finds it
    for (auto _ : state) {
        std::unordered_set<std::string> keys;
        char buf[256];
        for (int32_t r = 0; r < kDedupRows; ++r) {
            std::string key;
            for (int32_t c = 0; c < kDedupCols; ++c) {
                size_t len = sizeof buf;
                kstv_sheet_cell_input(g.sheet, c, r, buf, &len, nullptr);
                key.append(buf, len);
                key += '\x1F';
            }
            keys.insert(std::move(key));
        }
        benchmark::DoNotOptimize(keys.size());
    }
}

void BM_AutoFilterDropDown(benchmark::State& state) {
    CellGrid& g = filter_grid();
    kestova::calc::data_dialogs().menu = &dismiss_menu;
    for (auto _ : state) g.open_autofilter_menu(0, 0, 0);
    kestova::calc::data_dialogs().menu = nullptr;
}

void BM_ReadDisplayTexts(benchmark::State& state) {
    CellGrid& g = filter_grid();
    for (auto _ : state) {
        size_t total = 0;
        char buf[256];
        for (int32_t r = 1; r <= kFilterRows; ++r) {
            size_t len = sizeof buf;
            kstv_sheet_cell_display(g.sheet, 0, r, buf, &len, nullptr);
            total += len;
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_StandardFilterWholeColumn(benchmark::State& state) {
    CellGrid& g = table_grid();
    kestova::calc::data_dialogs().form = &code_five_form;
    std::string status;
    for (auto _ : state) {
        state.PauseTiming();
        g.filter_active = false;
        g.filtered_rows.clear();
        g.set_active_cell(0, 0);
        g.extend_selection_to(0, kestova::calc::kMaxRow);
        state.ResumeTiming();
        g.standard_filter();
        status = g.status_text;
    }
    kestova::calc::data_dialogs().form = nullptr;
    if (status != "Standard Filter: 1 rows" || g.filtered_rows.size() != kestova::calc::kMaxRow - 1) {
        std::fprintf(stderr, "status: %s\n", status.c_str());
        state.SkipWithError("wrong filter result");
    }
}

void BM_TestUsedRows(benchmark::State& state) {
    CellGrid& g = table_grid();
    for (auto _ : state) {
        int32_t passing = 0;
        char buf[256];
        for (int32_t r = 1; r <= kTableRows; ++r) {
            size_t len = sizeof buf;
            kstv_sheet_cell_display(g.sheet, 0, r, buf, &len, nullptr);
            passing += kestova::calc::advanced_criterion_match("=code-5", std::string(buf, len), false, 0) ? 1 : 0;
        }
        benchmark::DoNotOptimize(passing);
    }
}

BENCHMARK(BM_RemoveDuplicates)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndHashRowKeys)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFilterDropDown)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDisplayTexts)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardFilterWholeColumn)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestUsedRows)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    dedup_grid();
    filter_grid();
    table_grid();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("data tools against reading the same cells", {
        {"Remove Duplicates / read and hash row keys (100,000 rows)", "BM_RemoveDuplicates", "BM_ReadAndHashRowKeys", 3.0},
        {"AutoFilter drop-down / read display texts (1,000,000 rows)", "BM_AutoFilterDropDown", "BM_ReadDisplayTexts", 3.0},
        {"Standard Filter of A:A / test the used rows (1,000 of 1,048,576)", "BM_StandardFilterWholeColumn",
         "BM_TestUsedRows", 3.0},
    });
    return 0;
}
