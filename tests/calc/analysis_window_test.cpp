// Every analysis tool through its real form on the main window: the forms' fields, their
// proposals and defaults, and one run of each tool; Spanish messages where the UI is Spanish.
#include <set>

#include "calc_window.hpp"
#include "dialog_answers.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

// Drives the data and function tools by queueing scripted keystrokes for their dialogs,
// dispatching a command, then reading cells, cursor and status text back from the shared grid. A
// tab in a script moves on a field, leaving its proposal in place when nothing was typed. Since
// proposals come from the active cell or selection, each test positions that before it dispatches.
// Answers must be queued before the dispatch that consumes them.
class AnalysisWindow : public AnsweredWindow {
protected:
    void run(const char* command, const std::string& answer) {
        DialogAnswers::queue({answer});
        g->dispatch(command);
        // A leftover answer means fewer dialogs opened than were scripted; the command name
        // identifies which run failed.
        EXPECT_EQ(DialogAnswers::left(), 0u) << command;
    }
    std::string cursor() const { return a1_reference(g->cursor_col, g->cursor_row); }
    // The last dialog seen gives the title; the empty check keeps back() from being called on an
    // empty list.
    std::string title() const { return DialogAnswers::seen().empty() ? "" : DialogAnswers::seen().back().title; }
};

TEST_F(AnalysisWindow, DescriptiveStatisticsProposesTheBlockAroundTheActiveCell) {
    set("A1", "Height");
    set("B1", "Weight");
    for (int32_t r = 1; r <= 4; ++r) {
        kstv_sheet_set_cell(g->sheet, 0, r, std::to_string(r).c_str(), nullptr);
        kstv_sheet_set_cell(g->sheet, 1, r, std::to_string(10 * r).c_str(), nullptr);
    }
    go("B3");
    // Input kept as proposed (A1:B5), grouped by columns, labels on, output D1.
    run("data.descstats", "\t\t\x01\tD1\n");
    EXPECT_EQ(title(), "Descriptive Statistics");
    EXPECT_EQ(g->status_text, "Descriptive statistics written");
    EXPECT_EQ(in("E1"), "Height");
    EXPECT_EQ(in("F1"), "Weight");
    EXPECT_EQ(in("D2"), "Mean");
    // The mean of 1, 2, 3 and 4; the header row is not part of the data.
    EXPECT_EQ(in("E2"), "2.5");
    EXPECT_EQ(in("F14"), "4");
    EXPECT_EQ(cursor(), "D1");

    // A cancelled form does nothing and says nothing.
    g->set_status("");
    run("data.descstats", "\x1b");
    // The status was blanked beforehand because the successful run's text would otherwise still be
    // there.
    EXPECT_EQ(g->status_text, "");
}

TEST_F(AnalysisWindow, RegressionFromItsForm) {
    const char* ys[] = {"2", "4", "5", "4", "5"};
    for (int32_t r = 0; r < 5; ++r) {
        kstv_sheet_set_cell(g->sheet, 1, r + 1, ys[r], nullptr);
        kstv_sheet_set_cell(g->sheet, 2, r + 1, std::to_string(r + 1).c_str(), nullptr);
    }
    run("data.regression", "B2:B6\tC2:C6\n");
    EXPECT_EQ(title(), "Regression");
    EXPECT_EQ(g->status_text, "Regression written");
    // No output cell was typed, so the proposal applies: the column of the Y range, with one blank
    // row below B6.
    EXPECT_EQ(in("B8"), "SUMMARY OUTPUT");
    EXPECT_EQ(in("C12"), "0.6");
    // Intercept and slope: the means are x = 3 and y = 4, the slope is 6/10 = 0.6, and 4 - 0.6 * 3
    // = 2.2.
    EXPECT_EQ(in("C24"), "2.2");
    EXPECT_EQ(in("C25"), "0.6");
    EXPECT_EQ(in("B25"), "X Variable 1");

    // Identical X columns.
    for (int32_t r = 0; r < 5; ++r) kstv_sheet_set_cell(g->sheet, 3, r + 1, std::to_string(r + 1).c_str(), nullptr);
    run("data.regression", "B2:B6\tC2:D6\t\tH1\n");
    EXPECT_EQ(g->status_text, "Collinear predictors: no unique fit");
    EXPECT_EQ(in("H1"), "");
}

TEST_F(AnalysisWindow, GoalSeekAndSolverFromTheirForms) {
    set("A1", "1");
    set("B1", "=A1*A1");
    go("B1");  // proposed as the set cell
    run("data.goalseek", "\t4\tA1\n");
    EXPECT_EQ(title(), "Goal Seek");
    EXPECT_EQ(g->status_text, "Solution found: A1 = 2");
    EXPECT_EQ(in("A1"), "2");

    // Independent of A1: the search fails and A1's formula comes back.
    set("A1", "=1+2");
    set("C1", "=7");
    go("C1");
    run("data.goalseek", "\t4\tA1\n");
    EXPECT_EQ(g->status_text, "Goal Seek did not find a solution");
    // The formula text must return, not its value 3.
    EXPECT_EQ(in("A1"), "=1+2");

    // Solver: Min of (D1 - 3)² from 0.
    set("D1", "0");
    set("E1", "=(D1-3)^2");
    go("E1");
    run("data.solver", "\t\x01\x02\n\t\tD1\n");
    EXPECT_EQ(title(), "Solver");
    EXPECT_EQ(g->status_text, "Solver: solution found (objective = 0)");
    EXPECT_EQ(in("D1"), "3");
}

TEST_F(AnalysisWindow, RandomNumbersWithASeedGiveTheSameBlockTwice) {
    // Two variables, five rows, Normal, seed 42, at A1 and then at D1.
    const std::string fields = "\x03" "2\t\x03" "5\t\x01\x02\n\t\t\t42\t";
    run("data.rng", fields + "A1\n");
    EXPECT_EQ(title(), "Random Number Generation");
    EXPECT_EQ(g->status_text, "Random numbers generated");
    run("data.rng", fields + "D1\n");
    std::set<std::string> values;
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(g->cell_input(c, r), g->cell_input(c + 3, r));
            values.insert(g->cell_input(c, r));
        }
    // Ten distinct values from 2 x 5 cells rule out a match between two blank or constant blocks.
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(in("A6"), "");
    EXPECT_EQ(in("C1"), "");

    // A block past the last row is refused whole.
    run("data.rng", fields + "A1048574\n");
    EXPECT_EQ(g->status_text, "Invalid output range");
    // Five rows from here would end at 1048578; even the first cell must stay empty.
    EXPECT_EQ(in("A1048574"), "");
}

TEST_F(AnalysisWindow, SamplingAndTheDatabaseBuilder) {
    // Fills 1 to 9 row by row, so period 2 picks 2, 4, 6, 8; reading down the columns would give
    // 4, 2, 8, 6.
    for (int32_t i = 0; i < 9; ++i) kstv_sheet_set_cell(g->sheet, i % 3, i / 3, std::to_string(i + 1).c_str(), nullptr);
    select("A1", "C3");
    // Periodic (Up from the default Random), period 2.
    run("data.sampling", "\t\t\x01\x05\n\t\x03" "2\n");
    EXPECT_EQ(title(), "Sampling");
    EXPECT_EQ(g->status_text, "Sample written");
    EXPECT_EQ(in("A5") + in("A6") + in("A7") + in("A8") + in("A9"), "2468");

    select("A1", "D20");
    // One answer per dialog: the first accepts its default, the second keeps the proposed range
    // A1:D20.
    DialogAnswers::queue({"\n", "\tSales\tF1:F2\n"});
    g->dispatch("fx.dbfunc");
    EXPECT_EQ(DialogAnswers::left(), 0u);
    EXPECT_EQ(in("A22"), "=DSUM(A1:D20, \"Sales\", F1:F2)");
    EXPECT_EQ(cursor(), "A22");
    EXPECT_EQ(g->status_text, "=DSUM(A1:D20, \"Sales\", F1:F2)");

    select("B2", "C9");
    DialogAnswers::queue({"\x02\n", "\t1,-1\n"});
    g->dispatch("fx.dynarray");
    // The typed arguments are appended as written, and the result goes one blank column right of
    // the selection.
    EXPECT_EQ(in("E2"), "=SORT(B2:C9, 1,-1)");
    std::vector<std::string> seen;
    for (const SeenDialog& d : DialogAnswers::seen()) seen.push_back(d.title);
    EXPECT_EQ(seen, (std::vector<std::string>{"Dynamic Array", "Dynamic Array"}));
}

TEST_F(AnalysisWindow, MessagesFollowTheSpanishInterface) {
    g->spanish = true;
    set("A1", "1");
    set("B1", "=A1*A1");
    go("B1");
    run("data.goalseek", "\t4\tA1\n");
    EXPECT_EQ(title(), "Buscar objetivo");
    EXPECT_EQ(g->status_text, "Solución encontrada: A1 = 2");
    // Six tabs pass the same fields as the seeded runs, so A1:A2 lands in the output field, where
    // a range is refused.
    run("data.rng", "\t\t\t\t\t\tA1:A2\n");
    EXPECT_EQ(title(), "Generación de números aleatorios");
    EXPECT_EQ(g->status_text, "Destino no válido");
    run("data.descstats", "\x03Z\n");
    EXPECT_EQ(g->status_text, "Rango de entrada no válido");
}

}  // namespace
}  // namespace kestova::calc::test
