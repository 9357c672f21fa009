// The dialogs of the table commands over the toolkit: one-line prompts whose answer counts only
// when the prompt ran, fitted its buffer and was not empty (a cancelled prompt and an empty answer
// cannot be told apart), message boxes, and pop-up menus at (120, 120) times the scale of the
// last paint. Without a window nothing is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer::tables {

// The answer, or nothing when cancelled, empty or too long for `capacity` bytes.
std::optional<std::string> ask(const TextEditor& editor, const char* title, const char* label,
                               const std::string& initial, int32_t capacity);

void tell(const TextEditor& editor, const char* title, const char* text);
// The box `tell` shows: kstv_ui_message_box, replaceable by tests that read the text.
using MessageBoxFn = int32_t (*)(kstv_ui_window* window, const char* title, const char* text);
MessageBoxFn& message_box();

struct MenuChoice {
    const char* label;
    int32_t id;
};
// The chosen id; 0 when dismissed.
int32_t choose(const TextEditor& editor, const std::vector<MenuChoice>& items);

// The table of the current cell, or -1 after the box (title, text) of a command that needs one.
int32_t current_cell_table(const TextEditor& editor, const char* title, const char* text);

// The box of a command that found no table, under the text of `title_key`.
void tell_no_table(const TextEditor& editor, const char* title_key);

}  // namespace kestova::writer::tables
