// Fixtures of the table tests: tables made from row-major texts (a text starting with "=" is the
// cell's formula) and put into an editor, and a recorder of the message boxes the table commands
// show.
#pragma once

#include <string>
#include <vector>

#include "table_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer::test {

inline TextEditor::Table make_table(int32_t rows, int32_t cols, const std::vector<std::string>& texts = {},
                                    int32_t anchor = 0) {
    TextEditor::Table t;
    t.anchor_para = anchor;
    t.rows = rows;
    t.cols = cols;
    t.cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), "");
    t.col_widths.assign(static_cast<size_t>(cols), 1.0f / static_cast<float>(cols));
    for (size_t i = 0; i < texts.size() && i < t.cells.size(); ++i) {
        if (!texts[i].empty() && texts[i][0] == '=') {
            t.formulas.resize(t.cells.size());
            t.formulas[i] = texts[i];
        } else {
            t.cells[i] = texts[i];
        }
    }
    return t;
}

// The index of the new table, which becomes current at (row, col) with the caret at the end of
// that cell's text.
inline int32_t add_current_table(TextEditor& e, TextEditor::Table t, int32_t row = 0, int32_t col = 0) {
    e.tables.push_back(std::move(t));
    e.current_table = static_cast<int32_t>(e.tables.size()) - 1;
    e.select_table_cell(row, col);
    return e.current_table;
}

// "title|text" of every box the table commands show while it lives (the boxes are not shown).
class MessageLog {
public:
    MessageLog() {
        saved_ = tables::message_box();
        tables::message_box() = &record;
        messages().clear();
    }
    ~MessageLog() { tables::message_box() = saved_; }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    static std::vector<std::string>& messages() {
        static std::vector<std::string> all;
        return all;
    }
    std::string last() const { return messages().empty() ? "" : messages().back(); }

private:
    static int32_t record(kstv_ui_window*, const char* title, const char* text) {
        messages().push_back(std::string(title != nullptr ? title : "") + "|" + (text != nullptr ? text : ""));
        return 1;
    }
    tables::MessageBoxFn saved_ = nullptr;
};

}  // namespace kestova::writer::test
