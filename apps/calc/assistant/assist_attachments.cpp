// The assistant's attached files: the rules they are taken by are the shared ones of
// apps/shared/assistant (the launcher's chat follows them too); here the grid keeps its list, the
// picker of the panel's attach button and the block put in front of a request.
#include "assistant/attachments.hpp"
#include "cell_grid.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

void CellGrid::add_attachment(const std::string& path) {
    if (assistant::add_attachment(attachments, path, spanish)) request_repaint();
}

void CellGrid::pick_attachment() {
    const char* const filters[] = {ui_text_c(spanish, "documents_images"),
                                   "*.docx;*.txt;*.md;*.csv;*.json;*.png;*.jpg;*.jpeg",
                                   ui_text_c(spanish, "all_files"), "*.*"};
    const std::string path =
        assistant::choose_attachment_path(window, ui_text_c(spanish, "attach_file"), filters);
    if (!path.empty()) add_attachment(path);
}

std::string CellGrid::attachments_context() const { return assistant::attachments_context(attachments, spanish); }

}  // namespace kestova::calc
