// Rows, columns and whole tables: insertion and deletion, and the four commands that insert at
// the target table or the current cell. Every change of the row or column count drops the
// table's merges and formulas; column widths, cell fills and the cells' properties from the file
// follow their columns and rows.
#include <algorithm>

#include "table_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Changes the row and column counts of tables and keeps the current cell pointing at a valid place
// while doing so. The commands for the target table and the current cell only choose a table and a
// position, then hand over to table_insert_row or table_insert_column. Those and the delete
// methods drop merges and formulas first, update the per-row and per-column lists, then the cells,
// and change the count last, because cell positions are worked out from the old counts. Removing
// the last row or column removes the whole table.
bool valid(const TextEditor& e, int32_t t) { return t >= 0 && t < static_cast<int32_t>(e.tables.size()); }

// The widths after a column is removed: the rest renormalised to 1, or equal when they sum to
// nothing.
void renormalise(std::vector<float>& widths) {
    float sum = 0;
    for (const float w : widths) sum += w;
    // With 0.5 taken out of 0.5, 0.2 and 0.3, the rest sum to 0.5 and become 0.4 and 0.6.
    for (float& w : widths) w = sum > 0 ? w / sum : 1.0f / static_cast<float>(widths.size());
}

}  // namespace

void TextEditor::table_insert_row(int32_t ti, int32_t at) {
    if (!valid(*this, ti)) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (t.cols <= 0) return;
    // Spans and formulas are tied to cell positions that are about to shift, so they go before
    // anything moves.
    t.drop_merges_and_formulas();
    // A position equal to the row count is allowed and appends the row.
    at = std::clamp(at, 0, t.rows);
    t.insert_row_in_lists(at);
    t.cells.insert(t.cells.begin() + static_cast<std::ptrdiff_t>(t.index(at, 0)), static_cast<size_t>(t.cols),
                   std::string());
    ++t.rows;
    if (ti == current_table) {
        // The current cell moves down with its text: with row 2 current, an insertion at 2 makes
        // it row 3 and the new row appears above it.
        if (current_row >= at) ++current_row;
        current_row = std::min(current_row, t.rows - 1);
    }
    repaint();
}

void TextEditor::table_insert_column(int32_t ti, int32_t at) {
    if (!valid(*this, ti)) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (t.rows <= 0) return;
    t.drop_merges_and_formulas();
    at = std::clamp(at, 0, t.cols);
    t.insert_column_in_lists(at);
    // Cells are stored row by row, so a new column touches every row and the list is rebuilt. The
    // inner loop runs one step past the last column to let a new last column be added.
    std::vector<std::string> cells;
    cells.reserve(t.cells.size() + static_cast<size_t>(t.rows));
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c <= t.cols; ++c) {
            if (c == at) cells.emplace_back();
            if (c < t.cols) cells.push_back(std::move(t.text(r, c)));
        }
    t.cells = std::move(cells);
    const auto n = static_cast<float>(t.cols);
    // Makes room for an equal share while the sum stays 1: three columns of 1/3 shrink to 0.25
    // each and the new one gets 0.25.
    for (float& w : t.col_widths) w *= n / (n + 1);
    const size_t slot = std::min(static_cast<size_t>(at), t.col_widths.size());
    t.col_widths.insert(t.col_widths.begin() + static_cast<std::ptrdiff_t>(slot), 1.0f / (n + 1));
    ++t.cols;
    if (ti == current_table) {
        if (current_col >= at) ++current_col;
        current_col = std::min(current_col, t.cols - 1);
    }
    repaint();
}

void TextEditor::table_delete_row(int32_t ti, int32_t row) {
    if (!valid(*this, ti)) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (row < 0 || row >= t.rows) return;
    // table_delete erases the element t refers to, so t must not be used after it; hence the
    // return.
    if (t.rows <= 1) return table_delete(ti);
    t.drop_merges_and_formulas();
    t.erase_row_in_lists(row);
    const auto first = t.cells.begin() + static_cast<std::ptrdiff_t>(t.index(row, 0));
    t.cells.erase(first, first + t.cols);
    --t.rows;
    if (ti == current_table) {
        if (current_row >= t.rows) current_row = t.rows - 1;
        // The current position may now hold another cell with a shorter text, so the caret is
        // fitted to it.
        clamp_cell_caret();
    }
    repaint();
}

void TextEditor::table_delete_column(int32_t ti, int32_t col) {
    if (!valid(*this, ti)) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (col < 0 || col >= t.cols) return;
    if (t.cols <= 1) return table_delete(ti);
    t.drop_merges_and_formulas();
    t.erase_column_in_lists(col);
    std::vector<std::string> cells;
    cells.reserve(t.cells.size() - static_cast<size_t>(t.rows));
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c < t.cols; ++c)
            if (c != col) cells.push_back(std::move(t.text(r, c)));
    t.cells = std::move(cells);
    // The width list may be shorter than the column count; a column without an entry leaves the
    // other widths alone.
    if (static_cast<size_t>(col) < t.col_widths.size()) {
        t.col_widths.erase(t.col_widths.begin() + col);
        renormalise(t.col_widths);
    }
    --t.cols;
    if (ti == current_table) {
        if (current_col >= t.cols) current_col = t.cols - 1;
        clamp_cell_caret();
    }
    repaint();
}

void TextEditor::table_delete(int32_t ti) {
    if (!valid(*this, ti)) return;
    tables.erase(tables.begin() + ti);
    // Later tables move down one index, so a current table after the deleted one follows: with 3
    // current, deleting 1 makes it 2.
    if (ti == current_table) current_table = -1;
    else if (ti < current_table) --current_table;
    repaint();
}

void TextEditor::insert_row_at_target() {
    if (window == nullptr) return;
    const int32_t t = target_table();
    if (t < 0) return tables::tell_no_table(*this, "table");
    // In the current table the new row goes above the current one; a table found by nearness has
    // no current row and gets it at the top.
    table_insert_row(t, t == current_table ? current_row : 0);
    repaint();
}

void TextEditor::insert_column_at_target() {
    if (window == nullptr) return;
    const int32_t t = target_table();
    if (t < 0) return tables::tell_no_table(*this, "table");
    table_insert_column(t, t == current_table ? current_col : 0);
    repaint();
}

namespace {

// Only tells whether a table is current; the insert methods check that its index is still in
// range.
bool has_current_cell(TextEditor& e) {
    if (e.current_table >= 0) return true;
    tables::tell(e, e.tr("table"), e.tr("click_into_table"));
    return false;
}

}  // namespace

void TextEditor::insert_row_at_current() {
    if (!has_current_cell(*this)) return;
    table_insert_row(current_table, current_row);
    repaint();
}

void TextEditor::insert_column_at_current() {
    if (!has_current_cell(*this)) return;
    table_insert_column(current_table, current_col);
    repaint();
}

}  // namespace kestova::writer
