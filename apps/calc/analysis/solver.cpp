// Solver ("data.solver"): a compass search over up to three adjustable cells that maximises or
// minimises an objective cell or drives it to a value. Each cell in turn moves up or down by a
// common step; a sweep without a kept move halves the step.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis_support.hpp"
#include "analysis_tools.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kMaxSweeps = 400;
// From a step of 1, thirty sweeps without a kept move bring it to about 9.3e-10 and end the
// search.
constexpr double kStepFloor = 1e-9;
// The least gain that counts as better, so that rounding noise does not keep the search moving at
// one step size.
constexpr double kImprovement = 1e-12;
// Applies to a "Value of" goal alone: how close the objective must end to the target.
constexpr double kTargetTolerance = 1e-4;
// A goal other than these two is treated as "Value of".
constexpr int32_t kGoalMax = 0, kGoalMin = 1;

// previous is the cell's input from before the search, kept so it can be put back; value is the
// best position found so far.
struct AdjustableCell {
    int32_t col = 0, row = 0;
    std::string previous;
    double value = 0;
};

// Smaller is better: -v for Max, v for Min, |v - target| for Value of; an objective that is not
// a finite number scores the largest finite double, which no move can beat.
struct SolverObjective {
    kstv_sheet* sheet;
    int32_t col, row, goal;
    double target;
    // Scores the sheet as it stands, so the trial value must be written to its cell before the
    // call.
    double operator()() const {
        const double v = cell_value_or_zero(sheet, col, row);
        if (!std::isfinite(v)) return DBL_MAX;
        if (goal == kGoalMax) return -v;
        if (goal == kGoalMin) return v;
        return std::fabs(v - target);
    }
};

}  // namespace

void CellGrid::solver() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    DialogForm form;
    form.text(ui_text_c(spanish, "solver_objective_cell"),
              a1_reference(cursor_col, cursor_row), 32);
    form.choice(ui_text_c(spanish, "goal"), ui_text_c(spanish, "max_min_value"), 0);
    form.text(ui_text_c(spanish, "value_if_value"), "", 32);
    form.text(ui_text_c(spanish, "solver_cell_1"), "", 32);
    form.text(ui_text_c(spanish, "solver_cell_2"), "", 32);
    form.text(ui_text_c(spanish, "solver_cell_3"), "", 32);
    if (!form.run(window, "Solver")) return;
    // Fields are read by position, in the order they were added.
    run_solver(*this, {form.text_of(0), form.selected(1), form.text_of(2), {form.text_of(3), form.text_of(4), form.text_of(5)}});
}

void run_solver(CellGrid& g, const SolverSettings& settings) {
    if (g.sheet == nullptr || g.blocked_by_protection()) return;
    int32_t objective_col = 0, objective_row = 0;
    if (kstv_compute_parse_ref(settings.objective.c_str(), &objective_col, &objective_row) != KSTV_OK)
        return report(g, ui_text(g.spanish, "invalid_objective_cell"));
    const SolverObjective solver_objective{g.sheet, objective_col, objective_row, settings.goal,
                                           leading_number(settings.target)};
    std::vector<AdjustableCell> cells;
    for (const std::string& text : settings.cells) {
        AdjustableCell cell;
        // A blank or unreadable reference is passed over, not refused; the run fails only when no
        // cell is left.
        if (text.empty() || kstv_compute_parse_ref(text.c_str(), &cell.col, &cell.row) != KSTV_OK) continue;
        // All previous inputs are read before the first write, so a cell named twice still keeps
        // its true input in both entries.
        cell.previous = read_api_string(kstv_sheet_cell_input, g.sheet, cell.col, cell.row);
        // A cell without a number starts the search from 0.
        if (!cell_number_if_numeric(g.sheet, cell.col, cell.row, &cell.value)) cell.value = 0;
        cells.push_back(std::move(cell));
    }
    if (cells.empty()) return report(g, ui_text(g.spanish, "solver_no_cells"));

    const auto solver_set_cell = [&](size_t i, double x) { write_cell(g.sheet, cells[i].col, cells[i].row, format_g(x, 15)); };
    double step = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // The starting values are written as plain numbers before the first score, so best
        // describes the same kind of input as the later trials.
        solver_set_cell(i, cells[i].value);
        step = std::max(step, std::fabs(cells[i].value));
    }
    double best = solver_objective();
    // Half the largest starting magnitude: cells at 10 and -40 give a step of 20. When all start
    // at 0 the step would stay 0 and the search never begin, so it becomes 1.
    step *= 0.5;
    if (!(step > 0)) step = 1;
    for (int32_t sweep = 0; sweep < kMaxSweeps && step > kStepFloor; ++sweep) {
        bool kept = false;
        for (size_t i = 0; i < cells.size(); ++i) {
            // Up is tried first, and a kept move skips the other direction, so a cell moves at
            // most one step in a sweep.
            for (const double direction : {1.0, -1.0}) {
                const double trial = cells[i].value + direction * step;
                solver_set_cell(i, trial);
                const double score = solver_objective();
                // If the start scored DBL_MAX because the objective was not finite, a move that
                // reaches an ordinary finite score is kept.
                if (std::isfinite(score) && score < best - kImprovement) {
                    cells[i].value = trial;
                    best = score;
                    kept = true;
                    break;
                }
                // Puts the cell back to its best value, so that the next trial changes a single
                // cell from the best point.
                solver_set_cell(i, cells[i].value);
            }
        }
        if (!kept) step *= 0.5;
    }

    // Max and Min count as solved wherever the search stops; only "Value of" has a target to be
    // tested against.
    bool success = settings.goal == kGoalMax || settings.goal == kGoalMin;
    if (!success) {
        for (size_t i = 0; i < cells.size(); ++i) solver_set_cell(i, cells[i].value);
        const double v = cell_value_or_zero(g.sheet, objective_col, objective_row);
        success = std::isfinite(v) && std::fabs(v - solver_objective.target) < kTargetTolerance;
    }
    // The original inputs go back before the undo step is recorded, so that it does not capture
    // trial values. The solution is written afterwards as one change.
    for (const AdjustableCell& cell : cells) write_cell(g.sheet, cell.col, cell.row, cell.previous);
    g.record_undo();
    if (!success) return report(g, ui_text(g.spanish, "solver_no_solution"));
    for (size_t i = 0; i < cells.size(); ++i) solver_set_cell(i, cells[i].value);
    char message[160];
    // The translated text is the format string itself, so each language's version must hold
    // exactly one conversion for a double. A longer message is cut to fit the buffer.
    std::snprintf(message, sizeof message, ui_text_c(g.spanish, "solver_found"),
                  cell_value_or_zero(g.sheet, objective_col, objective_row));
    report(g, message);
}

}  // namespace kestova::calc
