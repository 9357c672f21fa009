// Tab colours and AutoFilters through .xlsx: workbooks made by an independent producer (openpyxl)
// opened and saved by Calc and read back by the independent reader; Calc's own filter and colours
// saved the same way; conditions Calc does not hold and hostile elements named, the rest read.
#include <cstdlib>

#include "files_fixture.hpp"
#include "xlsx_filters.hpp"

namespace kestova::calc::test {
namespace {

class TabsFilters : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
        ASSERT_EQ(run_files_script("make_tabs_filters_book.py", "'" + dir.str() + "'"), 0);
    }
    // The checker's comparison of two workbooks, or its items of one.
    std::string check(const std::string& a, const std::string& b = "") {
        return command_output("/usr/bin/python3 '" + files_script("check_tabs_filters_book.py") + "' '" + a + "'" +
                              (b.empty() ? "" : " '" + b + "'"));
    }
};

FilterCriterion values_of(std::set<std::string> allowed) {
    FilterCriterion f;
    f.kind = 1;
    f.allowed = std::move(allowed);
    return f;
}

FilterCriterion kind_of(int32_t kind, std::string text, double a = 0, double b = 0) {
    FilterCriterion f;
    f.kind = kind;
    f.text = std::move(text);
    f.operand1 = a;
    f.operand2 = b;
    return f;
}

bool same(const FilterCriterion& a, const FilterCriterion& b) {
    return a.kind == b.kind && a.allowed == b.allowed && a.text == b.text && a.operand1 == b.operand1 &&
           a.operand2 == b.operand2;
}

}  // namespace

// The openpyxl workbook opens with its filter in force (the rows it hides hidden on screen, the
// rows the file hid besides kept hidden) and its tab colours, saves without naming anything as
// lost, and reads back item for item as it was written; the sheet with neither gains none.
TEST_F(TabsFilters, AFileComesBackWithItsTabColoursFilterAndHiddenRows) {
    const std::string book = path("filters.xlsx"), saved = path("saved.xlsx");
    ASSERT_TRUE(grid.open_path(book));
    ASSERT_EQ(grid.sheets.size(), 4u);
    EXPECT_TRUE(grid.autofilter_on);
    EXPECT_EQ(grid.autofilter_range.first_col, 0);
    EXPECT_EQ(grid.autofilter_range.last_col, 4);
    EXPECT_EQ(grid.autofilter_range.header_row, 0);
    EXPECT_EQ(grid.autofilter_range.last_row, 7);
    ASSERT_EQ(grid.autofilter_criteria.size(), 2u);
    EXPECT_TRUE(same(grid.autofilter_criteria[1], values_of({"3", "6"})));
    EXPECT_TRUE(same(grid.autofilter_criteria[2], kind_of(4, "", 10)));
    // Rows 4, 6 and 10 of the file: the filter's own, one it passes but the file hid, one below it.
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{3, 5, 9}));
    EXPECT_FALSE(grid.hidden_rows.contains(3));
    // The themed tab takes accent 1 of the file's own theme.
    const uint32_t tabs[] = {0, 0xFF00FF00u, 0xFF4F81BDu, 0};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(grid.sheets[i]->tab_color, tabs[i]) << i;
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(grid.sheets[i]->autofilter_on) << i;

    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved);
    const std::string out = check(book, saved);
    EXPECT_EQ(out.find("MISMATCH"), std::string::npos) << out;
    EXPECT_NE(out.find("Data filter columns ok"), std::string::npos) << out;
    EXPECT_NE(out.find("Themed tab colour ok"), std::string::npos) << out;

    // Clearing the filter shows what it hid; the row the file hid itself stays hidden.
    grid.dispatch("dat.filter");
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{5, 9}));
}

// A condition Calc does not hold (a dynamic filter) leaves the filter's range and its other
// column in force and is named when the workbook is saved; the rows the kept condition hides are
// hidden in the file.
TEST_F(TabsFilters, AConditionCalcDoesNotHoldIsNamedWhenSaved) {
    const std::string book = path("lost.xlsx"), saved = path("lost-saved.xlsx");
    ASSERT_TRUE(grid.open_path(book));
    EXPECT_TRUE(grid.autofilter_on);
    ASSERT_EQ(grid.autofilter_criteria.size(), 1u);
    EXPECT_TRUE(same(grid.autofilter_criteria[1], values_of({"x"})));
    EXPECT_EQ(hidden(5), (std::vector<int32_t>{2}));
    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved + " (not kept in .xlsx: AutoFilter conditions)");
    const std::string out = check(saved);
    EXPECT_NE(out.find("L filter range: 'A1:B5'"), std::string::npos) << out;
    EXPECT_NE(out.find("L filter columns: [[1, 'values', ['x'], False]]"), std::string::npos) << out;
    EXPECT_NE(out.find("L hidden rows: [3]"), std::string::npos) << out;
}

// A filter and tab colours made in Calc: the file holds each column's condition as the file's
// own, the rows the filter hides and the colours; opened again, Calc has the same conditions.
TEST_F(TabsFilters, CalcsOwnFilterAndTabColoursAreSaved) {
    const char* rows[][3] = {{"Region", "Sales", "Note"}, {"East", "150", "a*b here"}, {"West", "50", "a*b"},
                             {"North", "500", "none"},    {"West", "900", "xa*bx"},   {"East", "20", "a*b"}};
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t c = 0; c < 3; ++c) kstv_sheet_set_cell(grid.sheet, c, r, rows[r][c], nullptr);
    grid.cursor_col = grid.anchor_col = 0;
    grid.cursor_row = grid.anchor_row = 0;
    grid.anchor_col = 2;
    grid.anchor_row = 5;
    grid.dispatch("dat.filter");
    ASSERT_TRUE(grid.autofilter_on);
    grid.autofilter_criteria[0] = values_of({"East", "West"});
    grid.autofilter_criteria[1] = kind_of(9, "", 100);
    grid.autofilter_criteria[2] = kind_of(3, "a*b");
    EXPECT_EQ(hidden(5), (std::vector<int32_t>{2, 3, 5}));
    grid.sheets[0]->tab_color = 0xFF4472C4u;
    grid.add_sheet();
    ASSERT_EQ(grid.sheets.size(), 2u);
    grid.sheets[1]->tab_color = 0xFFC00000u;
    const std::string saved = path("own.xlsx");
    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved);
    const std::string out = check(saved);
    for (const char* line : {"Sheet1 filter range: 'A1:C6'",
                             "Sheet1 filter columns: [[0, 'values', ['East', 'West'], False], [1, 'custom', False, "
                             "[('greaterThanOrEqual', '100')]], [2, 'custom', False, [('equal', '*a~*b*')]]]",
                             "Sheet1 hidden rows: [3, 4, 6]", "Sheet1 tab colour: '4472C4'",
                             "Sheet2 tab colour: 'C00000'", "Sheet2 filter range: None", "filter range names: 1"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    ASSERT_TRUE(grid.open_path(saved));
    ASSERT_EQ(grid.autofilter_criteria.size(), 3u);
    EXPECT_TRUE(same(grid.autofilter_criteria[0], values_of({"East", "West"})));
    EXPECT_TRUE(same(grid.autofilter_criteria[1], kind_of(9, "", 100)));
    EXPECT_TRUE(same(grid.autofilter_criteria[2], kind_of(3, "a*b")));
    EXPECT_EQ(hidden(5), (std::vector<int32_t>{2, 3, 5}));
    EXPECT_EQ(grid.sheets[1]->tab_color, 0xFFC00000u);
}

// Hostile elements: a filter range that is no range, a column outside its range, an operator the
// format does not have, a tab colour that is no colour. The workbook opens with every cell and
// what does read; a save names what was not kept.
TEST_F(TabsFilters, BadFilterAndColourElementsLeaveTheRestOfTheWorkbook) {
    const std::string book = path("filters.xlsx"), bad = path("bad.xlsx");
    const std::string rewrite =
        "/usr/bin/python3 -c \"import sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); out = zipfile.ZipFile(sys.argv[2], 'w')\n"
        "for i in src.infolist():\n"
        "    d = src.read(i.filename)\n"
        "    if i.filename == 'xl/worksheets/sheet1.xml': d = d.replace(b'colId=\\\"2\\\"', b'colId=\\\"9\\\"')"
        ".replace(b'<filters blank=\\\"0\\\"><filter val=\\\"3\\\"/><filter val=\\\"6\\\"/></filters>', "
        "b'<customFilters><customFilter operator=\\\"bogus\\\" val=\\\"3\\\"/></customFilters>')\n"
        "    if i.filename == 'xl/worksheets/sheet2.xml': d = d.replace(b'rgb=\\\"0000FF00\\\"', b'rgb=\\\"XYZ\\\"')\n"
        "    if i.filename == 'xl/worksheets/sheet4.xml': "
        "d = d.replace(b'</sheetData>', b'</sheetData><autoFilter ref=\\\"A1:nonsense\\\"/>')\n"
        "    out.writestr(i.filename, d)\n"
        "out.close()\" '" + book + "' '" + bad + "'";
    ASSERT_EQ(std::system(rewrite.c_str()), 0);
    ASSERT_TRUE(grid.open_path(bad));
    EXPECT_EQ(grid.status_text.find("partial import"), std::string::npos) << grid.status_text;
    ASSERT_EQ(grid.sheets.size(), 4u);
    // Column B's condition has an operator the format does not have, and column C's column is
    // outside the range: the filter's range holds without them, and hides nothing.
    EXPECT_TRUE(grid.autofilter_on);
    EXPECT_TRUE(grid.autofilter_criteria.empty());
    EXPECT_EQ(hidden(11), (std::vector<int32_t>{3, 5, 9}));  // the file's own hidden rows
    EXPECT_EQ(grid.cell_display_text(1, 7), "6");
    EXPECT_EQ(grid.sheets[1]->tab_color, 0u);
    EXPECT_EQ(grid.sheets[2]->tab_color, 0xFF4F81BDu);
    EXPECT_FALSE(grid.sheets[3]->autofilter_on);
    grid.switch_sheet(3);
    EXPECT_EQ(grid.cell_display_text(0, 0), "plain");
    const std::string saved = path("bad-saved.xlsx");
    save_xlsx_at(saved);
    EXPECT_EQ(grid.status_text, "Saved: " + saved + " (not kept in .xlsx: AutoFilter conditions, tab colors)");
}

// Each criterion kind as the file's condition and back: the same criterion again, or, for what
// lets every row pass, nothing; the conditions of the file no kind holds are refused.
TEST(XlsxFilterConditions, CriteriaGoToTheFileAndBack) {
    const struct {
        FilterCriterion criterion;
        const char* file;  // the condition as written; "" nothing
    } cases[] = {
        {values_of({"3", "6", ""}), "values 3|6 blank"},
        {values_of({""}), "values blank"},
        {values_of({}), ""},
        {kind_of(2, "North"), "1 North"},
        {kind_of(3, "ab"), "1 *ab*"},
        {kind_of(3, ""), ""},
        {kind_of(4, "", 10), "3 10"},
        {kind_of(5, "x?y"), "2 x~?y"},
        {kind_of(6, "pre~"), "1 pre~~*"},
        {kind_of(7, "end"), "1 *end"},
        {kind_of(8, "no"), "2 *no*"},
        {kind_of(9, "", -2.5), "4 -2.5"},
        {kind_of(10, "", 0.1), "5 0.1"},
        {kind_of(11, "", 1e300), "6 1e+300"},
        {kind_of(12, "", 2, 9), "4 2 and 6 9"},
        {kind_of(12, "", 7, 7), "1 7"},
        {kind_of(0, ""), ""},
    };
    for (const auto& c : cases) {
        std::deque<std::string> texts;
        std::vector<const char*> values;
        kstv_xlsx_filter_column column{};
        const FilterForFile result = criterion_to_xlsx(c.criterion, 4, column, texts, values);
        std::string file;
        if (result == FilterForFile::written && column.kind == 1) {
            file = "values";
            for (int32_t i = 0; i < column.value_count; ++i) file += (i == 0 ? " " : "|") + std::string(column.values[i]);
            if (column.blank) file += " blank";
        } else if (result == FilterForFile::written) {
            file = std::to_string(column.op1) + " " + column.value1;
            if (column.op2 != 0) file += std::string(column.join_and ? " and " : " or ") + std::to_string(column.op2) + " " + column.value2;
        }
        EXPECT_EQ(file, c.file) << c.criterion.kind << " " << c.criterion.text;
        if (result != FilterForFile::written) continue;
        EXPECT_EQ(column.col, 4);
        FilterCriterion back;
        ASSERT_TRUE(criterion_from_xlsx(column, back)) << c.file;
        EXPECT_TRUE(same(back, c.criterion)) << c.file << " came back as kind " << back.kind << " " << back.text;
    }
    // A text that every row but the empty ones passes hides them all, which the file cannot say.
    std::deque<std::string> texts;
    std::vector<const char*> values;
    kstv_xlsx_filter_column column{};
    EXPECT_EQ(criterion_to_xlsx(kind_of(8, ""), 0, column, texts, values), FilterForFile::lost);

    const struct {
        kstv_xlsx_filter_column file;
        bool held;
    } from[] = {
        {{0, 1, nullptr, 0, 0, 0, nullptr, 0, nullptr, 0}, false},  // a list that passes nothing
        {{0, 2, nullptr, 0, 0, 3, "abc", 0, nullptr, 0}, false},    // a text range
        {{0, 2, nullptr, 0, 0, 1, "a*b", 0, nullptr, 0}, false},    // a wildcard inside
        {{0, 2, nullptr, 0, 0, 1, "*", 0, nullptr, 0}, false},      // any text but the empty one
        {{0, 2, nullptr, 0, 0, 2, "a*", 0, nullptr, 0}, false},
        {{0, 2, nullptr, 0, 0, 4, "1", 6, "5", 0}, false},          // joined by OR
        {{0, 2, nullptr, 0, 0, 3, "1", 5, "5", 1}, false},          // strict bounds
        {{0, 2, nullptr, 0, 0, 6, "9", 4, "2", 1}, true},           // bounds either way round
        {{0, 3, nullptr, 0, 0, 0, nullptr, 0, nullptr, 0}, false},
    };
    for (const auto& f : from) {
        FilterCriterion out;
        EXPECT_EQ(criterion_from_xlsx(f.file, out), f.held) << f.file.op1 << " " << (f.file.value1 ? f.file.value1 : "");
        if (f.held) {
            EXPECT_TRUE(same(out, kind_of(12, "", 2, 9)));
        }
    }
}

}  // namespace kestova::calc::test
