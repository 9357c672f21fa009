// A workbook written by an independent writer (python3-openpyxl, when installed) read back with
// the styled reader. Skipped when the writer is not on the machine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "xlsx_fixture.hpp"

using namespace kstv::test;

TEST(XlsxInterop, WorkbookFromAnIndependentWriter) {
    // The trial import only sets the exit status: a missing interpreter and a missing module both
    // give a non-zero one, and either skips the test.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const char* source = std::getenv("KSTV_SOURCE_DIR");
    // A null pointer must not reach the string concatenation below, so the test stops here when
    // the variable is unset.
    ASSERT_NE(source, nullptr);
    TempDir dir;
    const std::string path = (dir / "interop.xlsx").string();
    const std::string command =
        std::string("/usr/bin/python3 '") + source + "/tests/fmt_ooxml/make_openpyxl_book.py' '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const Recorder r = import_v8(path);
    ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
    EXPECT_STREQ(r.error.message, "");
    EXPECT_EQ(r.sheet_count, 2);
    EXPECT_EQ(r.sheet_names, (std::vector<std::string>{"My Sheet", "Second"}));

    // A missing cell is recorded as a failure and replaced by a default one, so the comparisons
    // that follow still run and nothing dereferences null. A fatal ASSERT cannot be used in a
    // lambda that returns a value.
    auto cell = [&](int sheet, int row, int col) {
        const Cell* c = r.at(sheet, row, col);
        EXPECT_NE(c, nullptr) << sheet << ":" << row << "," << col;
        return c ? *c : Cell{};
    };
    EXPECT_EQ(cell(0, 0, 0).type, 1);
    EXPECT_EQ(cell(0, 0, 0).number, 1.5);
    EXPECT_EQ(cell(0, 1, 0).number, 2);
    EXPECT_EQ(cell(0, 2, 0).formula, "=SUM(A1:A2)");
    EXPECT_FALSE(cell(0, 2, 0).has_text);
    EXPECT_EQ(cell(0, 0, 1).text, "  edge spaces  ");
    EXPECT_EQ(cell(0, 0, 2).text, "TRUE");
    const Cell date = cell(0, 0, 3);
    EXPECT_EQ(date.type, 1);
    // A date arrives as a plain day serial of number type; only the format index sets it apart.
    EXPECT_EQ(date.number, 45306);
    EXPECT_EQ(date.num_fmt, 5);  // written as built-in format 15

    const Cell styled = cell(0, 0, 4);
    EXPECT_EQ(styled.text, "styled");
    EXPECT_EQ(styled.font_name, "Arial");
    EXPECT_EQ(styled.style.font_size, 14);
    EXPECT_EQ(styled.style.bold, 1);
    EXPECT_EQ(styled.style.italic, 0);
    // Colours are packed as alpha, red, green, blue: 0xFFFF0000 is opaque red and 0xFF00FF00
    // opaque green.
    EXPECT_EQ(styled.style.font_color, 0xFFFF0000u);
    EXPECT_EQ(styled.style.fill_color, 0xFF00FF00u);
    EXPECT_EQ(styled.style.border_left, 1);
    EXPECT_EQ(styled.style.border_right, 1);
    EXPECT_EQ(styled.style.border_top, 2);
    EXPECT_EQ(styled.style.border_bottom, 2);
    // Set to 1 although the sides differ (1, 1, 2, 2), so it does not hold a style shared by all
    // four.
    EXPECT_EQ(styled.style.border_all, 1);
    EXPECT_EQ(styled.style.h_align, 2);
    EXPECT_EQ(styled.style.v_align, 2);
    EXPECT_EQ(styled.style.wrap, 1);
    EXPECT_EQ(styled.style.indent, 2);
    EXPECT_EQ(styled.style.rotation, -45);
    const Cell plain = cell(0, 0, 0);
    EXPECT_EQ(plain.font_name, "");  // the default font contributes nothing
    EXPECT_EQ(plain.style.fill_color, 0u);

    ASSERT_EQ(r.merges.at(0).size(), 1u);
    // Bounds are zero-based and inclusive: columns 1 to 2 and rows 1 to 2 are B2:C3.
    const kstv_xlsx_merge m = r.merges.at(0)[0];
    EXPECT_EQ(m.first_col, 1);
    EXPECT_EQ(m.first_row, 1);
    EXPECT_EQ(m.last_col, 2);
    EXPECT_EQ(m.last_row, 2);
    // Starts false, so an absent record fails just like a wrong width; if several records matched,
    // the last would decide.
    bool width_found = false;
    for (const kstv_xlsx_col& c : r.cols.at(0))
        if (c.first == 1 && c.last == 1) width_found = c.width == 20;
    EXPECT_TRUE(width_found);
    bool height_found = false;
    for (const kstv_xlsx_row& row : r.rows.at(0))
        if (row.row == 4) height_found = row.height == 30 && row.custom_height == 1;
    EXPECT_TRUE(height_found);

    const kstv_xlsx_pagesetup s = r.setups.at(0);
    EXPECT_EQ(s.orientation, 2);
    EXPECT_EQ(s.scale, 50);
    EXPECT_EQ(s.margin_left, 0.5);
    EXPECT_EQ(s.margin_right, 0.6);
    EXPECT_EQ(s.margin_top, 0.7);
    EXPECT_EQ(s.margin_bottom, 0.8);
    EXPECT_EQ(s.margin_header, 0.2);
    EXPECT_EQ(s.margin_footer, 0.25);
    // The zero-based inclusive bounds 0, 0, 3, 19 stand for A1:D20; -1 in the first column, as on
    // the second sheet, means no print area.
    EXPECT_EQ(s.print_first_col, 0);
    EXPECT_EQ(s.print_first_row, 0);
    EXPECT_EQ(s.print_last_col, 3);
    EXPECT_EQ(s.print_last_row, 19);
    EXPECT_EQ(r.setups.at(1).print_first_col, -1);
    EXPECT_EQ(cell(1, 0, 0).text, "two");
}
