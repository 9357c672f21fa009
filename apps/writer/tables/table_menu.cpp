// The mouse on painted cells: a press makes the cell current, a right click makes it current and
// opens the table menu, whose row and column items act at the clicked cell.
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The first box of the last paint under the point whose table still exists.
const TextEditor::TableCellBox* box_at(const TextEditor& e, float x, float y) {
    for (const TextEditor::TableCellBox& box : e.cell_boxes) {
        if (box.table < 0 || box.table >= static_cast<int32_t>(e.tables.size())) continue;
        // The right and bottom edges are excluded, so where two boxes meet the point belongs to
        // one of them: a box at 10 with width 50 ends just before 60.
        if (box.x <= x && x < box.x + box.w && box.y <= y && y < box.y + box.h) return &box;
    }
    return nullptr;
}

struct TableMenuItem {
    int32_t id;  // 0: separator
    const char* label;  // its text key
};

// The ids must match the cases in table_context_menu; an item without a case there would change
// nothing in the table.
constexpr TableMenuItem kTableMenu[] = {
    {201, "insert_row_above"},
    {202, "insert_row_below"},
    {203, "insert_column_left"},
    {204, "insert_column_right"},
    {0, nullptr},
    {205, "delete_row"},
    {206, "delete_column"},
    {207, "delete_table"},
    {0, nullptr},
    {208, "table_style_more"},
    {209, "autofit_columns"},
    {210, "distribute_columns"},
    {211, "row_height_more"},
    {212, "column_width_more"},
    {213, "convert_to_text"},
    {0, nullptr},
    {214, "merge_cells_more"},
    {215, "split_cell"},
    {216, "insert_formula_more"},
};

}  // namespace

// Returns whether the press hit a cell. On a miss nothing is changed, so the caller can treat the
// press as one outside the tables.
bool TextEditor::table_press(float x, float y) {
    const TableCellBox* box = box_at(*this, x, y);
    if (box == nullptr) return false;
    anchor_para = -1;
    drag_state = 0;
    // Set before the cell is selected, because select_table_cell receives only a row and a column.
    current_table = box->table;
    select_table_cell(box->row, box->col);
    repaint();
    return true;
}

bool TextEditor::table_context_menu(int32_t x, int32_t y) {
    const TableCellBox* box = box_at(*this, static_cast<float>(x), static_cast<float>(y));
    if (box == nullptr) return false;
    // The indices are copied first because `box` points into the boxes of the last paint, which
    // the repaint below may replace.
    const int32_t t = box->table, r = box->row, c = box->col;
    current_table = t;
    select_table_cell(r, c);
    repaint();
    // Without a window the cell has still become current, so the click counts as handled.
    if (window == nullptr) return true;
    std::vector<kstv_ui_menu_item> items;
    // A separator has a null key, so it gets an empty label instead of going through tr.
    for (const TableMenuItem& item : kTableMenu)
        items.push_back(item.id == 0 ? kstv_ui_menu_item{"", 0, KSTV_MENU_SEPARATOR}
                                     : kstv_ui_menu_item{tr(item.label), item.id, 0});
    switch (show_context_menu(window, items.data(), static_cast<int32_t>(items.size()), x, y)) {
    // The new row or column takes the index passed: for a click in row 2, "above" inserts at 2 and
    // "below" at 3.
    case 201: table_insert_row(t, r); break;
    case 202: table_insert_row(t, r + 1); break;
    case 203: table_insert_column(t, c); break;
    case 204: table_insert_column(t, c + 1); break;
    case 205: table_delete_row(t, r); break;
    case 206: table_delete_column(t, c); break;
    case 207: table_delete(t); break;
    // From here on the commands take no indices and work from the editor's current state, which is
    // why the cell was made current before the menu opened. table_set_column_width, for one, takes
    // its column from current_col.
    case 208: apply_table_style(); break;
    case 209: table_autofit(); break;
    case 210: table_distribute(); break;
    case 211: table_set_row_height(); break;
    case 212: table_set_column_width(); break;
    case 213: table_to_text(); break;
    case 214: table_merge_cells(); break;
    case 215: table_split_cells(); break;
    case 216: table_insert_formula(); break;
    default: break;
    }
    repaint();
    return true;
}

}  // namespace kestova::writer
