// The table model's operations on the editor: the current cell and its caret, the table a
// command acts on, the clamping before every paint, and "ins.table".
#include <algorithm>
#include <cstdlib>

#include "app_shell/default_log.hpp"
#include "cell_text.hpp"
#include "table_dialogs.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Works out which table a command acts on, keeps the current cell and its byte caret inside that
// table, and builds new tables from a typed size. The shared state is tables with current_table,
// current_row, current_col and cell_caret; a negative current_table means no cell is current.
// select_table_cell and clamp_cell_caret work on whichever table is current, so current_table has
// to be set before they are called. tables_clamp_anchors pulls paragraph anchors and the current
// cell back into range after the document or a table has shrunk.
constexpr int32_t kMaxInsertRows = 100, kMaxInsertCols = 30;

bool usable(const TextEditor::Table& t) { return t.rows >= 1 && t.cols >= 1; }

}  // namespace

// A valid current table wins wherever the text caret stands; otherwise the table anchored nearest
// the caret's paragraph is taken, and -1 is returned only when there are no tables.
int32_t TextEditor::target_table() const {
    if (tables.empty()) return -1;
    if (current_table >= 0 && current_table < static_cast<int32_t>(tables.size())) return current_table;
    int32_t p = 0, o = 0;
    if (doc != nullptr) kstv_text_document_get_caret(doc, &p, &o);
    int32_t best = 0;
    int64_t best_distance = -1;
    for (size_t i = 0; i < tables.size(); ++i) {
        const int64_t distance = std::llabs(static_cast<int64_t>(tables[i].anchor_para) - p);
        // The strict comparison lets the earlier table win a tie: with the caret in paragraph 4
        // and anchors at 2 and 6, both distances are 2 and index 0 stays.
        if (best_distance < 0 || distance < best_distance) {
            best = static_cast<int32_t>(i);
            best_distance = distance;
        }
    }
    return best;
}

void TextEditor::select_table_cell(int32_t row, int32_t col) {
    if (current_table < 0 || current_table >= static_cast<int32_t>(tables.size())) return;
    const Table& t = tables[static_cast<size_t>(current_table)];
    if (!usable(t)) {
        current_table = -1;
        return;
    }
    current_row = std::clamp(row, 0, t.rows - 1);
    current_col = std::clamp(col, 0, t.cols - 1);
    // The caret goes to the end of the cell's text, counted in bytes and not in characters.
    cell_caret = static_cast<int32_t>(t.text(current_row, current_col).size());
}

void TextEditor::clamp_cell_caret() {
    if (current_table < 0 || current_table >= static_cast<int32_t>(tables.size())) return;
    const Table& t = tables[static_cast<size_t>(current_table)];
    if (current_row < 0 || current_row >= t.rows || current_col < 0 || current_col >= t.cols) return;
    const std::string& text = t.text(current_row, current_col);
    cell_caret = std::clamp(cell_caret, 0, static_cast<int32_t>(text.size()));
    // A byte offset inside a multi-byte character moves back to that character's start, so later
    // edits and measuring do not cut it in two.
    cell_caret = static_cast<int32_t>(text_bytes::char_start_at_or_before(text, static_cast<size_t>(cell_caret)));
}

void TextEditor::tables_clamp_anchors(int32_t count) {
    for (Table& t : tables) {
        // With two or more paragraphs the last one is the limit; with fewer, a too large anchor
        // becomes 0, which also covers a count of 0.
        if (t.anchor_para > count - 1) t.anchor_para = count < 2 ? 0 : count - 1;
        t.anchor_para = std::max(t.anchor_para, -1);  // -1: before the first paragraph
    }
    if (current_table >= static_cast<int32_t>(tables.size())) {
        current_table = -1;
        return;
    }
    if (current_table < 0) return;
    const Table& t = tables[static_cast<size_t>(current_table)];
    if (!usable(t)) {
        current_table = -1;
        return;
    }
    current_row = std::max(std::min(current_row, t.rows - 1), 0);
    current_col = std::max(std::min(current_col, t.cols - 1), 0);
    clamp_cell_caret();
}

void TextEditor::insert_table() {
    if (doc == nullptr || window == nullptr) return;
    const auto answer = tables::ask(*this, tr("insert_table"), tr("rows_x_columns"), "2x2", 64);
    if (!answer) return;
    int32_t rows = 0, cols = 0;
    size_t pos = 0;
    tables::read_dimension(*answer, pos, rows, tables::kInsertDimensionCap);
    tables::read_dimension(*answer, pos, cols, tables::kInsertDimensionCap);
    // A dimension of 0 means the default of 2.
    rows = rows == 0 ? 2 : std::min(rows, kMaxInsertRows);
    cols = cols == 0 ? 2 : std::min(cols, kMaxInsertCols);
    int32_t para = 0, offset = 0;
    kstv_text_document_get_caret(doc, &para, &offset);
    Table table;
    table.anchor_para = para;
    table.rows = rows;
    table.cols = cols;
    table.cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), std::string());
    // Widths are shares of the table's width that sum to 1: four columns get 0.25 each.
    table.col_widths.assign(static_cast<size_t>(cols), 1.0f / static_cast<float>(cols));
    tables.push_back(std::move(table));
    current_table = static_cast<int32_t>(tables.size()) - 1;
    current_row = current_col = cell_caret = 0;
    app::default_log().info("insert_table: {}x{} after para {}", rows, cols, para);
    repaint();
}

}  // namespace kestova::writer
