// Typing and editing keys inside the current table cell, and "tbl.insertformula". Cell text is
// plain UTF-8 with the caret on a character start; nothing here is recorded for undo.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "table_dialogs.hpp"
#include "table_formula.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"
#include "virtual_keys.hpp"

namespace kestova::writer {

namespace {

// Moves to the cell `step` (+1 or -1) away in row order, the caret at the end of its text; past
// the last cell a row is appended (which drops the table's merges and formulas).
void move_in_row_order(TextEditor& e, int32_t step) {
    const TextEditor::Table* t = &e.tables[static_cast<size_t>(e.current_table)];
    // Cells are numbered row by row. In a 2 x 3 table, +1 from row 1, column 2 gives 1 * 3 + 2 + 1
    // = 6, which equals the cell count, so a row is appended and 6 splits into row 2, column 0.
    // The cast comes before the product so that it is computed in 64 bits.
    int64_t number = static_cast<int64_t>(e.current_row) * t->cols + e.current_col + step;
    // Shift+Tab in the first cell ends up here: the cell stays and the caret goes to the end of
    // its text.
    if (number < 0) number = 0;
    if (number >= static_cast<int64_t>(t->rows) * t->cols) {
        e.table_insert_row(e.current_table, t->rows);
        // Fetched again because the pointer may not outlive the insertion.
        t = &e.tables[static_cast<size_t>(e.current_table)];
    }
    e.current_row = static_cast<int32_t>(number / t->cols);
    e.current_col = static_cast<int32_t>(number % t->cols);
    e.cell_caret = static_cast<int32_t>(t->text(e.current_row, e.current_col).size());
}

// One character forward: past the byte at k and the continuation bytes after it.
int32_t next_char(const std::string& text, int32_t k) {
    // Needs k below the text size; at the end it would answer one past it. Both callers test for
    // the end first.
    auto p = static_cast<size_t>(k) + 1;
    while (p < text.size() && text_bytes::is_continuation(static_cast<unsigned char>(text[p]))) ++p;
    return static_cast<int32_t>(p);
}

bool inside(const TextEditor& e, const TextEditor::Table& t) {
    return e.current_row >= 0 && e.current_row < t.rows && e.current_col >= 0 && e.current_col < t.cols;
}

std::string trim_blanks(const std::string& text) {
    // A text of blanks only must return early, as substr would throw on npos. For "\t =A1 " first
    // is 2 and the last non-blank 4, so 3 characters remain.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// True means the character was consumed, false leaves it to the caller.
bool TextEditor::table_on_char(uint32_t code_point) {
    if (current_table < 0 || current_table >= static_cast<int32_t>(tables.size())) return false;
    // Control characters are swallowed without effect, so Enter or Tab arriving as a character
    // adds nothing to the cell; their work is done in table_on_key.
    if (code_point < 32 || code_point == 127) return true;
    Table& t = tables[static_cast<size_t>(current_table)];
    if (!inside(*this, t)) return false;
    clamp_cell_caret();
    char bytes[4];
    const int32_t n = text_bytes::utf8_from_code_point(code_point, bytes);
    t.text(current_row, current_col).insert(static_cast<size_t>(cell_caret), bytes, static_cast<size_t>(n));
    // The caret counts bytes, not characters: an "é" moves it by 2.
    cell_caret += n;
    repaint();
    return true;
}

bool TextEditor::table_on_key(int32_t key, bool ctrl, bool shift) {
    if (current_table < 0 || current_table >= static_cast<int32_t>(tables.size())) return false;
    Table& t = tables[static_cast<size_t>(current_table)];
    // A table without cells cannot hold the caret, so cell editing ends and the key goes back to
    // the caller.
    if (t.rows < 1 || t.cols < 1) {
        current_table = -1;
        return false;
    }
    // Ctrl combinations are turned down so that shortcuts stay with the caller.
    if (!inside(*this, t) || ctrl) return false;
    clamp_cell_caret();
    // This reference leads into the table's cells and must not be used after a move that can
    // append a row.
    std::string& text = t.text(current_row, current_col);
    const int32_t k = cell_caret, n = static_cast<int32_t>(text.size());
    const bool first_cell = current_row == 0 && current_col == 0;
    switch (key) {
    case kBack: {
        // Nothing is left to erase, yet the key counts as handled; otherwise the caller could
        // apply it outside the cell.
        if (k == 0) return true;
        const auto start = static_cast<int32_t>(text_bytes::previous_char_start(text, static_cast<size_t>(k)));
        text.erase(static_cast<size_t>(start), static_cast<size_t>(k - start));
        cell_caret = start;
        break;
    }
    case kTab: move_in_row_order(*this, shift ? -1 : 1); break;
    case kReturn:
        // Enter goes one row down in the same column. In the last row it goes to the next cell
        // instead, and only from the last cell does that append a row.
        if (current_row < t.rows - 1) select_table_cell(current_row + 1, current_col);
        else move_in_row_order(*this, 1);
        break;
    case kEscape: current_table = -1; break;
    case kEnd: cell_caret = n; break;
    case kHome: cell_caret = 0; break;
    case kLeft:
        // At the start of a cell, Left goes on to the end of the previous one; in the very first
        // cell it does nothing.
        if (k > 0) cell_caret = static_cast<int32_t>(text_bytes::previous_char_start(text, static_cast<size_t>(k)));
        else if (first_cell) return true;
        else move_in_row_order(*this, -1);
        break;
    case kUp:
        if (current_row == 0) return true;
        select_table_cell(current_row - 1, current_col);
        break;
    case kRight:
        if (k < n) cell_caret = next_char(text, k);
        else move_in_row_order(*this, 1);
        break;
    case kDown:
        if (current_row >= t.rows - 1) return true;
        select_table_cell(current_row + 1, current_col);
        break;
    case kDelete:
        if (k == n) return true;
        // Removes a whole character, all its bytes, so the caret remains on a character start.
        text.erase(static_cast<size_t>(k), static_cast<size_t>(next_char(text, k) - k));
        break;
    default: return false;
    }
    repaint();
    return true;
}

void TextEditor::table_insert_formula() {
    if (window == nullptr) return;
    const int32_t ti = tables::current_cell_table(*this, tr("formula"), tr("click_into_cell"));
    if (ti < 0) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (!inside(*this, t)) return;
    const int32_t r = current_row, c = current_col;
    const std::string& current = t.formula_at(r, c);
    const auto answer = tables::ask(*this, tr("table_formula"), tr("formula_a1_b1"),
                                    current.empty() ? std::string("=A1+B1") : current, 128);
    // A cancelled prompt and an empty answer (the prompt cannot tell them apart) change nothing.
    if (!answer) return;
    // Trimming comes before the test for "=", so a formula typed after blanks is still taken as
    // one.
    const std::string typed = trim_blanks(*answer);
    if (typed.empty()) return;
    if (typed[0] == '=') {
        // A trial evaluation: a formula that fails is reported and nothing is stored.
        if (eval_table_formula(t, typed, 0) == "#ERR")
            return tables::tell(*this, tr("formula_error"), tr("could_not_evaluate"));
        t.formulas.resize(t.cells.size());  // the other cells' formulas stay
        t.formulas[t.index(r, c)] = typed;
    } else {
        // Plain text replaces the formula, which would otherwise stay attached to the cell. The
        // formulas list can be shorter than the cells, hence the size test.
        if (t.index(r, c) < t.formulas.size()) t.formulas[t.index(r, c)].clear();
        t.text(r, c) = typed;
    }
    app::default_log().info("table_insert_formula: table {} ({},{}) = '{}'", ti, r, c, typed);
    repaint();
}

}  // namespace kestova::writer
