// The question about unsaved work before a command replaces or closes the document, and
// "file.exit".
#include "app_shell/close_question.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

bool TextEditor::confirm_discard(const char* title_key) {
    if (window == nullptr) return true;
    app::CloseGuard guard;
    guard.modified = [this] { return is_modified(); };
    guard.save = [this] {
        if (services.save_file) services.save_file();
        return true;  // a save that did not happen leaves the document modified, which keeps it
    };
    guard.spanish = [this] { return is_spanish(); };
    guard.title_en = ui_c_text(false, title_key);
    guard.title_es = ui_c_text(true, title_key);
    return app::confirm_close(window, guard);
}

void TextEditor::exit_document() {
    if (window == nullptr) return;
    if (!confirm_discard("exit_unsaved_changes")) return;
    if (services.close_window) {
        services.close_window();  // this editor is gone now
        return;
    }
    kstv_ui_window* closing = window;
    window = nullptr;
    kstv_ui_destroy_window(closing);
}

}  // namespace kestova::writer
