// The data tools on a grid without a window: sorting, Remove Duplicates, the Advanced Filter and
// Text to Columns after their forms, PivotTable computation and layout, Auto Outline, the
// AutoFilter's column profile, AutoComplete and the validation reaction of a committed entry.
#include <algorithm>

#include "autofilter_profile.hpp"
#include "data_grid.hpp"
#include "file_commands.hpp"
#include "sort_keys.hpp"

namespace kestova::calc::test {
namespace {

using Column = std::vector<std::string>;

class DataTools : public DataGrid {};

// ---- Sorting ----

TEST_F(DataTools, QuickSortPutsEmptyCellsBetweenNumbersAndTexts) {
    rows("A1", {{"3"}, {"b"}, {""}, {"1"}, {"A"}});
    select("A1", "A5");
    grid.dispatch("dat.sortasc");
    EXPECT_EQ(down("A1", 5), (Column{"1", "3", "", "A", "b"}));
    grid.dispatch("dat.sortdesc");
    EXPECT_EQ(down("A1", 5), (Column{"b", "A", "", "3", "1"}));
    grid.undo();
    EXPECT_EQ(down("A1", 5), (Column{"1", "3", "", "A", "b"}));
}

TEST_F(DataTools, DialogSortPutsEmptyCellsLastBothWays) {
    rows("A1", {{"3"}, {"b"}, {""}, {"1"}, {"A"}});
    select("A1", "A5");
    grid.sort_by_levels({SortLevel{0, false}}, false);
    EXPECT_EQ(down("A1", 5), (Column{"1", "3", "A", "b", ""}));
    grid.sort_by_levels({SortLevel{0, true}}, false);
    EXPECT_EQ(down("A1", 5), (Column{"b", "A", "3", "1", ""}));
    // With headers the first row stays.
    rows("A1", {{"3"}, {"b"}, {""}, {"1"}, {"A"}});
    grid.sort_by_levels({SortLevel{0, false}}, true);
    EXPECT_EQ(down("A1", 5), (Column{"3", "1", "A", "b", ""}));
}

TEST_F(DataTools, SortKeysOnTheBlocksFirstColumnAndMovesWholeRows) {
    rows("B2", {{"3", "c", "=B2"}, {"1", "a", "x"}, {"2", "b", "y"}});
    select("D2", "B4");  // the active cell in the last column: the key is still column B
    grid.sort_by_column(false);
    EXPECT_EQ(down("B2", 3), (Column{"1", "2", "3"}));
    EXPECT_EQ(down("C2", 3), (Column{"a", "b", "c"}));
    EXPECT_EQ(in("D4"), "=B2");  // formula texts move unchanged
}

TEST_F(DataTools, SortLevelsBreakTiesAndKeepEqualRowsInOrder) {
    rows("A1", {{"x", "2", "first"}, {"y", "1", "second"}, {"x", "1", "third"}, {"x", "2", "fourth"}});
    select("A1", "C4");
    grid.sort_by_levels({SortLevel{0, false}, SortLevel{1, true}}, false);
    EXPECT_EQ(down("C1", 4), (Column{"first", "fourth", "third", "second"}));
}

TEST_F(DataTools, FormulasSortByTheirValueAndNumbersBeforeTexts) {
    rows("A1", {{"5"}, {"=2*1"}, {"=\"zz\""}, {"apple"}});
    select("A1", "A4");
    grid.sort_by_column(false);
    // A formula counts as a number by the value the engine reports (0 for a text result).
    EXPECT_EQ(down("A1", 4), (Column{"=\"zz\"", "=2*1", "5", "apple"}));
}

TEST_F(DataTools, WhatSortsNothing) {
    rows("A1", {{"3"}, {"1"}, {"2"}});
    go("A2");
    grid.sort_by_column(false);  // a single cell, even inside a filled table
    EXPECT_EQ(down("A1", 3), (Column{"3", "1", "2"}));
    EXPECT_TRUE(grid.undo_stack.empty());
    select("A1", "A2");
    grid.sort_by_levels({SortLevel{0, false}}, true);  // headers and one data row
    EXPECT_EQ(down("A1", 3), (Column{"3", "1", "2"}));
    select("A1", "A3");
    grid.sort_by_levels({SortLevel{0, false}}, true);
    EXPECT_EQ(down("A1", 3), (Column{"3", "1", "2"}));
    grid.sheet_protected = true;  // a protected sheet is refused
    grid.sort_by_column(true);
    EXPECT_EQ(down("A1", 3), (Column{"3", "1", "2"}));
}

TEST_F(DataTools, AMergeReachingOutsideWidensTheBlock) {
    rows("A1", {{"3", "c"}, {"1", "a"}, {"2", "b"}});
    grid.merges[cell_key(1, 1)] = MergeRange{1, 1, 1, 2};  // B2:B3
    select("A1", "B2");
    grid.sort_by_column(false);
    EXPECT_EQ(down("A1", 3), (Column{"1", "2", "3"}));
}

TEST_F(DataTools, WholeColumnSortReadsOnlyTheUsedRows) {
    rows("A1", {{"b"}, {"a"}, {"2"}});
    select("A1", "A1048576");
    grid.sort_by_column(false);
    EXPECT_EQ(down("A1", 4), (Column{"2", "a", "b", ""}));
}

// ---- Remove Duplicates ----

TEST_F(DataTools, RemoveDuplicatesPacksTheKeptRowsUpward) {
    rows("A1", {{"a", "1"}, {"b", "1"}, {"a", "1"}, {"A", "1"}, {"", ""}, {"", ""}, {"=A1", "x"}, {"=A1", "x"}});
    rows("C2", {{"outside"}, {"stays"}});  // C1 is empty: column C is not part of the table
    select("A1", "B8");
    grid.dispatch("dat.dedup");
    EXPECT_EQ(grid.status_text, "Duplicates removed: 3 (keys A:B, rows A:B)");  // one "a", one empty row, one "=A1"
    EXPECT_EQ(down("A1", 8), (Column{"a", "b", "A", "", "=A1", "", "", ""}));
    EXPECT_EQ(down("C2", 2), (Column{"outside", "stays"}));
    grid.undo();
    EXPECT_EQ(in("A3"), "a");
    select("A1", "A2");
    grid.remove_duplicates();
    EXPECT_EQ(grid.status_text, "No duplicates");
}

// The selected columns are the keys, and whole rows of the table around them move: the table
// reaches left and right while the selection's first row is filled.
TEST_F(DataTools, RemoveDuplicatesMovesWholeRowsOfTheTable) {
    const std::vector<std::vector<std::string>> table = {
        {"id", "region", "product", "qty"}, {"1", "N", "pen", "5"}, {"2", "S", "ink", "3"},
        {"3", "N", "pen", "9"},             {"4", "N", "ink", "1"}, {"5", "S", "ink", "2"}};
    const struct {
        const char* from;
        const char* to;
        const char* status;
        std::vector<std::string> ids;  // column A afterwards, six rows
    } cases[] = {
        {"B1", "C6", "Duplicates removed: 2 (keys B:C, rows A:D)", {"id", "1", "2", "4", "", ""}},
        {"C1", "C6", "Duplicates removed: 3 (keys C:C, rows A:D)", {"id", "1", "2", "", "", ""}},
        {"B2", "B6", "Duplicates removed: 3 (keys B:B, rows A:D)", {"id", "1", "2", "", "", ""}},
        {"A1", "D6", "No duplicates", {"id", "1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ":" + c.to);
        clear_sheet();
        rows("A1", table);
        rows("F1", {{"note"}, {"n1"}, {"n2"}});  // beyond the empty E: not part of the table
        select(c.from, c.to);
        grid.remove_duplicates();
        EXPECT_EQ(grid.status_text, c.status);
        EXPECT_EQ(down("A1", 6), c.ids);
        // Every row is a row of the input, whole.
        for (int32_t r = 0; r < 6; ++r) {
            const std::string id = grid.cell_input(0, r);
            if (id.empty()) {
                EXPECT_EQ(grid.cell_input(3, r), "");
                continue;
            }
            const auto& source = id == "id" ? table[0] : table[static_cast<size_t>(std::stoi(id))];
            for (int32_t col = 0; col < 4; ++col) EXPECT_EQ(grid.cell_input(col, r), source[static_cast<size_t>(col)]) << r;
        }
        EXPECT_EQ(down("F1", 3), (Column{"note", "n1", "n2"}));
    }
}

TEST_F(DataTools, RemoveDuplicatesOverWholeColumns) {
    rows("A1", {{"x"}, {"y"}, {"x"}});
    select("A1", "B1048576");
    grid.remove_duplicates();
    // "x" once, and every empty row after the first empty one.
    EXPECT_EQ(grid.status_text, "Duplicates removed: " + std::to_string(1 + (1048576 - 3 - 1)) + " (keys A:B, rows A:B)");
    EXPECT_EQ(down("A1", 3), (Column{"x", "y", ""}));
    // Empty keys are equal keys, also in a key column past the used range beside a table whose
    // other columns hold data.
    clear_sheet();
    rows("A1", {{"a", "k"}, {"b", ""}, {"c", ""}});
    select("C1", "C1048576");
    grid.remove_duplicates();
    EXPECT_EQ(grid.status_text, "Duplicates removed: " + std::to_string(1048576 - 1) + " (keys C:C, rows A:C)");
    EXPECT_EQ(down("A1", 3), (Column{"a", "", ""}));
    EXPECT_EQ(in("B1"), "k");
}

// ---- Advanced Filter (after its form) ----

class Filters : public DataTools {
protected:
    void SetUp() override {
        DataTools::SetUp();
        rows("A1", {{"Region", "Sales"}, {"East", "150"}, {"East", "50"}, {"West", "10"}, {"North", "500"}, {"West", "900"}});
    }
    std::vector<int32_t> hidden_rows() const {
        std::vector<int32_t> out;
        for (int32_t r = 1; r <= 8; ++r)
            if (hidden(r)) out.push_back(r);
        return out;
    }
};

TEST_F(Filters, CriteriaRowsAreOrAndTheirColumnsAnd) {
    rows("E1", {{"region", "Sales"}, {"East", ">100"}, {"West", ""}});
    grid.run_advanced_filter("A1:B6", "E1:F3", "", false);
    EXPECT_EQ(grid.status_text, "Advanced Filter applied");
    EXPECT_EQ(hidden_rows(), (std::vector<int32_t>{3, 5}));  // East 50 and North
    // Headers only: nothing matches.
    grid.run_advanced_filter("A1:B6", "E1:F1", "", false);
    EXPECT_EQ(hidden_rows(), (std::vector<int32_t>{2, 3, 4, 5, 6}));
    // No header names a list column: every row passes.
    rows("H1", {{"Amount"}, {">1"}});
    grid.run_advanced_filter("A1:B6", "H1:H2", "", false);
    EXPECT_TRUE(hidden_rows().empty());
    EXPECT_TRUE(grid.filter_active);
    grid.dispatch("dat.filter");  // shows every row again
    EXPECT_FALSE(grid.filter_active);
}

TEST_F(Filters, InPlaceFilterReplacesTheAutoFilter) {
    select("A1", "B6");
    grid.toggle_autofilter();
    grid.autofilter_criteria[0].kind = 2;
    grid.autofilter_criteria[0].text = "North";
    grid.run_advanced_filter("A1:B6", "", "", false);
    EXPECT_FALSE(grid.autofilter_on);
    EXPECT_TRUE(grid.autofilter_criteria.empty());
    EXPECT_TRUE(hidden_rows().empty());
}

TEST_F(Filters, UniqueRecordsComparesShownTexts) {
    rows("A7", {{"East", "150.0001"}});
    grid.number_formats[cell_key(1, 6)] = kFormatNumber;  // shows 150.00
    grid.number_formats[cell_key(1, 1)] = kFormatNumber;
    grid.run_advanced_filter("A1:B7", "", "", true);
    EXPECT_EQ(hidden_rows(), (std::vector<int32_t>{7}));
}

TEST_F(Filters, CopyToWritesHeaderAndPassingRows) {
    rows("E1", {{"Sales"}, {">100"}});
    grid.run_advanced_filter("A1:B6", "E1:E2", "H1", false);
    EXPECT_EQ(grid.status_text, "Advanced Filter: copied");
    EXPECT_EQ(down("H1", 5), (Column{"Region", "East", "North", "West", ""}));
    EXPECT_EQ(down("I1", 4), (Column{"Sales", "150", "500", "900"}));
    EXPECT_TRUE(hidden_rows().empty());
    grid.undo();
    EXPECT_EQ(in("H1"), "");
}

TEST_F(Filters, CopyOntoTheListCopiesTheRowsAsTheyWere) {
    rows("E1", {{"Sales"}, {">20"}});
    // The destination starts one row below the list's top: writing row by row while reading
    // would copy rows already overwritten.
    grid.run_advanced_filter("A1:B6", "E1:E2", "A2", false);
    EXPECT_EQ(down("A2", 5), (Column{"Region", "East", "East", "North", "West"}));
    EXPECT_EQ(down("B2", 5), (Column{"Sales", "150", "50", "500", "900"}));
}

TEST_F(Filters, RefusedTextsChangeNothing) {
    const struct {
        const char* list;
        const char* criteria;
        const char* copy;
        const char* status;
    } cases[] = {
        {"$A$1:$B$6", "", "", "Invalid list range"},
        {"A1:", "", "", "Invalid list range"},
        {"", "", "", "Invalid list range"},
        {"A1:B6", "E1:", "", "Invalid criteria range"},
        {"A1:B6", "Sheet2!E1", "", "Invalid criteria range"},
        {"A1:B6", "", "$E$1", "Invalid copy-to"},
        {"A1:B6", "", "Sheet2!E1", "Invalid copy-to"},
        {"A1:B6", "", "E1:G5", "Invalid copy-to"},
        {"A1:B6", "", "XFE1", "Invalid copy-to"},
    };
    for (const auto& c : cases) {
        grid.run_advanced_filter(c.list, c.criteria, c.copy, false);
        EXPECT_EQ(grid.status_text, c.status) << c.list << " | " << c.criteria << " | " << c.copy;
        EXPECT_FALSE(grid.filter_active);
        EXPECT_TRUE(grid.undo_stack.empty());
        EXPECT_EQ(in("E1"), "");
    }
}

// ---- Text to Columns (after its form) ----

// Answers Calc's yes-or-no questions for a test and keeps what they asked.
class Questions {
public:
    explicit Questions(bool answer) : saved_(file_commands().ask_yes_no) {
        state() = {answer, {}};
        file_commands().ask_yes_no = [](CellGrid&, const std::string& question) {
            state().asked.push_back(question);
            return state().answer;
        };
    }
    ~Questions() { file_commands().ask_yes_no = saved_; }
    Questions(const Questions&) = delete;
    Questions& operator=(const Questions&) = delete;
    const std::vector<std::string>& asked() const { return state().asked; }

private:
    struct State {
        bool answer = false;
        std::vector<std::string> asked;
    };
    static State& state() {
        static State s;
        return s;
    }
    bool (*saved_)(CellGrid&, const std::string&);
};

TEST_F(DataTools, TextToColumnsWritesPiecesAcross) {
    rows("A1", {{"a,,b", "old", "old", "keep"}, {"", "x"}, {"one", "two"}});
    DelimiterSet comma{};
    comma[','] = true;
    select("A1", "A3");
    const Questions yes(true);
    grid.run_text_to_columns(false, comma, false, {});
    EXPECT_EQ(yes.asked(), (Column{"Replace the contents of B1:C1?"}));
    EXPECT_EQ(down("A1", 1), (Column{"a"}));
    EXPECT_EQ(in("B1"), "");  // an empty piece clears its cell
    EXPECT_EQ(in("C1"), "b");
    EXPECT_EQ(in("D1"), "keep");  // right of the last piece: unchanged
    EXPECT_EQ(in("B2"), "x");
    EXPECT_EQ(in("B3"), "two");
    grid.undo();
    EXPECT_EQ(in("A1"), "a,,b");
    grid.run_text_to_columns(false, DelimiterSet{}, true, {});
    EXPECT_EQ(grid.status_text, "No delimiters");
    grid.run_text_to_columns(true, comma, true, {});
    EXPECT_EQ(grid.status_text, "No break positions");
    EXPECT_EQ(in("A1"), "a,,b");
    grid.run_text_to_columns(true, comma, true, {2});
    EXPECT_EQ(in("A1"), "a,");
    EXPECT_EQ(in("B1"), ",b");
}

// Pieces that would land on cells with contents are written only when the user says yes; empty
// neighbours ask nothing.
TEST_F(DataTools, TextToColumnsAsksBeforeReplacingContents) {
    DelimiterSet comma{};
    comma[','] = true;
    const struct {
        std::vector<std::vector<std::string>> cells;  // from A1
        const char* question;                         // "" when none is asked
    } cases[] = {
        {{{"2023,North,,12"}, {"2023,South,7,12"}}, ""},
        {{{"x,y,w", "", "z"}, {"p,q,r,s"}}, "Replace the contents of C1?"},
        {{{"a,b", "old"}, {"c"}, {"d,e,f,g", "", "", "old"}}, "Replace the contents of B1:D3?"},
        {{{"a", "keep"}}, ""},  // one piece: the neighbour gets nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells[0][0]);
        clear_sheet();
        rows("A1", c.cells);
        select("A1", ("A" + std::to_string(c.cells.size())).c_str());
        const size_t undo_before = grid.undo_stack.size();
        const Questions no(false);
        grid.run_text_to_columns(false, comma, false, {});
        EXPECT_EQ(no.asked(), *c.question ? Column{c.question} : Column{});
        // No: nothing written and no undo step; without a question the pieces are written.
        EXPECT_EQ(grid.undo_stack.size(), undo_before + (*c.question ? 0 : 1));
        if (!*c.question) continue;
        for (size_t r = 0; r < c.cells.size(); ++r)
            for (size_t k = 0; k < c.cells[r].size(); ++k)
                EXPECT_EQ(grid.cell_input(static_cast<int32_t>(k), static_cast<int32_t>(r)), c.cells[r][k]);
    }
    // An empty field between two commas is a piece of its own.
    clear_sheet();
    rows("A1", {{"2023,North,,12"}, {"2023,South,7,12"}});
    select("A1", "A2");
    grid.run_text_to_columns(false, comma, false, {});
    EXPECT_EQ(in("A1"), "2023");
    EXPECT_EQ(in("B1"), "North");
    EXPECT_EQ(in("C1"), "");
    EXPECT_EQ(in("D1"), "12");
    EXPECT_EQ(in("C2"), "7");
}

TEST_F(DataTools, TextToColumnsStopsAtTheLastColumn) {
    rows("XFC1", {{"a,b,c"}});
    DelimiterSet comma{};
    comma[','] = true;
    go("XFC1");
    grid.run_text_to_columns(false, comma, true, {});
    EXPECT_EQ(in("XFC1"), "a");
    EXPECT_EQ(in("XFD1"), "b");
}

// ---- PivotTables: computation and layout ----

class Pivots : public DataTools {
protected:
    void SetUp() override {
        DataTools::SetUp();
        rows("A1", {{"Region", "Item", "Sales"}, {"North", "Pen", "5"}, {"South", "Pen", "3"}, {"North", "Ink", "2"}, {"North", "Pen", "1"}});
    }
};

TEST_F(Pivots, RowsAndColumnsWithTotals) {
    PivotResult p;
    ASSERT_TRUE(grid.build_pivot(0, 0, 2, 4, 0, 1, 2, 0, p));
    EXPECT_EQ(p.row_keys, (Column{"North", "South"}));
    EXPECT_EQ(p.col_keys, (Column{"Pen", "Ink"}));
    EXPECT_EQ(p.values, (std::vector<std::vector<double>>{{6, 2}, {3, 0}}));
    EXPECT_EQ(p.row_totals, (std::vector<double>{8, 3}));
    EXPECT_EQ(p.col_totals, (std::vector<double>{9, 2}));
    EXPECT_EQ(p.grand_total, 11);
    int32_t rows_written = 0, cols_written = 0;
    grid.emit_pivot(4, 0, p, false, &rows_written, &cols_written);
    EXPECT_EQ(rows_written, 4);
    EXPECT_EQ(cols_written, 4);
    EXPECT_EQ(down("E1", 4), (Column{"Region", "North", "South", "Grand Total"}));
    EXPECT_EQ(down("F1", 4), (Column{"Pen", "6", "3", "9"}));
    EXPECT_EQ(down("G1", 4), (Column{"Ink", "2", "0", "2"}));
    EXPECT_EQ(down("H1", 4), (Column{"Grand Total", "8", "3", "11"}));
}

TEST_F(Pivots, AggregationsAndTextValues) {
    rows("C6", {{"n/a"}});
    rows("A6", {{"West", "Pen"}});
    const struct {
        int32_t aggregation;
        std::vector<double> values;  // North, South (and West for Count)
    } cases[] = {{0, {8, 3}}, {1, {3, 1, 1}}, {2, {8.0 / 3, 3}}, {3, {5, 3}}, {4, {1, 3}}};
    for (const auto& c : cases) {
        PivotResult p;
        ASSERT_TRUE(grid.build_pivot(0, 0, 2, 5, 0, -1, 2, c.aggregation, p));
        // Text values count with Count only; a key met only on such rows is absent otherwise.
        ASSERT_EQ(p.row_keys.size(), c.values.size()) << c.aggregation;
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_DOUBLE_EQ(p.values[i][0], c.values[i]) << c.aggregation;
    }
}

TEST_F(Pivots, KeysAreDisplayTextsAndLabelsNeverFormulas) {
    rows("A6", {{"-5", "Pen", "4"}, {"=\"=x\"", "Ink", "1"}});
    PivotResult p;
    ASSERT_TRUE(grid.build_pivot(0, 0, 2, 6, 0, -1, 2, 0, p));
    p.caption = "Sum of Sales";
    int32_t rows_written = 0, cols_written = 0;
    grid.emit_pivot(5, 0, p, false, &rows_written, &cols_written);
    EXPECT_EQ(cols_written, 2);
    EXPECT_EQ(in("G1"), "Sum of Sales");
    EXPECT_EQ(in("F4"), "'-5");  // arrives as text
    EXPECT_EQ(kstv_sheet_cell_kind(grid.sheet, 5, 3), 2);
    EXPECT_EQ(in("F5"), "'=x");
    EXPECT_EQ(in("F6"), "Grand Total");
    EXPECT_EQ(in("G6"), "16");
    // No contributing row: nothing to build.
    EXPECT_FALSE(grid.build_pivot(0, 0, 2, 0, 0, -1, 2, 0, p));
}

// ---- Auto Outline ----

TEST_F(DataTools, AutoOutlineGroupsTheRowsAboveEachTotal) {
    rows("A1", {{"Item", "Amount"}, {"a", "1"}, {"b", "2"}, {"c", "3"}, {"", "=SUM(B2:B4)"}, {"", ""},
                {"d", "4"}, {"e", "5"}, {"f", "6"}, {"", "=sumif(B7:B9,\">4\")"}, {"", "=A1+A2"}, {"", "=COUNTA(B1:B2)"}});
    go("A1");  // a single cell: the used range
    grid.dispatch("dat.autooutline");
    EXPECT_EQ(grid.status_text, "Auto Outline: 3 groups");
    ASSERT_EQ(grid.row_groups.size(), 3u);
    // The header above the first rows belongs to the first group; the row after a total, =A1+A2,
    // opens a run that the COUNTA row closes.
    EXPECT_EQ(grid.row_groups[0].first, 0);
    EXPECT_EQ(grid.row_groups[0].last, 3);
    EXPECT_EQ(grid.row_groups[1].first, 6);
    EXPECT_EQ(grid.row_groups[1].last, 8);
    EXPECT_EQ(grid.row_groups[2].first, 10);
    EXPECT_EQ(grid.row_groups[2].last, 10);
    grid.clear_outline();
    EXPECT_EQ(grid.status_text, "Outline cleared");
    grid.clear_outline();
    EXPECT_EQ(grid.status_text, "No outline to clear");
    grid.col_groups.push_back({1, 2, 1, false});
    grid.clear_outline();
    EXPECT_EQ(grid.status_text, "Outline cleared");
}

TEST_F(DataTools, AutoOutlineMessages) {
    grid.auto_outline();
    EXPECT_EQ(grid.status_text, "Nothing to outline");
    rows("A1", {{"a"}, {"Total"}, {"=1+1"}});
    grid.auto_outline();
    EXPECT_EQ(grid.status_text, "No summary rows to group");
    EXPECT_TRUE(grid.undo_stack.empty());
}

TEST_F(DataTools, AutoOutlineSkipsARowRightAfterAnotherTotal) {
    rows("A1", {{"1"}, {"=SUM(A1)"}, {"=MAX(A1)"}, {"2"}, {"=SUBTOTAL(9,A4)"}});
    select("A1", "A5");
    grid.auto_outline();
    ASSERT_EQ(grid.row_groups.size(), 2u);
    EXPECT_EQ(grid.row_groups[1].first, 3);
    EXPECT_EQ(grid.row_groups[1].last, 3);
}

// ---- AutoFilter column profile ----

TEST_F(DataTools, ColumnKindsFromTheirCells) {
    const struct {
        int32_t numbers, texts, format;
        bool number, date;
    } cases[] = {
        {7, 3, 0, true, false},
        {5, 6, 0, false, false},
        {6, 0, kFormatDate, true, true},
        {6, 0, kFormatDayMonth, true, false},
    };
    for (const auto& c : cases) {
        clear_sheet();
        grid.number_formats.clear();
        int32_t r = 1;
        for (int32_t i = 0; i < c.numbers; ++i, ++r) {
            kstv_sheet_set_cell(grid.sheet, 0, r, std::to_string(45000 + i).c_str(), nullptr);
            if (c.format != 0) grid.number_formats[cell_key(0, r)] = c.format;
        }
        for (int32_t i = 0; i < c.texts; ++i, ++r) kstv_sheet_set_cell(grid.sheet, 0, r, ("t" + std::to_string(i)).c_str(), nullptr);
        grid.autofilter_range = FilterRange{0, 0, 0, r - 1};
        const AutoFilterProfile p = grid.autofilter_profile(0);
        EXPECT_EQ(p.number_column(), c.number) << c.numbers << " " << c.texts;
        EXPECT_EQ(p.date_column(), c.date) << c.numbers << " " << c.texts;
    }
}

TEST_F(DataTools, ProfileListsSixtyValuesInOrderAndBlanksOnce) {
    for (int32_t r = 1; r <= 100; ++r) kstv_sheet_set_cell(grid.sheet, 0, r, ("v" + std::to_string(r)).c_str(), nullptr);
    grid.autofilter_range = FilterRange{0, 0, 0, 1048575};  // a whole column: empty rows after the values
    const AutoFilterProfile p = grid.autofilter_profile(0);
    ASSERT_EQ(p.values.size(), 60u);
    EXPECT_EQ(p.values[0], "v1");
    EXPECT_EQ(p.values[59], "v60");
    EXPECT_EQ(p.distinct, 61);  // counted up to one past the list
    EXPECT_EQ(p.rows, 1048575);
}

// ---- AutoComplete (the landed proposal, against its rules) ----

TEST_F(DataTools, AutoCompleteProposesTheLongestNearestText) {
    const struct {
        std::vector<std::pair<const char*, const char*>> cells;
        const char* at;
        const char* typed;
        const char* proposal;
    } cases[] = {
        {{{"A1", "apple"}, {"A9", "application"}}, "A5", "ap", "plication"},  // the longer one wins
        {{{"A1", "Apple"}, {"A9", "apply"}}, "A5", "ap", "ple"},             // equal: the one above
        {{{"A1", "apply"}, {"A3", "Apple"}}, "A5", "ap", "ple"},             // equal above: the nearer
        {{{"A1", "apple"}}, "A5", "=ap", ""},                                // formulas propose nothing
        {{{"A1", "123"}, {"A2", "=\"apple\""}}, "A5", "12", ""},             // nor number or formula cells
        {{{"A5", "application"}}, "A5", "ap", ""},                           // nor the edited cell itself
    };
    for (const auto& c : cases) {
        clear_sheet();
        for (const auto& [cell, text] : c.cells) set(cell, text);
        go(c.at);
        grid.begin_edit(c.typed);
        EXPECT_EQ(grid.autocomplete_suggestion(), c.proposal) << c.typed << " at " << c.at;
        grid.cancel_edit();
    }
    set("A1", "apple");
    go("A5");
    grid.autocomplete_enabled = false;
    grid.begin_edit("ap");
    EXPECT_EQ(grid.autocomplete_suggestion(), "");
}

// ---- The validation reaction of a committed entry ----

TEST_F(DataTools, StopKeepsTheEntryOpenWarningWritesAndReports) {
    ValidationRule rule;
    rule.kind = 0;
    rule.has_min = rule.has_max = true;
    rule.min = 1;
    rule.max = 10;
    grid.validations[cell_key(1, 2)] = rule;  // B3
    set("B3", "4");
    go("B3");
    grid.begin_edit("7.5");
    grid.move_cursor(0, 1);  // Return
    EXPECT_TRUE(grid.editing);
    EXPECT_EQ(grid.edit_text, "7.5");
    EXPECT_TRUE(grid.edit_rejected);
    EXPECT_EQ(in("B3"), "4");
    EXPECT_EQ(grid.cursor_row, 2);
    EXPECT_EQ(grid.status_text, "Stop: Validation Error — Invalid entry for B3");
    EXPECT_TRUE(grid.undo_stack.empty());
    // The refused entry stays on its own cell: a click elsewhere does not carry it away.
    grid.set_active_cell(5, 5);
    EXPECT_EQ(grid.cursor_row, 2);
    grid.edit_text = "8";
    grid.move_cursor(0, 1);
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(in("B3"), "8");
    EXPECT_EQ(grid.cursor_row, 3);

    grid.validations[cell_key(1, 2)].error_style = 1;
    go("B3");
    grid.begin_edit("7.5");
    grid.move_cursor(0, 1);
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(in("B3"), "7.5");
    EXPECT_EQ(grid.status_text, "Warning: Validation Error — Invalid entry for B3");
}

// ---- Spanish texts ----

TEST_F(DataTools, MessagesInSpanish) {
    grid.spanish = true;
    rows("A1", {{"a"}, {"b"}, {"a"}});
    select("A1", "A3");
    grid.remove_duplicates();
    EXPECT_EQ(grid.status_text, "Duplicados quitados: 1 (claves A:A, filas A:A)");
    grid.run_advanced_filter("A1:A3", "", "$E$1", false);
    EXPECT_EQ(grid.status_text, "Destino no válido");
    grid.run_advanced_filter("A1:A3", "", "", false);
    EXPECT_EQ(grid.status_text, "Filtro avanzado aplicado");
    grid.run_text_to_columns(false, DelimiterSet{}, true, {});
    EXPECT_EQ(grid.status_text, "Sin delimitadores");
    rows("A3", {{"=SUM(A1:A2)"}});
    grid.auto_outline();
    EXPECT_EQ(grid.status_text, "Esquema automático: 1 grupos");
    grid.clear_outline();
    EXPECT_EQ(grid.status_text, "Esquema borrado");
}

TEST_F(Filters, WholeColumnListsTestTheEmptyRowsOnce) {
    rows("E1", {{"Region", "Sales"}, {"East", ">100"}, {"West", ""}});
    grid.run_advanced_filter("A1:B1048576", "E1:F3", "", false);
    EXPECT_EQ(hidden_rows(), (std::vector<int32_t>{3, 5, 7, 8}));
    EXPECT_TRUE(hidden(1048576));
    EXPECT_EQ(grid.filtered_rows.size(), 2 + (1048576 - 6));
    EXPECT_EQ(grid.filtered_rows.runs().size(), 3u);  // 3, 5 and 7 to the grid's end
    // Unique records: the first empty row is kept, the rest are repeats.
    grid.run_advanced_filter("A1:B1048576", "", "", true);
    EXPECT_FALSE(hidden(7));
    EXPECT_TRUE(hidden(8));
    // A copy writes the passing rows and one empty row, nothing for the rest of the sheet.
    grid.run_advanced_filter("A1:B1048576", "", "H1", true);
    EXPECT_EQ(down("H1", 7), (Column{"Region", "East", "East", "West", "North", "West", ""}));
    EXPECT_EQ(grid.used_rect().last_row, 5);
}

}  // namespace
}  // namespace kestova::calc::test
