// The question about unsaved work before a command replaces or closes the document, and
// "file.exit".
#include "app_shell/close_question.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

bool TextEditor::confirm_discard(const char* title_en, const char* title_es) {
    if (window == nullptr) return true;
    app::CloseGuard guard;
    guard.modified = [this] { return is_modified(); };
    guard.save = [this] {
        if (services.save_file) services.save_file();
        return true;  // a save that did not happen leaves the document modified, which keeps it
    };
    guard.spanish = [this] { return is_spanish(); };
    guard.title_en = title_en;
    guard.title_es = title_es;
    return app::confirm_close(window, guard);
}

void TextEditor::exit_document() {
    if (window == nullptr) return;
    if (!confirm_discard("Exit: unsaved changes", "Salir: hay cambios sin guardar")) return;
    if (services.close_window) {
        services.close_window();  // this editor is gone now
        return;
    }
    kstv_ui_window* closing = window;
    window = nullptr;
    kstv_ui_destroy_window(closing);
}

}  // namespace kestova::writer
