#include "document_output.hpp"

#include <filesystem>

#include "app_shell/default_log.hpp"
#include "app_shell/sha256_hex.hpp"
#include "clipboard_text.hpp"
#include "main_window.hpp"
#include "output_system.hpp"
#include "url_encoding.hpp"

namespace kestova::writer {

void paste_special(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const char* items[] = {e.tr("unformatted_text"),
                           e.tr("keep_source_formatting"),
                           e.tr("keep_destination_formatting")};
    const int32_t choice = kstv_ui_list_dialog(e.window, e.tr("paste_special"), items, 3, 0, nullptr);
    if (choice < 0) return;
    if (choice == 1) {
        e.clipboard_paste();
        return;
    }
    paste_plain_text(e, clipboard_text());
}

void paste_plain_text(TextEditor& e, const std::string& text) {
    if (e.doc == nullptr || text.empty()) return;
    e.begin_edit_group();
    if (e.has_selection()) e.delete_selection();
    for (const ClipboardPiece& piece : split_pasted_lines(text)) {
        int32_t p = 0, o = 0;
        e.caret(&p, &o);
        if (!piece.text.empty()) e.do_insert(p, o, piece.text.data(), static_cast<int32_t>(piece.text.size()));
        if (piece.break_after) {
            e.caret(&p, &o);
            e.do_split(p, o);
        }
    }
    e.end_edit_group();
    e.clear_selection();
    e.repaint();
}

void send_as_email(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const char* title = e.tr("send_as_email");
    const std::string name = e.path.empty() ? e.tr("document") : e.path.stem().string();
    // A copy of its own in the private folder: never a .docx beside the document, which may be
    // another document's or hold the last saved state.
    const std::string folder = private_subfolder();
    const std::string target = folder.empty() ? std::string() : folder + "/" + name + ".docx";
    const auto& save = document_services().export_docx;
    if (target.empty() || !save || !save(e, target)) {
        app::default_log().error("send_as_email: export to '{}' failed", target);
        show_message(e.window, title,
                            e.tr("could_not_prepare"));
        return;
    }
    offer_attachment(e, title, e.tr("document_lead") + name, "the document", "el documento", target);
    app::default_log().info("send_as_email: docx='{}'", target);
}

void offer_attachment(TextEditor& e, const char* title, const std::string& subject, const char* what_en,
                      const char* what_es, const std::string& path) {
    const std::filesystem::path file_path(path);
    const std::string file = file_path.filename().string();
    const std::string body =
        e.is_spanish() ? std::string("Adjunto ") + what_es + " \"" + file + "\".\n\nGuardado en: " + path
                       : std::string("Please find ") + what_en + " \"" + file + "\" attached.\n\nSaved at: " + path;
    TextEditor::shell_open(("mailto:?subject=" + url_encode(subject) + "&body=" + url_encode(body)).c_str());
    TextEditor::shell_open(file_path.parent_path().string().c_str());
    const std::string message =
        e.is_spanish() ? "Se preparo \"" + file + "\" y se abrio un borrador de correo. Adjunta el archivo al mensaje."
                       : "Prepared \"" + file + "\" and opened an email draft. Attach the file to the message.";
    show_message(e.window, title, message.c_str());
}

std::string sha256_hex(const void* data, size_t length) { return app::sha256_hex(data, length); }

}  // namespace kestova::writer
