#include "editor_window.hpp"

#include "app_shell/ui_language.hpp"

namespace kestova::writer {

kstv_result attach_editor(TextEditor& editor, kstv_ui_window* window) {
    editor.window = window;
    void* user = &editor;
    for (const kstv_result r : {kstv_ui_set_paint_callback(window, &TextEditor::paint_callback, user),
                                kstv_ui_set_char_callback(window, &TextEditor::char_callback, user),
                                kstv_ui_set_key_callback(window, &TextEditor::key_callback, user),
                                kstv_ui_set_mouse_callback(window, &TextEditor::mouse_callback, user),
                                kstv_ui_set_scroll_callback(window, &TextEditor::scroll_callback, user)})
        if (r != KSTV_OK) return r;
    return KSTV_OK;
}

std::unordered_map<std::string, std::string> load_context_menu_texts(const std::string& dir, const std::string& lang) {
    return app::load_string_table("writer", lang, dir, "context_menu").texts;
}

std::unordered_map<std::string, std::string> load_save_warning_texts(const std::string& dir, const std::string& lang) {
    return app::load_string_table("writer", lang, dir, "save_warnings").texts;
}

}  // namespace kestova::writer
