// What a workbook holds beside its values goes through an open and a save as the file says it:
// formats of whole columns and rows, pattern fills, theme colours with their tints, alignments
// beyond left, centre and right, fit to pages, zoom and hidden gridlines. The workbook is made and
// read back by openpyxl (an independent producer and reader).
#include "files_fixture.hpp"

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
    ASSERT_TRUE(grid.open_path(made));
    save_xlsx_at(saved);
    EXPECT_EQ(book("read", saved), expected);
    ASSERT_TRUE(grid.open_path(saved));
    save_xlsx_at(again);
    EXPECT_EQ(book("read", again), expected);
}

}  // namespace kestova::calc::test
