// Recalculation after repeated edits of one cell, which replays the order kept from the first:
// after every kind of change between the edits the sheet shows what a full recalculation gives.
#include <string>
#include <utility>
#include <vector>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_recalc_plan_cases {

// Drives a sheet through repeated edits of A1, the cell that a long chain in column A and every
// formula of column B depend on, and checks the text the cells show. Each test fills its sheet
// with build_chain first, then mixes the edits of A1 with other changes. Two tests also take a
// snapshot, force a full recalculation and take another. The two must be equal, so a cell left
// stale by the edits shows up even where no value is written out for it.
constexpr int kChain = 120;  // long enough for the order to be kept

std::string a(int row) { return "A" + std::to_string(row); }

// A1 =1, A(n) =A(n-1)+1, and B(n) =$A$1*n reading the start from every row.
void build_chain(TestSheet& s) {
    // With start s in A1, row n shows s+n-1 in column A and s*n in column B. The expected values
    // below follow from this: start 5 gives A120 = 124 and B120 = 600.
    s.set("A1", "=1");
    for (int r = 2; r <= kChain; ++r) s.set(a(r), "=" + a(r - 1) + "+1");
    for (int r = 1; r <= kChain; ++r) s.set("B" + std::to_string(r), "=$A$1*" + std::to_string(r));
}

// Collects the shown text row by row in a fixed column order, so equal positions in two snapshots
// mean the same cell. Column Z is included for the inputs some cases put there, C and D for added
// readers and spills.
std::vector<std::string> snapshot(TestSheet& s) {
    std::vector<std::string> out;
    for (int r = 1; r <= kChain + 4; ++r)
        for (const char* col : {"A", "B", "C", "D", "Z"}) out.push_back(s.display(col + std::to_string(r)));
    return out;
}

// The pairs are cell and input, applied in list order. Those in before go in after the chain is
// built, so they may replace chain cells.
struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before;  // set before the order is kept
    std::vector<std::pair<std::string, std::string>> between; // set between edits of A1
    std::string last_a1;                                      // the final edit of A1
    std::vector<std::pair<std::string, std::string>> expect;  // cell, display
};

TEST(SheetRecalcPlan, RepeatedEditsMatchAFullRecalculation) {
    // Worked example: with A50 as =A49*10 and start 2, A49 is 50, A50 is 500 and the remaining 70
    // steps give A120 = 570. In the blocked spill, A50 needs B50 for its second element, but
    // build_chain has already filled B50.
    const std::vector<Case> cases = {
        {"values only", {}, {}, "=5", {{"A120", "124"}, {"B120", "600"}}},
        {"a formula in the chain changed", {}, {{"A50", "=A49*10"}}, "=2", {{"A50", "500"}, {"A120", "570"}}},
        {"a chain cell turned to text", {}, {{"A50", "'x"}}, "=2", {{"A51", "#VALUE!"}, {"A120", "#VALUE!"}}},
        {"a cell read by the chain created later",
         {{"A60", "=A59+Z1"}},
         {{"Z1", "7"}},
         "=3",
         {{"A60", "68"}, {"A120", "128"}}},
        {"a number read by the chain changed",
         {{"Z2", "5"}, {"A60", "=A59+Z2"}},
         {{"Z2", "6"}},
         "=3",
         {{"A60", "67"}, {"A120", "127"}}},
        {"the start made into a cycle", {}, {}, "=A120", {{"A1", "#CYCLE!"}, {"A120", "#CYCLE!"}, {"B2", "#CYCLE!"}}},
        {"division by an empty cell", {{"A30", "=A29/Z3"}}, {}, "=2", {{"A30", "#DIV/0!"}, {"A120", "#DIV/0!"}}},
        {"longer arithmetic", {{"A40", "=A39*2+1-A39/4"}}, {}, "=2", {{"A40", "71"}, {"A41", "72"}}},
        {"functions in the chain",
         {{"A20", "=SUM(A19,1)"}, {"A70", "=IF(A69>0,A69+1,0)"}},
         {},
         "=-100",
         {{"A20", "-81"}, {"A70", "0"}, {"A71", "1"}}},
        {"the start turned to a number", {}, {{"A1", "4"}}, "6", {{"A120", "125"}, {"B3", "18"}}},
        {"a reader spilling", {{"C50", "=A49+{1,2}"}}, {}, "=2", {{"C50", "51"}, {"D50", "52"}}},
        {"a chain cell blocked from spilling", {{"A50", "={1,2}+A49"}}, {}, "=2", {{"A50", "#SPILL!"}, {"A51", "#SPILL!"}}},
        {"a reader added to the start", {}, {{"C1", "=A1+0.5"}}, "=2", {{"C1", "2.5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sheet for each case, so no cells or kept order carry over from the one before.
        TestSheet s;
        build_chain(s);
        for (const auto& [cell, text] : c.before) s.set(cell, text);
        s.set("A1", "=2");  // kept
        s.set("A1", "=3");  // replayed
        for (const auto& [cell, text] : c.between) s.set(cell, text);
        s.set("A1", "=9");
        // The call must return KSTV_OK even when the edit closes a cycle, as =A120 does; the error
        // appears only in the cells.
        ASSERT_EQ(s.set("A1", c.last_a1), KSTV_OK);
        // Must be taken before the full recalculation, which would otherwise hide stale cells.
        const std::vector<std::string> shown = snapshot(s);
        ASSERT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);
        EXPECT_EQ(shown, snapshot(s));
        // Checks fixed values too, since the comparison alone would pass if both ways of
        // calculating were wrong alike.
        for (const auto& [cell, want] : c.expect) EXPECT_EQ(s.display(cell), want) << cell;
    }
}

TEST(SheetRecalcPlan, RowEditsBetweenEditsAreFollowed) {
    TestSheet s;
    build_chain(s);
    s.set("A1", "=2");
    s.set("A1", "=3");
    // The row index counts from 0, so 10 is row 11. The old A120 moves to A122 and still shows
    // start+119, here 123.
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 10, 2), KSTV_OK);  // A11 and A12 are now empty
    s.set("A1", "=4");
    EXPECT_EQ(s.display("A122"), "123");
    ASSERT_EQ(kstv_sheet_delete_rows(s.h, 10, 2), KSTV_OK);
    s.set("A1", "=5");
    s.set("A1", "=6");
    EXPECT_EQ(s.display("A120"), "125");
    EXPECT_EQ(s.display("B120"), "720");
}

TEST(SheetRecalcPlan, CycleBelowTheStartIsKeptAndLeft) {
    TestSheet s;
    build_chain(s);
    s.set("A60", "=A59+A61");  // A60 and A61 read each other
    for (const char* start : {"=2", "=3", "=4"}) {
        s.set("A1", start);
        // A59 lies above the cycle and must keep following the start: start+58, so 60, 61 and 62.
        // The character after the equals sign picks the value.
        EXPECT_EQ(s.display("A59"), start[1] == '2' ? "60" : start[1] == '3' ? "61" : "62");
        EXPECT_EQ(s.display("A60"), "#CYCLE!");
        EXPECT_EQ(s.display("A120"), "#CYCLE!");
    }
    // A constant in A61 breaks the cycle. With start 1, A59 is 59 and A60 is 59+1 = 60, while A62
    // restarts from A61 and shows 2.
    s.set("A61", "1");
    s.set("A1", "=1");
    EXPECT_EQ(s.display("A60"), "60");
    EXPECT_EQ(s.display("A62"), "2");
}

TEST(SheetRecalcPlan, StartFormulasReadingCellsFollowEveryEdit) {
    // A1's formula is replaced by ones reading the same cell, then another cell, a range and a cycle.
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"=Z5*2", "127"},       {"=Z5*3", "131"}, {"=Z5*4", "135"},     {"=Z6*2", "259"}, {"=Z6*3", "329"},
        {"=SUM(Z5:Z6)", "193"}, {"=SUM(Z5:Z6)+1", "194"},                 {"=A120", "#CYCLE!"}, {"=Z5", "123"},
    };
    TestSheet s;
    build_chain(s);
    s.set("Z5", "4");
    s.set("Z6", "70");
    // A120 is the value of A1 plus 119: =Z5*2 gives 8+119 = 127, and =SUM(Z5:Z6) gives 74+119 =
    // 193. The last edit leaves the cycle again, so the chain must recover from #CYCLE!.
    for (const auto& [formula, a120] : edits) {
        SCOPED_TRACE(formula);
        s.set("A1", formula);
        EXPECT_EQ(s.display("A120"), a120);
        const std::vector<std::string> shown = snapshot(s);
        ASSERT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);
        EXPECT_EQ(shown, snapshot(s));
    }
}

TEST(SheetRecalcPlan, ReadersOnOtherSheetsFollowEveryEdit) {
    TestSheet first("PlanFirst");
    TestSheet second("PlanSecond");
    build_chain(first);
    // Reads the far end of the chain, so each edit has to pass through all of it before reaching
    // the other sheet: start 2 gives (2+119)*2 = 242.
    second.set("A1", "=PlanFirst!A120*2");
    for (int start = 2; start <= 5; ++start) {
        first.set("A1", "=" + std::to_string(start));
        EXPECT_EQ(second.display("A1"), std::to_string((start + 119) * 2));
    }
}

}  // namespace sheet_recalc_plan_cases
}  // namespace kestova::compute::testing
