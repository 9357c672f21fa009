// Table edits and the document's unsaved state: the text document's dirty flag sees only text, so
// a change to a table marks the editor's model changed.
#pragma once

#include <type_traits>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

// Runs a table edit; when it changed any table (cells, spans, widths, a table added or removed),
// the document has unsaved work, as the text document's own flag cannot tell.
template <class Edit>
auto tracking_tables(TextEditor& editor, Edit edit) {
    const std::vector<TextEditor::Table> before = editor.tables;
    if constexpr (std::is_void_v<decltype(edit())>) {
        edit();
        if (editor.tables != before) editor.mark_model_changed();
    } else {
        auto result = edit();
        if (editor.tables != before) editor.mark_model_changed();
        return result;
    }
}

}  // namespace kestova::writer
