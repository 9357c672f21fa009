// The main window's side of the assistant records: dropping a request, attaching files.
#include <cstring>

#include "app_shell/text_case.hpp"
#include "main_window.hpp"

namespace kestova::slides {

void MainWindow::cancel_assist() {
    if (assist_task != nullptr) {
        kstv_task_cancel(assist_task);
        kstv_task_release(assist_task);
        assist_task = nullptr;
    }
    assist_job.reset();
}

bool MainWindow::add_attachment(const std::string& path) {
    if (path.empty() || assist_attachments.size() >= kMaxAttachments) return false;
    for (const AssistAttachment& a : assist_attachments)
        if (a.path == path) return false;
    AssistAttachment attachment;
    attachment.path = path;
    const auto slash = path.find_last_of("/\\");
    attachment.name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = attachment.name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : app::to_lower(attachment.name.substr(dot));
    for (const char* image : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"})
        if (ext == image) attachment.is_image = true;
    // Text extraction and picture descriptions come with the assistant panel.
    assist_attachments.push_back(std::move(attachment));
    request_repaint();
    return true;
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
