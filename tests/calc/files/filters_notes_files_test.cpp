// A table's filter, the rows an Advanced Filter hides and the authors of notes through .xlsx:
// a workbook made by an independent producer (openpyxl) opened and saved by Calc and read back by
// the independent reader; hostile filter and notes parts leave the rest of the workbook.
#include <cstdlib>

#include "files_fixture.hpp"

namespace kestova::calc::test {
namespace {

class FiltersNotes : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
        ASSERT_EQ(run_files_script("make_filters_notes_book.py", "'" + dir.str() + "'"), 0);
    }
    // The checker's "<item>: <value>" lines of a workbook.
    std::string check(const std::string& path) {
        return files_script_output("check_filters_notes_book.py", "'" + path + "'");
    }
    int32_t sheet_named(const std::string& name) const {
        for (size_t i = 0; i < grid.sheets.size(); ++i)
            if (grid.sheets[i]->name == name) return static_cast<int32_t>(i);
        return -1;
    }
    void expect_lines(const std::string& out, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    }
};

const char* const kTableFilterColumns =
    "table Sales filter columns: [[0, 'values', ['East', 'West'], False], [1, 'custom', False, "
    "[('greaterThanOrEqual', '100')]]]";

}  // namespace

// The table's filter is the sheet's filter in Calc, with its conditions and the rows it hides; the
// notes keep their authors; an Advanced Filter on another sheet hides rows there only; the hidden
// sheet stays hidden in the file, and a sheet's only link, to a place, stays. Saved, the
// independent reader finds each of them as the producer wrote it, and nothing is named as lost.
TEST_F(FiltersNotes, TableFilterNotesAndFilteredRowsComeBack) {
    const std::string book = path("book.xlsx"), saved = path("saved.xlsx");
    ASSERT_TRUE(grid.open_path(book));
    ASSERT_EQ(grid.sheets.size(), 4u);
    ASSERT_EQ(grid.active_sheet, 0);
    EXPECT_TRUE(grid.autofilter_on);
    EXPECT_EQ(grid.autofilter_range.first_col, 0);
    EXPECT_EQ(grid.autofilter_range.last_col, 2);
    EXPECT_EQ(grid.autofilter_range.header_row, 0);
    EXPECT_EQ(grid.autofilter_range.last_row, 7);
    ASSERT_EQ(grid.autofilter_criteria.size(), 2u);
    EXPECT_EQ(grid.autofilter_criteria[0].kind, 1);
    EXPECT_EQ(grid.autofilter_criteria[0].allowed, (std::set<std::string>{"East", "West"}));
    EXPECT_EQ(grid.autofilter_criteria[1].kind, 9);
    EXPECT_EQ(grid.autofilter_criteria[1].operand1, 100);
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{2, 4, 6}));
    EXPECT_TRUE(grid.hidden_rows.empty()) << "the rows are the filter's";

    EXPECT_EQ(grid.sheets[static_cast<size_t>(sheet_named("Secret"))]->file_state, 1);
    const SheetState& notes = *grid.sheets[static_cast<size_t>(sheet_named("Notes"))];
    EXPECT_EQ(notes.notes.at(cell_key(0, 0)), "a note by me");
    EXPECT_EQ(notes.note_authors.at(cell_key(0, 0)), "me");
    EXPECT_EQ(notes.note_authors.at(cell_key(2, 2)), "Ana María");

    grid.switch_sheet(sheet_named("Plain"));
    EXPECT_EQ(grid.cell_display_text(2, 0), "42") << "a formula over the hidden sheet";
    grid.run_advanced_filter("A1:B7", "D1:D2", "", false);
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{1, 3, 4}));
    grid.switch_sheet(sheet_named("Notes"));
    EXPECT_TRUE(hidden(11).empty()) << "another sheet's filter hides nothing here";
    grid.switch_sheet(0);
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{2, 4, 6}));

    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved);
    expect_lines(check(saved), {kTableFilterColumns, "table Sales filter: 'A1:C8'", "table Sales range: 'A1:C8'",
                                "Sales filter range: None", "Sales hidden rows: [3, 5, 7]",
                                "Notes notes: [('A1', 'a note by me', 'me'), ('C3', 'línea 1\\nlínea 2', "
                                "'Ana María')]",
                                "Notes hidden rows: []", "Plain hidden rows: [2, 4, 5]", "Plain filter range: None",
                                "Secret state: 'hidden'", "Plain state: 'visible'", "Sales state: 'visible'",
                                "Plain links: [('F1', None, 'Notes!A1')]"});

    // Opened again, the table's filter is Calc's as before and clearing it shows its rows.
    ASSERT_TRUE(grid.open_path(saved));
    ASSERT_EQ(grid.autofilter_criteria.size(), 2u);
    EXPECT_EQ(grid.autofilter_criteria[0].allowed, (std::set<std::string>{"East", "West"}));
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{2, 4, 6}));
    grid.dispatch("dat.filter");
    EXPECT_TRUE(hidden(11).empty());
}

// Conditions Calc sets on the table's filter go into the table's part; one the file cannot say is
// named when saved, and the rows it hides are hidden in the file all the same.
TEST_F(FiltersNotes, ConditionsSetInCalcGoIntoTheTable) {
    const std::string saved = path("changed.xlsx");
    ASSERT_TRUE(grid.open_path(path("book.xlsx")));
    grid.autofilter_criteria.erase(1);
    FilterCriterion code;
    code.kind = 2;  // equals
    code.text = "e";
    grid.autofilter_criteria[2] = code;
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{1, 2, 3, 4, 6, 7}));
    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved);
    expect_lines(check(saved), {"table Sales filter columns: [[0, 'values', ['East', 'West'], False], [2, 'custom', "
                                "False, [('equal', 'e')]]]",
                                "Sales hidden rows: [2, 3, 4, 5, 7, 8]"});

    FilterCriterion none;
    none.kind = 8;  // does not contain "": hides every row with a cell, which no file condition says
    grid.autofilter_criteria[2] = none;
    grid.save_loss_warned = false;
    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved + " (not kept in .xlsx: AutoFilter conditions)");
    expect_lines(check(saved), {"table Sales filter columns: [[0, 'values', ['East', 'West'], False]]",
                                "Sales hidden rows: [2, 3, 4, 5, 6, 7, 8]"});
}

// A table filter whose range is no range and notes whose authors list is gone (their indices past
// it or negative): the workbook opens with every cell, note and hidden row; the notes have no
// author, and the lost conditions are named when saved.
TEST_F(FiltersNotes, HostileTableFilterAndAuthorsLeaveTheRest) {
    const std::string saved = path("hostile-saved.xlsx");
    ASSERT_TRUE(grid.open_path(path("hostile.xlsx")));
    ASSERT_EQ(grid.sheets.size(), 4u);
    EXPECT_FALSE(grid.autofilter_on);
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{2, 4, 6}));  // the file's hidden rows, kept as such
    EXPECT_EQ(grid.cell_display_text(1, 7), "100");
    const SheetState& notes = *grid.sheets[static_cast<size_t>(sheet_named("Notes"))];
    EXPECT_EQ(notes.notes.size(), 2u);
    EXPECT_EQ(notes.notes.at(cell_key(2, 2)), "línea 1\nlínea 2");
    EXPECT_TRUE(notes.note_authors.empty());
    grid.switch_sheet(sheet_named("Plain"));
    EXPECT_EQ(grid.cell_display_text(1, 6), "400");
    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved + " (not kept in .xlsx: AutoFilter conditions)");
    // The reader gives an empty author as 'None', as it does in files of its own.
    expect_lines(check(saved), {"Sales hidden rows: [3, 5, 7]", "table Sales filter columns: []",
                                "Notes notes: [('A1', 'a note by me', 'None'), ('C3', 'línea 1\\nlínea 2', 'None')]"});
}

}  // namespace kestova::calc::test
