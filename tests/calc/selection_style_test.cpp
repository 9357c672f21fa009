// Styling the selection one attribute at a time: the toggle from the active cell, each attribute's
// effect and bounds, erasing styles back at the default, merged ranges, whole rows, columns and
// the whole sheet kept as layers (and carried by snapshots, sheet switches and copies), and the
// digest text.
#include <algorithm>

#include "calc_support.hpp"
#include "style_attributes.hpp"

namespace kestova::calc::test {
namespace {

using SelectionStyle = GridTest;

// The toggle looks at one cell, the active one, and sets every selected cell to the opposite of
// what it finds there. B2 is bold, so the first click clears bold even from B4, which never had
// it; a per-cell flip would have made B4 bold instead.
TEST_F(SelectionStyle, BoldFollowsTheActiveCellAndDefaultsAreErased) {
    CellStyle bold;
    bold.bold = true;
    CellStyle bold_red = bold;
    bold_red.font_color = 0xFFFF0000;
    grid.cell_styles[cell_key(1, 1)] = bold;      // B2
    grid.cell_styles[cell_key(1, 2)] = bold_red;  // B3
    go("B4");
    // Extending moves the active cell and leaves the anchor on B4, so the selection is built
    // upwards on purpose. Dragging down from B2 would make the plain B4 the active cell and turn
    // the first click into bold on.
    grid.extend_selection_to(1, 1);  // B2:B4 with the active cell B2; B4 plain
    const size_t undo = grid.undo_stack.size();
    grid.set_selection_style(kAttrBold, 0);
    EXPECT_EQ(grid.undo_stack.size(), undo + 1);
    // The map itself is counted because cell_style would report a plain style whether the entry
    // was erased or left behind holding defaults.
    EXPECT_EQ(grid.cell_styles.count(cell_key(1, 1)), 0u) << "bold was B2's only attribute";
    EXPECT_FALSE(grid.cell_style(1, 2).bold);
    EXPECT_EQ(grid.cell_style(1, 2).font_color, 0xFFFF0000u);
    EXPECT_FALSE(grid.cell_style(1, 3).bold);
    EXPECT_EQ(grid.cell_styles.count(cell_key(1, 3)), 0u) << "the plain cell stays without an entry";
    // Now the active cell is plain: the next click bolds every cell.
    grid.set_selection_style(kAttrBold, 0);
    for (int32_t r = 1; r <= 3; ++r) EXPECT_TRUE(grid.cell_style(1, r).bold) << r;
}

TEST_F(SelectionStyle, EachAttributeAndItsBounds) {
    // Starts from a default CellStyle and applies one edit, so each case states just the fields
    // that matter.
    auto with = [](auto edit) {
        CellStyle s;
        edit(s);
        return s;
    };
    // Rotation values run from 0 to 180 and are stored minus 90: 135 gives 45, 0 gives -90, and
    // 200 is held at 180 and gives 90. So for rotation the value 0 is a real angle, while the
    // toggles here simply pass 0.
    const struct Case {
        const char* what;
        CellStyle before;
        int32_t attribute, value;
        // The whole style is compared, not just the attribute that was set. That is how the
        // underline cases catch both kinds staying on at once, and how the unknown id 99 is shown
        // to leave the italic cell as it was.
        CellStyle after;
    } cases[] = {
        {"underline replaces double", with([](CellStyle& s) { s.double_underline = true; }), kAttrUnderline, 0,
         with([](CellStyle& s) { s.underline = true; })},
        {"double replaces single", with([](CellStyle& s) { s.underline = true; }), kAttrDoubleUnderline, 0,
         with([](CellStyle& s) { s.double_underline = true; })},
        {"indent stops at 15", with([](CellStyle& s) { s.indent = 15; }), kAttrIndentMore, 0,
         with([](CellStyle& s) { s.indent = 15; })},
        {"indent grows", with([](CellStyle& s) { s.indent = 3; }), kAttrIndentMore, 0,
         with([](CellStyle& s) { s.indent = 4; })},
        {"indent stops at 0", CellStyle{}, kAttrIndentLess, 0, CellStyle{}},
        {"rotation 0 is -90", CellStyle{}, kAttrRotation, 0, with([](CellStyle& s) { s.rotation = -90; })},
        {"rotation 200 is 90", CellStyle{}, kAttrRotation, 200, with([](CellStyle& s) { s.rotation = 90; })},
        {"rotation 135 is 45", CellStyle{}, kAttrRotation, 135, with([](CellStyle& s) { s.rotation = 45; })},
        {"rotate up", CellStyle{}, kAttrRotateUp, 0, with([](CellStyle& s) { s.rotation = 45; })},
        {"rotate down", CellStyle{}, kAttrRotateDown, 0, with([](CellStyle& s) { s.rotation = -45; })},
        {"all borders on", with([](CellStyle& s) { s.borders = 0; }), kAttrAllBorders, 0,
         with([](CellStyle& s) { s.borders = 15; })},
        {"some borders: all off", with([](CellStyle& s) { s.borders = 4; }), kAttrAllBorders, 0, CellStyle{}},
        {"superscript off again", with([](CellStyle& s) { s.script = 1; }), kAttrSuperscript, 0, CellStyle{}},
        {"subscript over superscript", with([](CellStyle& s) { s.script = 1; }), kAttrSubscript, 0,
         with([](CellStyle& s) { s.script = 2; })},
        {"font colour", CellStyle{}, kAttrFontColor, static_cast<int32_t>(0xFF00FF00u),
         with([](CellStyle& s) { s.font_color = 0xFF00FF00u; })},
        {"fill colour", CellStyle{}, kAttrFillColor, static_cast<int32_t>(0xFF123456u),
         with([](CellStyle& s) { s.fill_color = 0xFF123456u; })},
        {"justify", CellStyle{}, kAttrJustify, 0, with([](CellStyle& s) { s.h_align = 4; })},
        {"middle", CellStyle{}, kAttrAlignMiddle, 0, with([](CellStyle& s) { s.v_align = 2; })},
        {"wrap off", with([](CellStyle& s) { s.wrap = true; }), kAttrWrap, 0, CellStyle{}},
        {"strike on", CellStyle{}, kAttrStrike, 0, with([](CellStyle& s) { s.strike = true; })},
        {"unknown id", with([](CellStyle& s) { s.italic = true; }), 99, 0, with([](CellStyle& s) { s.italic = true; })},
    };
    for (const Case& c : cases) {
        // A style left by the previous case would flip the direction of the next toggle, so each
        // case starts from an empty map.
        grid.cell_styles.clear();
        // Default styles are not stored here, to match the rule that a plain cell has no entry.
        if (!c.before.is_default()) grid.cell_styles[cell_key(2, 2)] = c.before;
        go("C3");
        grid.set_selection_style(c.attribute, c.value);
        EXPECT_TRUE(grid.cell_style(2, 2) == c.after) << c.what;
        // Cases that end at the default must also leave no entry, for example wrap switched off on
        // a cell that had nothing else.
        EXPECT_EQ(grid.cell_styles.count(cell_key(2, 2)), c.after.is_default() ? 0u : 1u) << c.what;
    }
}

// Widening has to repeat until no merge is partly covered. B1:B2 takes in A1:C1 and becomes A1:C2,
// whose corner C2 lies in C2:D4, and the result is A1:D4.
TEST_F(SelectionStyle, MergedRangesWidenTheSelection) {
    grid.merges[cell_key(0, 0)] = {0, 0, 2, 0};  // A1:C1
    grid.merges[cell_key(2, 1)] = {2, 1, 3, 3};  // C2:D4, touched once A1:C1 is taken
    go("B1");
    grid.extend_selection_to(1, 1);  // B1:B2
    grid.set_selection_style(kAttrItalic, 0);
    for (int32_t c = 0; c <= 3; ++c)
        for (int32_t r = 0; r <= 3; ++r) EXPECT_TRUE(grid.cell_style(c, r).italic) << c << "," << r;
    // Column E and row 5 are the first ones outside A1:D4, so these two checks catch a selection
    // that grew too far.
    EXPECT_FALSE(grid.cell_style(4, 0).italic);
    EXPECT_FALSE(grid.cell_style(0, 4).italic);
}

TEST_F(SelectionStyle, WholeSheetRowsAndColumnsAreLayers) {
    set("B2", "1");
    CellStyle red;
    red.fill_color = 0xFFFF0000;
    grid.cell_styles[cell_key(4, 4)] = red;  // E5
    grid.select_all();
    grid.select_all();  // the used range first, then the whole sheet
    ASSERT_EQ(grid.selection_rect(), (CellRect{0, 0, kMaxCol, kMaxRow}));
    grid.set_selection_style(kAttrBold, 0);
    // Over 17 billion cells are selected, so the bold has to be held once for the sheet. E5 is the
    // exception, since it must show its own red fill together with the new bold.
    EXPECT_EQ(grid.cell_styles.size(), 1u) << "only the cell that had a style of its own";
    EXPECT_TRUE(grid.cell_style(4, 4).bold);
    EXPECT_EQ(grid.cell_style(4, 4).fill_color, 0xFFFF0000u);
    EXPECT_TRUE(grid.cell_style(1, 1).bold);
    EXPECT_TRUE(grid.cell_style(kMaxCol, kMaxRow).bold);
    EXPECT_TRUE(grid.style_layers.sheet.bold);

    // A whole row over the sheet, a whole column across it: the crossing keeps both.
    go("A3");
    // Spanning column 0 to kMaxCol is what makes this a whole row; the column below likewise spans
    // row 0 to kMaxRow.
    grid.extend_selection_to(kMaxCol, 2);  // row 3
    grid.set_selection_style(kAttrFillColor, static_cast<int32_t>(0xFF00FF00u));
    go("C1");
    grid.extend_selection_to(2, kMaxRow);  // column C
    grid.set_selection_style(kAttrItalic, 0);
    EXPECT_EQ(grid.style_layers.rows.size(), 1u);
    EXPECT_EQ(grid.style_layers.cols.size(), 1u);
    const CellStyle crossing = grid.cell_style(2, 2);
    EXPECT_TRUE(crossing.bold && crossing.italic && crossing.fill_color == 0xFF00FF00u);
    // H3 lies on the row but off the column, and the next check takes a cell far down column C,
    // off the row. Each must show its own layer without the other's attribute.
    EXPECT_TRUE(grid.cell_style(7, 2).fill_color == 0xFF00FF00u && !grid.cell_style(7, 2).italic);
    EXPECT_TRUE(grid.cell_style(2, 900000).italic && grid.cell_style(2, 900000).fill_color == 0);
    // The other order: a column first, then a row across it.
    go("F1");
    grid.extend_selection_to(5, kMaxRow);
    grid.set_selection_style(kAttrStrike, 0);
    go("A8");
    grid.extend_selection_to(kMaxCol, 7);
    grid.set_selection_style(kAttrAlignRight, 0);
    // F8 gets the row's alignment without losing the strike of the column set before it, so the
    // later layer does not hide the earlier one.
    EXPECT_TRUE(grid.cell_style(5, 7).strike && grid.cell_style(5, 7).h_align == 3);
    EXPECT_TRUE(grid.cell_style(5, 100).strike && grid.cell_style(5, 100).h_align == 0);
    // Columns C and F cross rows 3 and 8 at C3, F3, C8 and F8; with E5 that makes five.
    EXPECT_EQ(grid.cell_styles.size(), 5u) << "records only where layers cross or cells had their own";

    // Un-bolding the whole sheet (the active corner is bold) takes bold off every layer and entry.
    grid.anchor_col = 0;
    grid.anchor_row = 0;
    grid.cursor_col = kMaxCol;
    grid.cursor_row = kMaxRow;
    grid.set_selection_style(kAttrBold, 0);
    EXPECT_FALSE(grid.cell_style(1, 1).bold);
    EXPECT_FALSE(grid.cell_style(2, 2).bold);
    EXPECT_FALSE(grid.cell_style(4, 4).bold);
    // Bold was the only attribute the sheet layer held, so taking it off must bring the layer back
    // to the default.
    EXPECT_TRUE(grid.style_layers.sheet.is_default());
}

TEST_F(SelectionStyle, LayersBackAtTheDefaultGo) {
    go("A6");
    // Row indices are zero-based: A6 is row 5 and the extension ends at row 6. Each row gets a
    // layer of its own, hence the two entries expected below.
    grid.extend_selection_to(kMaxCol, 6);  // rows 6 and 7
    grid.set_selection_style(kAttrBold, 0);
    EXPECT_EQ(grid.style_layers.rows.size(), 2u);
    grid.set_selection_style(kAttrBold, 0);
    // The erasing rule for cells holds for layers too: the second click must remove the row
    // entries, not keep them with default styles.
    EXPECT_TRUE(grid.style_layers.empty());
    EXPECT_TRUE(grid.cell_styles.empty());
    go("D1");
    grid.extend_selection_to(4, kMaxRow);  // columns D:E
    grid.set_selection_style(kAttrWrap, 0);
    grid.set_selection_style(kAttrWrap, 0);
    EXPECT_TRUE(grid.style_layers.empty());
}

TEST_F(SelectionStyle, LayersTravelWithSnapshotsSheetsAndCopies) {
    go("A1");
    grid.extend_selection_to(kMaxCol, 0);
    grid.set_selection_style(kAttrItalic, 0);
    grid.record_undo();
    // Asserted, not expected, because calling back() on an empty stack is undefined.
    ASSERT_FALSE(grid.undo_stack.empty());
    EXPECT_TRUE(grid.undo_stack.back().style_layers == grid.style_layers);
    const StyleLayers before = grid.style_layers;

    grid.sheets.push_back(grid.make_sheet("Sheet2", false));
    grid.switch_sheet(1);
    // The grid's style_layers are those of the active sheet. Switching has to put them away with
    // the sheet being left and load those of the new one, or the italic row would show up on
    // Sheet2.
    EXPECT_TRUE(grid.style_layers.empty());
    EXPECT_FALSE(grid.cell_style(3, 0).italic);
    grid.switch_sheet(0);
    EXPECT_TRUE(grid.style_layers == before);
    EXPECT_TRUE(grid.cell_style(3, 0).italic);

    std::unique_ptr<SheetState> copy = grid.clone_sheet(0, "Copy");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->style_layers == before);
    EXPECT_TRUE(grid.style_layers == before) << "the grid keeps its sheet after copying";
    // The copy was never added to grid.sheets, so the test releases its sheet handle itself.
    kstv_sheet_destroy(copy->sheet);
}

TEST_F(SelectionStyle, FontSizeOnAWholeColumnIsALayer) {
    go("D1");
    grid.extend_selection_to(3, kMaxRow);
    grid.apply_font_size(20);
    // Font size is set through its own call, yet it must also store a whole column as one layer
    // and not write a record for each cell.
    EXPECT_TRUE(grid.cell_styles.empty());
    EXPECT_EQ(grid.cell_style(3, 777777).font_size, 20);
    EXPECT_EQ(grid.cell_style(4, 777777).font_size, 0);
}

// 32 bytes give 64 digits in 16 groups, and the 15 spaces between them bring the length to 79.
TEST(Thumbprint, GroupsOfFourUpperCaseDigits) {
    uint8_t digest[32];
    // The cast keeps the low byte, so i = 15 gives 256 and is stored as 0. A zero byte must still
    // print as two digits for the length to come out right.
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i * 0x11 + 1);
    digest[0] = 0x01;
    digest[1] = 0x23;
    digest[2] = 0x45;
    digest[3] = 0x67;
    digest[30] = 0xAB;
    digest[31] = 0xCD;
    const std::string text = thumbprint_text(digest);
    EXPECT_EQ(text.size(), 79u);
    EXPECT_EQ(text.substr(0, 10), "0123 4567 ");
    // The last group has a space before it and none after it.
    EXPECT_EQ(text.substr(text.size() - 5), " ABCD");
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 15);
}

}  // namespace
}  // namespace kestova::calc::test
