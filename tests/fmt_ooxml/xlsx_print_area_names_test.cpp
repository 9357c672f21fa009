// Print areas found by the quoted sheet name of their defined name, apostrophes in the name
// written twice; broken quoting gives no print area and no failure.
#include <gtest/gtest.h>

#include "xlsx_fixture.hpp"

using namespace kstv::test;

TEST(XlsxPrintAreaNames, QuotedNamesWithApostrophes) {
    const struct {
        const char* defined;  // text of a _xlnm.Print_Area without localSheetId
        int32_t sheet;        // the sheet that gets it, -1 none
        int32_t last_row;
    } cases[] = {
        {"'O''Neil'!$A$1:$D$20", 0, 19},
        {"'It''s ''x'''!$A$1:$B$3", 1, 2},
        {"'O'Neil'!$A$1:$D$20", -1, 0},    // a lone apostrophe ends the name early
        {"'O''Neil!$A$1:$D$20", -1, 0},    // never closed
        {"'O''Neil''", -1, 0},
        {"''!$A$1", -1, 0},
        {"'Plain'!$A$1:$A$5", 2, 4},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Recorder r = import_parts(
            dir, workbook_parts({{"O'Neil", sheet_data("")}, {"It's 'x'", sheet_data("")}, {"Plain", sheet_data("")}}, {},
                                std::string("<definedName name=\"_xlnm.Print_Area\">") + c.defined + "</definedName>"));
        ASSERT_EQ(r.result, KSTV_OK) << c.defined;
        for (int32_t sheet = 0; sheet < 3; ++sheet) {
            const kstv_xlsx_pagesetup& s = r.setups.at(sheet);
            if (sheet == c.sheet)
                EXPECT_EQ(s.print_last_row, c.last_row) << c.defined;
            else
                EXPECT_EQ(s.print_first_col, -1) << c.defined << " on sheet " << sheet;
        }
    }
}
