// The painted grid frame, rendered off-screen and probed by pixel: the band layout and visible
// range at two scales, headers, gridlines and fills where the geometry puts them, "#" overflow,
// spills, merges, the status summary and its message countdown, the tab strip, and the view
// staying where the wheel put it.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

void paint_test_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

// Premultiplied BGRA from the renderer, opaque here: 0xAARRGGBB as the canvas takes colours.
class Paint : public GridTest {
protected:
    // A first frame gives navigation the view's real row and column counts.
    void SetUp() override {
        GridTest::SetUp();
        render();
    }
    void render(int32_t w = 1280, int32_t h = 720, float s = 1) {
        width = w;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_test_grid, w, h, s, &grid, pixels.data()), KSTV_OK);
    }
    uint32_t at(float x, float y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // Pixels of the rectangle much darker than the background: drawn text.
    int32_t dark(float x0, float y0, float x1, float y1) const {
        int32_t n = 0;
        for (int32_t y = static_cast<int32_t>(y0); y < static_cast<int32_t>(y1); ++y)
            for (int32_t x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1); ++x)
                if (((at(static_cast<float>(x), static_cast<float>(y)) >> 8) & 0xFF) < 0x80) ++n;
        return n;
    }
    // The left and top device pixel of a cell at scale 1 with default sizes and no scrolling.
    static float cell_x(int32_t col) { return 42.0f + 84.0f * static_cast<float>(col); }
    static float cell_y(int32_t row) { return 48.0f + 22.0f * static_cast<float>(row); }

    std::vector<uint32_t> pixels;
    int32_t width = 0;
};

TEST_F(Paint, LayoutAndVisibleRangeFollowTheScale) {
    const struct { int32_t w, h; float s; bool headings; int32_t cols, rows; float band_top, band_bottom, left, top; } cases[] = {
        // Cell area 42..1246 x 48..662 at scale 1: 14 columns of 84 and 27 rows of 22 fit whole.
        {1280, 720, 1.0f, true, 14, 27, 26, 48, 42, 48},
        // At 1.5: 63..1229 x 72..561, columns of 126 and rows of 33.
        {1280, 720, 1.5f, true, 9, 17, 39, 72, 63, 72},
        // Without headings the cells start at the left edge right under the formula bar.
        {1280, 720, 1.0f, false, 14, 28, 26, 26, 0, 26},
        // A frame too small for one column still counts one.
        {60, 90, 1.0f, true, 1, 1, 26, 48, 42, 48},
    };
    for (const auto& c : cases) {
        grid.show_headings = c.headings;
        render(c.w, c.h, c.s);
        EXPECT_EQ(grid.visible_cols, c.cols) << c.w << "x" << c.h << " @" << c.s;
        EXPECT_EQ(grid.visible_rows, c.rows) << c.w << "x" << c.h << " @" << c.s;
        EXPECT_FLOAT_EQ(grid.header_bands[0], c.band_top);
        EXPECT_FLOAT_EQ(grid.header_bands[1], c.band_bottom);
        EXPECT_FLOAT_EQ(grid.header_bands[3], c.left);
        EXPECT_FLOAT_EQ(grid.header_bands[4], c.left);
        EXPECT_FLOAT_EQ(grid.header_bands[5], c.top);
        if (c.headings) {
            // One edge per drawn slot: the whole ones and the partly shown one.
            ASSERT_EQ(grid.col_edges.size(), static_cast<size_t>(c.cols) + 1);
            EXPECT_FLOAT_EQ(grid.col_edges[0].first, c.left + 84 * c.s);
            EXPECT_EQ(grid.col_edges[1].second, 1);
            EXPECT_EQ(grid.row_edges.size(), static_cast<size_t>(c.rows) + 1);
        } else {
            EXPECT_TRUE(grid.col_edges.empty());
            EXPECT_TRUE(grid.row_edges.empty());
        }
    }
}

TEST_F(Paint, HeadersGridlinesFillAndSelectionWhereTheGeometrySaysSo) {
    CellStyle red;
    red.fill_color = 0xFFFF0000;
    grid.cell_styles[cell_key(2, 4)] = red;  // C5
    go("E8");
    render();
    EXPECT_EQ(at(cell_x(2) + 3, 30), 0xFFF3F3F3u) << "column header band";
    EXPECT_EQ(at(cell_x(4) + 3, 30), 0xFFCFE3FFu) << "the active cell's column is highlighted";
    EXPECT_EQ(at(3, cell_y(7) + 3), 0xFFCFE3FFu) << "and its row";
    EXPECT_EQ(at(3, cell_y(2) + 3), 0xFFF3F3F3u) << "row header band";
    EXPECT_EQ(at(cell_x(1) - 1, cell_y(2) + 10), 0xFFD4D4D4u) << "gridline right of A3";
    EXPECT_EQ(at(cell_x(1) + 40, cell_y(3) - 1), 0xFFD4D4D4u) << "gridline under B3";
    EXPECT_EQ(at(cell_x(1) + 40, cell_y(2) + 10), 0xFFFFFFFFu) << "inside B3";
    EXPECT_EQ(at(cell_x(2) + 40, cell_y(4) + 10), 0xFFFF0000u) << "the filled cell";
    EXPECT_EQ(at(cell_x(3) + 40, cell_y(4) + 10), 0xFFFFFFFFu) << "its neighbour";
    EXPECT_EQ(at(cell_x(4) + 40, cell_y(7)), 0xFF137E43u) << "selection frame over E8";
    EXPECT_EQ(at(cell_x(0) + 40, 720 - 10), 0xFF0E4A8Cu) << "status bar";
    EXPECT_EQ(at(1280 - 40, 300), 0xFFFFFFFFu) << "the collapsed assistant strip stays background";
}

TEST_F(Paint, AutoFitOfQueuedColumnsOneUndoStep) {
    set("A1", "a text much wider than the default column of the sheet");
    set("B1", "x");
    const size_t undo = grid.undo_stack.size();
    grid.autofit_queue = {0, 1, 2};  // C has no text and keeps its width
    render();
    EXPECT_TRUE(grid.autofit_queue.empty());
    EXPECT_GT(grid.col_width(0), 200);
    EXPECT_EQ(grid.col_width(0), std::round(grid.col_width(0)));
    EXPECT_LT(grid.col_width(1), 40);
    EXPECT_EQ(grid.col_width(2), 84);
    EXPECT_EQ(grid.undo_stack.size(), undo + 1) << "one step for both columns";
    const float fitted = grid.col_width(0);
    grid.autofit_queue = {0};
    render();
    EXPECT_EQ(grid.col_width(0), fitted);
    EXPECT_EQ(grid.undo_stack.size(), undo + 1) << "no change, no step";
}

TEST_F(Paint, OutlineButtonsFillHandleAndFilterButtons) {
    grid.row_groups = {OutlineGroup{1, 3, 1, false}, OutlineGroup{100, 200, 5, false}};
    go("B2");
    grid.extend_selection_to(2, 2);
    grid.autofilter_on = true;
    grid.autofilter_range = FilterRange{0, 1, 0, 5};
    grid.autofilter_criteria[1].kind = 2;
    render();
    // Rows 2..4 grouped: the button sits in row 5's header; the second group is out of view.
    ASSERT_EQ(grid.outline_buttons.size(), 1u);
    EXPECT_EQ(grid.outline_buttons[0].code, 0);
    EXPECT_FLOAT_EQ(grid.outline_buttons[0].x0, 1);
    EXPECT_FLOAT_EQ(grid.outline_buttons[0].y0, cell_y(4) + 6.5f);
    EXPECT_EQ(at(2, cell_y(2) + 5), 0xFF444444u) << "the bracket";
    // The fill handle centred on the selection's bottom-right corner (C3).
    EXPECT_FLOAT_EQ(grid.fill_handle_rect[0], cell_x(3) - 3.5f);
    EXPECT_FLOAT_EQ(grid.fill_handle_rect[1], cell_y(3) - 3.5f);
    EXPECT_FLOAT_EQ(grid.fill_handle_rect[2], cell_x(3) + 3.5f);
    // One filter button per drawn column of the range; the filtered one is green.
    ASSERT_EQ(grid.autofilter_buttons.size(), 2u);
    EXPECT_EQ(grid.autofilter_buttons[1].code, 1);
    EXPECT_FLOAT_EQ(grid.autofilter_buttons[1].x0, cell_x(2) - 16);
    EXPECT_EQ(at(grid.autofilter_buttons[1].x0 + 2, grid.autofilter_buttons[1].y0 + 3), 0xFF137E43u);
    EXPECT_EQ(at(grid.autofilter_buttons[0].x0 + 2, grid.autofilter_buttons[0].y0 + 3), 0xFFD8DCE0u);
    // While editing the handle is not drawn and its rectangle keeps the last value.
    grid.begin_edit("");
    grid.fill_handle_rect[0] = -1;
    render();
    EXPECT_FLOAT_EQ(grid.fill_handle_rect[0], -1);
}

TEST_F(Paint, FontSizeDrawsProportionally) {
    // A 22-point text is about twice as tall as the default 11 points; 11 explicitly equals none.
    auto ink_height = [&](int32_t row) {
        int32_t first = -1, last = -1;
        const float rows = row == 2 ? 60.0f : 22.0f;  // the third row is made taller
        for (int32_t y = static_cast<int32_t>(cell_y(row)); y < static_cast<int32_t>(cell_y(row) + rows); ++y)
            if (dark(cell_x(0) + 2, static_cast<float>(y), cell_x(0) + 80, static_cast<float>(y) + 1) > 0) {
                if (first < 0) first = y;
                last = y;
            }
        return first < 0 ? 0 : last - first + 1;
    };
    grid.row_heights[2] = 60;
    set("A1", "H");
    set("A2", "H");
    set("A3", "H");
    CellStyle eleven, big;
    eleven.font_size = 11;
    big.font_size = 22;
    grid.cell_styles[cell_key(0, 1)] = eleven;
    grid.cell_styles[cell_key(0, 2)] = big;
    go("F20");
    render();
    const int32_t plain = ink_height(0);
    ASSERT_GT(plain, 5);
    EXPECT_EQ(ink_height(1), plain);
    EXPECT_NEAR(ink_height(2), 2 * plain, 2);
}

TEST_F(Paint, BordersEditingTintAndNoteMark) {
    CellStyle boxed;
    boxed.borders = 1 | 2 | 4 | 8;
    boxed.border_line = 2;  // medium: 2 px
    boxed.border_color = 0xFF0000FF;
    grid.cell_styles[cell_key(1, 1)] = boxed;  // B2
    grid.notes[cell_key(3, 1)] = "a note";    // D2
    go("B5");
    grid.begin_edit("");
    render();
    EXPECT_EQ(at(cell_x(1) + 40, cell_y(1) - 1), 0xFF0000FFu) << "top edge above the cell";
    EXPECT_EQ(at(cell_x(1) - 2, cell_y(1) + 10), 0xFF0000FFu) << "left edge left of it";
    EXPECT_EQ(at(cell_x(2) - 2, cell_y(1) + 10), 0xFF0000FFu) << "right edge inside";
    EXPECT_EQ(at(cell_x(1) + 40, cell_y(2) - 1), 0xFF0000FFu) << "bottom edge inside";
    EXPECT_EQ(at(cell_x(1) + 40, cell_y(1) + 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(cell_x(4) - 3, cell_y(1) + 1), 0xFF8E44ADu) << "note mark in the top-right corner";
    // The edited cell is opaque white with the green caret at its left.
    EXPECT_EQ(at(cell_x(1) + 5, cell_y(4) + 10), 0xFF137E43u);
    EXPECT_EQ(at(cell_x(1) + 40, cell_y(4) + 10), 0xFFFFFFFFu);
    grid.cancel_edit();
    render();
    EXPECT_NE(at(cell_x(1) + 40, cell_y(4) + 10), 0xFFFFFFFFu) << "not editing: the active tint";
}

// Marks of validated cells: the red corner of an invalid entry under the note's purple one, the
// list button only where the rule shows it (published for the mouse), and the grey AutoComplete
// suggestion after the typed text.
TEST_F(Paint, ValidationMarksListButtonsAndAutoComplete) {
    ValidationRule list;
    list.kind = 2;
    list.list_items = "a;b";
    grid.validations[cell_key(3, 1)] = list;  // D2, holding an entry the list refuses
    grid.validations[cell_key(3, 3)] = list;  // D4, valid
    ValidationRule hidden = list;
    hidden.in_cell_dropdown = false;
    grid.validations[cell_key(3, 5)] = hidden;  // D6
    kstv_sheet_set_cell(grid.sheet, 3, 1, "zzz", nullptr);
    kstv_sheet_set_cell(grid.sheet, 3, 3, "b", nullptr);
    go("A10");
    render();
    const float corner_x = cell_x(4) - 3, corner_y = 1;
    EXPECT_EQ(at(corner_x, cell_y(1) + corner_y), 0xFFD32F2Fu) << "invalid entry";
    EXPECT_NE(at(corner_x, cell_y(3) + corner_y), 0xFFD32F2Fu) << "valid entry";
    grid.notes[cell_key(3, 1)] = "a note";
    grid.show_comments = true;
    render();
    EXPECT_EQ(at(corner_x, cell_y(1) + corner_y), 0xFF8E44ADu) << "the note covers the invalid mark";
    // Buttons: 14 px at the right edge, centred in the row, on D2 and D4 but not D6.
    ASSERT_EQ(grid.validation_buttons.size(), 2u);
    const HitRect& b = grid.validation_buttons[1];
    EXPECT_EQ(b.code, 3);
    EXPECT_EQ(b.code2, 3);
    EXPECT_FLOAT_EQ(b.x0, cell_x(4) - 15);
    EXPECT_FLOAT_EQ(b.y0, cell_y(3) + 4);
    EXPECT_EQ(at(b.x0 + 3, b.y0 + 2), 0xFFE3E6EAu);
    EXPECT_EQ(at(b.x0 + 6, b.y0 + 6), 0xFF55606Au) << "the arrow";
    EXPECT_NE(at(b.x0 + 3, cell_y(5) + 6), 0xFFE3E6EAu) << "no button where the rule hides it";

    // AutoComplete: "ap" typed under "apple" shows the rest in grey after the text.
    kstv_sheet_set_cell(grid.sheet, 0, 0, "apple", nullptr);
    go("A2");
    grid.begin_edit("ap");
    auto grey_after_text = [&] {
        int32_t n = 0;
        for (float y = cell_y(1) + 3; y < cell_y(2) - 3; ++y)
            for (float x = cell_x(0) + 24; x < cell_x(1) - 4; ++x)
                if (at(x, y) != 0xFFFFFFFFu) ++n;
        return n;
    };
    render();
    EXPECT_GT(grey_after_text(), 10);
    grid.autocomplete_enabled = false;
    render();
    EXPECT_EQ(grey_after_text(), 0);
    grid.cancel_edit();
}

// The red zigzag sits under a text with an unknown word, only while the spelling check is on.
TEST_F(Paint, SpellingUnderlineUnderUnknownWords) {
    kstv_sheet_set_cell(grid.sheet, 1, 2, "Total sales", nullptr);  // B3
    kstv_sheet_set_cell(grid.sheet, 1, 4, "Totl slaes", nullptr);   // B5
    go("A10");
    auto red_under = [&](int32_t row) {
        int32_t n = 0;
        for (float y = cell_y(row) + 12; y < cell_y(row + 1) - 1; ++y)
            for (float x = cell_x(1) + 4; x < cell_x(2) - 2; ++x) {
                const uint32_t p = at(x, y);
                if (((p >> 16) & 0xFF) > 0xB0 && ((p >> 8) & 0xFF) < 0x90) ++n;
            }
        return n;
    };
    render();
    EXPECT_EQ(red_under(4), 0) << "the check is off";
    grid.auto_spellcheck = true;
    render();
    EXPECT_GT(red_under(4), 8);
    EXPECT_EQ(red_under(2), 0) << "known words";
}

TEST_F(Paint, MouseHitsThroughThePublishedGeometry) {
    const struct { float s; float x, y; const char* cell; } cases[] = {
        {1.0f, 42 + 84 * 2 + 5, 48 + 22 * 3 + 5, "C4"},
        {1.5f, 63 + 126 * 2 + 5, 72 + 33 * 3 + 5, "C4"},
        {1.0f, 42 + 84 * 14 + 5, 48 + 5, "O1"},  // the partly shown column takes clicks
        {1.0f, 20, 300, nullptr},                // row header: no cell
    };
    for (const auto& c : cases) {
        go("A1");
        render(1280, 720, c.s);
        grid.on_mouse(0, static_cast<int32_t>(c.x), static_cast<int32_t>(c.y), 0);
        grid.on_mouse(2, static_cast<int32_t>(c.x), static_cast<int32_t>(c.y), 0);
        EXPECT_EQ(GridTest::at(), c.cell != nullptr ? c.cell : "A1") << c.s << " " << c.x << "," << c.y;
    }
}

TEST_F(Paint, TracerArrowsOnlyBetweenShownCells) {
    grid.tracer_arrows = {TracerArrow{0, 0, 2, 0}, TracerArrow{0, 5, 0, 500}};  // A1 to C1; A6 to a far row
    go("F20");
    render();
    // Anti-aliased: a pixel is the arrow's when its blue stands well above its red.
    auto bluish = [&](float x, float y) {
        const uint32_t p = at(x, y);
        return static_cast<int32_t>(p & 0xFF) - static_cast<int32_t>((p >> 16) & 0xFF) > 0x40;
    };
    const float y1 = cell_y(0) + 11;
    EXPECT_TRUE(bluish(cell_x(1) + 40, y1)) << "the line through B1";
    EXPECT_TRUE(bluish(cell_x(2) + 36, y1 - 2)) << "the head just before C1's centre";
    EXPECT_FALSE(bluish(cell_x(1) + 40, y1 - 4));
    int32_t blue = 0;
    for (float y = cell_y(5); y < cell_y(12); ++y) blue += bluish(cell_x(0) + 42, y);
    EXPECT_EQ(blue, 0) << "an arrow to a cell out of view is not drawn";
}

TEST_F(Paint, ValueHighlightFormulasShownAndRotation) {
    set("A1", "8888");
    set("A2", "=A1*2");
    set("A3", "text");
    grid.row_heights[4] = 80;
    set("A5", "rotated");
    CellStyle up;
    up.rotation = 90;
    up.v_align = 3;
    grid.cell_styles[cell_key(0, 4)] = up;
    grid.value_highlight = true;
    go("F20");
    render();
    // The most saturated ink of a cell tells its colour.
    auto ink = [&](int32_t row) {
        int32_t best_r = 0, best_g = 0, best_b = 0, best = -1;
        for (float y = cell_y(row); y < cell_y(row + 1); ++y)
            for (float x = cell_x(0) + 1; x < cell_x(1) - 1; ++x) {
                const uint32_t p = at(x, y);
                const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (255 * 3 - r - g - b > best) {
                    best = 255 * 3 - r - g - b;
                    best_r = r, best_g = g, best_b = b;
                }
            }
        return std::array<int32_t, 3>{best_r, best_g, best_b};
    };
    const auto number = ink(0), formula = ink(1), text = ink(2);
    EXPECT_GT(number[2] - number[0], 0x60) << "number constants blue";
    EXPECT_GT(formula[1] - formula[0], 0x30) << "formulas green";
    EXPECT_GT(formula[1] - formula[2], 0x10);
    EXPECT_LT(std::abs(text[0] - text[2]), 0x10) << "texts keep the dark grey";
    // Rotated by 90: ink runs up the tall cell, narrow across.
    int32_t rows_with_ink = 0;
    for (float y = cell_y(4); y < cell_y(4) + 80; ++y) rows_with_ink += dark(cell_x(0), y, cell_x(1) - 1, y + 1) > 0;
    EXPECT_GT(rows_with_ink, 30);
    // Input texts: the number is left-aligned, the formula shows its text.
    grid.value_highlight = false;
    grid.show_formulas = true;
    render();
    EXPECT_GT(dark(cell_x(0) + 2, cell_y(0) + 2, cell_x(0) + 30, cell_y(1) - 2), 0);
    EXPECT_EQ(dark(cell_x(0) + 50, cell_y(0) + 2, cell_x(1) - 2, cell_y(1) - 2), 0);
}

TEST_F(Paint, NumberOverflowAndTextSpill) {
    // B1 and B2 hold a number too wide for B's 40 px; A1, A2 and C1, C2 are empty.
    grid.col_widths[1] = 40;
    set("B1", "123456789012345678");
    set("B2", "123456789012345678");
    grid.number_formats[cell_key(1, 1)] = kFormatNumber;
    grid.decimals[cell_key(1, 1)] = 0;
    set("A4", "a long left-aligned text that runs on");
    set("C4", "x");
    go("F20");
    render();
    // General: rounded to fit inside its own cell, nothing on the left.
    EXPECT_EQ(dark(cell_x(0) + 2, cell_y(0) + 2, cell_x(1) - 2, cell_y(1) - 2), 0);
    EXPECT_GT(dark(cell_x(1) + 2, cell_y(0) + 2, cell_x(1) + 38, cell_y(1) - 2), 0);
    EXPECT_EQ(grid.fitted_texts.count(cell_key(1, 0)), 1u);
    // Number: "#" marks inside its own cell, nothing on the left.
    EXPECT_EQ(dark(cell_x(0) + 2, cell_y(1) + 2, cell_x(1) - 2, cell_y(2) - 2), 0);
    EXPECT_GT(dark(cell_x(1) + 5, cell_y(1) + 2, cell_x(1) + 35, cell_y(2) - 2), 0);
    // Text runs over the empty B4 (40 px wide) and stops at C4's own text.
    const float b = 42 + 84, c = b + 40;
    EXPECT_GT(dark(b + 2, cell_y(3) + 2, c - 2, cell_y(4) - 2), 0);
    EXPECT_EQ(dark(c + 20, cell_y(3) + 2, c + 82, cell_y(4) - 2), 0);
}

// Wrapped text breaks into lines inside its own cell, top to bottom; shrink to fit draws one
// smaller line inside it; neither runs into the empty cells beside it, as plain text does.
TEST_F(Paint, WrappedAndShrunkTextsStayInTheirCells) {
    const char* const text = "a long text of several words that runs on";
    CellStyle wrapped, shrunk;
    wrapped.wrap = true;
    wrapped.v_align = 1;
    shrunk.wrap = shrunk.shrink = true;
    for (const char* cell : {"A2", "A6", "A8"}) set(cell, text);
    grid.cell_styles[cell_key(0, 1)] = wrapped;  // A2, in a row of 88 px
    grid.cell_styles[cell_key(0, 5)] = shrunk;   // A6
    grid.row_heights[1] = 88;
    go("F20");
    render();
    const float b = cell_x(1), top = 48 + 22;
    // A2: ink on three or more lines of its own column, none in B2.
    int32_t inked_lines = 0;
    for (float y = top; y + 18 <= top + 88; y += 18) inked_lines += dark(cell_x(0) + 2, y, b - 2, y + 18) > 0 ? 1 : 0;
    EXPECT_GE(inked_lines, 3);
    EXPECT_EQ(dark(b + 2, top + 2, b + 82, top + 86), 0);
    // A6 (row 6 after A2's tall row): its ink in A6 only; A8 runs on into B8.
    const float row6 = top + 88 + 3 * 22, row8 = row6 + 2 * 22;
    EXPECT_GT(dark(cell_x(0) + 2, row6 + 2, b - 2, row6 + 20), 0);
    EXPECT_EQ(dark(b + 2, row6 + 2, b + 82, row6 + 20), 0);
    EXPECT_GT(dark(b + 2, row8 + 2, b + 82, row8 + 20), 0);
}

TEST_F(Paint, MergeDrawsOneClippedTextWithoutInnerGridlines) {
    set("A1", "merged text long enough to run well past three columns of the sheet");
    grid.merges[cell_key(0, 0)] = MergeRange{0, 0, 2, 1};
    go("F20");
    render();
    auto grid_pixels = [&](float x0, float y0, float x1, float y1) {
        int32_t n = 0;
        for (float y = y0; y < y1; ++y)
            for (float x = x0; x < x1; ++x) n += at(x, y) == 0xFFD4D4D4u;
        return n;
    };
    EXPECT_EQ(grid_pixels(cell_x(1) - 1, cell_y(0) + 1, cell_x(1), cell_y(2) - 2), 0) << "no line between A and B";
    EXPECT_EQ(grid_pixels(cell_x(2) - 1, cell_y(0) + 1, cell_x(2), cell_y(2) - 2), 0) << "no line between B and C";
    EXPECT_EQ(grid_pixels(cell_x(0) + 1, cell_y(1) - 1, cell_x(3) - 2, cell_y(1)), 0) << "no line between rows 1 and 2";
    EXPECT_GT(grid_pixels(cell_x(1) - 1, cell_y(3), cell_x(1), cell_y(4) - 2), 15) << "unmerged cells keep theirs";
    EXPECT_EQ(at(cell_x(3) - 1, cell_y(0) + 3), 0xFFD4D4D4u) << "the merge's right edge";
    EXPECT_EQ(at(cell_x(0) + 40, cell_y(2) - 1), 0xFFD4D4D4u) << "the merge's bottom edge";
    EXPECT_EQ(at(cell_x(1) - 1, cell_y(2) + 3), 0xFFD4D4D4u) << "lines below the merge are drawn";
    // One text, centred in the two rows and clipped at C: none in the empty D1.
    EXPECT_GT(dark(cell_x(1), cell_y(0) + 11, cell_x(3) - 2, cell_y(1) + 11), 0);
    EXPECT_EQ(dark(cell_x(3) + 1, cell_y(0), cell_x(4), cell_y(2) - 1), 0);
}

TEST_F(Paint, StatusSummaryCountsAndSumsInBothLanguages) {
    set("B2", "1");
    set("C2", "2");
    set("B3", "uno");
    set("C3", "dos");
    for (bool spanish : {true, false}) {
        grid.spanish = spanish;
        go("B2");
        grid.extend_selection_to(2, 2);
        EXPECT_EQ(grid.status_summary(), spanish ? "B2:C3   4 celdas   Suma: 3" : "B2:C3   4 cells   Sum: 3");
    }
    const struct { const char* cell; const char* input; int32_t format; const char* english; const char* spanish; } singles[] = {
        {"E1", "", 0, "E1", "E1"},
        {"E2", "0.5", 0, "E2   0.5", "E2   0.5"},
        {"E3", "12.5", kFormatCurrency, "E3   $12.50   [Currency]", "E3   $12.50   [Moneda]"},
    };
    for (const auto& c : singles) {
        set(c.cell, c.input);
        int32_t col = 0, row = 0;
        ref(c.cell, &col, &row);
        if (c.format != 0) grid.number_formats[cell_key(col, row)] = c.format;
        go(c.cell);
        for (bool spanish : {true, false}) {
            grid.spanish = spanish;
            EXPECT_EQ(grid.status_summary(), spanish ? c.spanish : c.english);
        }
    }
    // 0.1 + 0.2 is shown as "%f" rounds it; a selection without numbers has no sum.
    grid.spanish = true;
    set("G1", "0.1");
    set("G2", "0.2");
    go("G1");
    grid.extend_selection_to(6, 1);
    EXPECT_EQ(grid.status_summary(), "G1:G2   2 celdas   Suma: 0.3");
    go("B3");
    grid.extend_selection_to(2, 2);
    EXPECT_EQ(grid.status_summary(), "B3:C3   2 celdas");
}

TEST_F(Paint, StatusIndicatorsInBothLanguages) {
    using Texts = std::vector<std::string>;
    grid.spanish = false;
    EXPECT_EQ(grid.status_indicators(), Texts{"Ready"});
    grid.frozen_rows = 2;
    grid.frozen_cols = 1;
    // One header row and ten data rows, three of them failing a criterion on column A.
    set("A1", "n");
    for (int32_t r = 1; r <= 10; ++r) kstv_sheet_set_cell(grid.sheet, 0, r, r <= 3 ? "no" : "yes", nullptr);
    grid.autofilter_on = true;
    grid.autofilter_range = FilterRange{0, 0, 0, 10};
    grid.autofilter_criteria[0].kind = 2;
    grid.autofilter_criteria[0].text = "yes";
    grid.begin_edit("x");
    EXPECT_EQ(grid.status_indicators(), (Texts{"Edit", "Frozen: 2r x 1c", "Filter: 7 of 10  (1 col.)"}));
    grid.spanish = true;
    EXPECT_EQ(grid.status_indicators(), (Texts{"Editar", "Inmoviliz.: 2f x 1c", "Filtro: 7 de 10  (1 col.)"}));
}

TEST_F(Paint, WholeSheetSummaryVisitsOnlyTheUsedRange) {
    set("A1", "1");
    set("C5", "=A1*2");
    grid.select_all();
    grid.select_all();
    const auto start = std::chrono::steady_clock::now();
    grid.spanish = true;
    EXPECT_EQ(grid.status_summary(), "A1:XFD1048576   17179869184 celdas   Suma: 3");
    // Walking the 1.7e10 cells would take minutes; the used range is 15 cells.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Paint, StatusMessageLastsExactly120Paints) {
    grid.set_status("Saved", "Guardado");
    pixels.resize(1);
    for (int32_t i = 0; i < 119; ++i) render(300, 200);
    EXPECT_EQ(grid.status_text, "Guardado");
    EXPECT_EQ(grid.status_ticks, 1);
    render(300, 200);
    EXPECT_EQ(grid.status_text, "");
    EXPECT_EQ(grid.status_ticks, 0);
    // Hidden status bar: the message waits.
    grid.set_status("Saved", "Guardado");
    grid.show_status_bar = false;
    render(300, 200);
    EXPECT_EQ(grid.status_ticks, 120);
}

TEST_F(Paint, TabStripOnlyWithSeveralSheets) {
    render();
    EXPECT_EQ(grid.tab_strip_h, 0);
    EXPECT_EQ(grid.tab_strip_y, 0);
    bool in_strip = true;
    EXPECT_EQ(grid.tab_at(50, 720 - 30, &in_strip), -1);
    EXPECT_FALSE(in_strip);

    grid.sheets.push_back(grid.make_sheet("Hoja2", false));
    render();
    EXPECT_FLOAT_EQ(grid.tab_strip_h, 26);
    EXPECT_FLOAT_EQ(grid.tab_strip_y, 720 - 24 - 26);
    ASSERT_EQ(grid.tab_rects.size(), 2u);
    EXPECT_FLOAT_EQ(grid.tab_rects[0].first, 6);
    EXPECT_LT(grid.tab_rects[0].second, grid.tab_rects[1].first);
    EXPECT_FLOAT_EQ(grid.new_tab_x0, grid.tab_rects[1].second + 1);
    EXPECT_EQ(grid.tab_at(grid.tab_rects[1].first + 2, grid.tab_strip_y + 5, &in_strip), 1);
    EXPECT_EQ(grid.tab_at(grid.new_tab_x0 + 2, grid.tab_strip_y + 5, &in_strip), -2);
    EXPECT_EQ(at(grid.tab_rects[0].first + 3, grid.tab_strip_y + 25), 0xFF137E43u) << "active tab bar";
}

TEST_F(Paint, TheWheelScrollsAwayFromTheActiveCellAndStays) {
    go("A1");
    render();
    grid.on_scroll(0, -10);  // ten notches toward the user
    EXPECT_EQ(grid.scroll_row, 30);
    render();
    render();
    EXPECT_EQ(grid.scroll_row, 30) << "a frame does not snap back to A1";
    // Moving the active cell brings it back into view.
    grid.arrow_key(0, 1, false);
    render();
    EXPECT_EQ(grid.cursor_row, 1);
    EXPECT_LE(grid.scroll_row, 1);
    // Navigation far down scrolls with this frame's row count.
    go("A200");
    render();
    EXPECT_EQ(grid.scroll_row, 199 - grid.visible_rows + 1) << "A200 is the last whole row";
}

}  // namespace
}  // namespace kestova::calc::test
