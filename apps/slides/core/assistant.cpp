// The main window's side of the attachments: adding one (at most six regular files, each path
// once), the file dialog of "+ Attach file", and the context text a request carries in front.
#include <cstring>

#include "kstv_platform/utf8.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// The text with every ill-formed sequence as U+FFFD.
std::string well_formed(std::string_view text) {
    if (kstv::platform::is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    uint32_t cp = 0;
    for (size_t at = 0; at < text.size();) {
        at += kstv::platform::decode_utf8(text, at, &cp);
        kstv::platform::append_utf8(out, cp);
    }
    return out;
}

}  // namespace

bool MainWindow::add_attachment(const std::string& path) {
    if (!assistant::add_attachment(assist_attachments, path, spanish)) return false;
    assistant::Attachment& added = assist_attachments.back();
    // Name and text go into the request's JSON, which takes well-formed UTF-8 only: a file in
    // Latin-1 (or a name in it) would make the request fail, and a reader may stop inside a
    // character.
    added.name = well_formed(added.name);
    std::string& text = added.text;
    text = well_formed(text);
    text.resize(kstv::platform::utf8_prefix_length(text, assistant::max_attachment_text));
    // The request crosses the assistant's C interface as one zero-terminated text, so a NUL byte
    // (a UTF-16 text file holds one in every other byte) would cut off the rest and the question.
    std::erase(text, '\0');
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
