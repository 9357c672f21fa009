// Tables on slides: the cell grid kept in step with the row and column counts, Insert Table with
// its preset and custom sizes, and the border, shading and style lists of the selected table.
#include <algorithm>

#include "dialog_fields.hpp"
#include "main_window.hpp"

namespace kestova::slides {

// Builds tables and recolours the selected one. Cells form one flat vector, row after row, which
// resize_cells fits to rows times cols, or empties when that product exceeds kMaxCells; code that
// indexes a cell must therefore check the vector's size too. Each dialog turns a list position
// into a table entry or style number, so the order of the choices matters. Undo state is pushed
// after the choice is accepted and before the table changes.
void Table::resize_cells() {
    // Negative counts become 0, and the product is taken in 64 bits: 70000 by 70000 would overflow
    // int32_t.
    const int64_t count = int64_t{std::max(rows, 0)} * int64_t{std::max(cols, 0)};
    if (count > kMaxCells) {
        // shrink_to_fit asks for the memory back as well, since clear alone keeps the capacity.
        cells.clear();
        cells.shrink_to_fit();
        return;
    }
    // The pattern for added cells only; resize leaves the cells that remain as they were.
    TableCell empty;
    empty.fill_color = 0;
    empty.border_color = 0;
    cells.resize(static_cast<size_t>(count), empty);
}

namespace {

struct TableColorRow {
    const char* key;  // its text in the string table
    uint32_t argb;
};

// The chosen position indexes this array directly. The last row's 0 is the value stored for no
// border.
constexpr TableColorRow kTableBorderRows[] = {
    {"gray", 0xFF808080}, {"black", 0xFF000000}, {"blue", 0xFF2E75B6},
    {"red", 0xFFC00000}, {"no_border", 0},
};

constexpr TableColorRow kTableShadingRows[] = {
    {"no_fill", 0}, {"light_blue", 0xFFDEEBF7},
    {"light_green", 0xFFE2EFDA}, {"yellow", 0xFFFFF2CC},
    {"light_gray", 0xFFF2F2F2},
};

// Rows, then columns, in the order of the first six texts in prompt_insert_table. Position 6 there
// is the custom size and has no entry here.
constexpr int32_t kTableSizes[][2] = {{2, 2}, {3, 3}, {4, 4}, {2, 4}, {4, 2}, {3, 5}};

// N is deduced from the array, so the item list and the range check follow the table's length. Any
// answer outside 0 to N - 1 comes back as -1.
template <size_t N>
int32_t pick_table_color(MainWindow& w, const char* title, const TableColorRow (&rows)[N]) {
    const char* items[N];
    for (size_t i = 0; i < N; ++i) items[i] = w.tr(rows[i].key);
    const int32_t choice = kstv_ui_list_dialog(w.window, title, items, static_cast<int32_t>(N), 0, nullptr);
    return choice >= 0 && choice < static_cast<int32_t>(N) ? choice : -1;
}

}  // namespace

void MainWindow::prompt_insert_table() {
    if (window == nullptr || current() == nullptr) return;
    const char* items[] = {"2 x 2", "3 x 3", "4 x 4", "2 x 4", "4 x 2", "3 x 5", tr("custom_size")};
    const int32_t choice = kstv_ui_list_dialog(window, tr("insert_table"), items, 7, 0, nullptr);
    if (choice < 0 || choice > 6) return;
    int32_t rows = 0, cols = 0;
    if (choice < 6) {
        rows = kTableSizes[choice][0];
        cols = kTableSizes[choice][1];
    } else {
        char row_text[8] = "3", col_text[8] = "3";
        kstv_ui_form_field fields[2] = {
            {0, tr("table_rows_range"), row_text, sizeof row_text, 0, nullptr, 0},
            {0, tr("table_columns_range"), col_text, sizeof col_text, 0, nullptr, 0},
        };
        if (kstv_ui_form_dialog(window, tr("table_size"), fields, 2) != 1) return;
        rows = static_cast<int32_t>(::slides::field_number(row_text, 1, 12));
        cols = static_cast<int32_t>(::slides::field_number(col_text, 1, 12));
    }
    push_undo();
    Table t;
    t.x = 0.1f;
    t.y = 0.2f;
    t.w = 0.8f;
    // A tenth of the slide per row, capped at 0.7: three rows take 0.3 and twelve take 0.7, which
    // puts the bottom edge at 0.9 with y at 0.2.
    t.h = std::min(static_cast<float>(rows) * 0.1f, 0.7f);
    t.rows = rows;
    t.cols = cols;
    // The grid has to exist before the style is applied. Style 1 is the "light" entry of
    // prompt_table_style.
    t.resize_cells();
    apply_table_style(t, 1);
    Slide* s = current();
    s->tables.push_back(std::move(t));
    s->raise_to_top(ElementKind::table, s->tables.size() - 1);
    // The new table is the last in the vector; it becomes the selection with its top left cell,
    // and the box and shape selections are cleared.
    selected_table_index = static_cast<int32_t>(s->tables.size() - 1);
    selected_cell_row = 0;
    selected_cell_col = 0;
    selected_box = -1;
    selected_shape = -1;
    selected_shapes.clear();
    request_repaint();
}

void MainWindow::prompt_table_borders() {
    if (window == nullptr) return;
    if (selected_table() == nullptr) {
        message(tr("table_borders"), tr("select_table_first"));
        return;
    }
    const int32_t choice = pick_table_color(*this, tr("border_color"), kTableBorderRows);
    if (choice < 0) return;
    push_undo();
    // Borders go on every cell, even when a single cell is selected, unlike shading.
    for (TableCell& cell : selected_table()->cells) cell.border_color = kTableBorderRows[choice].argb;
    request_repaint();
}

void MainWindow::prompt_table_shading() {
    if (window == nullptr) return;
    if (selected_table() == nullptr) {
        message(tr("table_shading"), tr("select_table_first"));
        return;
    }
    const int32_t choice = pick_table_color(*this, tr("shading_color"), kTableShadingRows);
    if (choice < 0) return;
    push_undo();
    Table* t = selected_table();
    const uint32_t fill = kTableShadingRows[choice].argb;
    const auto shade = [fill](TableCell& cell) {
        cell.fill_color = fill;
        // True when the alpha byte is not zero: 0xFFDEEBF7 counts as a fill, while the 0 of the
        // "no_fill" row does not.
        cell.has_fill = fill > 0xFFFFFFu;
    };
    // A selected cell is shaded alone, and without one the whole table is. A selection outside the
    // grid changes nothing.
    if (selected_cell_row >= 0 && selected_cell_col >= 0) {
        if (selected_cell_row < t->rows && selected_cell_col < t->cols) {
            // Row 1, column 2 of a table four columns wide is cell 1 * 4 + 2 = 6.
            const size_t index = static_cast<size_t>(selected_cell_row) * static_cast<size_t>(t->cols) +
                                 static_cast<size_t>(selected_cell_col);
            if (index < t->cells.size()) shade(t->cells[index]);
        }
    } else {
        for (TableCell& cell : t->cells) shade(cell);
    }
    request_repaint();
}

void MainWindow::prompt_table_style() {
    if (window == nullptr) return;
    if (selected_table() == nullptr) {
        message(tr("table_style"), tr("select_table_first"));
        return;
    }
    const char* items[] = {tr("plain"),     tr("light"), tr("medium"),       tr("dark"),
                           tr("accent_blue"), tr("accent_green")};
    const int32_t choice = kstv_ui_list_dialog(window, tr("table_styles"), items, 6, 0, nullptr);
    // The list position is passed on as the style number, so the items must keep the order
    // apply_table_style expects.
    if (choice < 0 || choice > 5) return;
    push_undo();
    apply_table_style(*selected_table(), choice);
    request_repaint();
}

}  // namespace kestova::slides
