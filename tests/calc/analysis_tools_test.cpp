// The analysis tools after their forms, on a grid without a window: Descriptive Statistics and
// Regression against the committed reference tables, Goal Seek, Solver, Random Number
// Generation, Sampling and the formula builders with their refusals.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "analysis_tools.hpp"
#include "analysis_support.hpp"
#include "calc_support.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

// Parsing runs with exceptions off: a missing or malformed file yields a discarded value instead
// of a throw, and the callers' ASSERT_TRUE on is_array() then ends the test.
nlohmann::json reference(const char* name) {
    std::ifstream in(std::string(kstv::test::source_dir()) + "/tests/calc/reference/" + name);
    EXPECT_TRUE(in.good()) << name;
    return nlohmann::json::parse(in, nullptr, false);
}

// Seventeen significant digits bring a double back unchanged through text, so the sheet computes
// on the same numbers as the reference table. The longest result, with sign, point and a
// three-digit exponent, fits well within 40 bytes.
std::string g17(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Columns and rows are zero-based here, so L2 is (11, 1). Both forms of in() return what the cell
// was given, not its computed value: a formula cell reads back as "=2+3", which lets the tests
// tell a restored formula from a number left in its place.
class AnalysisTools : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // The tests compare status texts and labels in English, so the language is chosen after
        // the base set-up has run.
        grid.spanish = false;
    }
    std::string in(int32_t c, int32_t r) const { return grid.cell_input(c, r); }
    std::string in(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
    // A written number against the reference: 1e-9 relative or 1e-12 absolute, whichever is
    // larger; a missing reference value is "#N/A".
    void expect_value(int32_t c, int32_t r, const nlohmann::json& want, const std::string& what) const {
        // The tolerance has to absorb the rounding of written results: ten significant digits are
        // off by at most 5e-10 relative, within the 1e-9 allowed. For a wanted 1000 the margin is
        // 1e-6; for a wanted 0 the absolute 1e-12 takes over.
        const std::string text = in(c, r);
        if (want.is_null()) {
            EXPECT_EQ(text, "#N/A") << what;
            return;
        }
        char* end = nullptr;
        const double got = std::strtod(text.c_str(), &end);
        // The whole text must be a number, so "12x" fails at the x. Empty text needs its own
        // check, because strtod leaves end on the terminator there too. The assertion returns from
        // this helper, not from the calling test.
        ASSERT_TRUE(!text.empty() && *end == '\0') << what << ": " << text;
        const double w = want.get<double>();
        EXPECT_NEAR(got, w, std::max(1e-9 * std::fabs(w), 1e-12)) << what;
    }
    // Keeps just the third result, the cell count. The refusal tests compare it before and after a
    // call to show that no new cell was filled; a changed value in a cell already in use does not
    // show here.
    int32_t used_cells() const {
        int32_t c = 0, r = 0, n = 0;
        kstv_sheet_used_bounds(grid.sheet, &c, &r, &n);
        return n;
    }
};

// ---- Descriptive statistics ----

TEST_F(AnalysisTools, DescriptiveStatisticsMatchTheReferenceTable) {
    const nlohmann::json table = reference("descriptive_statistics.json");
    ASSERT_TRUE(table.is_array());
    int32_t longest = 0;
    for (size_t g = 0; g < table.size(); ++g) {
        // One group per column: the label goes in row 0 and the values start in row 1, so shorter
        // groups leave blank cells at the bottom of the common range.
        const auto col = static_cast<int32_t>(g);
        kstv_sheet_set_cell(grid.sheet, col, 0, table[g]["label"].get<std::string>().c_str(), nullptr);
        const auto& values = table[g]["values"];
        for (size_t i = 0; i < values.size(); ++i)
            kstv_sheet_set_cell(grid.sheet, col, static_cast<int32_t>(i) + 1, g17(values[i]).c_str(), nullptr);
        longest = std::max(longest, static_cast<int32_t>(values.size()));
    }
    const auto groups = static_cast<int32_t>(table.size());
    // The label row shifts the values down by one, so the longest count is also the zero-based
    // last row. Three groups with at most 5 values give a1(2, 5), and the input is A1:C6.
    const std::string input = "A1:" + a1(groups - 1, longest);
    // The second setting is the grouping, 0 by columns and 1 by rows; the third says whether
    // labels are present.
    run_descriptive_statistics(grid, {input, 0, true, "L2"});
    ASSERT_EQ(grid.status_text, "Descriptive statistics written");
    EXPECT_EQ(at(), "L2");
    // The zero-based form of L2. The input fills columns from A, so it stays clear of the output
    // as long as the table has no more than 11 groups.
    const int32_t c0 = 11, r0 = 1;
    EXPECT_EQ(in(c0, r0), "") << "the corner stays empty";
    const char* labels[] = {"Mean", "Standard Error", "Median", "Mode", "Standard Deviation", "Sample Variance",
                            "Kurtosis", "Skewness", "Range", "Minimum", "Maximum", "Sum", "Count"};
    // The labels take the 13 rows under the heading, L3 to L15. The "expected" arrays of the
    // reference table must follow this same order, since both are indexed by s.
    for (int32_t s = 0; s < 13; ++s) EXPECT_EQ(in(c0, r0 + 1 + s), labels[s]);
    for (int32_t g = 0; g < groups; ++g) {
        EXPECT_EQ(in(c0 + 1 + g, r0), table[static_cast<size_t>(g)]["label"].get<std::string>());
        for (int32_t s = 0; s < 13; ++s)
            expect_value(c0 + 1 + g, r0 + 1 + s, table[static_cast<size_t>(g)]["expected"][static_cast<size_t>(s)],
                         table[static_cast<size_t>(g)]["label"].get<std::string>() + " " + labels[s]);
    }
}

TEST_F(AnalysisTools, DescriptiveStatisticsLayoutAndLabels) {
    // A1:C4 with labels: a text column beside two numeric ones, a formula whose value is text
    // counting as 0, and the default output one row below the input.
    set("A1", "Left");
    set("B1", "Words");
    set("A2", "1");
    set("A3", "=1/3");
    set("A4", "2");
    set("B2", "x");
    set("B3", "y");
    set("C2", "=\"t\"");
    set("C3", "4");
    // With no output given, the table starts in row 6: the input ends in row 4 and row 5 stays
    // free. Its heading is row 6 and the 13 statistics fill rows 7 to 19.
    run_descriptive_statistics(grid, {"A1:C4", 0, true, ""});
    ASSERT_EQ(grid.status_text, "Descriptive statistics written");
    EXPECT_EQ(in("A6"), "");
    EXPECT_EQ(in("B6"), "Left");
    EXPECT_EQ(in("C6"), "Words");
    EXPECT_EQ(in("D6"), "C") << "an empty label cell falls back to the column letters";
    EXPECT_EQ(in("A7"), "Mean");
    // The formula takes part with its value: (1 + 1/3 + 2) / 3 = 10/9.
    EXPECT_EQ(in("B7"), "1.111111111") << "ten significant digits";
    EXPECT_EQ(in("C7"), "") << "a column without numbers has its values emptied";
    // Row 19 is Count, which is emptied with the rest instead of showing 0.
    EXPECT_EQ(in("C19"), "");
    // C4 is truly empty and stays out of the count; with it the mean would be 4/3.
    EXPECT_EQ(in("D7"), "2") << "the text formula counts as 0: (0 + 4) / 2";
    // Mode is the fourth statistic, hence row 10.
    EXPECT_EQ(in("B10"), "#N/A") << "no repeated value, no mode";

    // Grouped by rows without labels: the group of row 5 of an input starting in column A reads A5.
    set("A5", "3");
    set("B5", "5");
    run_descriptive_statistics(grid, {"A4:B5", 1, false, "H1"});
    EXPECT_EQ(in("I1"), "A4");
    EXPECT_EQ(in("J1"), "A5");
    EXPECT_EQ(in("I2"), "2");
    EXPECT_EQ(in("J2"), "4");
}

TEST_F(AnalysisTools, RefusalsWriteNothingAndTakeNoUndoStep) {
    set("A1", "1");
    set("A2", "2");
    set("B1", "text");
    // The table is 14 rows deep, a heading and 13 statistics: from row 1048564 it would end in
    // 1048577, one past the sheet. Grouped by rows, A1:A2 gives two groups plus the name column,
    // and three columns do not fit from XFC, the last but one. The last case has no output, so its
    // default place would lie below the sheet's end.
    const struct {
        DescriptiveStatisticsSettings settings;
        const char* status;
    } cases[] = {
        {{"A1:", 0, false, ""}, "Invalid input range"},
        {{"$A$1:A2", 0, false, ""}, "Invalid input range"},
        {{"A1:A2", 0, false, "$D$1"}, "Invalid output range"},
        {{"A1:A2", 0, false, "D1:F5"}, "Invalid output range"},
        {{"B1:B2", 0, false, ""}, "No numeric data in the range"},
        // The table would pass the last row or the last column of the sheet.
        {{"A1:A2", 0, false, "D1048564"}, "Invalid output range"},
        {{"A1:A2", 1, false, "XFC1"}, "Invalid output range"},
        {{"A1048574:A1048576", 0, false, ""}, "Invalid output range"},
    };
    set("A1048575", "5");
    // Counted after A1048575 is filled. That cell gives the bottom-of-sheet case a number, so its
    // refusal concerns the output place and not missing data.
    const int32_t before = used_cells();
    for (const auto& c : cases) {
        // Cleared so that a message left by the previous case cannot satisfy this one.
        grid.set_status("");
        run_descriptive_statistics(grid, c.settings);
        EXPECT_EQ(grid.status_text, c.status) << c.settings.input << " -> " << c.settings.output;
        EXPECT_EQ(used_cells(), before);
        EXPECT_TRUE(grid.undo_stack.empty());
    }
    // The last anchor that still holds the table: Count lands on the sheet's last row.
    run_descriptive_statistics(grid, {"A1:A2", 0, false, "D1048563"});
    EXPECT_EQ(grid.status_text, "Descriptive statistics written");
    // 1048563 + 13 = 1048576, one row higher than the refused D1048564.
    EXPECT_EQ(in("D1048576"), "Count");
}

// ---- Regression ----

TEST_F(AnalysisTools, RegressionMatchesTheReferenceTable) {
    const nlohmann::json sets = reference("regression.json");
    ASSERT_TRUE(sets.is_array());
    for (size_t index = 0; index < sets.size(); ++index) {
        // Each set in its own columns: Y, then its X columns.
        const nlohmann::json& data = sets[index];
        // Sets lie ten columns apart. The part of the table checked below reaches column base + 5,
        // and the input takes k + 1 columns, so neighbouring sets keep apart while k is at most 9.
        const auto base = static_cast<int32_t>(index) * 10;
        const auto& y = data["y"];
        const auto& xs = data["x"];
        const auto k = static_cast<int32_t>(xs.size());
        kstv_sheet_set_cell(grid.sheet, base, 0, "Y", nullptr);
        for (int32_t j = 0; j < k; ++j)
            kstv_sheet_set_cell(grid.sheet, base + 1 + j, 0,
                                data["names"][static_cast<size_t>(j)].get<std::string>().c_str(), nullptr);
        for (size_t i = 0; i < y.size(); ++i) {
            kstv_sheet_set_cell(grid.sheet, base, static_cast<int32_t>(i) + 1, g17(y[i]).c_str(), nullptr);
            for (int32_t j = 0; j < k; ++j)
                kstv_sheet_set_cell(grid.sheet, base + 1 + j, static_cast<int32_t>(i) + 1,
                                    g17(xs[static_cast<size_t>(j)][i]).c_str(), nullptr);
        }
        // Row 0 holds the headings, so the number of observations is also the zero-based row of
        // the last one: five values occupy rows 1 to 5.
        const auto last = static_cast<int32_t>(y.size());
        const bool labels = k > 1;  // the small set reads its numbers without labels
        // With labels the ranges start at the heading row, without them at the first value; a
        // heading inside an unlabelled range would be read as data.
        const int32_t top = labels ? 0 : 1;
        run_regression(grid, {range_text(base, top, base, last), range_text(base + 1, top, base + k, last), labels, ""});
        ASSERT_EQ(grid.status_text, "Regression written");
        // One row stays free under the data. With five observations Y ends in sheet row 6 and the
        // table starts in row 8, which is r = 7. The offsets below count from this corner.
        const int32_t c = base, r = last + 2;  // below the Y range
        EXPECT_EQ(at(), a1(c, r));
        const nlohmann::json& e = data["expected"];
        EXPECT_EQ(in(c, r), "SUMMARY OUTPUT");
        EXPECT_EQ(in(c, r + 2), "Regression Statistics");
        expect_value(c + 1, r + 3, e["multiple_r"], "multiple R");
        expect_value(c + 1, r + 4, e["r_square"], "R square");
        expect_value(c + 1, r + 5, e["adjusted_r_square"], "adjusted R square");
        expect_value(c + 1, r + 6, e["standard_error"], "standard error");
        expect_value(c + 1, r + 7, e["observations"], "observations");
        EXPECT_EQ(in(c, r + 9), "ANOVA");
        EXPECT_EQ(in(c + 5, r + 10), "Significance F");
        // Degrees of freedom and sums of squares have three rows, while the mean squares are
        // checked for the first two and F and its significance for the first alone.
        for (int32_t row = 0; row < 3; ++row) {
            expect_value(c + 1, r + 11 + row, e["df"][static_cast<size_t>(row)], "df");
            expect_value(c + 2, r + 11 + row, e["ss"][static_cast<size_t>(row)], "SS");
        }
        expect_value(c + 3, r + 11, e["ms"][0], "MSR");
        expect_value(c + 3, r + 12, e["ms"][1], "MSE");
        expect_value(c + 4, r + 11, e["f"], "F");
        expect_value(c + 5, r + 11, e["significance_f"], "significance F");
        EXPECT_EQ(in(c, r + 16), "Intercept");
        // Runs to k inclusive, because entry 0 is the intercept; predictor j therefore takes its
        // name from index j - 1.
        for (int32_t j = 0; j <= k; ++j) {
            if (j > 0) {
                // For the set read without labels, the reference name has to equal the default the
                // tool writes, such as "X Variable 1".
                EXPECT_EQ(in(c, r + 16 + j), data["names"][static_cast<size_t>(j - 1)].get<std::string>());
            }
            const auto i = static_cast<size_t>(j);
            expect_value(c + 1, r + 16 + j, e["coefficients"][i], "coefficient");
            expect_value(c + 2, r + 16 + j, e["standard_errors"][i], "standard error");
            expect_value(c + 3, r + 16 + j, e["t_stats"][i], "t");
            expect_value(c + 4, r + 16 + j, e["p_values"][i], "p");
        }
    }
}

TEST_F(AnalysisTools, RegressionRowsAndRefusals) {
    // Y = 2, 4, 5, 4, 5 on X = 1..5 with a gap row that is dropped, and a shorter X range.
    const char* ys[] = {"2", "4", "5", "", "4", "5", "9"};
    const char* xs[] = {"1", "2", "3", "4", "4", "5"};
    // Row 4 has an X but no Y, and row 7 a Y but no X. What remains are the pairs (1,2), (2,4),
    // (3,5), (4,4) and (5,5).
    for (int32_t i = 0; i < 7; ++i) kstv_sheet_set_cell(grid.sheet, 1, i, ys[i], nullptr);
    for (int32_t i = 0; i < 6; ++i) kstv_sheet_set_cell(grid.sheet, 2, i, xs[i], nullptr);
    run_regression(grid, {"B1:B7", "C1:C6", false, "E1"});
    ASSERT_EQ(grid.status_text, "Regression written");
    // The table starts at E1, so the offsets of the reference test become sheet rows: observations
    // r + 7 is row 8, the intercept r + 16 is row 17 and R square r + 4 is row 5.
    EXPECT_EQ(in("F8"), "5") << "five complete rows";
    // The means are 3 and 4, the cross products sum to 6 and the squared X deviations to 10. The
    // slope is 6 / 10 = 0.6, the intercept 4 - 0.6 * 3 = 2.2, and R square 3.6 / 6 = 0.6.
    EXPECT_EQ(in("F17"), "2.2");
    EXPECT_EQ(in("F18"), "0.6");
    EXPECT_EQ(in("E18"), "X Variable 1");
    EXPECT_EQ(in("F5"), "0.6");
    EXPECT_EQ(in("E11"), "");

    // Too few rows in the ranges and too few complete pairs give different messages: B1:B2 has two
    // rows to begin with, B3:B5 has three and loses one to the gap. From E1048560 there are 17
    // rows left, but the slope line of a one-predictor table is the 18th.
    const struct {
        RegressionSettings settings;
        const char* status;
    } cases[] = {
        {{"B1:B7", "C1:", false, ""}, "Invalid input range"},
        {{"B1:B2", "C1:C2", false, ""}, "Not enough data for a regression"},
        {{"B3:B5", "C3:C5", false, ""}, "Not enough numeric data"},  // two complete rows, p = 2
        {{"B1:B7", "C1:D6", false, ""}, "Not enough numeric data"},  // D is empty
        {{"B1:B7", "C1:C6", false, "E1:E2"}, "Invalid output range"},
        {{"B1:B7", "C1:C6", false, "XFB1"}, "Invalid output range"},
        {{"B1:B7", "C1:C6", false, "E1048560"}, "Invalid output range"},
    };
    // The successful run above has already left its own step and cells, so the refusals are
    // measured against these counts and not against zero.
    const size_t undo = grid.undo_stack.size();
    const int32_t cells = used_cells();
    for (const auto& c : cases) {
        run_regression(grid, c.settings);
        EXPECT_EQ(grid.status_text, c.status) << c.settings.x_range << " " << c.settings.output;
        EXPECT_EQ(grid.undo_stack.size(), undo);
        EXPECT_EQ(used_cells(), cells);
    }
    // Identical X columns leave no unique fit.
    for (int32_t i = 0; i < 6; ++i) kstv_sheet_set_cell(grid.sheet, 3, i, xs[i], nullptr);
    // Five complete rows are enough for three coefficients, so this refusal comes from the equal
    // columns and not from a lack of data.
    run_regression(grid, {"B1:B6", "C1:D6", false, "H1"});
    EXPECT_EQ(grid.status_text, "Collinear predictors: no unique fit");
    EXPECT_EQ(in("H1"), "");
}

// ---- Goal seek ----

TEST_F(AnalysisTools, GoalSeekFindsTheRootAndUndoesInOneStep) {
    set("A1", "1");
    set("B1", "=A1*A1");
    // The settings are the formula cell, the wanted value and the changing cell. Starting from 1,
    // the search settles on the root 2 rather than -2.
    run_goal_seek(grid, {"B1", "4", "A1"});
    EXPECT_EQ(grid.status_text, "Solution found: A1 = 2");
    EXPECT_EQ(in("A1"), "2");
    // The search may try many values, but they leave one step, and undoing it brings back the
    // value from before the first trial.
    ASSERT_EQ(grid.undo_stack.size(), 1u);
    grid.undo();
    EXPECT_EQ(in("A1"), "1");

    // An empty changing cell starts from 0 with the bracket [-1, 1], then widens it.
    set("C1", "=D1+3");
    run_goal_seek(grid, {"C1", "10", "D1"});
    EXPECT_EQ(grid.status_text, "Solution found: D1 = 7");
    EXPECT_EQ(in("D1"), "7");
}

TEST_F(AnalysisTools, GoalSeekFailureRestoresTheFormula) {
    set("A1", "=2+3");
    set("B1", "=5");
    // B1 is a constant, so no value of A1 can bring it to 1. A1 must get its formula text back,
    // not the value 5 it had.
    run_goal_seek(grid, {"B1", "1", "A1"});
    EXPECT_EQ(grid.status_text, "Goal Seek did not find a solution");
    EXPECT_EQ(in("A1"), "=2+3");
    EXPECT_TRUE(grid.undo_stack.empty());
    // Goal Seek takes one plain cell: dollar signs, an inner space, a sheet prefix, a range and
    // empty text are all refused.
    for (const char* bad : {"$B$1", "B 1", "Sheet1!B1", "b1:b2", ""}) {
        grid.set_status("");
        run_goal_seek(grid, {bad, "1", "A1"});
        EXPECT_EQ(grid.status_text, "Invalid cell reference") << bad;
    }
}

// ---- Solver ----

TEST_F(AnalysisTools, SolverMinimisesAndReachesValues) {
    set("A1", "0");
    set("B1", "=(A1-3)^2");
    // The second setting is the goal: 0 maximises, 1 minimises, 2 aims at the value in the third,
    // which the other two leave empty. The square is smallest at A1 = 3, where it is 0.
    run_solver(grid, {"B1", 1, "", {"A1", "", ""}});
    EXPECT_EQ(grid.status_text, "Solver: solution found (objective = 0)");
    EXPECT_EQ(in("A1"), "3");

    set("C1", "=D1+1");
    set("D1", "=0*1");  // a formula gives way to a number on success
    // D1 + 1 = 10 needs D1 = 9.
    run_solver(grid, {"C1", 2, "10", {"D1", "", ""}});
    EXPECT_EQ(grid.status_text, "Solver: solution found (objective = 10)");
    EXPECT_EQ(in("D1"), "9");
}

TEST_F(AnalysisTools, SolverFailuresAndIgnoredCells) {
    set("A1", "=1+1");
    set("B1", "=A1*A1");
    const size_t undo = grid.undo_stack.size();
    // A square cannot reach -1, so the search has to give up and put the formula back.
    run_solver(grid, {"B1", 2, "-1", {"A1", "", ""}});
    EXPECT_EQ(grid.status_text, "Solver could not reach the target value");
    EXPECT_EQ(in("A1"), "=1+1");
    // Unlike a failed Goal Seek, a failed Solver run keeps the snapshot on the undo stack, so one
    // undo after it changes nothing visible.
    EXPECT_EQ(grid.undo_stack.size(), undo + 1) << "one snapshot of the unchanged state";

    // A range and a reference with dollar signs do not count as adjustable cells. They are skipped
    // without a message of their own, and with none left the run is refused.
    run_solver(grid, {"B1", 0, "", {"B3:B4", "$B$3", ""}});
    EXPECT_EQ(grid.status_text, "Provide at least one adjustable cell");
    run_solver(grid, {"$B$1", 0, "", {"A1", "", ""}});
    EXPECT_EQ(grid.status_text, "Invalid objective cell");

    // An objective that does not depend on the cell: no move is kept, the step halves away and
    // Max reports success with the objective unchanged.
    set("C1", "=7");
    set("D1", "1");
    run_solver(grid, {"C1", 0, "", {"D1", "", ""}});
    EXPECT_EQ(grid.status_text, "Solver: solution found (objective = 7)");
    EXPECT_EQ(in("D1"), "1");
}

// ---- Random numbers ----

TEST_F(AnalysisTools, RandomNumbersWithASeedRepeatThemselves) {
    // The settings are variables, observations, kind, the two parameters, the seed and the output.
    // Variables run across and observations down, so this fills A1:C40.
    run_random_numbers(grid, {"3", "40", 1, "5", "2", "42", "A1"});
    ASSERT_EQ(grid.status_text, "Random numbers generated");
    run_random_numbers(grid, {"3", "40", 1, "5", "2", "42", "E1"});
    for (int32_t r = 0; r < 40; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            ASSERT_FALSE(in(c, r).empty());
            // The second block starts in E, four columns to the right of A, and matches the first
            // cell by cell.
            EXPECT_EQ(in(c, r), in(c + 4, r));
        }
    // Zero-based row 40 is sheet row 41, the first one below the block.
    EXPECT_EQ(in(0, 40), "") << "40 rows only";
    EXPECT_EQ(in(3, 0), "") << "3 columns only";

    // Discrete 1..6: whole numbers written without a decimal point.
    go("H1");
    // An empty output means the current cell, which go() has set to H1. Missing a face in 200 fair
    // draws has a chance of about 9e-16, and the given seed makes the outcome repeatable.
    run_random_numbers(grid, {"2", "100", 3, "1", "6", "7", ""});
    std::set<std::string> seen;
    for (int32_t r = 0; r < 100; ++r)
        for (int32_t c = 7; c < 9; ++c) seen.insert(in(c, r));
    EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(at(), "H1");
}

TEST_F(AnalysisTools, RandomNumbersRefuseCountsAndOutputsPastTheSheet) {
    // The 20-digit count does not fit in 64 bits, so it must not wrap round to an acceptable
    // number. Ten rows from 1048570 would end in 1048579, and two variables from XFD need a column
    // past the last.
    const struct {
        RandomNumberSettings settings;
        const char* status;
    } cases[] = {
        {{"0", "10", 0, "0", "1", "", ""}, "Invalid variable or observation count"},
        {{"4097", "10", 0, "0", "1", "", ""}, "Invalid variable or observation count"},
        {{"abc", "10", 0, "0", "1", "", ""}, "Invalid variable or observation count"},
        {{"1", "100001", 0, "0", "1", "", ""}, "Invalid variable or observation count"},
        {{"1", "99999999999999999999", 0, "0", "1", "", ""}, "Invalid variable or observation count"},
        {{"1", "10", 0, "0", "1", "", "E1:E5"}, "Invalid output range"},
        {{"1", "10", 0, "0", "1", "", "A1048570"}, "Invalid output range"},
        {{"2", "10", 0, "0", "1", "", "XFD1"}, "Invalid output range"},
    };
    for (const auto& c : cases) {
        grid.set_status("");
        run_random_numbers(grid, c.settings);
        EXPECT_EQ(grid.status_text, c.status) << c.settings.variables << " " << c.settings.count << " " << c.settings.output;
        // The test fills no cells itself, so a refusal must leave the sheet at exactly zero.
        EXPECT_EQ(used_cells(), 0);
        EXPECT_TRUE(grid.undo_stack.empty());
    }
    // The block that ends on the last row is written; "1,5" is no number and keeps P1 at 0.
    run_random_numbers(grid, {"1", "10", 0, "1,5", "1", "3", "A1048567"});
    EXPECT_EQ(grid.status_text, "Random numbers generated");
    EXPECT_FALSE(in("A1048576").empty());
    const double v = std::atof(in("A1048567").c_str());
    // Reading "1,5" as 1.5, or as its leading 1, would put the draw at 1 or above; a value under 1
    // shows that P1 stayed 0.
    EXPECT_TRUE(v >= 0 && v < 1) << v;
}

// ---- Sampling ----

TEST_F(AnalysisTools, SamplingPeriodicRandomAndItsChecks) {
    // Puts 1 to 9 into A1:C3 row by row, the order in which the sampling reads them.
    for (int32_t i = 0; i < 9; ++i) kstv_sheet_set_cell(grid.sheet, i % 3, i / 3, std::to_string(i + 1).c_str(), nullptr);
    // The settings are input, labels, method (0 periodic, 1 random), the period or count, and the
    // output. Period 2 takes the 2nd, 4th, 6th and 8th value.
    run_sampling(grid, {"A1:C3", false, 0, "2", ""});
    ASSERT_EQ(grid.status_text, "Sample written");
    EXPECT_EQ(at(), "A5");
    // A9 is joined in to show that nothing follows the fourth value: it must add an empty string.
    EXPECT_EQ(in("A5") + in("A6") + in("A7") + in("A8") + in("A9"), "2468");

    run_sampling(grid, {"A1:C3", false, 0, "9", "E1"});
    // A period equal to the data size is the largest accepted and gives the last value alone; 10
    // is refused below.
    EXPECT_EQ(in("E1") + in("E2"), "9");
    run_sampling(grid, {"A1:C3", true, 0, "1", "F1"});
    // Without the first row the values 4 to 9 remain, and period 1 takes all six: F1 is 4, F6 is 9
    // and F7 is empty.
    EXPECT_EQ(in("F1") + in("F6") + in("F7"), "49") << "labels skip the first row only";

    // Thirty draws from nine values work because a value may be drawn again.
    run_sampling(grid, {"A1:C3", false, 1, "30", "G1"});
    std::set<std::string> drawn;
    for (int32_t r = 0; r < 30; ++r) drawn.insert(in(6, r));
    // A row left unwritten would enter the set as an empty string and fail the length check, so
    // this also shows that all 30 rows were filled.
    for (const std::string& v : drawn) EXPECT_TRUE(v.size() == 1 && v[0] >= '1' && v[0] <= '9') << v;

    // Twenty rows do not fit in the seven left from row 1048570. The count 99999999999 is beyond
    // 32 bits and must be refused as too long, not cut down to a smaller number.
    const struct {
        SamplingSettings settings;
        const char* status;
    } cases[] = {
        {{"A1:", false, 0, "2", ""}, "Invalid input range"},
        {{"A1:C3", false, 0, "0", ""}, "Invalid period / count"},
        {{"A1:C3", false, 0, "x", ""}, "Invalid period / count"},
        {{"H1:H3", false, 0, "2", ""}, "No numeric data in the range"},
        {{"A1:C3", false, 0, "10", ""}, "Period exceeds the data size"},
        {{"A1:C3", false, 0, "2", "E1:E5"}, "Invalid output range"},
        {{"A1:C3", false, 1, "20", "A1048570"}, "Invalid output range"},
        {{"A1:C3", false, 1, "99999999999", "J1"}, "Invalid output range"},
    };
    const int32_t cells = used_cells();
    const size_t undo = grid.undo_stack.size();
    for (const auto& c : cases) {
        run_sampling(grid, c.settings);
        EXPECT_EQ(grid.status_text, c.status) << c.settings.input << " " << c.settings.period << " " << c.settings.output;
        EXPECT_EQ(used_cells(), cells);
        EXPECT_EQ(grid.undo_stack.size(), undo);
    }
}

// ---- Formula builders ----

TEST_F(AnalysisTools, DatabaseFunctionGoesBelowTheSelection) {
    // A CellRect is first column, first row, last column, last row, here A1:D20. The formula goes
    // two rows under the selection in its first column, leaving row 21 free.
    run_database_function(grid, CellRect{0, 0, 3, 19}, {0, "A1:D20", "Sales", "F1:F2"});
    EXPECT_EQ(in("A22"), "=DSUM(A1:D20, \"Sales\", F1:F2)");
    EXPECT_EQ(grid.status_text, "=DSUM(A1:D20, \"Sales\", F1:F2)");
    EXPECT_EQ(at(), "A22");
    EXPECT_EQ(grid.undo_stack.size(), 1u);

    const struct {
        const char* field;
        const char* argument;
    } fields[] = {{"3", "3"}, {"\"Net\"", "\"Net\""}, {"-1", "\"-1\""}, {" ", "\" \""}, {"Q1 2024", "\"Q1 2024\""}};
    // A field made of digits stays a column number and one already in quotes is kept; other text
    // gets quotes, including "-1" and a single space.
    for (const auto& f : fields) {
        run_database_function(grid, CellRect{1, 1, 1, 1}, {9, "B2:C9", f.field, "E1:E2"});
        EXPECT_EQ(in("B4"), std::string("=DVAR(B2:C9, ") + f.argument + ", E1:E2)") << f.field;
    }
    // The last row of the sheet takes the formula when the selection ends there.
    run_database_function(grid, CellRect{0, 1048570, 0, 1048575}, {1, "A1:A2", "1", "B1:B2"});
    // Two rows down would be past the sheet, so the place is held at the last row, even though
    // that lies inside the selection.
    EXPECT_EQ(in("A1048576"), "=DAVERAGE(A1:A2, 1, B1:B2)");

    grid.set_status("");
    const size_t undo = grid.undo_stack.size();
    // The selection is F6, so a written formula would appear in F8. An empty field counts as
    // missing, unlike the single space accepted above.
    run_database_function(grid, CellRect{5, 5, 5, 5}, {0, "A1:D20", "", "F1:F2"});
    EXPECT_EQ(grid.status_text, "Missing arguments (database, field, criteria)");
    EXPECT_EQ(in("F8"), "");
    EXPECT_EQ(grid.undo_stack.size(), undo);
}

TEST_F(AnalysisTools, DynamicArrayGoesRightOfTheSelection) {
    // B2:C9. The formula goes to the selection's top row, two columns right of its last, so C
    // leads to E and D stays free.
    const CellRect b2c9{1, 1, 2, 8};
    const struct {
        DynamicArraySettings settings;
        const char* cell;
        const char* formula;
    } cases[] = {
        {{1, "B2:C9", "1,-1"}, "E2", "=SORT(B2:C9, 1,-1)"},
        {{1, "B2:C9", ""}, "E2", "=SORT(B2:C9)"},
        {{0, "B2:C9", "B2:B9>10"}, "E2", "=FILTER(B2:C9, B2:B9>10)"},
        {{2, "B2:C9", ""}, "E2", "=UNIQUE(B2:C9)"},
        {{3, "B2:C9", "C2:C9, -1"}, "E2", "=SORTBY(B2:C9, C2:C9, -1)"},
        {{4, "whatever", "5"}, "E2", "=SEQUENCE(5)"},
    };
    // The extra argument is passed on as typed, "1,-1" included, and is left out with its comma
    // when empty. SEQUENCE ignores the array setting.
    for (const auto& c : cases) {
        run_dynamic_array(grid, b2c9, c.settings);
        EXPECT_EQ(in(c.cell), c.formula);
        EXPECT_EQ(grid.status_text, c.formula);
    }
    const struct {
        DynamicArraySettings settings;
        const char* status;
    } missing[] = {
        {{0, "B2:C9", ""}, "FILTER needs array and condition"},
        {{1, "", "1"}, "SORT needs an array"},
        {{2, "", ""}, "UNIQUE needs an array"},
        {{3, "B2:C9", ""}, "SORTBY needs array and by-array"},
        {{4, "B2:C9", ""}, "SEQUENCE needs at least the row count"},
    };
    // E2 still holds the last formula of the loop above, so a refused call that wrote or cleared
    // anything there would show.
    const std::string before = in("E2");
    for (const auto& m : missing) {
        run_dynamic_array(grid, b2c9, m.settings);
        EXPECT_EQ(grid.status_text, m.status);
        EXPECT_EQ(in("E2"), before);
    }
    // A selection ending in the last column writes into that column.
    run_dynamic_array(grid, CellRect{16380, 0, 16383, 0}, {4, "", "2"});
    // Column 16383 is XFD, the last; two further would leave the sheet, so the place is held
    // there.
    EXPECT_EQ(in("XFD1"), "=SEQUENCE(2)");
}

// A protected sheet refuses every tool before anything is written, trial values included.
TEST_F(AnalysisTools, AProtectedSheetRefusesEveryTool) {
    set("A1", "1");
    set("A2", "2");
    set("A3", "4");
    set("B1", "=A1*A1");
    // Switched on after the cells are filled, so that the tools meet a sheet with data to work on.
    grid.sheet_protected = true;
    const std::function<void()> tools[] = {
        [&] { run_descriptive_statistics(grid, {"A1:A3", 0, false, ""}); },
        [&] { run_regression(grid, {"A1:A3", "A1:A3", false, ""}); },
        [&] { run_goal_seek(grid, {"B1", "4", "A1"}); },
        [&] { run_solver(grid, {"B1", 1, "", {"A1", "", ""}}); },
        [&] { run_random_numbers(grid, {"1", "3", 0, "0", "1", "1", "D1"}); },
        [&] { run_sampling(grid, {"A1:A3", false, 0, "1", ""}); },
        [&] { run_database_function(grid, CellRect{0, 0, 0, 2}, {0, "A1:A3", "1", "C1:C2"}); },
        [&] { run_dynamic_array(grid, CellRect{0, 0, 0, 2}, {4, "", "3"}); },
    };
    const int32_t cells = used_cells();
    for (const auto& tool : tools) {
        grid.set_status("");
        tool();
        EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
        EXPECT_EQ(used_cells(), cells);
        // A1 is the changing cell of Goal Seek and Solver. It is already in use, so a trial value
        // left in it would not alter the cell count and needs this check.
        EXPECT_EQ(in("A1"), "1");
        EXPECT_TRUE(grid.undo_stack.empty());
    }
}

}  // namespace
}  // namespace kestova::calc::test
