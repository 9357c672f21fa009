// Row iteration over a 100 000-row model table: SUMX(Sales,Sales[Amount]) and a CALCULATE with
// one value filter, each against a plain loop making the same table_cell reads through the
// model resolver in the same run.
#include <string>

#include "engine.hpp"
#include "kstv_compute.h"
#include "sheet.hpp"
#include "support/median_ratios.hpp"

namespace {

namespace ci = kestova::compute::internal;

// Counts data rows only: the headers take sheet row 0, so the table spans rows 0 to 100 000.
constexpr int32_t kRows = 100000;

// Built once, on the first call, and kept for the whole process, so all the benchmarks here read
// the same table. Each one calls this before its timed loop, which keeps the building out of the
// figures.
kstv_sheet* model_sheet() {
    static kstv_sheet* sheet = [] {
        kstv_sheet* s = kstv_sheet_create();
        kstv_sheet_begin_bulk(s);
        kstv_sheet_set_cell(s, 0, 0, "Region", nullptr);
        kstv_sheet_set_cell(s, 1, 0, "Amount", nullptr);
        const char* regions[] = {"West", "East", "North", "South"};
        for (int32_t r = 1; r <= kRows; ++r) {
            // Row 1 gets East, row 2 North, row 3 South and row 4 West, so West holds 25 000 of
            // the 100 000 rows.
            kstv_sheet_set_cell(s, 0, r, regions[r % 4], nullptr);
            kstv_sheet_set_cell(s, 1, r, std::to_string(r % 997).c_str(), nullptr);
        }
        kstv_sheet_end_bulk(s);
        kstv_sheet_define_table(s, "Sales", 0, 0, 1, kRows, "Region,Amount");
        kstv_sheet_define_measure("Total", "SUMX(Sales,Sales[Amount])");
        // This is D1, the filter value of the CALCULATE formula; it lies outside the table's
        // columns A and B.
        kstv_sheet_set_cell(s, 3, 0, "West", nullptr);
        return s;
    }();
    return sheet;
}

void formula(benchmark::State& state, const char* text) {
    kstv_sheet* s = model_sheet();
    int flip = 0;
    for (auto _ : state) {
        // A different text each time, so every round evaluates afresh.
        const std::string f = std::string(text) + (++flip % 2 ? "+0" : "+1");
        // E1 is outside the table too, so rewriting it leaves the data unchanged. The write and
        // the read are both timed, so the evaluation is counted whichever of the two calls does
        // it.
        kstv_sheet_set_cell(s, 4, 0, f.c_str(), nullptr);
        benchmark::DoNotOptimize(kstv_sheet_cell_number(s, 4, 0));
    }
}

void BM_sumx(benchmark::State& state) { formula(state, "=SUMX(Sales,Sales[Amount])"); }
void BM_calculate_value_filter(benchmark::State& state) { formula(state, "=CALCULATE(Total,Sales[Region],D1)"); }

// The reads SUMX makes: one Amount cell per row.
void BM_plain_amount_reads(benchmark::State& state) {
    // The resolver is built without a sheet argument, so the sheet and its Sales table have to
    // exist first.
    model_sheet();
    const ci::ModelResolver m = ci::build_model_resolver();
    for (auto _ : state) {
        double sum = 0;
        const int32_t c = m.column_index("sales", "amount");
        for (int32_t r = 0; r < m.table_rows("sales"); ++r) {
            double x = 0;
            ci::to_number(m.table_cell("sales", r, c), x);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The reads the filtered SUMX makes: the Region cell of every row, the Amount of a quarter.
void BM_plain_filtered_reads(benchmark::State& state) {
    model_sheet();
    const ci::ModelResolver m = ci::build_model_resolver();
    for (auto _ : state) {
        double sum = 0;
        const int32_t region = m.column_index("sales", "region"), amount = m.column_index("sales", "amount");
        for (int32_t r = 0; r < m.table_rows("sales"); ++r) {
            // The stored text is West, so it is lower-cased before the comparison; the other three
            // regions skip the Amount read.
            if (ci::to_lower(m.table_cell("sales", r, region).to_text()) != "west") continue;
            double x = 0;
            ci::to_number(m.table_cell("sales", r, amount), x);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_sumx)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_plain_amount_reads)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_calculate_value_filter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_plain_filtered_reads)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    // The second and third strings must equal the function names given to BENCHMARK, and the run
    // must come first, since the ratios are taken from what the reporter collected.
    reporter.print_ratios("time / the same table_cell reads in a plain loop",
                          {{"SUMX(Sales,Sales[Amount]) over 100k rows", "BM_sumx", "BM_plain_amount_reads", 5},
                           {"CALCULATE(Total,Sales[Region],D1) over 100k rows", "BM_calculate_value_filter",
                            "BM_plain_filtered_reads", 5}});
    return 0;
}
