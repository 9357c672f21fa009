// Descriptive Statistics ("data.descstats"): thirteen statistics for each column or row of a
// range, written as a table with the statistic names down its first column.
#include <vector>

#include "analysis_support.hpp"
#include "analysis_tools.hpp"
#include "dialog_form.hpp"
#include "statistics.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The order is that of the values in GroupSummary: output row s pairs kLabels[s] with value[s] and
// missing[s], so moving an entry here alone would mislabel the numbers.
constexpr TextPair kLabels[kSummaryRows] = {
    {"Mean", "Media"},
    {"Standard Error", "Error típico"},
    {"Median", "Mediana"},
    {"Mode", "Moda"},
    {"Standard Deviation", "Desviación estándar"},
    {"Sample Variance", "Varianza de la muestra"},
    {"Kurtosis", "Curtosis"},
    {"Skewness", "Coeficiente de asimetría"},
    {"Range", "Rango"},
    {"Minimum", "Mínimo"},
    {"Maximum", "Máximo"},
    {"Sum", "Suma"},
    {"Count", "Cuenta"},
};

}  // namespace

void CellGrid::descriptive_statistics() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    selection_or_region(&c1, &r1, &c2, &r2);
    DialogForm form;
    form.text(ui_text_c(spanish, "input_range"), range_text(c1, r1, c2, r2), 64);
    form.choice(ui_text_c(spanish, "grouped_by"), ui_text_c(spanish, "columns_rows"), 0);
    form.check(ui_text_c(spanish, "labels_in_first_row"), false);
    form.text(ui_text_c(spanish, "output_range"), "", 32);
    if (!form.run(window, ui_text_c(spanish, "descriptive_statistics"))) return;
    // The indexes 0 to 3 follow the order in which the fields were added above, and the braces
    // follow the member order of the settings struct. A new field has to be placed in both.
    run_descriptive_statistics(*this, {form.text_of(0), form.selected(1), form.checked(2), form.text_of(3)});
}

void run_descriptive_statistics(CellGrid& g, const DescriptiveStatisticsSettings& settings) {
    if (g.sheet == nullptr || g.blocked_by_protection()) return;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!g.parse_range(settings.input, &c1, &r1, &c2, &r2))
        return report(g, ui_text(g.spanish, "invalid_input_range"));
    int32_t out_col = 0, out_row = 0;
    // With an input ending in row 10 an empty output text puts the table at row 12, which leaves
    // row 11 blank between them.
    if (!read_output_anchor(settings.output, c1, r2 + 2, &out_col, &out_row)) return report_invalid_output(g);

    const bool by_rows = settings.grouping == 1;
    const int32_t skip = settings.labels ? 1 : 0;
    // B2:D9 makes 3 groups by columns and 8 by rows.
    const int64_t groups = by_rows ? int64_t{r2} - r1 + 1 : int64_t{c2} - c1 + 1;
    std::vector<std::vector<double>> values(static_cast<size_t>(groups));
    bool any = false;
    // Labels are skipped across the grouping: the first row when grouping by columns, the first
    // column when grouping by rows. The number of groups therefore stays the same. If the labels
    // were the whole range, no cell is visited and the run ends with the "no numeric data"
    // message.
    const int32_t first_col = by_rows ? c1 + skip : c1, first_row = by_rows ? r1 : r1 + skip;
    for_each_numeric_cell(g.sheet, first_col, first_row, c2, r2, [&](int32_t c, int32_t r, double v) {
        values[static_cast<size_t>(by_rows ? r - r1 : c - c1)].push_back(v);
        any = true;
    });
    if (!any) return report(g, ui_text(g.spanish, "no_numeric_data_in_range"));
    // The table has one label column and one heading row besides the values, so its last column is
    // out_col + groups and its last row out_row + kSummaryRows. Three groups anchored in column 5
    // end in column 8.
    if (!block_on_sheet(int64_t{out_col} + groups, int64_t{out_row} + kSummaryRows)) return report_invalid_output(g);

    std::vector<GroupSummary> summaries;
    summaries.reserve(values.size());
    // Every summary is computed before the first write, so a table placed over its own input
    // cannot change the statistics.
    for (const std::vector<double>& group : values) summaries.push_back(summarize_group(group));

    // The undo step comes after the last refusal and before the first write, so a refused run
    // leaves none behind.
    g.record_undo();
    // There must be no return between this call and kstv_sheet_end_bulk below.
    kstv_sheet_begin_bulk(g.sheet);
    for (int32_t i = 0; i < static_cast<int32_t>(groups); ++i) {
        const int32_t c = by_rows ? c1 : c1 + i, r = by_rows ? r1 + i : r1;
        std::string label = settings.labels ? g.cell_display_text(c, r) : std::string();
        // A blank label cell falls back to a position: a reference such as A5 for a row, the
        // column letters for a column.
        if (label.empty()) label = by_rows ? a1_reference(c1, r) : column_letters(c);
        write_cell(g.sheet, out_col + 1 + i, out_row, label);
    }
    for (int32_t s = 0; s < kSummaryRows; ++s) {
        write_cell(g.sheet, out_col, out_row + 1 + s, g.spanish_text(kLabels[s].english, kLabels[s].spanish));
        for (int32_t i = 0; i < static_cast<int32_t>(groups); ++i) {
            const GroupSummary& summary = summaries[static_cast<size_t>(i)];
            // A group marked empty gets an empty text in all of its rows, while in other groups
            // only the single statistic flagged as missing shows #N/A.
            const std::string text = summary.empty ? std::string()
                                     : summary.missing[static_cast<size_t>(s)]
                                         ? std::string("#N/A")
                                         : format_g10(summary.value[static_cast<size_t>(s)]);
            write_cell(g.sheet, out_col + 1 + i, out_row + 1 + s, text);
        }
    }
    kstv_sheet_end_bulk(g.sheet);
    g.set_active_cell(out_col, out_row);
    report(g, ui_text(g.spanish, "descriptive_statistics_written"));
}

}  // namespace kestova::calc
