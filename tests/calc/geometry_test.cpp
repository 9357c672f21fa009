// Column widths and row heights, hidden rows and columns, visible slots, cell origins, hit tests
// and keeping the active cell in view.
#include <cmath>

#include "calc_support.hpp"

namespace kestova::calc::test {

// Builds the cell name from zero-based indices, so column 27 in row 0 becomes "AB1".
std::string GridTest::a1(int32_t c, int32_t r) {
    std::string letters;
    // Letters have no zero digit, which is why 1 is taken off after each division. For column 27
    // the first pass gives B and 27 / 26 - 1 = 0, the second puts A in front and leaves -1, which
    // ends the loop. Column 16383 gives XFD in the same way.
    for (int64_t n = c; n >= 0; n = n / 26 - 1) letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    return letters + std::to_string(r + 1);
}

namespace {

using Geometry = GridTest;

TEST_F(Geometry, StoredWidthsAreRoundedAndClamped) {
    const struct { int32_t col; float asked; float stored; int32_t kept_at; } cases[] = {
        {2, 145, 145, 2}, {2, 5, 12, 2}, {2, 3000, 2000, 2}, {2, 99.6f, 100, 2}, {2, -40, 12, 2},
        {-5, 50, 50, 0},  {99999, 60, 60, 16383}, {3, std::nanf(""), 12, 3},
    };
    for (const auto& c : cases) {
        // Widths are rounded to whole units and held between 12 and 2000, and a NaN ends at the
        // lower limit. Column indices are clamped as well, so -5 writes to column 0 and 99999 to
        // 16383.
        EXPECT_EQ(grid.store_column_width(c.col, c.asked), c.stored) << c.asked;
        EXPECT_EQ(grid.col_width(c.kept_at), c.stored);
    }
    EXPECT_EQ(grid.col_width(7), 84);
    EXPECT_EQ(grid.row_height(7), 22);
    EXPECT_EQ(grid.undo_stack.size(), std::size(cases));  // each stored width is one undo step
}

TEST_F(Geometry, FrozenColumnsAndScrolledSlots) {
    grid.frozen_cols = 2;
    grid.scroll_col = 10;
    EXPECT_EQ(grid.column_at_slot(1), 1);
    EXPECT_EQ(grid.column_at_slot(2), 10);
    // Column 5 lies between the two frozen columns and the scroll origin at 10, so it has no slot.
    EXPECT_EQ(grid.slot_of_column(5), -1);
    EXPECT_EQ(grid.slot_of_column(10), 2);
    EXPECT_EQ(grid.slot_of_column(1), 1);
    // Hiding column 11 shifts the later slots, with and without the cache.
    grid.hidden_cols.insert(11);
    EXPECT_EQ(grid.column_at_slot(3), 12);
    grid.rebuild_col_slots(6);
    EXPECT_EQ(grid.col_slots, (std::vector<int32_t>{0, 1, 10, 12, 13, 14}));
    EXPECT_EQ(grid.column_at_slot(3), 12);
    // The cache holds six slots, up to column 14. Slots 6, 7 and 8 continue with 15, 16 and 17.
    EXPECT_EQ(grid.column_at_slot(8), 17);  // past the cache the walk goes on
    EXPECT_EQ(grid.slot_of_column(11), -1);
    EXPECT_EQ(grid.slot_of_column(12), 3);
}

TEST_F(Geometry, ScrollOriginStepsBackOverHiddenTail) {
    grid.scroll_col = 16000;
    for (int32_t c = 15990; c <= 16383; ++c) grid.hidden_cols.insert(c);
    grid.rebuild_col_slots(5);
    // Nothing is visible from column 16000 to the end of the sheet, so the origin itself moves
    // back to the last visible column. One slot results although five were asked for.
    EXPECT_EQ(grid.scroll_col, 15989);
    EXPECT_EQ(grid.col_slots, (std::vector<int32_t>{15989}));
}

TEST_F(Geometry, HiddenRowsSkippedBySlotsAndLastRowClamped) {
    for (int32_t r = 4; r <= 8; ++r) grid.hidden_rows.insert(r);
    grid.rebuild_row_slots(6);
    EXPECT_EQ(grid.row_slots, (std::vector<int32_t>{0, 1, 2, 3, 9, 10}));
    EXPECT_EQ(grid.next_visible_row(4), 9);
    EXPECT_EQ(grid.prev_visible_row(8), 3);
    grid.hidden_rows.insert(1048575);
    EXPECT_EQ(grid.next_visible_row(1048575), 1048574);  // nothing below: the row before it
    grid.hidden_rows.insert(0);
    // With row 0 hidden there is no row above to fall back on, and the answer is row 0 itself, so
    // a caller cannot take the result as proof of a visible row.
    EXPECT_EQ(grid.prev_visible_row(0), 0);
    EXPECT_EQ(grid.row_at_slot(-3), -1);
}

TEST_F(Geometry, CollapsedGroupsAndAutoFilterHideRows) {
    grid.row_groups.push_back({5, 7, 1, true});
    EXPECT_TRUE(grid.row_hiding_in_force());
    EXPECT_TRUE(grid.is_row_hidden(6));
    EXPECT_FALSE(grid.is_row_hidden(8));
    // The groups are removed so that from here on the filter alone decides which rows are hidden.
    grid.row_groups.clear();

    set("A1", "Name");
    set("A2", "apple");
    set("A3", "pear");
    set("A4", "apricot");
    grid.autofilter_on = true;
    grid.autofilter_range = {0, 0, 0, 3};
    FilterCriterion begins;
    begins.kind = 6;
    // The upper-case text must still match "apple" and "apricot", as filter texts are compared
    // without regard to case.
    begins.text = "AP";
    grid.autofilter_criteria[0] = begins;
    EXPECT_FALSE(grid.is_row_hidden(0));  // the header row stays
    EXPECT_FALSE(grid.is_row_hidden(1));
    EXPECT_TRUE(grid.is_row_hidden(2));
    EXPECT_FALSE(grid.is_row_hidden(3));
    EXPECT_FALSE(grid.is_row_hidden(4));  // past the range
    FilterCriterion none_empty;
    none_empty.kind = 8;  // "does not contain" an empty text hides every data row
    grid.autofilter_criteria[0] = none_empty;
    EXPECT_TRUE(grid.is_row_hidden(1) && grid.is_row_hidden(3));
    FilterCriterion contains_empty;
    contains_empty.kind = 3;
    grid.autofilter_criteria[0] = contains_empty;
    EXPECT_FALSE(grid.is_row_hidden(2));
}

TEST(FilterCriterion, Kinds) {
    const struct { int32_t kind; const char* text; double op1, op2; const char* display; bool numeric; double n; bool pass; } cases[] = {
        {0, "", 0, 0, "x", false, 0, true},       {2, "Pear", 0, 0, "pEAR", false, 0, true},
        {4, "", 5, 0, "6", true, 6, true},        {4, "", 5, 0, "6", false, 0, false},
        {5, "a", 0, 0, "A", false, 0, false},     {7, "RY", 0, 0, "cherry", false, 0, true},
        {9, "", 5, 0, "5", true, 5, true},        {10, "", 5, 0, "5", true, 5, false},
        {11, "", 5, 0, "5", true, 5, true},       {12, "", 1, 3, "2", true, 2, true},
        {12, "", 1, 3, "4", true, 4, false},      {99, "", 0, 0, "x", false, 0, true},
    };
    // Numeric kinds depend on the numeric flag and not on the text: kind 4 with operand 5 passes
    // the number 6 but refuses a cell that merely displays "6". An unknown kind such as 99 lets
    // the cell through.
    for (const auto& c : cases) {
        FilterCriterion f;
        f.kind = c.kind;
        f.text = c.text;
        f.operand1 = c.op1;
        f.operand2 = c.op2;
        EXPECT_EQ(f.matches(c.display, c.numeric, c.n), c.pass) << "kind " << c.kind << " " << c.display;
    }
    FilterCriterion list;
    list.kind = 1;
    // An empty list of allowed values means no restriction, so it passes everything instead of
    // hiding it.
    EXPECT_TRUE(list.matches("any", false, 0));
    list.allowed = {"a"};
    EXPECT_FALSE(list.matches("b", false, 0));
}

TEST_F(Geometry, CellOriginFollowsSlotsHeadingsAndZoom) {
    grid.view_x = 10;
    grid.view_y = 100;
    grid.scale = 2;
    float x = 0, y = 0;
    ASSERT_TRUE(grid.cell_origin(0, 0, &x, &y));
    EXPECT_EQ(x, 10 + 42 * 2);
    EXPECT_EQ(y, 100 + 26 * 2 + 22 * 2);
    grid.show_headings = false;
    ASSERT_TRUE(grid.cell_origin(0, 0, &x, &y));
    EXPECT_EQ(x, 10);
    // The 26 units above the grid remain when the headings are off; just the 42 units on the left
    // and the 22 on top disappear.
    EXPECT_EQ(y, 100 + 26 * 2);
    grid.zoom = 1.5f;
    grid.store_column_width(0, 100);
    ASSERT_TRUE(grid.cell_origin(2, 1, &x, nullptr));
    // Display scale and zoom multiply: the widths 100 and 84 make 184 units, times 2 and 1.5 is
    // 552 pixels, plus the view offset of 10 gives 562.
    EXPECT_FLOAT_EQ(x, 10 + (100 + 84) * 2 * 1.5f);
    grid.scroll_row = 50;
    EXPECT_FALSE(grid.cell_origin(0, 3, &x, &y));  // scrolled out of view
}

TEST_F(Geometry, HitTests) {
    grid.scale = 2;
    grid.view_x = 0;
    grid.view_y = 10;
    Chart chart;
    chart.x = 10;
    chart.y = 10;
    chart.width = 50;
    chart.height = 20;
    grid.charts = {chart, chart};
    EXPECT_EQ(grid.chart_at(20, 30), 1);  // the topmost first
    // Chart positions are scaled and then offset by the view: the left edge is 10 * 2 = 20 and the
    // width 50 * 2 = 100, so x ends at 120; y runs from 10 + 20 = 30 to 70.
    EXPECT_EQ(grid.chart_at(120, 70), 1);  // far corner included
    EXPECT_EQ(grid.chart_at(121, 30), -1);

    grid.tab_strip_y = 700;
    grid.tab_strip_h = 20;
    grid.tab_rects = {{0, 80}, {80, 160}};
    grid.new_tab_x0 = 160;
    grid.new_tab_x1 = 180;
    bool in_strip = false;
    EXPECT_EQ(grid.tab_at(90, 705, &in_strip), 1);
    EXPECT_TRUE(in_strip);
    EXPECT_EQ(grid.tab_at(170, 705, &in_strip), -2);
    EXPECT_EQ(grid.tab_at(300, 705, &in_strip), -1);
    // The strip covers y from 700 up to but not including 720, unlike the charts, whose far edge
    // still counts.
    EXPECT_EQ(grid.tab_at(90, 720, &in_strip), -1);
    EXPECT_FALSE(in_strip);
}

TEST_F(Geometry, EnsureCursorVisibleKeepsScrollInRange) {
    grid.visible_cols = 10;
    grid.visible_rows = 20;
    grid.frozen_rows = 2;
    grid.set_active_cell(30, 100);
    // The scroll moves just far enough to show the cell last: 30 - 10 + 1 = 21. For rows the two
    // frozen ones leave 18 scrolling, so 100 - 18 + 1 = 83.
    EXPECT_EQ(grid.scroll_col, 21);
    EXPECT_EQ(grid.scroll_row, 83);
    grid.set_active_cell(5, 50);
    EXPECT_EQ(grid.scroll_col, 5);
    EXPECT_EQ(grid.scroll_row, 50);
    grid.set_active_cell(16383, 1048575);
    EXPECT_EQ(grid.scroll_col, 16384 - 10);
    EXPECT_EQ(grid.scroll_row, 1048576 - 18);
    grid.set_active_cell(0, 0);  // frozen rows stay, the scrolling part keeps its place
    EXPECT_EQ(grid.scroll_col, 0);
    EXPECT_EQ(grid.scroll_row, 1048576 - 18);
}

TEST_F(Geometry, AutofitRowsByLargestFont) {
    set("A1", "x");
    set("B2", "y");
    set("A3", "z");
    CellStyle big;
    big.font_size = 14;
    grid.cell_styles[cell_key(0, 0)] = big;
    big.font_size = 400;
    grid.cell_styles[cell_key(0, 2)] = big;
    grid.row_heights[1] = 40;       // an explicit height of a row whose font is the default
    grid.row_heights[500000] = 90;  // far past the used range
    grid.set_active_cell(0, 0);
    grid.select_all();
    grid.select_all();  // the whole sheet
    // The result tells whether any height changed. Explicit heights in the selection are given up
    // for the fitted ones, also in row 500000, where no cell is used, so walking the used range
    // alone would not be enough.
    EXPECT_TRUE(grid.autofit_rows());
    EXPECT_EQ(grid.row_height(0), 28);
    EXPECT_EQ(grid.row_height(1), 22);
    EXPECT_EQ(grid.row_height(2), 600);
    EXPECT_EQ(grid.row_height(500000), 22);
    EXPECT_FALSE(grid.autofit_rows());
}

// The renderer takes a plain function and a user pointer, so this passes the call on to the grid.
// The pointer must be that of a CellGrid.
void paint_geometry_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float scale, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, scale);
}

TEST_F(Geometry, PaintAtTheSheetsFarCornerWithHiddenLines) {
    const struct { int32_t scroll_col, scroll_row; bool hide; } cases[] = {
        {16380, 1048570, false}, {16380, 1048570, true}, {0, 0, true}, {16383, 1048575, true},
    };
    std::vector<uint32_t> pixels(400 * 300);
    for (const auto& c : cases) {
        grid.hidden_cols.clear();
        grid.hidden_rows.clear();
        if (c.hide) {
            grid.hidden_cols = {16381, 16382, 16383, 1};
            grid.hidden_rows = {1048574, 1048575, 2};
        }
        set("XFD1048576", "corner");
        grid.scroll_col = c.scroll_col;
        grid.scroll_row = c.scroll_row;
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_geometry_grid, 400, 300, 1.5f, &grid, pixels.data()), KSTV_OK);
        EXPECT_GE(grid.visible_cols, 1);
        EXPECT_LE(grid.col_slots.size(), static_cast<size_t>(grid.visible_cols) + 1);  // the partly shown one
        // Near the corner the slot walk runs out of columns and rows before the 400 by 300 picture
        // is filled. It must stop there and not hand out indices past the sheet, also when the
        // scroll origin itself is hidden.
        for (int32_t col : grid.col_slots) EXPECT_LE(col, kMaxCol);
        for (int32_t row : grid.row_slots) EXPECT_LE(row, kMaxRow);
    }
}

}  // namespace
}  // namespace kestova::calc::test
