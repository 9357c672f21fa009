// Printing through a PDF in the user's private temporary folder, and sending the deck by e-mail
// as a mailto: link with the copy left in that folder. Other programs start through xdg-open with
// an argument vector; printing goes to CUPS through the print seam.
#include <filesystem>

#include "app_shell/child_processes.hpp"
#include "file_support.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// The target goes over as one argument, be it a path, a folder or a mailto: address, so spaces in
// it need no quoting. Nothing comes back, so callers carry on without knowing whether a program
// opened.
void xdg_open(const std::string& target) { app::start_program_on_path("xdg-open", {target}); }

}  // namespace

void MainWindow::print_presentation() {
    const std::vector<uint8_t> bytes = build_print_pdf();
    if (bytes.empty()) {
        slides_log().warn("slides: nothing to print");
        return;
    }
    // The value is a position in items: 0 the default printer, 1 the viewer. Without a window
    // there is no one to ask, so the viewer stands; a negative answer ends the command before any
    // file is written.
    int32_t action = 1;
    if (window != nullptr) {
        const char* items[] = {tr("print.default_printer"), tr("print.pdf_viewer")};
        action = kstv_ui_list_dialog(window, tr("dialog.print"), items, 2, 0, nullptr);
        if (action < 0) return;
    }
    const std::string folder = private_temp_folder();
    if (folder.empty()) {
        slides_log().error("slides: no private temporary folder to print from");
        return;
    }
    const std::string path = folder + "/kestova-slides-print.pdf";
    if (!write_file(path, bytes)) return;
    if (action == 1) {
        xdg_open(path);
        return;
    }
    std::string why;
    const std::string title = deck.properties.title.empty() ? "Kestova Slides" : deck.properties.title;
    // Only a positive result counts as sent. Otherwise the PDF already written opens in the
    // viewer, so the user can still print it from there.
    if (print_through_seam(path, printer_name, title, &why) > 0) {
        slides_log().info("slides: sent {} to {}", path, printer_name.empty() ? "the default printer" : printer_name);
        return;
    }
    xdg_open(path);
    slides_log().info("slides: no .pdf print handler; opened {} in the viewer (press Ctrl+P to print)", path);
}

void MainWindow::send_by_email() {
    if (window == nullptr) return;
    // "/decks/plan.odp" gives "plan"; a deck without a file path falls back to "Presentation". The
    // stem names the exported copy and stands in for a missing title in the subject.
    std::string stem = file_path.empty() ? std::string() : std::filesystem::path(file_path).stem().string();
    if (stem.empty()) stem = "Presentation";
    const std::string folder = private_temp_folder();
    // Built before the folder is checked because the failure box needs a name to show; the path
    // with the placeholder is never written to.
    const std::string attachment = (folder.empty() ? std::string("(no private folder)") : folder) + "/" + stem + ".pptx";
    if (folder.empty()) {
        show_save_failure(attachment);
        return;
    }
    const std::shared_ptr<SaveOutcome> outcome = export_pptx(attachment, false);
    // The result may be read only after the wait, and the mail must not open earlier either, since
    // its body names the finished file.
    outcome->wait();
    if (outcome->result != KSTV_OK) {
        show_save_failure(attachment);
        return;
    }
    message(tr("send_by_email"), tr_fill("opening_email_client", {{"attachment", attachment}}));
    const std::string subject = deck.properties.title.empty() ? stem : deck.properties.title;
    const std::string body = tr_fill("mail_body", {{"file", attachment}});
    // Subject and body are encoded separately, before joining: a raw "&" in the title "Q&A" would
    // end the subject at "Q". The link carries no attachment, only the path in its body.
    xdg_open("mailto:?subject=" + url_encode(subject) + "&body=" + url_encode(body));
    // No portable way to select a file in the file manager: its folder opens instead.
    xdg_open(folder);
    slides_log().info("slides: send-by-email exported {}", attachment);
}

void MainWindow::open_object_file(const std::string& path) {
    if (path.empty()) return;
    // A relative path is resolved against the working directory; if that fails, the path is passed
    // on as given.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    xdg_open(ec ? path : absolute.string());
}

void MainWindow::play_media() {
    if (window == nullptr) return;
    const Slide* s = current();
    if (s == nullptr || s->media.empty()) {
        message(tr("play_media"), tr("no_media_on_slide"));
        return;
    }
    // Only the first media item of the slide is played. It is copied, so the message and the log
    // do not depend on the slide still holding it.
    const MediaItem item = s->media.front();
    open_object_file(item.path);
    message(tr("play_media"), tr_fill("playing_media", {{"file_name", item.file_name}}));
    slides_log().info("slides: playing media {}", item.path);
}

}  // namespace kestova::slides
