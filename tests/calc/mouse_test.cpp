// The mouse against a painted frame at scale 1 (cells from x 42 and y 48, columns 84 and rows 22
// wide, the column-header band from y 26 to 48): fill-handle drags with repeated blocks, shifted
// formulas and protected sheets, column and row resizing within their limits, presses that hit
// nothing, selection drags, sheet tabs and outline buttons, drawing-object and chart moves and
// resizes, double clicks and the cell under a point.
#include "calc_support.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

constexpr int32_t kMousePress = 0, kMouseMove = 1, kMouseRelease = 2, kDouble = 3;
constexpr uint32_t kMouseHeld = 1, kShift = 4;

class Mouse : public PaintedGridTest {
protected:
    // The centre of a cell and the bottom-right corner of the selection (the fill handle).
    static float cx(int32_t col) { return 42.0f + 84.0f * static_cast<float>(col) + 40; }
    static float cy(int32_t row) { return 48.0f + 22.0f * static_cast<float>(row) + 10; }
    // Selects first:last, paints, and drags the fill handle to the cell at (col, row).
    void fill_drag(const char* first, const char* last, int32_t col, int32_t row) {
        go(first);
        int32_t c = 0, r = 0;
        ref(last, &c, &r);
        grid.extend_selection_to(c, r);
        render();
        const float hx = (grid.fill_handle_rect[0] + grid.fill_handle_rect[2]) / 2;
        const float hy = (grid.fill_handle_rect[1] + grid.fill_handle_rect[3]) / 2;
        mouse(kMousePress, hx, hy);
        ASSERT_TRUE(grid.fill_dragging);
        mouse(kMouseMove, cx(col), cy(row), kMouseHeld);
        mouse(kMouseRelease, cx(col), cy(row));
        EXPECT_FALSE(grid.fill_dragging);
    }
    std::string input(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
    std::string selection() const {
        const CellRect s = grid.selection_rect();
        return a1(s.first_col, s.first_row) + ":" + a1(s.last_col, s.last_row);
    }
};

TEST_F(Mouse, FillHandleRepeatsTheBlock) {
    set("A1", "1");
    set("A2", "2");
    set("A5", "old");
    fill_drag("A1", "A2", 0, 5);
    EXPECT_EQ(input("A3"), "1");
    EXPECT_EQ(input("A4"), "2");
    EXPECT_EQ(input("A5"), "1");
    EXPECT_EQ(input("A6"), "2");
    EXPECT_EQ(selection(), "A1:A6");
    EXPECT_EQ(grid.undo_stack.size(), 1u);
    grid.undo();
    EXPECT_EQ(input("A5"), "old");
    EXPECT_EQ(input("A6"), "");

    // An empty source cell leaves the target as it was.
    set("C1", "");
    set("C2", "kept");
    fill_drag("C1", "C1", 2, 1);
    EXPECT_EQ(input("C2"), "kept");
}

TEST_F(Mouse, FilledFormulasShiftTheirReferences) {
    set("A1", "3");
    set("A2", "4");
    set("B1", "=A1*2");
    fill_drag("B1", "B1", 1, 1);
    EXPECT_EQ(input("B2"), "=A2*2");
    EXPECT_EQ(grid.cell_display_text(1, 1), "8");
    fill_drag("B1", "B1", 2, 0);
    EXPECT_EQ(input("C1"), "=B1*2");
    set("D1", "=$A$1+A1");
    fill_drag("D1", "D1", 3, 2);
    EXPECT_EQ(input("D3"), "=$A$1+A3");
}

TEST_F(Mouse, FillGoesRightOrDownWhicheverIsFarther) {
    set("A1", "x");
    fill_drag("A1", "A1", 1, 1);  // a tie goes right
    EXPECT_EQ(input("B1"), "x");
    EXPECT_EQ(input("B2"), "");
    EXPECT_EQ(input("A2"), "");
    fill_drag("A1", "A1", 1, 3);
    EXPECT_EQ(input("A4"), "x");
    EXPECT_EQ(input("B4"), "");
    // A drag back inside the selection fills nothing.
    fill_drag("A1", "B2", 0, 0);
    EXPECT_EQ(selection(), "A1:B2");
}

TEST_F(Mouse, FillOnAProtectedSheetChangesNothing) {
    set("A1", "1");
    grid.sheet_protected = true;
    fill_drag("A1", "A1", 0, 4);
    EXPECT_EQ(input("A2"), "");
    EXPECT_EQ(input("A5"), "");
    EXPECT_TRUE(grid.undo_stack.empty());
    EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
    EXPECT_EQ(selection(), "A1:A1");
}

TEST_F(Mouse, FillDragEndsWithoutFillingWhenTheButtonIsUp) {
    set("A1", "1");
    go("A1");
    render();
    mouse(kMousePress, 126, 70);
    ASSERT_TRUE(grid.fill_dragging);
    mouse(kMouseMove, cx(0), cy(4), 0);
    EXPECT_FALSE(grid.fill_dragging);
    mouse(kMouseRelease, cx(0), cy(4));
    EXPECT_EQ(input("A5"), "");
}

TEST_F(Mouse, ColumnAndRowResizeStayWithinTheirLimits) {
    mouse(kMousePress, 127, 35);  // within 3 px of A's right edge at 126
    ASSERT_TRUE(grid.col_resizing);
    EXPECT_EQ(grid.undo_stack.size(), 1u);
    mouse(kMouseMove, 100, 35, kMouseHeld);
    EXPECT_EQ(grid.col_width(0), 57);  // 100 - 42 - the 1 px grab
    mouse(kMouseMove, 20, 35, kMouseHeld);
    EXPECT_EQ(grid.col_width(0), 12);
    mouse(kMouseMove, 9000, 35, kMouseHeld);
    EXPECT_EQ(grid.col_width(0), 2000);
    mouse(kMouseRelease, 9000, 35);
    EXPECT_FALSE(grid.col_resizing);
    EXPECT_EQ(grid.status_text, "Size applied");
    grid.undo();
    EXPECT_EQ(grid.col_width(0), 84);

    render();
    mouse(kMousePress, 20, 92);  // the bottom edge of row 2
    ASSERT_TRUE(grid.row_resizing);
    mouse(kMouseMove, 20, 2000, kMouseHeld);
    EXPECT_EQ(grid.row_height(1), 600);
    mouse(kMouseMove, 20, 0, kMouseHeld);
    EXPECT_EQ(grid.row_height(1), 8);
    mouse(kMouseRelease, 20, 0);

    // With zoom the size is in unzoomed pixels.
    grid.zoom = 2;
    grid.row_heights.clear();
    render();
    mouse(kMousePress, 42 + 168, 35);
    ASSERT_TRUE(grid.col_resizing);
    mouse(kMouseMove, 42 + 168 + 40, 35, kMouseHeld);
    EXPECT_EQ(grid.col_width(0), 104);
    mouse(kMouseRelease, 0, 0);
}

TEST_F(Mouse, PressesThatHitNothingChangeNothing) {
    go("B2");
    const struct {
        float x, y;
    } cases[] = {
        {80, 35},   // column header away from a boundary
        {20, 80},   // row header away from a boundary
        {60, 10},   // the name box, left of the formula text
        {10, 35},   // the corner
    };
    for (const auto& c : cases) {
        mouse(kMousePress, c.x, c.y);
        mouse(kMouseRelease, c.x, c.y);
        EXPECT_EQ(at(), "B2") << c.x << "," << c.y;
        EXPECT_FALSE(grid.editing);
        EXPECT_FALSE(grid.col_resizing || grid.row_resizing);
        EXPECT_TRUE(grid.undo_stack.empty());
    }
    set("B2", "=1+2");
    mouse(kMousePress, 200, 10);  // the formula text field
    EXPECT_TRUE(grid.editing);
    EXPECT_EQ(grid.edit_text, "=1+2");
}

TEST_F(Mouse, SelectionDragsAndShiftClicks) {
    mouse(kMousePress, cx(0), cy(0));
    EXPECT_TRUE(grid.selecting);
    mouse(kMouseMove, cx(2), cy(3), kMouseHeld);
    EXPECT_EQ(selection(), "A1:C4");
    mouse(kMouseMove, 5, 5, kMouseHeld);  // outside the cells: the first slot
    EXPECT_EQ(selection(), "A1:A1");
    mouse(kMouseMove, cx(1), cy(1), kMouseHeld);
    mouse(kMouseRelease, cx(1), cy(1));
    EXPECT_FALSE(grid.selecting);
    EXPECT_EQ(selection(), "A1:B2");
    mouse(kMousePress, cx(3), cy(2), kShift);
    EXPECT_FALSE(grid.selecting) << "Shift extends without a drag";
    EXPECT_EQ(selection(), "A1:D3");
    EXPECT_EQ(at(), "D3");
    // A move without the button ends a drag.
    mouse(kMousePress, cx(4), cy(4));
    mouse(kMouseMove, cx(5), cy(5), 0);
    EXPECT_FALSE(grid.selecting);
    EXPECT_EQ(selection(), "E5:E5");
    EXPECT_EQ(grid.hover_col, 5);
    EXPECT_EQ(grid.hover_row, 5);
    mouse(kMouseMove, 5, 5, 0);
    EXPECT_EQ(grid.hover_col, -1);
}

TEST_F(Mouse, PressCommitsTheOpenEdit) {
    go("A1");
    grid.begin_edit("typed");
    mouse(kMousePress, cx(2), cy(2));
    mouse(kMouseRelease, cx(2), cy(2));
    EXPECT_EQ(input("A1"), "typed");
    EXPECT_EQ(at(), "C3");
}

TEST_F(Mouse, ChartsMoveAndResizeWithinTheirLimits) {
    Chart chart;
    chart.x = 300;
    chart.y = 200;
    chart.width = 200;
    chart.height = 150;
    grid.charts.push_back(chart);
    mouse(kMousePress, 350, 250);
    ASSERT_TRUE(grid.chart_moving);
    EXPECT_EQ(grid.selected_chart, 0);
    EXPECT_EQ(grid.undo_stack.size(), 1u);
    mouse(kMouseMove, 400, 260, kMouseHeld);
    EXPECT_EQ(grid.charts[0].x, 350);
    EXPECT_EQ(grid.charts[0].y, 210);
    mouse(kMouseMove, -5000, -5000, kMouseHeld);
    EXPECT_EQ(grid.charts[0].x, -160) << "40 units stay on screen";
    EXPECT_EQ(grid.charts[0].y, 0);
    mouse(kMouseMove, 9000, 9000, kMouseHeld);
    EXPECT_EQ(grid.charts[0].x, 1280 - 24);
    EXPECT_EQ(grid.charts[0].y, 720 - 24);
    mouse(kMouseRelease, 0, 0);
    EXPECT_FALSE(grid.chart_moving);

    grid.charts[0].x = 300;
    grid.charts[0].y = 200;
    mouse(kMousePress, 498, 348);  // the resize grip in the bottom-right corner
    ASSERT_TRUE(grid.chart_resizing);
    mouse(kMouseMove, 700, 500, kMouseHeld);
    EXPECT_EQ(grid.charts[0].width, 400);
    EXPECT_EQ(grid.charts[0].height, 300);
    mouse(kMouseMove, 0, 0, kMouseHeld);
    EXPECT_EQ(grid.charts[0].width, 140);
    EXPECT_EQ(grid.charts[0].height, 110);
    mouse(kMouseRelease, 0, 0);

    // A press on a cell deselects the chart; its delete button removes it.
    mouse(kMousePress, cx(0), cy(0));
    mouse(kMouseRelease, cx(0), cy(0));
    EXPECT_EQ(grid.selected_chart, -1);
    grid.selected_chart = 0;
    mouse(kMousePress, 300 + 140 - 12, 200 + 12);
    EXPECT_TRUE(grid.charts.empty());
    EXPECT_EQ(grid.selected_chart, -1);
    grid.undo();
    EXPECT_EQ(grid.charts.size(), 1u);
}

TEST_F(Mouse, DrawingObjectsMoveResizeAndDelete) {
    DrawObject box;
    box.col = 1;  // anchored at B2, whose corner is at (126, 70)
    box.row = 1;
    box.x = 10;
    box.y = 5;
    box.width = 100;
    box.height = 60;
    box.group = 7;
    DrawObject member = box;
    member.col = 5;
    DrawObject other = box;
    other.col = 8;
    other.group = 0;
    grid.objects = {box, member, other};
    mouse(kMousePress, 150, 100);
    ASSERT_TRUE(grid.object_moving);
    EXPECT_EQ(grid.selected_object, 0);
    EXPECT_EQ(grid.undo_stack.size(), 1u);
    mouse(kMouseMove, 170, 110, kMouseHeld);
    EXPECT_EQ(grid.objects[0].x, 30);
    EXPECT_EQ(grid.objects[0].y, 15);
    EXPECT_EQ(grid.objects[1].x, 30) << "the group moves along";
    EXPECT_EQ(grid.objects[1].y, 15);
    EXPECT_EQ(grid.objects[2].x, 10);
    mouse(kMouseRelease, 170, 110);
    EXPECT_FALSE(grid.object_moving);

    // The box is now at (156, 85), 100 x 60: its resize grip is the 12 px square at the bottom right.
    mouse(kMousePress, 250, 140);
    ASSERT_TRUE(grid.object_resizing);
    mouse(kMouseMove, 300, 200, kMouseHeld);
    EXPECT_EQ(grid.objects[0].width, 144);
    EXPECT_EQ(grid.objects[0].height, 115);
    mouse(kMouseMove, 130, 75, kMouseHeld);
    EXPECT_EQ(grid.objects[0].width, 24);
    EXPECT_EQ(grid.objects[0].height, 24);
    mouse(kMouseRelease, 130, 75);

    mouse(kMousePress, 175, 90);  // the delete button at the top right of the 24 x 24 box
    EXPECT_EQ(grid.objects.size(), 2u);
    EXPECT_EQ(grid.selected_object, -1);
    grid.undo();
    ASSERT_EQ(grid.objects.size(), 3u);
    EXPECT_EQ(grid.objects[0].width, 24);

    // A press beside every object deselects and selects the cell.
    grid.selected_object = 0;
    mouse(kMousePress, cx(0), cy(8));
    mouse(kMouseRelease, cx(0), cy(8));
    EXPECT_EQ(grid.selected_object, -1);
    EXPECT_EQ(at(), "A9");
}

TEST_F(Mouse, ObjectsCatchNothingOverTheHeadersOrOffScreen) {
    DrawObject box;
    box.y = -30;  // from A1 up over the column header
    box.width = 80;
    box.height = 60;
    box.uri = "media://C:\\clips\\a.mp4";
    grid.objects = {box};
    mouse(kMousePress, 80, 35);
    EXPECT_EQ(grid.selected_object, -1);
    // Ctrl on a media object selects it without starting a move.
    mouse(kMousePress, 80, 60, 8);
    EXPECT_EQ(grid.selected_object, 0);
    EXPECT_FALSE(grid.object_moving);
    mouse(kMouseRelease, 80, 60);
    mouse(kMousePress, 80, 60);
    ASSERT_TRUE(grid.object_moving);
    // Its anchor scrolled out of view ends the drag.
    grid.scroll_row = 10;
    render();
    mouse(kMouseMove, 90, 70, kMouseHeld);
    EXPECT_FALSE(grid.object_moving);
    EXPECT_EQ(grid.objects[0].x, 0);
    EXPECT_EQ(grid.object_at(80, 60), -1);
    grid.scroll_row = 0;
    render();
    mouse(kDouble, 80, 60);
    EXPECT_EQ(grid.selected_object, 0);
    EXPECT_FALSE(grid.editing);
}

TEST_F(Mouse, SheetTabsOutlineButtonsAndArrows) {
    auto second = grid.make_sheet("Sheet2", false);
    ASSERT_TRUE(second);
    grid.sheets.push_back(std::move(second));
    render();
    ASSERT_EQ(grid.tab_rects.size(), 2u);
    const float tab_y = grid.tab_strip_y + grid.tab_strip_h / 2;
    mouse(kMousePress, (grid.tab_rects[0].first + grid.tab_rects[0].second) / 2, tab_y);
    EXPECT_EQ(grid.active_sheet, 0) << "the active tab";
    go("C3");
    grid.begin_edit("typed");
    mouse(kMousePress, (grid.tab_rects[1].first + grid.tab_rects[1].second) / 2, tab_y);
    EXPECT_EQ(grid.active_sheet, 1);
    EXPECT_EQ(read_api_string(&kstv_sheet_cell_input, grid.sheets[0]->sheet, 2, 2), "typed") << "committed first";
    mouse(kMousePress, grid.tab_rects[1].second + 500, tab_y);  // elsewhere in the strip
    EXPECT_EQ(grid.active_sheet, 1);
    EXPECT_EQ(at(), "A1");

    grid.row_groups = {OutlineGroup{1, 3, 1, false}};
    render();
    ASSERT_EQ(grid.outline_buttons.size(), 1u);
    const HitRect b = grid.outline_buttons[0];
    mouse(kMousePress, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    EXPECT_TRUE(grid.row_groups[0].collapsed);
    EXPECT_EQ(grid.status_text, "Group collapsed");
    mouse(kMousePress, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    EXPECT_FALSE(grid.row_groups[0].collapsed);
    EXPECT_EQ(grid.status_text, "Group expanded");
    grid.row_groups.clear();  // a button left from a frame whose group is gone changes nothing
    mouse(kMousePress, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    EXPECT_EQ(at(), "A1");

    // A press on a filter or list arrow selects no cell.
    grid.validation_buttons = {HitRect{300, 100, 316, 116, 3, 2}};
    grid.autofilter_buttons = {HitRect{400, 100, 416, 116, 4, 0}};
    mouse(kMousePress, 305, 105);
    mouse(kMousePress, 405, 105);
    EXPECT_EQ(at(), "A1");

    render();
    mouse(kMousePress, (grid.new_tab_x0 + grid.new_tab_x1) / 2, tab_y);  // the new-sheet button
    ASSERT_EQ(grid.sheets.size(), 3u);
    EXPECT_EQ(grid.sheets[2]->name, "Sheet3");
    EXPECT_EQ(grid.active_sheet, 2);
}

TEST_F(Mouse, DoubleClicks) {
    set("B2", "=A1+1");
    mouse(kDouble, cx(1), cy(1));
    EXPECT_TRUE(grid.editing);
    EXPECT_EQ(grid.edit_text, "=A1+1");
    EXPECT_EQ(at(), "B2");
    grid.cancel_edit();
    mouse(kDouble, 42 + 168 + 1, 35);  // the boundary right of B
    EXPECT_EQ(grid.autofit_queue, std::vector<int32_t>{1});
    EXPECT_FALSE(grid.editing);
}

TEST_F(Mouse, CellAtAPoint) {
    int32_t c = -1, r = -1;
    EXPECT_TRUE(grid.cell_at(42, 48, false, &c, &r));
    EXPECT_EQ(a1(c, r), "A1");
    EXPECT_TRUE(grid.cell_at(42 + 84, 48 + 22, false, &c, &r));
    EXPECT_EQ(a1(c, r), "B2");
    EXPECT_FALSE(grid.cell_at(41, 100, false, &c, &r));
    EXPECT_FALSE(grid.cell_at(100, 47, false, &c, &r));
    EXPECT_TRUE(grid.cell_at(-500, -500, true, &c, &r));
    EXPECT_EQ(a1(c, r), "A1");
    // Past the last column the walk fails, or with clamp stays on XFD.
    grid.scroll_col = kMaxCol;
    EXPECT_FALSE(grid.cell_at(42 + 200, 60, false, &c, &r));
    EXPECT_TRUE(grid.cell_at(42 + 200, 60, true, &c, &r));
    EXPECT_EQ(c, kMaxCol);
    grid.scroll_col = 0;
    // Hidden columns and rows are skipped, also past the slots of the last frame.
    grid.hidden_cols.insert(1);
    for (int32_t row = 40; row < 100; row += 2) grid.hidden_rows.insert(row);
    render();
    EXPECT_TRUE(grid.cell_at(42 + 84 + 10, 60, false, &c, &r));
    EXPECT_EQ(c, 2);
    EXPECT_TRUE(grid.cell_at(50, 48 + 22 * 45 + 5, false, &c, &r));
    EXPECT_EQ(r, 51) << "rows 0..39, then 41, 43, 45, 47, 49, 51";
    // A point far below the frame: one step per row, not a walk from the top for each.
    EXPECT_TRUE(grid.cell_at(50, 1.0e7f, true, &c, &r));
    EXPECT_GT(r, 400000);
}

}  // namespace
}  // namespace kestova::calc::test
