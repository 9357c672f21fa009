// The main window's side of the attachments: adding one (at most six regular files, each path
// once), the file dialog of "+ Attach file", and the context text a request carries in front.
#include <cstring>

#include "attachment_text.hpp"
#include "main_window.hpp"

namespace kestova::slides {

bool MainWindow::add_attachment(const std::string& path) {
    if (!assistant::add_attachment(assist_attachments, path, spanish)) return false;
    prepare_attachment(assist_attachments.back());
    request_repaint();
    return true;
}

std::string MainWindow::attachments_context() const {
    return assistant::attachments_context(assist_attachments, spanish);
}

void MainWindow::pick_attachment() {
    if (window == nullptr) return;
    const char* const filters[] = {tr("Documentos / Imagenes", "Documents / Images"),
                                   "*.docx;*.txt;*.md;*.csv;*.json;*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.webp;*.pdf",
                                   tr("Todos los archivos", "All files"), "*.*"};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = tr("Adjuntar archivo", "Attach file");
    options.filters = filters;
    options.filter_count = 2;
    options.selected_filter = 0;
    options.overwrite_prompt = 0;
    char path[2048] = {};
    int32_t length = 0;
    kstv_error err{};
    if (kstv_ui_open_file_dialog(window, &options, path, sizeof path, &length, &err) == KSTV_OK && length > 0)
        add_attachment(std::string(path, strnlen(path, sizeof path)));
}

}  // namespace kestova::slides
