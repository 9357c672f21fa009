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
    const char* const filters[] = {spanish_text("Documents/Images", "Documentos/Imagenes"),
                                   "*.docx;*.txt;*.md;*.csv;*.json;*.png;*.jpg;*.jpeg",
                                   spanish_text("All files", "Todos los archivos"), "*.*"};
    const std::string path =
        assistant::choose_attachment_path(window, spanish_text("Attach file", "Adjuntar archivo"), filters);
    if (!path.empty()) add_attachment(path);
}

std::string CellGrid::attachments_context() const { return assistant::attachments_context(attachments, spanish); }

}  // namespace kestova::calc
