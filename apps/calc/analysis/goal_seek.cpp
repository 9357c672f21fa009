// Goal Seek ("data.goalseek"): the value of one input cell for which a formula cell reaches a
// goal. Every trial is written into the real cell, so the engine's recalculation computes it; a
// bracket around the current value is bisected, else the secant method runs from it.
#include <cmath>
#include <cstdio>

#include "analysis_support.hpp"
#include "analysis_tools.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kMaxExpansions = 60;
constexpr int32_t kMaxSteps = 100;
constexpr double kBisectTolerance = 1e-9;
constexpr double kAcceptTolerance = 1e-6;
constexpr double kFlatSecant = 1e-15;

// The set cell's value minus the goal with x in the changing cell (written with "%.12g").
struct GoalSeekResidual {
    kstv_sheet* sheet;
    int32_t changing_col, changing_row, set_col, set_row;
    double goal;
    double operator()(double x) const {
        write_cell(sheet, changing_col, changing_row, format_g(x, 12));
        return kstv_sheet_cell_number(sheet, set_col, set_row) - goal;
    }
};

// Bisection of a bracket whose ends change sign; false when it meets a non-finite residual or
// ends without the residual or the width falling below the tolerance and f(root) is not small.
bool bisect(const GoalSeekResidual& f, double lo, double hi, double flo, double x0, double* found) {
    double root = x0;
    bool converged = false;
    for (int32_t step = 0; step < kMaxSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        const double u = f(mid);
        if (!std::isfinite(u)) break;
        if (std::fabs(u) < kBisectTolerance || std::fabs(hi - lo) < kBisectTolerance) {
            root = mid;
            converged = true;
            break;
        }
        if (u * flo <= 0) {
            hi = mid;
        } else {
            lo = mid;
            flo = u;
        }
        root = mid;
    }
    const double r = f(root);
    if (!converged && !(std::fabs(r) < kAcceptTolerance)) return false;
    *found = root;
    return true;
}

bool secant(const GoalSeekResidual& f, double x0, double* found) {
    double x1 = x0 + (x0 != 0 ? 0.01 * x0 : 1.0);
    double f0 = f(x0), f1 = f(x1);
    for (int32_t step = 0; step < kMaxSteps; ++step) {
        if (!std::isfinite(f1)) return false;
        if (std::fabs(f1) < kAcceptTolerance) {
            *found = x1;
            return true;
        }
        if (std::fabs(f1 - f0) < kFlatSecant) return false;
        const double x2 = x1 - (x1 - x0) * f1 / (f1 - f0);
        if (!std::isfinite(x2)) return false;
        x0 = x1;
        f0 = f1;
        x1 = x2;
        f1 = f(x2);
    }
    return false;
}

bool seek(const GoalSeekResidual& f, double x0, double* found) {
    double lo = x0 != 0 ? x0 - std::fabs(x0) : -1.0;
    double hi = x0 != 0 ? x0 + std::fabs(x0) : 1.0;
    double flo = f(lo), fhi = f(hi);
    for (int32_t i = 0; i < kMaxExpansions && flo * fhi > 0 && std::isfinite(flo) && std::isfinite(fhi); ++i) {
        const double width = hi - lo;
        lo -= width;
        flo = f(lo);
        hi += width;
        fhi = f(hi);
    }
    if (std::isfinite(flo) && std::isfinite(fhi) && flo * fhi <= 0) return bisect(f, lo, hi, flo, x0, found);
    return secant(f, x0, found);
}

}  // namespace

void CellGrid::goal_seek() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    DialogForm form;
    form.text(ui_text_c(spanish, "goal_seek_set_cell"), a1_reference(cursor_col, cursor_row), 32);
    form.text(ui_text_c(spanish, "to_value"), "", 32);
    form.text(ui_text_c(spanish, "goal_seek_changing_cell"), "", 32);
    if (!form.run(window, ui_text_c(spanish, "goal_seek"))) return;
    run_goal_seek(*this, {form.text_of(0), form.text_of(1), form.text_of(2)});
}

void run_goal_seek(CellGrid& g, const GoalSeekSettings& settings) {
    if (g.sheet == nullptr || g.blocked_by_protection()) return;
    int32_t set_col = 0, set_row = 0, col = 0, row = 0;
    if (kstv_compute_parse_ref(settings.set_cell.c_str(), &set_col, &set_row) != KSTV_OK ||
        kstv_compute_parse_ref(settings.changing_cell.c_str(), &col, &row) != KSTV_OK)
        return report(g, ui_text(g.spanish, "invalid_cell_reference"));
    const GoalSeekResidual goal_seek_residual{g.sheet, col, row, set_col, set_row, leading_number(settings.goal)};
    const std::string previous = read_api_string(kstv_sheet_cell_input, g.sheet, col, row);
    const double x0 = cell_value_or_zero(g.sheet, col, row);
    double found = 0;
    const bool ok = seek(goal_seek_residual, x0, &found);
    // The cell is put back first, so that the undo step and a failure both see it as it was.
    write_cell(g.sheet, col, row, previous);
    if (!ok) return report(g, ui_text(g.spanish, "goal_seek_no_solution"));
    g.record_undo();
    write_cell(g.sheet, col, row, format_g10(found));
    char message[160];
    std::snprintf(message, sizeof message, ui_text_c(g.spanish, "goal_seek_found"),
                  a1_reference(col, row).c_str(), found);
    report(g, message);
}

}  // namespace kestova::calc
