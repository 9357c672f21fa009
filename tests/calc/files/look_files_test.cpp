// What a workbook shows and prints beyond its values goes through an open and a save: border
// sides in their colours, every underline kind, printed gridlines and headings, headers and
// footers of every page kind, highlighting rules in their own fill and font colour, and the
// sheet's protection as the file states it. The
// workbook is made and read back by openpyxl (an independent producer and reader).
#include "files_fixture.hpp"
#include "style_attributes.hpp"

namespace kestova::calc::test {
namespace {

class LookFiles : public FilesTest {
protected:
    std::string book(const char* mode, const std::string& path) {
        return files_script_output("look_book.py", std::string(mode) + " '" + path + "'");
    }
};

}  // namespace

TEST_F(LookFiles, OpenAndSaveKeepWhatTheFileShowsAndPrints) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = path("look.xlsx"), saved = path("look-saved.xlsx"), again = path("look-again.xlsx");
    book("make", made);
    const std::string expected = book("read", made);
    ASSERT_NE(expected.find("L A1 left thin FFFF0000"), std::string::npos) << expected;
    ASSERT_NE(expected.find("L protection True "), std::string::npos) << expected;
    ASSERT_TRUE(grid.open_path(made));
    save_xlsx_at(saved);
    EXPECT_EQ(book("read", saved), expected);
    // A file Calc wrote opens to the same again.
    ASSERT_TRUE(grid.open_path(saved));
    save_xlsx_at(again);
    EXPECT_EQ(book("read", again), expected);

    // The file's rules paint in their own colours: a fill, and only a text colour.
    ASSERT_EQ(grid.cf_rules.size(), 2u);
    EXPECT_EQ(grid.cf_rules[0].fill & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(grid.cf_rules[0].font_color, 0u);
    EXPECT_EQ(grid.cf_rules[1].fill, 0u);
    EXPECT_EQ(grid.cf_rules[1].font_color & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(LookFiles, EditsReplaceOnlyWhatTheyChange) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = path("look.xlsx"), saved = path("look-edited.xlsx");
    book("make", made);
    const std::string before = book("read", made);
    ASSERT_TRUE(grid.open_path(made));
    // A header of Calc's own takes the odd pages' place on the active sheet; the file's other
    // headers and footers stay.
    grid.header_text = "Mine";
    // The border pen's colour over A1 replaces the colours of its sides.
    grid.set_active_cell(0, 0);
    grid.border_color = 0xFF00FF00u;
    grid.apply_borders(15, false);
    // Underline from the ribbon is the plain kind again.
    grid.set_active_cell(1, 2);
    grid.set_selection_style(kAttrUnderline, 0);
    grid.set_selection_style(kAttrUnderline, 0);
    save_xlsx_at(saved);
    const std::string after = book("read", saved);
    EXPECT_EQ(lines_with(after, "L oddHeader"), "L oddHeader center Mine\n");
    EXPECT_EQ(lines_with(after, "L evenHeader"), lines_with(before, "L evenHeader"));
    EXPECT_EQ(lines_with(after, "L firstFooter"), lines_with(before, "L firstFooter"));
    EXPECT_EQ(lines_with(after, "L oddFooter"), lines_with(before, "L oddFooter"));
    EXPECT_EQ(lines_with(after, "P "), lines_with(before, "P "));
    EXPECT_EQ(lines_with(after, "L A1 "),
              "L A1 left thin FF00FF00\nL A1 right medium FF00FF00\nL A1 top dotted FF00FF00\n"
              "L A1 bottom dashed FF00FF00\n");
    EXPECT_EQ(lines_with(after, "L B3 "), "L B3 underline single\n");
    EXPECT_EQ(lines_with(after, "L B4 "), lines_with(before, "L B4 "));
}

}  // namespace kestova::calc::test

namespace kestova::calc::test {

// Pictures and charts below rows of their own heights keep their anchor cells, and the rows their
// heights in points as the file gave them.
TEST_F(LookFiles, ObjectsKeepTheirCellsBelowTallAndHiddenRows) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl, PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl or python3-pil is not installed";
    const std::string made = path("anchors.xlsx"), saved = path("anchors-saved.xlsx");
    const auto anchors = [](const char* mode, const std::string& p) {
        return files_script_output("anchor_book.py", std::string(mode) + " '" + p + "'");
    };
    anchors("make", made);
    const std::string expected = anchors("read", made);
    ASSERT_NE(expected.find("chart 11 9 0 0"), std::string::npos) << expected;
    ASSERT_TRUE(grid.open_path(made));
    save_xlsx_at(saved);
    EXPECT_EQ(anchors("read", saved), expected);
}

}  // namespace kestova::calc::test
