// The data tools through their real dialogs and menus on the main window: every form is answered
// from inside its loop with typed keys, menus with queued keys.
#include <algorithm>

#include "calc_window.hpp"
#include "dialog_player.hpp"
#include "file_commands.hpp"
#include "support/script_input.hpp"
#include "support/tool_run.hpp"

namespace kestova::calc::test {
namespace {

using Column = std::vector<std::string>;

class DataWindow : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_main());
        g->autocorrect_enabled = false;
    }
    void TearDown() override {
        DialogPlayer::disarm();
        UiTest::TearDown();
    }
    void rows(const char* top, const std::vector<std::vector<std::string>>& table) {
        int32_t c = 0, r = 0;
        ref(top, &c, &r);
        for (size_t i = 0; i < table.size(); ++i)
            for (size_t j = 0; j < table[i].size(); ++j)
                kstv_sheet_set_cell(g->sheet, c + static_cast<int32_t>(j), r + static_cast<int32_t>(i), table[i][j].c_str(),
                                    nullptr);
    }
    Column down(const char* top, int32_t count) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(top, &c, &r);
        Column out;
        for (int32_t i = 0; i < count; ++i) out.push_back(g->cell_input(c, r + i));
        return out;
    }
    // Every non-empty input of the sheet as "A1=text" lines.
    Column all_inputs() const {
        Column out;
        int32_t c = -1, r = -1;
        while (kstv_sheet_next_cell(g->sheet, 0, 0, kMaxCol, kMaxRow, &c, &r) == 1)
            out.push_back(a1_reference(c, r) + "=" + g->cell_input(c, r));
        return out;
    }
    void run(const char* command, std::vector<std::string> scripts) {
        DialogPlayer::queue(std::move(scripts));
        g->dispatch(command);
        kstv_ui_test_pump(10);
    }
    static std::string a1_reference(int32_t c, int32_t r) {
        std::string letters;
        for (int64_t n = c; n >= 0; n = n / 26 - 1) letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
        return letters + std::to_string(r + 1);
    }
};

// ---- Sorting ----

TEST_F(DataWindow, SortDialogWithAndWithoutHeaders) {
    rows("A1", {{"3"}, {"b"}, {""}, {"1"}, {"A"}});
    select("A1", "A5");
    run("dat.sort", {"\t\x01\n", "\n"});  // "My data has headers" cleared, one ascending level
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Sort", "Sort"}));
    EXPECT_EQ(down("A1", 5), (Column{"1", "3", "A", "b", ""}));
    rows("A1", {{"3"}, {"b"}, {""}, {"1"}, {"A"}});
    run("dat.sort", {"\n", "\n"});  // the box left on: A1 stays
    EXPECT_EQ(down("A1", 5), (Column{"3", "1", "A", "b", ""}));
    run("dat.sort", {"\n", "\t\x01\x02\n\n"});  // descending
    EXPECT_EQ(down("A1", 5), (Column{"3", "b", "A", "1", ""}));
    run("edit.sortfilter", {"\x1b"});  // cancelled: nothing
    EXPECT_EQ(down("A1", 5), (Column{"3", "b", "A", "1", ""}));
}

TEST_F(DataWindow, SortDialogLevelsPickTheirColumns) {
    rows("A1", {{"Name", "Units;kg"}, {"x", "2"}, {"y", "1"}, {"x", "1"}});
    select("A1", "B4");
    // Two levels: Name ascending, then Units descending (the second level starts on column B).
    run("dat.sort", {"\x06" "2\n", "\t\t\t\x01\x02\n\n"});
    EXPECT_EQ(down("A2", 3), (Column{"x", "x", "y"}));
    EXPECT_EQ(down("B2", 3), (Column{"2", "1", "1"}));
}

TEST_F(DataWindow, SortMenuRunsTheQuickSortsAndTheAutoFilter) {
    rows("A1", {{"2"}, {"3"}, {"1"}});
    select("A1", "A3");
    answer_menu(2);  // Descending
    g->dispatch("dat.sortmenu");
    EXPECT_EQ(down("A1", 3), (Column{"3", "2", "1"}));
    answer_menu(1);  // Ascending
    g->dispatch("dat.sortmenu");
    EXPECT_EQ(down("A1", 3), (Column{"1", "2", "3"}));
    answer_menu(3);  // AutoFilter, past the separator
    g->dispatch("dat.sortmenu");
    EXPECT_TRUE(g->autofilter_on);
    answer_menu(-1);
    g->dispatch("dat.sortmenu");
    EXPECT_TRUE(g->autofilter_on);
}

// ---- AutoFilter drop-down ----

class AutoFilterWindow : public DataWindow {
protected:
    void filter_column(const Column& values) {
        rows("A1", {{"Head"}});
        for (size_t i = 0; i < values.size(); ++i) rows(("A" + std::to_string(i + 2)).c_str(), {{values[i]}});
        select("A1", ("A" + std::to_string(values.size() + 1)).c_str());
        g->dispatch("dat.filter");
        ASSERT_TRUE(g->autofilter_on);
    }
    std::vector<bool> shown(int32_t count) const {
        std::vector<bool> out;
        for (int32_t r = 1; r <= count; ++r) out.push_back(!g->is_row_hidden(r));
        return out;
    }
};

TEST_F(AutoFilterWindow, TopTenCountsEntriesSoTiesPass) {
    filter_column({"5", "9", "9", "1"});
    answer_menu(7);  // Top 10… on a number column
    DialogPlayer::queue({"\x06" "2\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Top 10"}));
    EXPECT_EQ(shown(4), (std::vector<bool>{false, true, true, false}));
    answer_menu(7);
    DialogPlayer::queue({"\x06" "3\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{true, true, true, false}));
    answer_menu(7);
    DialogPlayer::queue({"\x06" "abc\n"});  // N = 10: every entry
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(g->undo_stack.empty());  // no undo step
}

TEST_F(AutoFilterWindow, NumberAndTextConditions) {
    filter_column({"12", "10", "n/a", ""});
    answer_menu(2);  // Greater Than…
    DialogPlayer::queue({"10\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Greater Than"}));
    EXPECT_EQ(shown(4), (std::vector<bool>{true, false, false, false}));
    answer_menu(6);  // Between… 12 and 9 (any order)
    DialogPlayer::queue({"12\t9\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{true, true, false, false}));
    answer_menu(1);  // Equals… 10 on a number column: exactly 10
    DialogPlayer::queue({"10\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{false, true, false, false}));
    answer_menu(4);  // Less Than… with an answer that does not read: unchanged
    DialogPlayer::queue({"ten\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{false, true, false, false}));
    answer_menu(9);  // "Clear filter" (after the seven conditions and a separator)
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_TRUE(g->autofilter_criteria.empty());
}

TEST_F(AutoFilterWindow, TextConditionsOnATextColumn) {
    filter_column({"xaby", "ABC", "abc", "zz"});
    answer_menu(3);  // Contains…
    DialogPlayer::queue({"AB\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{true, true, true, false}));
    answer_menu(1);  // Equals…: whole lowered texts
    DialogPlayer::queue({"abc\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{false, true, true, false}));
}

TEST_F(AutoFilterWindow, TickingValuesOneAfterAnother) {
    filter_column({"a", "b", "c", "a"});
    // (Select All) and Clear filter come after six text conditions and a separator; the values
    // after a second separator: a, b, c. Unticking b reopens the menu, which Escape closes.
    answer_menu(10);
    answer_menu(-1);
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(4), (std::vector<bool>{true, false, true, true}));
    // Ticking b again ticks everything: the filter goes and the menu stays closed.
    answer_menu(10);
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_TRUE(g->autofilter_criteria.empty());
    EXPECT_EQ(shown(4), (std::vector<bool>{true, true, true, true}));
}

TEST_F(AutoFilterWindow, TheArrowOpensTheDropDown) {
    filter_column({"5", "9", "9", "1"});
    kstv::test::size_content_frame(
        main.window, 800, 400, 1, [&] { return static_cast<int32_t>(g->view_y); }, [&] { return static_cast<int32_t>(g->view_h); });
    ASSERT_EQ(g->autofilter_buttons.size(), 1u);
    const HitRect button = g->autofilter_buttons[0];
    DialogPlayer::queue({"\x06" "1\n"});
    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_LEFT, 1, static_cast<int32_t>(button.x0 + 2),
                              static_cast<int32_t>(button.y0 + 2), 0, 5000);
    answer_menu(7);  // handled by the menu the press opens
    kstv_ui_test_pump(50);
    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_LEFT, 0, static_cast<int32_t>(button.x0 + 2),
                              static_cast<int32_t>(button.y0 + 2), 0, 5010);
    kstv_ui_test_pump(20);
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Top 10"}));
    EXPECT_EQ(shown(4), (std::vector<bool>{false, true, true, false}));
}

// ---- Standard and Advanced Filter ----

class FilterWindow : public DataWindow {
protected:
    void SetUp() override {
        DataWindow::SetUp();
        rows("A1", {{"Region", "Sales"}, {"East", "150"}, {"East", "50"}, {"West", "10"}, {"North", "500"}, {"West", "900"}});
        go("A1");
    }
    std::vector<int32_t> hidden() const {
        std::vector<int32_t> out;
        for (int32_t r = 1; r <= 6; ++r)
            if (g->is_row_hidden(r)) out.push_back(r + 1);
        return out;
    }
};

TEST_F(FilterWindow, StandardFilterConditionsAndOr) {
    run("dat.filter.standard", {"\t\tEast\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Standard Filter"}));
    EXPECT_EQ(g->status_text, "Standard Filter: 2 rows");
    EXPECT_EQ(hidden(), (std::vector<int32_t>{4, 5, 6}));
    // Region = East OR Sales > 500.
    run("dat.filter.standard", {"\t\tEast\t\x01\x02\n\t\x01\x02\x02\n\t\x01\x02\x02\n\t600\n"});
    EXPECT_EQ(g->status_text, "Standard Filter: 3 rows");
    EXPECT_EQ(hidden(), (std::vector<int32_t>{4, 5}));
    // Field 1 (none) and Field 2 Sales >= 500: the second condition alone.
    run("dat.filter.standard", {"\x01\x03\n\t\t\t\t\x01\x02\x02\n\t\x01\x02\x02\x02\n\t500\n"});
    EXPECT_EQ(g->status_text, "Standard Filter: 2 rows");
    EXPECT_EQ(hidden(), (std::vector<int32_t>{2, 3, 4}));
    run("dat.filter.standard", {"\x01\x03\n\n"});
    EXPECT_EQ(g->status_text, "Standard Filter: no conditions");
    EXPECT_TRUE(g->undo_stack.empty());
    go("F1");  // a cell alone, no table around it
    g->dispatch("dat.filter.standard");
    EXPECT_EQ(g->status_text, "Standard Filter: select a header plus data rows");
}

TEST_F(FilterWindow, AdvancedFilterFormRefusesADollarDestination) {
    rows("E1", {{"Sales"}, {">100"}});
    select("A1", "B6");
    const Column before = all_inputs();
    run("dat.filter.advanced", {"\tE1:E2\t$E$1\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Advanced Filter"}));
    EXPECT_EQ(g->status_text, "Invalid copy-to");
    EXPECT_EQ(all_inputs(), before);
    EXPECT_TRUE(g->undo_stack.empty());
    EXPECT_FALSE(g->filter_active);
    run("dat.filter.advanced", {"\tE1:E2\n"});  // the list range from the selection
    EXPECT_EQ(g->status_text, "Advanced Filter applied");
    EXPECT_EQ(hidden(), (std::vector<int32_t>{3, 4}));
    run("dat.filter.advanced", {"\tE1:E2\tH1\t\x01\n"});
    EXPECT_EQ(down("H1", 4), (Column{"Region", "East", "North", "West"}));
}

// Each sheet has its own Standard Filter: another sheet's rows stay in view, a sheet's filter
// waits for it through switches, and a save hides each sheet's filtered rows in the file, where
// an independent reader (openpyxl) finds them.
TEST_F(FilterWindow, StandardFilterRowsArePerSheetAndSavedHidden) {
    run("dat.filter.standard", {"\t\tEast\n"});
    EXPECT_EQ(hidden(), (std::vector<int32_t>{4, 5, 6}));
    g->add_sheet();
    rows("A1", {{"Region", "Sales"}, {"East", "150"}, {"East", "50"}, {"West", "10"}, {"North", "500"}, {"West", "900"}});
    go("A1");
    EXPECT_TRUE(hidden().empty()) << "Sheet1's filter hides rows of Sheet2";
    EXPECT_FALSE(g->filter_active);
    run("dat.filter.standard", {"\t\tWest\n"});
    EXPECT_EQ(hidden(), (std::vector<int32_t>{2, 3, 5}));
    g->switch_sheet(0);
    EXPECT_EQ(hidden(), (std::vector<int32_t>{4, 5, 6}));
    g->dispatch("dat.filter");  // clears Sheet1's filter only
    EXPECT_TRUE(hidden().empty());
    g->switch_sheet(1);
    EXPECT_EQ(hidden(), (std::vector<int32_t>{2, 3, 5}));
    g->switch_sheet(0);
    run("dat.filter.standard", {"\t\tEast\n"});

    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3-openpyxl";
    static std::string target;
    target = (home / "filtered.xlsx").string();
    const FileCommands before = file_commands();
    file_commands().ask_path = [](CellGrid&, int32_t, const std::string&) { return target; };
    g->dispatch("file.saveas");
    g->finish_saves(true);
    file_commands() = before;
    EXPECT_EQ(g->status_text, "Saved: " + target);
    const kstv::test::ToolRun read = kstv::test::run_command(
        "/usr/bin/python3 -c \"import openpyxl, sys\n"
        "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
        "    print(ws.title, [r for r in range(1, 9) if ws.row_dimensions[r].hidden])\" '" + target + "'");
    EXPECT_EQ(read.out, "Sheet1 [4, 5, 6]\nSheet2 [2, 3, 5]\n");
}

// ---- Subtotal ----

class SubtotalWindow : public DataWindow {
protected:
    void SetUp() override {
        DataWindow::SetUp();
        rows("A1", {{"Region", "Amount"}, {"East", "1"}, {"East", "2"}, {"West", "3"}, {"West", "4"}, {"West", "5"}});
    }
};

TEST_F(SubtotalWindow, SumPerGroupAndAGrandTotalAgainAfterReplace) {
    select("A1", "B6");
    run("dat.subtotal", {"\n", "\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Subtotal", "Add subtotal to:"}));
    EXPECT_EQ(g->status_text, "Subtotal added (data assumed sorted)");
    EXPECT_EQ(down("A1", 9), (Column{"Region", "East", "East", "East Total", "West", "West", "West", "West Total", "Grand Total"}));
    EXPECT_EQ(in("B4"), "=SUBTOTAL(9,B2:B3)");
    EXPECT_EQ(in("B8"), "=SUBTOTAL(9,B5:B7)");
    EXPECT_EQ(in("B9"), "=SUBTOTAL(9,B2:B3,B5:B7)");
    EXPECT_EQ(g->cell_display_text(1, 8), "15");
    const Column once = all_inputs();
    select("A1", "B9");
    run("dat.subtotal", {"\n", "\n"});
    EXPECT_EQ(all_inputs(), once);
    g->undo();
    EXPECT_EQ(all_inputs(), once);
    g->undo();
    EXPECT_EQ(down("A1", 7), (Column{"Region", "East", "East", "West", "West", "West", ""}));
}

TEST_F(SubtotalWindow, CountPageBreaksAndMessages) {
    select("A1", "B5");  // East, East, West, West
    run("dat.subtotal", {"\t\x01\x02\n\t\t\x01\n", "\n"});
    EXPECT_EQ(in("B4"), "=SUBTOTAL(3,B2:B3)");
    EXPECT_EQ(g->row_breaks, (std::vector<int32_t>{3, 6}));  // after rows 4 and 7
    select("A1", "B1");
    g->dispatch("dat.subtotal");
    EXPECT_EQ(g->status_text, "Subtotal: selection too small");
    select("A1", "B3");
    run("dat.subtotal", {"\n", "\t\x01\n"});  // the only ticked column unticked
    EXPECT_EQ(g->status_text, "Subtotal: no columns selected");
}

TEST_F(SubtotalWindow, ABlockOnTheLastRowsWritesNothingPastTheSheet) {
    // A header, two data rows and an old summary row on the sheet's last four rows.
    rows("A1048573", {{"Region", "Amount"}, {"East", "1"}, {"West", "2"}, {"x", "=SUBTOTAL(9,B1048574)"}});
    const Column before = all_inputs();
    select("A1048573", "B1048576");
    run("dat.subtotal", {"\n", "\n"});
    EXPECT_EQ(g->status_text, "Subtotal: not enough rows below the data");
    // The old summary row went; nothing was written in its place or past the sheet.
    EXPECT_EQ(down("A1048573", 4), (Column{"Region", "East", "West", ""}));
    g->undo();
    EXPECT_EQ(all_inputs(), before);
    // A block that fits but whose insertion would push filled rows off the sheet.
    rows("A1048576", {{"filled"}});
    rows("A1048570", {{"Region", "Amount"}, {"East", "1"}});
    const Column second = all_inputs();
    select("A1048570", "B1048571");
    run("dat.subtotal", {"\n", "\n"});
    EXPECT_EQ(g->status_text, "Subtotal: not enough rows below the data");
    EXPECT_EQ(in("A1048576"), "filled");
    g->undo();
    EXPECT_EQ(all_inputs(), second);
}

// ---- PivotTables ----

class PivotWindow : public DataWindow {
protected:
    void SetUp() override {
        DataWindow::SetUp();
        rows("A1", {{"Region", "Item", "Sales"}, {"North", "Pen", "5"}, {"South", "Pen", "3"}, {"North", "Ink", "2"}, {"North", "Pen", "1"}});
        select("A1", "C5");
    }
    // Rows Region, columns Item, values Sales, Sum, at the given place.
    void create_at(const std::string& place) {
        run("ins.pivottable", {"\n", "\t\x01\x02\x02\n\t\x01\x02\n\t\t\x06" + place + "\n"});
    }
};

TEST_F(PivotWindow, TheExampleFillsExactlyItsBlock) {
    create_at("E1");
    EXPECT_EQ(DialogPlayer::titles(), (Column{"PivotTable", "PivotTable Fields"}));
    EXPECT_EQ(g->status_text, "PivotTable created");
    EXPECT_EQ(down("E1", 4), (Column{"Region", "North", "South", "Grand Total"}));
    EXPECT_EQ(down("F1", 4), (Column{"Pen", "6", "3", "9"}));
    EXPECT_EQ(down("G1", 4), (Column{"Ink", "2", "0", "2"}));
    EXPECT_EQ(down("H1", 4), (Column{"Grand Total", "8", "3", "11"}));
    const CellRect used = g->used_rect();
    EXPECT_EQ(used.last_col, 7);
    EXPECT_EQ(used.last_row, 4);  // the source's last row; the block ends at row 4
    EXPECT_EQ(g->cursor_col, 4);
    EXPECT_EQ(g->cursor_row, 0);
    EXPECT_EQ(g->pivot.out_rows, 4);
    EXPECT_EQ(g->pivot.out_cols, 4);
    // Refresh reads the stored range: an appended row does not count.
    rows("A6", {{"North", "Pen", "100"}});
    rows("B3", {{"Pen", "4"}});
    g->dispatch("pivot.refresh");
    EXPECT_EQ(g->status_text, "PivotTable refreshed");
    EXPECT_EQ(in("H4"), "12");
    g->dispatch("pivot.delete");
    EXPECT_EQ(g->status_text, "PivotTable deleted");
    EXPECT_EQ(in("E1"), "");
    EXPECT_EQ(in("H4"), "");
    g->dispatch("pivot.delete");
    EXPECT_EQ(g->status_text, "No PivotTable to delete");
    g->dispatch("pivot.refresh");
    EXPECT_EQ(g->status_text, "No PivotTable to refresh");
}

TEST_F(PivotWindow, ABlockPastTheSheetIsRefused) {
    const Column before = all_inputs();
    create_at("XFD1");
    EXPECT_EQ(g->status_text, "PivotTable: the result does not fit on the sheet");
    EXPECT_EQ(all_inputs(), before);
    EXPECT_TRUE(g->undo_stack.empty());
    EXPECT_FALSE(g->pivot.active);
    create_at("E1048575");  // 4 rows from row 1048575 would pass the last row
    EXPECT_EQ(g->status_text, "PivotTable: the result does not fit on the sheet");
    EXPECT_EQ(all_inputs(), before);
    // A refresh that grew past the sheet keeps the old block and definition.
    create_at("XFA1");
    ASSERT_TRUE(g->pivot.active);
    const Column made = all_inputs();
    rows("B2", {{"Glue"}});  // a third column key: the block would reach past XFD
    g->dispatch("pivot.refresh");
    EXPECT_EQ(g->status_text, "PivotTable: the result does not fit on the sheet");
    rows("B2", {{"Pen"}});
    EXPECT_EQ(all_inputs(), made);
    EXPECT_EQ(g->pivot.out_cols, 4);
}

TEST_F(PivotWindow, MessagesOfTheCreateForms) {
    run("dat.pivot", {"\x06" "A1:B\n"});
    EXPECT_EQ(g->status_text, "Invalid range");
    run("dat.pivot", {"\x06" "A1:C1\n"});
    EXPECT_EQ(g->status_text, "PivotTable: select a header plus data rows");
    run("dat.pivot", {"\n", "\t\t\t\t\x06$E$1\n"});
    EXPECT_EQ(g->status_text, "Invalid destination");
    rows("D1", {{"Note"}, {"x"}});
    run("dat.pivot", {"\x06" "A1:D5\n", "\t\t\x01\x02\x02\n\n"});  // Sum of a text column
    EXPECT_EQ(g->status_text, "No data to summarize");
    EXPECT_TRUE(g->undo_stack.empty());
}

// ---- Data validation ----

TEST_F(DataWindow, ValidationDialogStoresTheRuleOnTheSelectionAndMerges) {
    g->merges[cell_key(2, 1)] = MergeRange{2, 1, 3, 1};  // C2:D2
    select("B2", "C3");
    run("data.validation", {"\t1\t10\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Data Validation"}));
    for (const char* cell : {"B2", "C2", "D2", "B3", "C3"}) {
        int32_t c = 0, r = 0;
        ref(cell, &c, &r);
        const ValidationRule* rule = g->validation_at(c, r);
        ASSERT_NE(rule, nullptr) << cell;
        EXPECT_TRUE(rule->has_min && rule->has_max);
        EXPECT_EQ(rule->max, 10);
    }
    EXPECT_NE(g->validation_at(3, 2), nullptr);  // D3: the merge widened the selection to B2:D3
    EXPECT_EQ(g->validation_at(4, 1), nullptr);
    g->undo();
    EXPECT_EQ(g->validation_at(1, 1), nullptr);
    // A bound with a comma does not read: unset.
    go("B2");
    run("data.validation", {"\x01\x02\n\t1,5\n"});
    ASSERT_NE(g->validation_at(1, 1), nullptr);
    EXPECT_EQ(g->validation_at(1, 1)->kind, 1);
    EXPECT_FALSE(g->validation_at(1, 1)->has_min);
    // The dialog starts from the cell's rule: its bound shows as 1.50 and stays.
    run("data.validation", {"\t\x06" "1.5\n"});
    run("data.validation", {"\n"});
    EXPECT_TRUE(g->validation_at(1, 1)->has_min);
    EXPECT_EQ(g->validation_at(1, 1)->min, 1.5);
}

TEST_F(DataWindow, PickListOffersTheTrimmedItems) {
    go("B3");
    run("data.validation", {"\x01\x02\x02\n\t\t\tYes; No ;maybe\t\tPick\tone of three\n"});
    EXPECT_EQ(g->validation_input_text(), "Pick: one of three");
    const Column expected{"Yes", "No", "maybe"};
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string script(i, '\x02');
        DialogPlayer::queue({script + "\n"});
        g->open_validation_list(1, 2);
        EXPECT_EQ(in("B3"), expected[i]);
    }
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Choose a value"}));
    EXPECT_EQ(g->undo_stack.size(), 1u);  // the dialog's only: the pick list takes none
    // The painted button opens the same list.
    g->set_active_cell(0, 0);
    kstv::test::size_content_frame(
        main.window, 800, 400, 1, [&] { return static_cast<int32_t>(g->view_y); }, [&] { return static_cast<int32_t>(g->view_h); });
    ASSERT_EQ(g->validation_buttons.size(), 1u);
    const HitRect b = g->validation_buttons[0];
    DialogPlayer::queue({"\n"});
    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_LEFT, 1, static_cast<int32_t>(b.x0 + 2),
                              static_cast<int32_t>(b.y0 + 2), 0, 9000);
    kstv_ui_test_pump(50);
    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_LEFT, 0, static_cast<int32_t>(b.x0 + 2),
                              static_cast<int32_t>(b.y0 + 2), 0, 9010);
    kstv_ui_test_pump(20);
    EXPECT_EQ(in("B3"), "Yes");
    EXPECT_EQ(g->cursor_row, 2);
}

TEST_F(DataWindow, ListButtonsOnlyForAListText) {
    ValidationRule list;
    list.kind = 2;
    list.list_items = ";";
    g->validations[cell_key(1, 1)] = list;  // B2: a button, but no items
    list.list_items.clear();
    g->validations[cell_key(1, 2)] = list;  // B3: no button
    kstv::test::size_content_frame(
        main.window, 800, 400, 1, [&] { return static_cast<int32_t>(g->view_y); }, [&] { return static_cast<int32_t>(g->view_h); });
    ASSERT_EQ(g->validation_buttons.size(), 1u);
    EXPECT_EQ(g->validation_buttons[0].code2, 1);
    DialogPlayer::queue({"\n"});
    g->open_validation_list(1, 1);
    EXPECT_TRUE(DialogPlayer::titles().empty());  // the list did not open
}

// ---- Data form ----

TEST_F(DataWindow, DataFormEditsStepsAddsAndDeletes) {
    rows("A1", {{"Name", "Age"}, {"ann", "30"}, {"bob", "=20+1"}, {"cid", "40"}});
    go("A2");
    // Record 1: Name to Zed, Next; record 2 unchanged (its formula text), Next; record 3: New.
    run("dat.form", {"\x06Zed\t\t\x01\x02\x02\n\n", "\t\t\x01\x02\x02\n\n", "\t\t\x01\x02\x02\x02\n\n",
                     "dan\t50\t\x01\x02\x02\x02\x02\x02\n\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Data Form  1 / 3", "Data Form  2 / 3", "Data Form  3 / 3", "Data Form  4 / 4"}));
    EXPECT_EQ(down("A1", 5), (Column{"Name", "Zed", "bob", "cid", "dan"}));
    EXPECT_EQ(in("B3"), "=20+1");
    EXPECT_EQ(in("B5"), "50");
    EXPECT_EQ(g->status_text, "Data Form");
    EXPECT_EQ(g->cursor_row, 4);
    g->undo();  // one step for the whole run
    EXPECT_EQ(down("A1", 5), (Column{"Name", "ann", "bob", "cid", ""}));
    // Delete the second record: the rows below move up.
    go("A2");
    run("dat.form", {"\t\t\x01\x02\x02\n\n", "\t\t\x01\x02\x02\x02\x02\n\n", "\x1b"});
    EXPECT_EQ(down("A1", 4), (Column{"Name", "ann", "cid", ""}));
    EXPECT_EQ(down("B1", 4), (Column{"Age", "30", "40", ""}));
}

TEST_F(DataWindow, DataFormKeepsLongTextsAndClosesOnTheLastDelete) {
    const std::string long_text(300, 'x');
    rows("A1", {{"Note"}, {long_text}});
    go("A1");
    run("dat.form", {"\n", "\t\x01\x02\x02\x02\x02\x02\n\n"});  // Stay, then Close
    EXPECT_EQ(in("A2"), long_text);  // shown cut to 255 bytes, never written back cut
    EXPECT_TRUE(g->undo_stack.empty());
    run("dat.form", {"\t\x01\x02\x02\x02\x02\n\n"});  // Delete the only record
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Data Form  1 / 1"}));
    EXPECT_EQ(in("A2"), "");
    EXPECT_EQ(g->status_text, "Data Form");
    go("D1");
    g->dispatch("dat.form");
    EXPECT_EQ(g->status_text, "Data Form: select a header plus data rows");
}

TEST_F(DataWindow, DataFormNewAtTheSheetsEnd) {
    rows("A1048575", {{"Name"}, {"last"}});
    go("A1048576");
    // New on the last row shows the same record again; then Close.
    run("dat.form", {"\t\x01\x02\x02\x02\n\n", "\t\x01\x02\x02\x02\x02\x02\n\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Data Form  1 / 1", "Data Form  1 / 1"}));
    EXPECT_EQ(in("A1048576"), "last");
    EXPECT_EQ(g->cursor_row, kMaxRow);
}

// ---- Data table ----

TEST_F(DataWindow, TwoInputTableFillsTheInteriorAndRestoresBothInputs) {
    rows("A1", {{"=B8*B9+0", "1", "2", "3"}, {"10"}, {"20"}});
    rows("B8", {{"2"}, {"=1+2"}});
    select("A1", "D3");
    run("data.datatable", {"B8\tB9\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Data Table"}));
    EXPECT_EQ(down("B2", 2), (Column{"10", "20"}));
    EXPECT_EQ(down("C2", 2), (Column{"20", "40"}));
    EXPECT_EQ(down("D2", 2), (Column{"30", "60"}));
    EXPECT_EQ(in("B8"), "2");
    EXPECT_EQ(in("B9"), "=1+2");
    EXPECT_EQ(g->cell_display_text(0, 0), "6");
    EXPECT_EQ(g->status_text, "Data Table: 6 cells computed");
    // One valid input and one that is no reference: a column-input table.
    rows("B2", {{""}, {""}});
    run("data.whatif", {"zz\tB9\n"});
    EXPECT_EQ(down("B2", 2), (Column{"20", "40"}));
    EXPECT_EQ(in("C2"), "20");  // left as it was
    EXPECT_EQ(g->status_text, "Data Table: 2 cells computed");
    run("data.datatable", {"zz\t\n"});
    EXPECT_EQ(g->status_text, "Provide at least one valid input cell");
    go("A1");
    g->dispatch("data.datatable");
    EXPECT_EQ(g->status_text, "Select the table first (corner formula + row/column of values)");
}

// ---- Consolidate and Text to Columns ----

TEST_F(DataWindow, ConsolidateCountsAndRefusesNoNumbers) {
    rows("A1", {{"1"}, {"2"}, {"x"}, {"=1/0"}});
    go("C1");
    run("data.consolidate", {"A1:A4\tA1:A3\t\t\x01\x02\n\n"});  // Count, A1:A3 twice
    EXPECT_EQ(in("C1"), "4");
    run("data.consolidate", {"A1:A4\tnonsense\n"});  // Sum; a range that does not read is skipped
    EXPECT_EQ(in("C1"), "3");
    EXPECT_EQ(g->status_text, "Data consolidated");
    run("data.consolidate", {"A3\n"});
    EXPECT_EQ(g->status_text, "No numeric data in the ranges");
    EXPECT_EQ(in("C1"), "3");
    run("data.consolidate", {"A3\t\t\t\x01\x02\n\n"});
    EXPECT_EQ(in("C1"), "0");
}

TEST_F(DataWindow, TextToColumnsForm) {
    rows("A1", {{"a,,b"}, {"c;d"}, {"x  y"}});
    select("A1", "A2");
    run("dat.text2col", {"\n"});  // Comma; an empty field is a piece
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Text to Columns"}));
    EXPECT_EQ(in("A1"), "a");
    EXPECT_EQ(in("B1"), "");
    EXPECT_EQ(in("C1"), "b");
    EXPECT_EQ(in("A2"), "c;d");
    select("A3", "A3");
    run("dat.text2col", {"\t\t\x01\t\t\x01\t\t\x01\n"});  // Space instead of Comma, consecutive as one
    EXPECT_EQ(in("A3"), "x");
    EXPECT_EQ(in("B3"), "y");
    select("A1", "A2");
    // Comma off and a two-byte "Other": no delimiter at all.
    run("dat.text2col", {"\t\t\x01\t\t\tñ\n"});
    EXPECT_EQ(g->status_text, "No delimiters");
    run("dat.text2col", {"\t\t\x01\t\t\t;\n"});
    EXPECT_EQ(in("A2"), "c");
    EXPECT_EQ(in("B2"), "d");
    run("dat.text2col", {"\x01\x02\n\t\t\t\t\t\t\t" "1\n"});  // fixed width at 1
    EXPECT_EQ(in("A1"), "a");
    EXPECT_EQ(in("B1"), "");
}

// The question before contents are replaced is the program's yes-or-no form: its box left
// unticked writes nothing, ticked writes the pieces.
TEST_F(DataWindow, TextToColumnsAsksBeforeReplacing) {
    rows("A1", {{"a,b", "keep"}});
    select("A1", "A1");
    run("dat.text2col", {"\n", "\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Text to Columns", "Confirm"}));
    EXPECT_EQ(all_inputs(), (Column{"A1=a,b", "B1=keep"}));
    EXPECT_TRUE(g->undo_stack.empty());
    run("dat.text2col", {"\n", "\x01\n"});
    EXPECT_EQ(all_inputs(), (Column{"A1=a", "B1=b"}));
    g->undo();
    EXPECT_EQ(all_inputs(), (Column{"A1=a,b", "B1=keep"}));
}

// ---- Dates in the AutoFilter and the dialogs in Spanish ----

TEST_F(AutoFilterWindow, DateAnswersReadInTheLanguagesOrder) {
    filter_column({"2024-04-03", "2024-03-04", "2024-01-01"});
    for (int32_t r = 1; r <= 3; ++r) g->number_formats[cell_key(0, r)] = kFormatDate;
    answer_menu(1);  // Equals… on a date column
    DialogPlayer::queue({"3/4/2024\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(shown(3), (std::vector<bool>{false, true, false}));  // English: 4 March
    g->spanish = true;
    answer_menu(1);
    DialogPlayer::queue({"3/4/2024\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Igual a"}));
    EXPECT_EQ(shown(3), (std::vector<bool>{true, false, false}));  // Spanish: 3 April
    answer_menu(2);  // Antes de… (Before)
    DialogPlayer::queue({"2024-03-04\n"});
    g->open_autofilter_menu(0, 10, 10);
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Antes de"}));
    EXPECT_EQ(shown(3), (std::vector<bool>{false, false, true}));
}

TEST_F(SubtotalWindow, SpanishLabelsAndMessages) {
    g->spanish = true;
    rows("A3", {{""}});  // an empty key
    select("A1", "B6");
    run("dat.subtotal", {"\n", "\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Subtotal", "Agregar subtotal a:"}));
    EXPECT_EQ(in("A3"), "East Total");
    EXPECT_EQ(in("A5"), "(vacío) Total");
    EXPECT_EQ(g->status_text, "Subtotal añadido (datos asumidos ordenados)");
    const CellRect used = g->used_rect();
    EXPECT_EQ(g->cell_input(0, used.last_row), "Total general");
    rows("A1048575", {{"Región", "Importe"}, {"Este", "1"}});
    select("A1048575", "B1048576");
    run("dat.subtotal", {"\n", "\n"});
    EXPECT_EQ(g->status_text, "Subtotal: no hay filas suficientes bajo los datos");
}

TEST_F(PivotWindow, SpanishCaptionAndRefusal) {
    g->spanish = true;
    // Rows Region, no column field, values Sales, Sum, at E1.
    run("ins.pivottable", {"\n", "\t\t\x01\x02\n\t\t\x06" "E1\n"});
    EXPECT_EQ(DialogPlayer::titles(), (Column{"Tabla dinámica", "Campos de tabla dinámica"}));
    EXPECT_EQ(down("E1", 4), (Column{"Region", "North", "South", "Total general"}));
    EXPECT_EQ(down("F1", 4), (Column{"Suma de Sales", "8", "3", "11"}));
    EXPECT_EQ(g->pivot.out_cols, 2);
    select("A1", "C5");
    run("ins.pivottable", {"\n", "\t\t\x01\x02\n\t\t\x06XFD1\n"});
    EXPECT_EQ(g->status_text, "Tabla dinámica: el resultado no cabe en la hoja");
}

}  // namespace
}  // namespace kestova::calc::test
