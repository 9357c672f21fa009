// The assistant's attached files: the rules they are taken by are the shared ones of
// apps/shared/assistant (the launcher's chat follows them too); here the grid keeps its list, the
// picker of the panel's attach button and the block put in front of a request.
#include "assistant/attachments.hpp"
#include "cell_grid.hpp"

namespace kestova::calc {

void CellGrid::add_attachment(const std::string& path) {
    if (assistant::add_attachment(attachments, path, spanish)) request_repaint();
}

void CellGrid::pick_attachment() {
    if (window == nullptr) return;
    const char* filters[] = {spanish_text("Documents/Images", "Documentos/Imagenes"),
                             "*.docx;*.txt;*.md;*.csv;*.json;*.png;*.jpg;*.jpeg",
                             spanish_text("All files", "Todos los archivos"), "*.*"};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = spanish_text("Attach file", "Adjuntar archivo");
    options.filters = filters;
    options.filter_count = 2;
    options.selected_filter = 0;
    char path[2048] = {};
    int32_t length = 0;
    kstv_error error{};
    if (kstv_ui_open_file_dialog(window, &options, path, static_cast<int32_t>(sizeof path), &length, &error) != KSTV_OK ||
        length <= 0)
        return;
    add_attachment(std::string(path, static_cast<size_t>(length)));
}

std::string CellGrid::attachments_context() const { return assistant::attachments_context(attachments, spanish); }

}  // namespace kestova::calc
