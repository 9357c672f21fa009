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
        if (box.x <= x && x < box.x + box.w && box.y <= y && y < box.y + box.h) return &box;
    }
    return nullptr;
}

struct TableMenuItem {
    int32_t id;  // 0: separator
    const char* english;
    const char* spanish;
};

constexpr TableMenuItem kTableMenu[] = {
    {201, "Insert row above", "Insertar fila arriba"},
    {202, "Insert row below", "Insertar fila abajo"},
    {203, "Insert column left", "Insertar columna izq."},
    {204, "Insert column right", "Insertar columna der."},
    {0, nullptr, nullptr},
    {205, "Delete row", "Eliminar fila"},
    {206, "Delete column", "Eliminar columna"},
    {207, "Delete table", "Eliminar tabla"},
    {0, nullptr, nullptr},
    {208, "Table style\xE2\x80\xA6", "Estilo de tabla\xE2\x80\xA6"},
    {209, "AutoFit columns", "Autoajustar columnas"},
    {210, "Distribute columns", "Distribuir columnas"},
    {211, "Row height\xE2\x80\xA6", "Alto de fila\xE2\x80\xA6"},
    {212, "Column width\xE2\x80\xA6", "Ancho de columna\xE2\x80\xA6"},
    {213, "Convert to text", "Convertir en texto"},
    {0, nullptr, nullptr},
    {214, "Merge cells\xE2\x80\xA6", "Combinar celdas\xE2\x80\xA6"},
    {215, "Split cell", "Dividir celda"},
    {216, "Insert formula\xE2\x80\xA6", "Insertar formula\xE2\x80\xA6"},
};

}  // namespace

bool TextEditor::table_press(float x, float y) {
    const TableCellBox* box = box_at(*this, x, y);
    if (box == nullptr) return false;
    anchor_para = -1;
    drag_state = 0;
    current_table = box->table;
    select_table_cell(box->row, box->col);
    repaint();
    return true;
}

bool TextEditor::table_context_menu(int32_t x, int32_t y) {
    const TableCellBox* box = box_at(*this, static_cast<float>(x), static_cast<float>(y));
    if (box == nullptr) return false;
    const int32_t t = box->table, r = box->row, c = box->col;
    current_table = t;
    select_table_cell(r, c);
    repaint();
    if (window == nullptr) return true;
    std::vector<kstv_ui_menu_item> items;
    for (const TableMenuItem& item : kTableMenu)
        items.push_back(item.id == 0 ? kstv_ui_menu_item{"", 0, KSTV_MENU_SEPARATOR}
                                     : kstv_ui_menu_item{tr(item.english, item.spanish), item.id, 0});
    switch (show_context_menu(window, items.data(), static_cast<int32_t>(items.size()), x, y)) {
    case 201: table_insert_row(t, r); break;
    case 202: table_insert_row(t, r + 1); break;
    case 203: table_insert_column(t, c); break;
    case 204: table_insert_column(t, c + 1); break;
    case 205: table_delete_row(t, r); break;
    case 206: table_delete_column(t, c); break;
    case 207: table_delete(t); break;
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
