// The editor's small dialog helpers over the toolkit: pop-up menus at a logical point of the
// window (times the UI scale of the last paint), one-line prompts and forms. Without a window
// they show nothing and answer as cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

// A row of a colour menu: the text key of its label and its colour.
struct ColorChoice {
    const char* label;
    uint32_t color;
};

struct MenuEntry {
    std::string label;
    int32_t id = 0;
    bool checked = false;
    bool separator = false;
};

// The chosen id, 0 when dismissed or without a window.
int32_t popup_menu(const TextEditor& editor, const std::vector<MenuEntry>& entries, float x, float y);

// The window point of a logical point: times the UI scale (0 or less counts as 1), truncated.
int32_t scaled_point(const TextEditor& editor, float logical);

// A prompt's answer. `fits` is false when the answer did not fit `capacity` bytes (it is then
// empty); a cancelled prompt and an empty answer both give "".
struct PromptAnswer {
    std::string text;
    bool fits = true;
};
PromptAnswer prompt_text(const TextEditor& editor, const char* title, const char* label, const std::string& initial,
                         int32_t capacity);

// A list dialog of the rows with the first highlighted: the chosen row, or a negative number
// when cancelled or without a window.
int32_t list_dialog(const TextEditor& editor, const char* title, const std::vector<std::string>& rows);

// A message box on the editor's window (through the output seam's box); nothing without a window.
void say(const TextEditor& editor, const char* title, const std::string& text);

// A text field of a form, its buffer owned here.
struct FormText {
    explicit FormText(size_t capacity, const std::string& initial = {});
    std::vector<char> buffer;
    std::string value() const { return std::string(buffer.data()); }
};

// Reads a decimal number as strtod does; false for text that holds none, or has more than
// blanks after it.
bool parse_number(const std::string& text, double* value);

}  // namespace kestova::writer
