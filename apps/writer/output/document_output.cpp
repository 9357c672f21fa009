/*
 * Pastes text as plain paragraphs and prepares a document copy for mailing. Pasting turns the text
 * into pieces and replays them as inserts and paragraph splits inside one edit group. Mailing
 * exports to a private folder first and opens a draft only if that worked.
 */
#include "document_output.hpp"

#include <filesystem>

#include "app_shell/default_log.hpp"
#include "app_shell/sha256_hex.hpp"
#include "clipboard_text.hpp"
#include "main_window.hpp"
#include "output_system.hpp"
#include "ui_language.hpp"
#include "url_encoding.hpp"

namespace kestova::writer {

void paste_special(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const char* items[] = {e.tr("unformatted_text"), e.tr("keep_source_formatting"),
                           e.tr("keep_destination_formatting")};
    const int32_t choice = kstv_ui_list_dialog(e.window, e.tr("paste_special"), items, 3, 0, nullptr);
    if (choice < 0) return;
    // The numbers follow the order of items: 1 is the ordinary paste, while 0 and 2 both go on to
    // the plain paste below.
    if (choice == 1) {
        e.clipboard_paste();
        return;
    }
    paste_plain_text(e, clipboard_text());
}

void paste_plain_text(TextEditor& e, const std::string& text) {
    // Returning before the group opens means an empty clipboard neither deletes the selection nor
    // leaves an empty edit group.
    if (e.doc == nullptr || text.empty()) return;
    e.begin_edit_group();
    if (e.has_selection()) e.delete_selection();
    for (const ClipboardPiece& piece : split_pasted_lines(text)) {
        int32_t p = 0, o = 0;
        // The caret is read afresh before the insert and again before the split, because each edit
        // moves it. A piece without text but with a break only splits, which keeps blank lines.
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
    // Without a private folder the target stays empty, and the check below reports that like a
    // failed export. It also tests save before calling it, since no exporter may be set.
    const std::string target = folder.empty() ? std::string() : folder + "/" + name + ".docx";
    const auto& save = document_services().export_docx;
    if (target.empty() || !save || !save(e, target)) {
        app::default_log().error("send_as_email: export to '{}' failed", target);
        show_message(e.window, title, e.tr("could_not_prepare"));
        return;
    }
    offer_attachment(e, title, e.tr("document_lead") + name, "attachment_the_document", target);
    app::default_log().info("send_as_email: docx='{}'", target);
}

void offer_attachment(TextEditor& e, const char* title, const std::string& subject, const char* what_key,
                      const std::string& path) {
    const std::filesystem::path file_path(path);
    const std::string file = file_path.filename().string();
    const std::string body = fill_ui_text(ui_text(e.is_spanish(), "attachment_mail_body"),
                                          {{"what", e.tr(what_key)}, {"file", file}, {"path", path}});
    // Subject and body are encoded so that a space, & or line break in them cannot cut the link
    // short. The draft carries only text, so the folder is opened for the user to fetch the file.
    TextEditor::shell_open(("mailto:?subject=" + url_encode(subject) + "&body=" + url_encode(body)).c_str());
    TextEditor::shell_open(file_path.parent_path().string().c_str());
    const std::string message = fill_ui_text(ui_text(e.is_spanish(), "attachment_draft_opened"), {{"file", file}});
    show_message(e.window, title, message.c_str());
}

std::string sha256_hex(const void* data, size_t length) { return app::sha256_hex(data, length); }

}  // namespace kestova::writer
