// The question about unsaved work before a command replaces or closes the document, and
// "file.exit".
#include "text_editor.hpp"

namespace kestova::writer {

bool TextEditor::confirm_discard(const char* title_en, const char* title_es) {
    if (!is_modified() || window == nullptr) return true;
    const char* items[3] = {tr("Save", "Guardar"), tr("Don't Save", "No guardar"), tr("Cancel", "Cancelar")};
    const int32_t choice = kstv_ui_list_dialog(window, tr(title_en, title_es), items, 3, 0, nullptr);
    if (choice == 1) return true;
    if (choice != 0) return false;
    if (services.save_file) services.save_file();
    return !is_modified();  // a save that did not happen keeps the document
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
