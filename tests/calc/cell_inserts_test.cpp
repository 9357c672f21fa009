// The inserts that write into cells, on the main window with their dialogs answered through the
// test seam: symbols and the recent list, dates and times under a fixed clock and zone, Insert
// Function over the catalogue, and Format as Table with its column names, fills and AutoFilter.
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "calc_window.hpp"
#include "function_catalog.hpp"
#include "symbols_dates.hpp"
#include "table_format.hpp"

namespace kestova::calc::test {
namespace {

// Drives the grid's insert commands from start to finish: a test queues its menu or dialog
// answers, dispatches a command id, then reads back cell inputs, styles, filter state and the undo
// stack. The answers must be queued first, because the popup has run its course by the time the
// dispatch returns. CellInserts supplies the window under a frozen clock and a known zone and
// undoes those settings afterwards, and TableFormat builds on it with a data block. The plain TEST
// cases call the date, function list and naming helpers without a window.
constexpr std::time_t kMarchFirstNoonUtc = 1709294400;  // 2024-03-01 12:00:00 UTC
constexpr uint16_t kCtrl = 0x0040, kShiftKey = 0x0001;   // KMOD_LCTRL, KMOD_LSHIFT

class CellInserts : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Copied into a string because a later setenv may invalidate the pointer. had_tz keeps an
        // unset variable apart from one set to an empty value, so that TearDown can restore
        // either.
        const char* tz = getenv("TZ");
        saved_tz = tz != nullptr ? tz : "";
        had_tz = tz != nullptr;
        // A POSIX TZ offset counts hours west of Greenwich, hence the minus for a zone to the
        // east; noon UTC reads as 14:00 here.
        setenv("TZ", "UTC-2", 1);  // two hours east of UTC, no zone file needed
        insert_clock() = [] { return kMarchFirstNoonUtc; };
        ASSERT_NO_FATAL_FAILURE(open_main());
    }
    void TearDown() override {
        // play_script arms itself again after each dialog, so without this the hook would go on
        // answering dialogs in later tests.
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        insert_clock() = [] { return std::time(nullptr); };
        if (had_tz) setenv("TZ", saved_tz.c_str(), 1);
        else unsetenv("TZ");
        // Makes the C library take up the restored zone at once, as localtime_r is not required to
        // reread TZ.
        tzset();
        UiTest::TearDown();
    }
    // Returns -1 for a cell without an entry in number_formats.
    int32_t format_kind(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        const auto it = g->number_formats.find(cell_key(c, r));
        return it == g->number_formats.end() ? -1 : it->second;
    }
    // Picks symbol `index` of the Currency subset ("\x02" steps over Recent once it exists).
    void insert_currency(size_t index) {
        // The first script answers the subset form, the second the symbol list, where index 2
        // sends two Rights and Return. Once Recent heads the subsets, Space opens the choice, Down
        // moves to Currency, one Return picks it and the next accepts the form.
        const std::string subset = g->recent_symbols.empty() ? "\n" : "\x01\x02\n\n";
        answer_dialogs({subset, std::string(index, '\x04') + "\n"});
        g->dispatch("ins.symbol");
    }
    std::string saved_tz;
    bool had_tz = false;
};

TEST(DateSerial, DaysFrom1899December30) {
    // Day 0 is 30 December 1899 and only real days count: 1 January 1900 is 2, and 1 March is 2 +
    // 31 + 28 = 61, with no 29 February 1900 in between. Earlier dates give negative serials.
    const struct { int32_t y, m, d; int64_t serial; } cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1900, 3, 1, 61}, {1970, 1, 1, 25569},
        {2000, 2, 29, 36585}, {2024, 3, 1, 45352}, {2024, 2, 29, 45351}, {9999, 12, 31, 2958465},
        {1600, 3, 1, -109511},
    };
    for (const auto& c : cases) EXPECT_EQ(date_serial(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
}

TEST_F(CellInserts, TodayAndNowUnderAFixedClock) {
    go("B2");
    g->begin_edit("typed");
    press(main.window, ';', kCtrl);
    kstv_ui_test_pump(20);
    EXPECT_EQ(in("B2"), "45352");
    EXPECT_EQ(format_kind("B2"), kFormatDate);
    EXPECT_FALSE(g->editing) << "what was typed is dropped";
    go("B3");
    press(main.window, ';', kCtrl | kShiftKey);
    kstv_ui_test_pump(20);
    // 14 of 24 hours is 0.5833333333 of a day, added to the serial of the date.
    EXPECT_EQ(in("B3"), "45352.5833333333") << "14:00 local time";
    EXPECT_EQ(format_kind("B3"), kFormatDate);
    // The same instant is now 12:00 local time, half a day. The test calls no tzset here, so the
    // expected .5 depends on the insert taking up the changed TZ.
    setenv("TZ", "UTC0", 1);
    go("B4");
    g->on_key(186, true, true);
    EXPECT_EQ(in("B4"), "45352.5000000000");
    // One entry for each insert; the typing dropped in B2 adds none, so the undo below empties B4
    // alone.
    EXPECT_EQ(g->undo_stack.size(), 3u);
    g->undo();
    EXPECT_EQ(in("B4"), "");
    g->sheet_protected = true;
    go("B5");
    g->on_key(186, true, false);
    EXPECT_EQ(in("B5"), "") << "a protected sheet takes no date";
}

TEST_F(CellInserts, DateAndTimeList) {
    // The number of Downs is the item's index. The date arrives as ISO text here, whereas the
    // shortcut stores the serial 45352.
    const struct { const char* keys; const char* input; } cases[] = {
        {"\n", "2024-03-01"}, {"\x02\n", "14:00:00"}, {"\x02\x02\n", "=TODAY()"}, {"\x02\x02\x02\n", "=NOW()"},
    };
    int32_t row = 1;
    for (const auto& c : cases) {
        go(("C" + std::to_string(row)).c_str());
        answer(c.keys);
        g->dispatch("ins.datetime");
        EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Date and Time"});
        EXPECT_EQ(in(("C" + std::to_string(row)).c_str()), c.input);
        EXPECT_EQ(g->status_text, "Date/time inserted");
        ++row;
    }
    answer("\x1b");
    go("C9");
    g->dispatch("ins.datetime");
    EXPECT_EQ(in("C9"), "");
    // Four inserts, four entries: the dismissed list records nothing.
    EXPECT_EQ(g->undo_stack.size(), 4u);
}

TEST_F(CellInserts, SymbolsAppendAndTheRecentListKeepsTwelve) {
    const std::vector<const char*>& currency = symbol_subsets()[0].symbols;
    ASSERT_EQ(currency.size(), 14u);
    go("A1");
    std::string expected;
    for (size_t i = 0; i < 13; ++i) {
        insert_currency(i);
        expected += currency[i];
    }
    // Only the last insert's two dialogs appear, because answer_dialogs clears the titles each
    // time.
    EXPECT_EQ(dialog_titles(), (std::vector<std::string>{"Symbol", "Symbol"}));
    EXPECT_EQ(in("A1"), expected);
    ASSERT_EQ(g->recent_symbols.size(), 12u);
    // Newest first: entry 0 is currency[12] and entry 11 is currency[1]. The thirteenth insert
    // pushed out currency[0].
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(g->recent_symbols[i], currency[12 - i]) << i;
    EXPECT_EQ(g->undo_stack.size(), 13u);

    // The same symbol again, from Recent: one entry, at the front.
    answer_dialogs({"\n", "\x04\x04\n"});  // Recent, its third entry
    g->dispatch("ins.symbol2");
    EXPECT_EQ(in("A1"), expected + currency[10]);
    EXPECT_EQ(g->recent_symbols.size(), 12u);
    EXPECT_EQ(g->recent_symbols[0], currency[10]);
    // The list ran 12, 11, 10, 9; moving 10 to the front gives 10, 12, 11, 9, so the fourth entry
    // keeps its place.
    EXPECT_EQ(g->recent_symbols[3], currency[9]);

    // Appended to a formula as to any text; the engine then reads it as a bad formula.
    set("B1", "=A1");
    go("B1");
    insert_currency(0);
    EXPECT_EQ(in("B1"), "=A1€");
    answer_dialogs({"\x1b"});
    // Escape is tried in the subset form and then, below, in the symbol list; neither may change
    // the cell.
    g->dispatch("ins.symbol");
    answer_dialogs({"\n", "\x1b"});
    g->dispatch("ins.symbol");
    EXPECT_EQ(in("B1"), "=A1€");
}

TEST(FunctionChoices, CategoryAndSearch) {
    const std::vector<FunctionChoice> database = function_choices(10, "");
    ASSERT_EQ(database.size(), 12u);
    EXPECT_EQ(database[0].item, "DAVERAGE()");
    EXPECT_STREQ(database[0].name, "DAVERAGE");

    const std::vector<std::string> sums = {
        "DSUM()", "IMSUM(inumber1; inumber2)", "SERIESSUM(x; n; m; coefficients)", "SUM(number1; number2)",
        "SUMIF(range; criteria; sum_range)", "SUMIFS(sum_range; range1; criteria1)", "SUMPRODUCT()", "SUMSQ()",
        "SUMX()", "SUMX2MY2()", "SUMX2PY2()", "SUMXMY2()",
    };
    // The search ignores case and matches inside a name, not just at its start, which is why IMSUM
    // and SERIESSUM are listed.
    for (const char* search : {"sum", "SUM", "sUm"}) {
        std::vector<std::string> items;
        for (const FunctionChoice& c : function_choices(0, search)) items.push_back(c.item);
        EXPECT_EQ(items, sums) << search;
    }
    // Category 0 takes in the whole catalogue and an empty search filters nothing out. Category
    // and search narrow the result together.
    EXPECT_EQ(function_choices(0, "").size(), 549u);
    EXPECT_TRUE(function_choices(0, "zzz").empty());
    EXPECT_EQ(function_choices(4, "sum").size(), 0u) << "no text function holds sum";
    EXPECT_TRUE(function_choices(13, "").empty());
}

TEST_F(CellInserts, InsertFunctionStartsTheFormula) {
    go("D4");
    answer_dialogs({"\tsum\n", "\x02\x02\x02\n"});  // the fourth match: SUM
    g->dispatch("fx.more");
    EXPECT_EQ(dialog_titles(), (std::vector<std::string>{"Insert Function", "Insert Function"}));
    EXPECT_TRUE(g->editing);
    EXPECT_EQ(g->edit_text, "=SUM(");
    EXPECT_EQ(g->status_text, "SUM(number1; number2)");
    // Ends the open edit without storing it, so that D4 is still empty for the last check.
    g->cancel_edit();

    // Nothing matches: the empty list goes back to the form, which keeps the search text.
    answer_dialogs({"\tzzzz\n", "\n", "\n", "\x1b", "\x1b"});
    // The second Return accepts the form with nothing typed. That it leads to an empty list again
    // shows that zzzz was kept; Escape then steps back to the form, and another closes it.
    g->dispatch("fx.more");
    EXPECT_EQ(dialog_titles().size(), 5u) << "form, list, form (accepted with zzzz), list, form";
    EXPECT_FALSE(g->editing);
    EXPECT_EQ(in("D4"), "");
}

class TableFormat : public CellInserts {
protected:
    // A 4 x 10 block A1:D10: headers Name, "a,b", nothing, Total; numbers below.
    void fill_block() {
        set("A1", "Name");
        set("B1", "a,b");
        set("D1", "Total");
        // The nine rows give each number column its own sum, B 54, C 90 and D 9, so a formula
        // reading the wrong column is noticed.
        for (int32_t r = 2; r <= 10; ++r) {
            const std::string row = std::to_string(r);
            set(("A" + row).c_str(), ("n" + row).c_str());
            set(("B" + row).c_str(), row.c_str());
            set(("C" + row).c_str(), "10");
            set(("D" + row).c_str(), "1");
        }
    }
    CellStyle style(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return g->cell_style(c, r);
    }
    // Asks the map itself, because style() also returns a value for a cell that has no entry.
    bool has_entry(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return g->cell_styles.count(cell_key(c, r)) != 0;
    }
};

class TableRegion : public GridTest {};

TEST_F(TableRegion, GrowsOverNeighbouringLinesWithData) {
    for (const char* a1 : {"B2", "C2", "D2", "B3", "C3", "D3", "B4", "D4", "F2", "E6"}) set(a1, "x");
    // Takes a zero-based column and row, so 2, 3 is C4. From B2 the region takes in C and D and
    // rows 3 and 4, then stops at column E, which is empty beside it, and never reaches F2.
    const auto region = [&](int32_t c, int32_t r) {
        const CellRect out = grid.table_region(CellRect{c, r, c, r});
        return a1(out.first_col, out.first_row) + ":" + a1(out.last_col, out.last_row);
    };
    EXPECT_EQ(region(2, 3), "B2:D4") << "from C4, which is empty itself";
    EXPECT_EQ(region(1, 1), "B2:D4");
    EXPECT_EQ(region(5, 1), "F2:F2") << "a gap column keeps F2 alone";
    EXPECT_EQ(region(4, 5), "E6:E6") << "a diagonal neighbour does not join";
    EXPECT_EQ(region(8, 8), "I9:I9");
    set("A3", "=1");  // a formula counts as data
    // A3 touches the block in one row only, yet column A joins for rows 2 to 4, as the region
    // stays a rectangle.
    EXPECT_EQ(region(1, 1), "A2:D4");
}

TEST(TableNames, ColumnAndTableNames) {
    EXPECT_EQ(table_column_name("a,b", 2, false), "a b");
    EXPECT_EQ(table_column_name("", 3, false), "Column3");
    EXPECT_EQ(table_column_name("", 3, true), "Columna3");
    // Each comma becomes one space, and a name left with only spaces does not count as empty.
    EXPECT_EQ(table_column_name(",,", 1, false), "  ");
    // Column and row are zero-based here, while the column names above number from 1.
    EXPECT_EQ(table_name(1, 2), "Tabla_B3");
    int32_t count = 0;
    const TableStyle* styles = table_styles(&count);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(styles[1].header_fill, 0xFF137E43u);
    EXPECT_STREQ(styles[5].spanish, "Gris oscuro");
}

TEST_F(TableFormat, OneCellGrowsToTheBlock) {
    fill_block();
    go("A4");
    CellStyle filled;
    filled.fill_color = 0xFFFF0000;
    // A4 is the third data row, which gets no band, so the table must clear this fill and then
    // drop the entry left with nothing in it.
    g->cell_styles[cell_key(0, 3)] = filled;  // A4: only a fill
    go("B5");
    answer_menu(1);  // Blue
    g->dispatch("ins.table");
    EXPECT_TRUE(g->autofilter_on);
    EXPECT_EQ(g->autofilter_range.first_col, 0);
    EXPECT_EQ(g->autofilter_range.last_col, 3);
    EXPECT_EQ(g->autofilter_range.header_row, 0);
    EXPECT_EQ(g->autofilter_range.last_row, 9);
    // Styles, table and filter share a single undo entry.
    EXPECT_EQ(g->undo_stack.size(), 1u);

    // The engine knows the table and its columns: "a,b" as "a b", the empty third as Column3.
    set("F1", "=SUM(Tabla_A1[Column3])");
    set("F2", "=SUM(Tabla_A1[a b])");
    set("F3", "=SUM(Tabla_A1[Total])");
    EXPECT_EQ(g->cell_display_text(5, 0), "90");
    EXPECT_EQ(g->cell_display_text(5, 1), "54");
    EXPECT_EQ(g->cell_display_text(5, 2), "9");

    for (const char* h : {"A1", "B1", "C1", "D1"}) {
        const CellStyle s = style(h);
        EXPECT_TRUE(s.bold) << h;
        EXPECT_EQ(s.font_color, 0xFFFFFFFFu) << h;
        EXPECT_EQ(s.fill_color, 0xFF4472C4u) << h;
        EXPECT_EQ(s.h_align, 2) << h;
    }
    EXPECT_EQ(style("B2").fill_color, 0u) << "the first data row has no fill";
    EXPECT_EQ(style("B3").fill_color, 0xFFD9E1F2u) << "the second is banded";
    EXPECT_EQ(style("B4").fill_color, 0u);
    EXPECT_FALSE(has_entry("A4")) << "a cell that had only a fill loses its entry";
    EXPECT_FALSE(has_entry("B2"));
    EXPECT_EQ(style("D10").fill_color, 0u);
    EXPECT_EQ(style("D9").fill_color, 0xFFD9E1F2u);
    EXPECT_FALSE(has_entry("E5")) << "nothing outside the block";

    // set() writes straight to the sheet and records no undo, so this step takes back the table
    // and not the formulas in F.
    g->undo();
    EXPECT_FALSE(has_entry("A1"));
    EXPECT_EQ(style("A4").fill_color, 0xFFFF0000u);
}

TEST_F(TableFormat, SecondTableTakesTheAutoFilterAndSingleRowsAreRefused) {
    go("F20");
    // F20 stands alone on an empty sheet, so its region is a single row.
    g->dispatch("ins.table");  // refused before any popup
    EXPECT_EQ(g->status_text, "Table: select a header plus at least one data row");
    EXPECT_FALSE(g->autofilter_on);
    EXPECT_TRUE(g->undo_stack.empty());

    fill_block();
    set("F20", "Mes");
    set("G20", "Ventas");
    set("F21", "ene");
    set("G21", "5");
    go("A1");
    answer_menu(2);  // Green
    g->dispatch("ins.table");
    EXPECT_EQ(style("A1").fill_color, 0xFF137E43u);
    EXPECT_EQ(g->autofilter_range.last_row, 9);
    // Gives the first table's filter a criterion, so that its removal by the second table can be
    // seen.
    g->autofilter_criteria[0] = FilterCriterion{};
    select("F20", "G21");
    answer_menu(-1);  // dismissed: nothing
    g->dispatch("ins.table");
    EXPECT_EQ(g->autofilter_range.first_col, 0);
    answer_menu(6);
    g->dispatch("ins.table");
    EXPECT_EQ(g->autofilter_range.first_col, 5);
    EXPECT_EQ(g->autofilter_range.last_col, 6);
    EXPECT_EQ(g->autofilter_range.header_row, 19);
    EXPECT_EQ(g->autofilter_range.last_row, 20);
    EXPECT_TRUE(g->autofilter_criteria.empty()) << "the old table's criteria go";
    EXPECT_EQ(style("F20").fill_color, 0xFF3F3F3Fu);
    set("H1", "=SUM(Tabla_F20[Ventas])");
    EXPECT_EQ(g->cell_display_text(7, 0), "5");
}

TEST_F(TableFormat, MergedHeaderWidensTheRange) {
    fill_block();
    // Merges are keyed by their top left cell.
    g->merges[cell_key(3, 0)] = MergeRange{3, 0, 4, 0};  // D1:E1
    set("E2", "4");
    set("E3", "5");
    select("A1", "D3");
    answer_menu(1);
    g->dispatch("ins.table");
    EXPECT_EQ(g->autofilter_range.last_col, 4);
    // A selection of several cells is not grown to the data: the rows end at 3 although the block
    // runs to 10, and only the merge adds column E.
    EXPECT_EQ(g->autofilter_range.last_row, 2);
    set("H1", "=SUM(Tabla_A1[Column5])");
    // E1 has no text of its own, so the fifth column gets the default name; E2 and E3 add up to 9.
    EXPECT_EQ(g->cell_display_text(7, 0), "9");
}

}  // namespace
}  // namespace kestova::calc::test
