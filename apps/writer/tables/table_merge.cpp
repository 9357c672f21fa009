// Merging a block of cells into its top-left (base) cell and splitting it again. A merge joins
// the texts of the block into the base cell; a split gives every cell its own span back but not
// its text.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "cell_text.hpp"
#include "table_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

void TextEditor::table_merge_cells() {
    if (window == nullptr) return;
    const char* title = tr("merge_cells");
    const int32_t ti =
        tables::current_cell_table(*this, title, tr("click_base_cell"));
    if (ti < 0) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (t.rows <= 0 || t.cols <= 0) return;
    const int32_t r = current_row, c = current_col;
    if (r < 0 || r >= t.rows || c < 0 || c >= t.cols) return;
    const auto answer =
        tables::ask(*this, title, tr("merge_columns_x"),
                    "2x1", 32);
    if (!answer) return;
    int32_t cs = 0, rs = 0;
    size_t pos = 0;
    tables::read_dimension(*answer, pos, cs, tables::kMergeDimensionCap);
    tables::read_dimension(*answer, pos, rs, tables::kMergeDimensionCap);
    cs = std::min(std::max(cs, 1), t.cols - c);
    rs = std::min(std::max(rs, 1), t.rows - r);
    if (cs == 1 && rs == 1) return;
    // Any span entry other than 1 in the block, the base included, belongs to another merge: a
    // merge over it would leave covered cells without a base.
    for (int32_t i = r; i < r + rs; ++i)
        for (int32_t j = c; j < c + cs; ++j)
            if (t.col_span(i, j) != 1 || t.row_span(i, j) != 1)
                return tables::tell(*this, title, tr("area_already_contains"));
    t.col_spans.resize(t.cells.size(), 1);
    t.row_spans.resize(t.cells.size(), 1);
    std::string joined = t.text(r, c);
    for (int32_t i = r; i < r + rs; ++i)
        for (int32_t j = c; j < c + cs; ++j) {
            if (i == r && j == c) continue;
            std::string& text = t.text(i, j);
            if (!text.empty()) {
                if (!joined.empty()) joined += ' ';
                joined += text;
            }
            text.clear();
            t.col_spans[t.index(i, j)] = 0;
            t.row_spans[t.index(i, j)] = 0;
        }
    t.text(r, c) = std::move(joined);
    t.col_spans[t.index(r, c)] = cs;
    t.row_spans[t.index(r, c)] = rs;
    select_table_cell(r, c);
    app::default_log().info("table_merge_cells: table {} ({},{}) span {}x{}", ti, r, c, cs, rs);
    repaint();
}

void TextEditor::table_split_cells() {
    if (window == nullptr) return;
    const char* title = tr("split_cells");
    const int32_t ti = tables::current_cell_table(
        *this, title, tr("click_merged_cell"));
    if (ti < 0) return;
    Table& t = tables[static_cast<size_t>(ti)];
    const int32_t r = current_row, c = current_col;
    if (r < 0 || r >= t.rows || c < 0 || c >= t.cols) return;
    const char* not_merged = tr("cell_not_merged");
    if (t.col_spans.empty() && t.row_spans.empty()) return tables::tell(*this, title, not_merged);
    const int32_t cs = std::max(t.col_span(r, c), 1), rs = std::max(t.row_span(r, c), 1);
    if (cs == 1 && rs == 1) return tables::tell(*this, title, not_merged);
    for (int32_t i = r; i < std::min(r + rs, t.rows); ++i)
        for (int32_t j = c; j < std::min(c + cs, t.cols); ++j) {
            const size_t k = t.index(i, j);
            if (k < t.col_spans.size()) t.col_spans[k] = 1;
            if (k < t.row_spans.size()) t.row_spans[k] = 1;
        }
    select_table_cell(r, c);
    app::default_log().info("table_split_cells: table {} ({},{}) split {}x{}", ti, r, c, cs, rs);
    repaint();
}

}  // namespace kestova::writer
