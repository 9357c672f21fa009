// Regression ("data.regression"): least squares of one Y column on one or more X columns over the
// rows where every value is a number, written as a summary, an ANOVA table and the coefficients.
#include <cmath>
#include <vector>

#include "analysis_support.hpp"
#include "analysis_tools.hpp"
#include "dialog_form.hpp"
#include "regression_fit.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Columns right of the anchor the report fills: up to "Significance F".
constexpr int32_t kReportWidth = 5;

// The tail functions return NaN when a probability is not defined, for example for an F of 0, and
// that reaches the sheet as #N/A.
std::string probability_text(double p) { return std::isfinite(p) ? format_g10(p) : std::string("#N/A"); }

// Fills a block whose offsets count from the anchor (c, r): summary in rows 0 to 7, ANOVA in 9 to
// 13, coefficients from 15 down to 16 + k. It needs k entries in names and k + 1 in the fit's
// vectors, and it checks no bounds itself, so run_regression tests the block before calling it.
void write_report(CellGrid& g, int32_t c, int32_t r, const RegressionFit& fit, const std::vector<std::string>& names) {
    auto put = [&](int32_t dc, int32_t dr, const std::string& text) { write_cell(g.sheet, c + dc, r + dr, text); };
    auto label = [&](int32_t dc, int32_t dr, const char* english, const char* spanish) {
        put(dc, dr, g.spanish_text(english, spanish));
    };
    // Residual degrees of freedom: 10 observations on 2 predictors leave 10 - 2 - 1 = 7.
    const double d = static_cast<double>(fit.n) - fit.k - 1;
    label(0, 0, "SUMMARY OUTPUT", "Resumen de la regresión");
    label(0, 2, "Regression Statistics", "Estadísticas de la regresión");
    label(0, 3, "Multiple R", "Coeficiente de correlación múltiple");
    put(1, 3, format_g10(fit.multiple_r));
    label(0, 4, "R Square", "Coeficiente de determinación R^2");
    put(1, 4, format_g10(fit.r_square));
    label(0, 5, "Adjusted R Square", "R^2 ajustado");
    put(1, 5, format_g10(fit.adjusted_r_square));
    label(0, 6, "Standard Error", "Error típico");
    put(1, 6, format_g10(fit.standard_error));
    label(0, 7, "Observations", "Observaciones");
    put(1, 7, format_g10(fit.n));

    label(0, 9, "ANOVA", "ANÁLISIS DE VARIANZA");
    // The corner over the row labels belongs to the block, so it is written too, with empty text.
    put(0, 10, "");
    label(1, 10, "df", "Grados de libertad");
    label(2, 10, "SS", "Suma de cuadrados");
    label(3, 10, "MS", "Promedio de los cuadrados");
    put(4, 10, "F");
    label(5, 10, "Significance F", "Valor crítico de F");
    label(0, 11, "Regression", "Regresión");
    put(1, 11, format_g10(fit.k));
    put(2, 11, format_g10(fit.ssr));
    put(3, 11, format_g10(fit.msr));
    put(4, 11, format_g10(fit.f));
    put(5, 11, probability_text(fit.significance_f));
    label(0, 12, "Residual", "Residuos");
    put(1, 12, format_g10(d));
    put(2, 12, format_g10(fit.sse));
    put(3, 12, format_g10(fit.mse));
    put(0, 13, "Total");
    // The total is the sum of the two rows above it: with n = 10 and k = 2, 2 + 7 = 9.
    put(1, 13, format_g10(fit.n - 1.0));
    put(2, 13, format_g10(fit.sst));

    put(0, 15, "");
    label(1, 15, "Coefficients", "Coeficientes");
    label(2, 15, "Standard Error", "Error típico");
    label(3, 15, "t Stat", "Estadístico t");
    label(4, 15, "P-value", "Probabilidad");
    // Runs to k inclusive because the intercept takes index 0; names has no entry for it, hence
    // names[i - 1] for predictor i.
    for (int32_t j = 0; j <= fit.k; ++j) {
        const auto i = static_cast<size_t>(j);
        if (j == 0) label(0, 16, "Intercept", "Intersección");
        else put(0, 16 + j, names[i - 1]);
        put(1, 16 + j, format_g10(fit.coefficient[i]));
        put(2, 16 + j, format_g10(fit.coefficient_se[i]));
        put(3, 16 + j, format_g10(fit.t_stat[i]));
        put(4, 16 + j, probability_text(fit.p_value[i]));
    }
}

}  // namespace

void CellGrid::regression() {
    if (window == nullptr || sheet == nullptr) return;
    // An edit still open in a cell is committed before the ranges are read.
    commit_edit();
    DialogForm form;
    form.text(ui_text_c(spanish, "input_y_range_dependent"), "", 64);
    form.text(ui_text_c(spanish, "input_x_range_one"), "", 64);
    form.check(ui_text_c(spanish, "labels_in_first_row"), false);
    form.text(ui_text_c(spanish, "output_range"), "", 32);
    if (!form.run(window, ui_text_c(spanish, "regression"))) return;
    // The form is read back by position, so these indexes must follow the order in which the
    // fields were added above.
    run_regression(*this, {form.text_of(0), form.text_of(1), form.checked(2), form.text_of(3)});
}

void run_regression(CellGrid& g, const RegressionSettings& settings) {
    if (g.sheet == nullptr || g.blocked_by_protection()) return;
    int32_t yc1 = 0, yr1 = 0, yc2 = 0, yr2 = 0, xc1 = 0, xr1 = 0, xc2 = 0, xr2 = 0;
    if (!g.parse_range(settings.y_range, &yc1, &yr1, &yc2, &yr2) ||
        !g.parse_range(settings.x_range, &xc1, &xr1, &xc2, &xr2))
        return report(g, ui_text(g.spanish, "sampling_invalid_range"));
    // With labels, one row is skipped at the top of both ranges, so both need a header row.
    const int32_t skip = settings.labels ? 1 : 0;
    const int32_t k = xc2 - xc1 + 1;
    // One coefficient for each X column plus the intercept.
    const int64_t p = int64_t{k} + 1;
    // Rows are paired from the top of each range, and the shorter range sets the count. With
    // labels, Y in rows 0 to 10 and X in rows 0 to 20 give min(19, 9) + 1 = 10 pairs. The 64-bit
    // arithmetic keeps the differences from overflowing.
    const int64_t candidates = std::min(int64_t{xr2} - (xr1 + skip), int64_t{yr2} - (yr1 + skip)) + 1;
    if (candidates <= p) return report(g, ui_text(g.spanish, "regression_too_few_rows"));

    // Rows are taken where Y and every X are numbers; the first missing X ends a row's reading.
    std::vector<double> ys, xs, row(static_cast<size_t>(k));
    // The two ranges may start on different rows: with Y from row 2 and X from row 5, x_offset is
    // 3 and Y row 4 is paired with X row 7. The label row cancels out of the difference.
    const int32_t y_first = yr1 + skip, x_offset = (xr1 + skip) - y_first;
    for_each_numeric_cell(g.sheet, yc1, y_first, yc1, static_cast<int32_t>(y_first + candidates - 1),
                          [&](int32_t, int32_t r, double y) {
                              // Nothing is appended until all k values are read, so a row given up
                              // halfway leaves ys and xs in step, with xs holding exactly k values
                              // for each y.
                              for (int32_t j = 0; j < k; ++j)
                                  if (!cell_number_if_numeric(g.sheet, xc1 + j, r + x_offset, &row[static_cast<size_t>(j)]))
                                      return;
                              ys.push_back(y);
                              xs.insert(xs.end(), row.begin(), row.end());
                          });
    // Asked again because rows with a gap have been dropped since the first test. It secures the n
    // > k + 1 that fit_least_squares needs for at least one residual degree of freedom.
    if (static_cast<int64_t>(ys.size()) <= p) return report(g, ui_text(g.spanish, "not_enough_numeric_data"));
    RegressionFit fit;
    // An X column that holds one constant repeats the intercept's column, and one that copies
    // another column repeats that; neither leaves a unique fit.
    if (fit_least_squares(ys, xs, k, &fit) == FitOutcome::kCollinear)
        return report(g, ui_text(g.spanish, "regression_collinear"));

    int32_t out_col = 0, out_row = 0;
    if (!read_output_anchor(settings.output, yc1, yr2 + 2, &out_col, &out_row)) return report_invalid_output(g);
    // Tests the far corner of the report: the last coefficient stands in row 16 + k and the widest
    // row ends at column offset 5. The sums are 64-bit so that an anchor near the integer limit
    // cannot wrap.
    if (!block_on_sheet(int64_t{out_col} + kReportWidth, int64_t{out_row} + 16 + k)) return report_invalid_output(g);

    std::vector<std::string> names;
    for (int32_t j = 1; j <= k; ++j) {
        // The header is taken from row xr1, the one skipped as data. A blank header, or no labels
        // at all, gives a numbered name such as "X Variable 2".
        std::string name = settings.labels ? g.cell_display_text(xc1 + j - 1, xr1) : std::string();
        // Written into the report on the sheet.
        if (name.empty()) name = std::string(g.spanish_text("X Variable ", "Variable X ")) + std::to_string(j);
        names.push_back(std::move(name));
    }
    // Placed after the last check and before the first write, so a refused run records no undo
    // step.
    g.record_undo();
    kstv_sheet_begin_bulk(g.sheet);
    write_report(g, out_col, out_row, fit, names);
    kstv_sheet_end_bulk(g.sheet);
    g.set_active_cell(out_col, out_row);
    report(g, ui_text(g.spanish, "regression_written"));
}

}  // namespace kestova::calc
