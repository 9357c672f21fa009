// What a workbook holds beside its values goes through an open and a save as the file says it:
// formats of whole columns and rows, pattern fills, theme colours with their tints, alignments
// beyond left, centre and right, fit to pages, zoom and hidden gridlines. The workbook is made and
// read back by openpyxl (an independent producer and reader).
#include "files_fixture.hpp"
#include "style_attributes.hpp"

namespace kestova::calc::test {
namespace {

class KeepFiles : public FilesTest {
protected:
    std::string book(const char* mode, const std::string& p) {
        return files_script_output("keep_book.py", std::string(mode) + " '" + p + "'");
    }
};

}  // namespace

TEST_F(KeepFiles, OpenAndSaveKeepWhatTheFileSays) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = path("keep.xlsx"), saved = path("keep-saved.xlsx"), again = path("keep-again.xlsx");
    book("make", made);
    const std::string expected = book("read", made);
    ASSERT_NE(expected.find("K col D 4 4 bold True fill solid FFFFFF00"), std::string::npos) << expected;
    ASSERT_NE(expected.find("K B10 fill mediumGray theme4/0.3999755851924192"), std::string::npos) << expected;
    // openpyxl's theme is not the one readers assume without a theme part: the save keeps it.
    ASSERT_NE(expected.find("theme accent1=4F81BD"), std::string::npos) << expected;
    ASSERT_TRUE(grid.open_path(made));
    save_xlsx_at(saved);
    EXPECT_EQ(book("read", saved), expected);
    ASSERT_TRUE(grid.open_path(saved));
    save_xlsx_at(again);
    EXPECT_EQ(book("read", again), expected);
}

TEST_F(KeepFiles, EditsReplaceWhatTheyChangeAndTheRestStays) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = path("keep.xlsx"), saved = path("keep-edited.xlsx");
    book("make", made);
    const std::string before = book("read", made);
    ASSERT_TRUE(grid.open_path(made));
    // Empty cells of the bold yellow column show its format; the row's crossing shows the row's.
    const CellStyle empty = grid.cell_style(3, 30);
    EXPECT_TRUE(empty.bold);
    EXPECT_EQ(empty.fill_color, 0xFFFFFF00u);
    EXPECT_EQ(grid.cell_style(3, 5).fill_color, 0xFFC6EFCEu);
    // A theme colour shows as what it resolves to in the file's theme (openpyxl's own).
    EXPECT_NE(grid.cell_style(1, 10).font_color, 0u);
    EXPECT_EQ(grid.cell_style(1, 10).font_theme.slot, 6);

    const auto at = [&](int32_t col, int32_t row, int32_t attribute, uint32_t value) {
        grid.set_active_cell(col, row);
        grid.set_selection_style(attribute, value);
    };
    at(0, 9, kAttrFillColor, 0xFF00B050u);   // a fill colour over gray125
    at(0, 10, kAttrBold, 0);                 // bold beside darkGray
    at(1, 10, kAttrFontColor, 0xFFFF0000u);  // a colour of its own in place of the theme's
    at(2, 21, kAttrAlignLeft, 0);            // left in place of distributed
    at(2, 19, kAttrWrap, 0);                 // shrink to fit shows as wrapped text: off
    save_xlsx_at(saved);
    const std::string after = book("read", saved);
    EXPECT_EQ(lines_with(after, "K A10 "), "K A10 fill solid FF00B050 \n");
    EXPECT_EQ(lines_with(after, "K A11 "), lines_with(before, "K A11 "));
    EXPECT_EQ(lines_with(after, "K B11 "), "");
    EXPECT_EQ(lines_with(after, "K C22 "), "K C22 align left None False False 0 0\n");
    EXPECT_EQ(lines_with(after, "K C20 "), "");
    EXPECT_EQ(lines_with(after, "K C23 "), lines_with(before, "K C23 "));
    EXPECT_EQ(lines_with(after, "K col "), lines_with(before, "K col "));
    EXPECT_EQ(lines_with(after, "K fit "), lines_with(before, "K fit "));
}

// A span over every column formats the sheet; spans that name millions of columns over the
// workbook give formats to the first million only, and the open stays quick.
TEST_F(KeepFiles, WideColumnSpansStayBounded) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = path("wide.xlsx");
    book("wide", made);
    ASSERT_TRUE(grid.open_path(made));
    EXPECT_EQ(grid.cell_style(16383, 1048575).fill_color, 0xFFDDEBF7u);
    EXPECT_EQ(grid.cell_style(0, 0).fill_color, 0u);  // the cell's own format: none
    EXPECT_TRUE(grid.style_layers.cols.empty());
    size_t columns = 0;
    for (size_t i = 1; i < grid.sheets.size(); ++i) columns += grid.sheets[i]->style_layers.cols.size();
    EXPECT_GT(columns, 0u);
    EXPECT_LE(columns, size_t{1} << 20);
}

// Formats Calc gives whole columns, rows and the sheet reach the file as the formats of its
// column spans and rows, neighbouring columns alike in one span.
TEST_F(KeepFiles, CalcsOwnLineFormatsAreSaved) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    set("A1", "1");
    ASSERT_TRUE(grid.restyle_rect(CellRect{0, 0, kMaxCol, kMaxRow}, [](CellStyle& st) { st.italic = true; }));
    ASSERT_TRUE(grid.restyle_rect(CellRect{2, 0, 2, kMaxRow}, [](CellStyle& st) {
        st.bold = true;
        st.fill_color = 0xFFFFC000u;
    }));
    ASSERT_TRUE(grid.reformat_rect(CellRect{0, 3, kMaxCol, 3}, [](NumberFormat& f) { f.kind = kFormatPercent; }));
    const std::string saved = path("lines.xlsx");
    save_xlsx_at(saved);
    const std::string read = book("read", saved);
    EXPECT_EQ(lines_with(read, "Sheet1 col "),
              "Sheet1 col A 1 2 bold False fill None 00000000 format General\n"
              "Sheet1 col C 3 3 bold True fill solid FFFFC000 format General\n"
              "Sheet1 col D 4 16384 bold False fill None 00000000 format General\n")
        << read;
    EXPECT_EQ(lines_with(read, "Sheet1 row "), "Sheet1 row 4 format 0.00% fill None 00000000 bold False\n") << read;
}

}  // namespace kestova::calc::test
