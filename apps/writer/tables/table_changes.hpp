// Table edits as steps of the undo history and as unsaved work: the text document's dirty flag
// sees only text, so a change to a table marks the editor's model changed, and the tables from
// before and after make one step with the text edits the command made (a table insert, a table
// turned into text) .
#pragma once

#include <type_traits>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

// Runs a table edit; when it changed any table (cells, spans, widths, a table added or removed),
// the change is one undo step and the document has unsaved work.
template <class Edit>
auto tracking_tables(TextEditor& editor, Edit edit) {
    std::vector<TextEditor::Table> before = editor.tables;
    const auto settle = [&] {
        if (editor.tables == before) return;
        editor.record_tables_change(std::move(before));
        editor.mark_model_changed();
    };
    editor.begin_edit_group();
    if constexpr (std::is_void_v<decltype(edit())>) {
        edit();
        settle();
        editor.end_edit_group();
    } else {
        auto result = edit();
        settle();
        editor.end_edit_group();
        return result;
    }
}

}  // namespace kestova::writer
