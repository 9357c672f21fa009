// Sampling ("data.sampling"): every n-th value or n values drawn with replacement from the numeric
// cells of a range, read row by row, written as one column.
#include <vector>

#include "analysis_support.hpp"
#include "analysis_tools.hpp"
#include "dialog_form.hpp"
#include "random_draw.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

void CellGrid::sampling() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // The range found here is just the first field's starting text; the run uses whatever the
    // field holds when the form closes.
    selection_or_region(&c1, &r1, &c2, &r2);
    const SamplingSettings defaults;
    DialogForm form;
    form.text(ui_text_c(spanish, "input_range"), range_text(c1, r1, c2, r2), 64);
    form.check(ui_text_c(spanish, "labels_in_first_row"), false);
    form.choice(ui_text_c(spanish, "sampling_method"), ui_text_c(spanish, "periodic_random"), defaults.method);
    form.text(ui_text_c(spanish, "period_number_samples"), defaults.period, 16);
    form.text(ui_text_c(spanish, "output_range"), "", 32);
    if (!form.run(window, ui_text_c(spanish, "sampling"))) return;
    // Fields are read by position, in the order they were added.
    run_sampling(*this, {form.text_of(0), form.checked(1), form.selected(2), form.text_of(3), form.text_of(4)});
}

void run_sampling(CellGrid& g, const SamplingSettings& settings) {
    if (g.sheet == nullptr || g.blocked_by_protection()) return;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!g.parse_range(settings.input, &c1, &r1, &c2, &r2))
        return report(g, ui_text(g.spanish, "invalid_input_range"));
    // One field serves both methods: the step between values when periodic, the number of draws
    // when random.
    const int32_t n = leading_int32(settings.period);
    if (n <= 0) return report(g, ui_text(g.spanish, "invalid_period_count"));
    std::vector<double> population;
    for_each_numeric_cell(g.sheet, c1, r1 + (settings.labels ? 1 : 0), c2, r2,
                          [&](int32_t, int32_t, double v) { population.push_back(v); });
    if (population.empty()) return report(g, ui_text(g.spanish, "no_numeric_data_in_range"));
    const bool periodic = settings.method == 0;
    // Ten values with period 3 give 10 / 3 = 3 samples. A random sample has exactly n, which may
    // exceed the population because values are drawn with replacement.
    const int64_t size = periodic ? static_cast<int64_t>(population.size()) / n : n;
    // Reached by the periodic method alone, as with period 12 over 10 values; a random size is n,
    // already known to be positive.
    if (size == 0) return report(g, ui_text(g.spanish, "period_exceeds_data_size"));
    int32_t out_col = 0, out_row = 0;
    // Checked before anything is drawn, so an overlong count costs nothing.
    if (!read_output_anchor(settings.output, c1, r2 + 2, &out_col, &out_row) ||
        !block_on_sheet(out_col, int64_t{out_row} + size - 1))
        return report_invalid_output(g);

    std::vector<double> sample;
    sample.reserve(static_cast<size_t>(size));
    if (periodic) {
        // Starts at the n-th value, not the first: period 3 over ten values takes indexes 2, 5 and
        // 8, which matches the size computed above and checked against the sheet.
        for (size_t i = static_cast<size_t>(n) - 1; i < population.size(); i += static_cast<size_t>(n))
            sample.push_back(population[i]);
    } else {
        std::mt19937_64 engine(system_seed());
        // Each draw is independent, so a value can come up more than once. The index range is not
        // empty, because an empty population was refused earlier.
        for (int64_t i = 0; i < size; ++i) sample.push_back(population[bounded_draw(engine, population.size())]);
    }
    // By now the sample is complete and the output block accepted, so no refusal can follow the
    // undo step.
    g.record_undo();
    kstv_sheet_begin_bulk(g.sheet);
    for (size_t k = 0; k < sample.size(); ++k)
        write_cell(g.sheet, out_col, out_row + static_cast<int32_t>(k), format_g10(sample[k]));
    kstv_sheet_end_bulk(g.sheet);
    g.set_active_cell(out_col, out_row);
    report(g, ui_text(g.spanish, "sample_written"));
}

}  // namespace kestova::calc
