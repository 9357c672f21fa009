// The main window's side of the attachments: adding one (at most six regular files, each path
// once), the file dialog of "+ Attach file", and the context text a request carries in front.
#include "main_window.hpp"

namespace kestova::slides {

bool MainWindow::add_attachment(const std::string& path) {
    if (!assistant::add_attachment(assist_attachments, path, spanish)) return false;
    request_repaint();
    return true;
}

std::string MainWindow::attachments_context() const {
    return assistant::attachments_context(assist_attachments, spanish);
}

void MainWindow::pick_attachment() {
    const char* const filters[] = {tr("documents_images"),
                                   "*.docx;*.txt;*.md;*.csv;*.json;*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.webp;*.pdf",
                                   tr("all_files"), "*.*"};
    const std::string path = assistant::choose_attachment_path(window, tr("attach_file"), filters);
    if (!path.empty()) add_attachment(path);
}

}  // namespace kestova::slides
