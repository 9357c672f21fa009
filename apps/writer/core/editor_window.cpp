/*
 * Connects a TextEditor to a toolkit window and loads two of its string tables through the app
 * shell.
 */
#include "editor_window.hpp"

#include "app_shell/program_window.hpp"
#include "app_shell/ui_language.hpp"

namespace kestova::writer {

kstv_result attach_editor(TextEditor& editor, kstv_ui_window* window) {
    // Set before the handlers are registered and kept even when registration fails. The window
    // calls back with the editor's address, so the editor must stay in place meanwhile.
    editor.window = window;
    return app::set_window_handlers(window,
                                    {&TextEditor::paint_callback, &TextEditor::char_callback, &TextEditor::key_callback,
                                     &TextEditor::mouse_callback, &TextEditor::scroll_callback},
                                    &editor);
}

std::unordered_map<std::string, std::string> load_context_menu_texts(const std::string& dir, const std::string& lang) {
    return app::load_string_table("writer", lang, dir, "context_menu").texts;
}

std::unordered_map<std::string, std::string> load_save_warning_texts(const std::string& dir, const std::string& lang) {
    return app::load_string_table("writer", lang, dir, "save_warnings").texts;
}

}  // namespace kestova::writer
