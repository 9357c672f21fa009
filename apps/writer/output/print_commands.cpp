// PDF export, printing, preview, Printer Setup and the commands of the PDF ribbon group.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app_shell/default_log.hpp"
#include "app_shell/write_outcome.hpp"
#include "assistant/task_payloads.hpp"
#include "document_output.hpp"
#include "file_dialogs.hpp"
#include "kstv_io.h"
#include "kstv_task.h"
#include "output_system.hpp"
#include "paper_pages.hpp"
#include "print_output.hpp"
#include "ui_language.hpp"
#include "url_encoding.hpp"

namespace kestova::writer {

namespace {

// A PDF export: the recorded pages and where they go, owned by the job, and the outcome the
// editor reports at a later paint.
struct PdfExportJob {
    // The pages are recorded before the job starts, so write_export needs nothing from the editor
    // and can run on a worker.
    std::vector<paper::PageRecording> pages;
    std::string path;
    TextEditor::PdfDocInfo doc_info;
    bool open_after = false;
    // Shared with the editor's pdf_exports list, so the result outlives the job, which is freed as
    // soon as it has run or been dropped.
    std::shared_ptr<app::WriteOutcome> outcome;
};

// Runs on a worker or, from export_pdf_to, directly on the caller's thread. An empty page list
// becomes a failure before the path is touched. Both results reach finish(), so the editor's list
// entry gets its answer either way.
bool write_export(const PdfExportJob& job) {
    const paper::PagesFileEnd end =
        job.pages.empty() ? paper::PagesFileEnd{KSTV_ERR_FAILURE, "nothing to export"}
                          : paper::pages_file_end(paper::write_pages_file(job.path, job.pages, job.doc_info.title,
                                                                          job.doc_info.producer));
    if (end.code == KSTV_OK && job.open_after) TextEditor::shell_open(job.path.c_str());
    job.outcome->finish(end.code, end.reason);
    return end.code == KSTV_OK;
}

// Takes the payload back into a unique_ptr, so the job is freed on return whatever the result. The
// cancel token is ignored: an export that has begun runs to its end. 0 reports success to the
// scheduler, 1 failure.
int32_t run_export_job(kstv_cancel_token*, void* user) {
    const std::unique_ptr<PdfExportJob> job = assistant::take_payload<PdfExportJob>(user);
    return write_export(*job) ? 0 : 1;
}

// A queued export the scheduler dropped unrun.
void release_export_job(void* user) {
    // Taking the payload frees the job here too. The outcome still has to be finished, or its
    // entry in pdf_exports would stay without a result and the user would hear nothing of the lost
    // export.
    const std::unique_ptr<PdfExportJob> job = assistant::take_payload<PdfExportJob>(user);
    job->outcome->finish(KSTV_ERR_FAILURE, "the export did not run");
}

// The PDF last handed to the viewer; removed at the next print.
std::string& viewer_file() {
    // One path for the whole process, not one per editor: a print or preview from one window also
    // removes the file another window opened.
    static std::string path;
    return path;
}

// Clearing the path makes a second call do nothing. The result of unlink is ignored, so a file
// that is already gone is no obstacle.
void forget_viewer_file() {
    if (!viewer_file().empty()) ::unlink(viewer_file().c_str());
    viewer_file().clear();
}

}  // namespace

void export_pdf(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    static const char* const kFilters[] = {"PDF Document (*.pdf)", "*.pdf", "All Files (*.*)", "*.*"};
    const std::string path = save_dialog(e.window, suggested_file_name(e, ".pdf"), kFilters, 2, "pdf", "export_pdf");
    if (path.empty()) return;
    // True may mean merely that the job was queued, hence "exporting to" in the log. The final
    // result is reported by finish_pdf_exports.
    if (export_pdf_to(e, path)) app::default_log().info("export_pdf: exporting to {}", path);
    else app::default_log().error("export_pdf: export to '{}' failed", path);
}

// Reads everything the export needs from the editor first (pages, title, the open-after
// preference), then hands the job to the scheduler or writes it on the spot. A preference changed
// after this point does not affect an export already under way.
bool export_pdf_to(TextEditor& e, const std::string& path) {
    if (e.doc == nullptr || path.empty()) return false;
    auto job = std::make_unique<PdfExportJob>();
    job->pages = record_document_pages(e);
    job->path = path;
    job->doc_info = pdf_doc_info(e);
    job->open_after = e.open_pdf_after_export;
    job->outcome = std::make_shared<app::WriteOutcome>();
    job->outcome->path = path;
    job->outcome->window = e.window;
    // Listed before the job is submitted, since a worker may finish it before the submit call even
    // returns.
    e.pdf_exports.push_back(job->outcome);
    if (kstv_task_scheduler_is_initialized() != 0) {
        kstv_task* task = nullptr;
        // The scheduler carries a bare pointer, so ownership leaves the unique_ptr here. Once the
        // submit succeeds, run_export_job or release_export_job frees the job, and neither `owned`
        // nor `job` may be used again in this function.
        PdfExportJob* owned = job.release();
        if (kstv_task_submit_v2(&run_export_job, &release_export_job, owned, KSTV_TASK_PRIORITY_NORMAL, 30000, &task,
                                nullptr) == KSTV_OK) {
            // The handle is not needed further: the result travels through the shared outcome.
            kstv_task_release(task);
            return true;
        }
        job.reset(owned);  // not queued: the job is still ours
    }
    // Reached without a scheduler or when it refused the job. The caller then waits for the write,
    // and the return value is the real result.
    return write_export(*job);
}

// Reports finished exports on the editor's side; `wait` is handed on to take_finished. Success is
// just logged, while a failure, including a job dropped unrun, is also shown to the user if there
// is a window.
void TextEditor::finish_pdf_exports(bool wait) {
    app::take_finished(pdf_exports, wait, [&](const app::WriteOutcome& outcome) {
        if (outcome.result == KSTV_OK) {
            app::default_log().info("export_pdf: wrote '{}'", outcome.path);
            return;
        }
        app::default_log().error("export_pdf: '{}' failed: {}", outcome.path, outcome.message);
        if (window != nullptr)
            show_message(window, tr("export_pdf"), (std::string(tr("pdf_not_written")) + outcome.path).c_str());
    });
}

// Tries the print service first and falls back to the viewer. The two ways differ in who removes
// the file: after an accepted job it goes at once, while the viewer's copy is remembered in
// viewer_file() for a later call to remove.
void print_document(TextEditor& e) {
    forget_viewer_file();
    const std::string path = write_pdf_file(e);
    if (path.empty()) {
        app::default_log().warn("print_document: nothing to print / temp PDF build failed");
        return;
    }
    const OutputSystem& system = output_system();
    std::string error;
    // A system without a print_file entry yields 0, the same as a refused job, so both end in the
    // viewer.
    const int job = system.print_file != nullptr ? system.print_file(path, pdf_doc_info(e).title, &error) : 0;
    if (job > 0) {
        // The print service has read the file: nothing of the document stays behind.
        ::unlink(path.c_str());
        app::default_log().info("print_document: sent to default printer via shell PRINT verb");
        return;
    }
    // The file must stay on disk, because the viewer is started separately and may read it after
    // this function has returned.
    viewer_file() = path;
    TextEditor::shell_open(path.c_str());
    app::default_log().info("print_document: no PDF print handler; opened viewer for manual print");
}

void print_preview(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    forget_viewer_file();
    const std::string path = write_pdf_file(e);
    if (!path.empty()) {
        viewer_file() = path;
        TextEditor::shell_open(path.c_str());
        app::default_log().info("print_preview: opened temp PDF preview");
        return;
    }
    app::default_log().warn("print_preview: temp PDF build failed; falling back to Read Mode");
    // Without a command handler the fallback is just the warning in the log.
    if (e.run_command) e.run_command("view.read");
}

// The dialog edits `printer` and `fields`, not the editor, so any result other than 1 leaves the
// settings as they were.
void printer_setup(TextEditor& e) {
    if (e.window == nullptr) return;
    char printer[96];
    // The buffer is both the initial text and the place the dialog writes to. It holds 95 bytes
    // and the terminator; snprintf cuts a longer name.
    std::snprintf(printer, sizeof printer, "%s",
                  e.printer_name.empty() ? e.tr("default_printer") : e.printer_name.c_str());
    kstv_ui_form_field fields[4]{};
    // The leading number is the kind of field: 0 is text edited in a buffer, 2 a choice whose
    // index comes back in `selected`.
    fields[0] = {0, e.tr("printer"), printer, static_cast<int32_t>(sizeof printer), 0, nullptr, 0};
    // Clamped so that a stored value outside the list still selects an entry: a page size of 7
    // would show as 2.
    fields[1] = {2, e.tr("printer_paper_size"), nullptr, 0, 0, e.tr("letter_8_5x11"),
                 std::clamp(e.page_size, 0, 2)};
    fields[2] = {2, e.tr("printer_orientation"), nullptr, 0, 0, e.tr("portrait_landscape"),
                 std::clamp(e.orientation, 0, 1)};
    fields[3] = {2, e.tr("printer_margins"), nullptr, 0, 0, e.tr("normal_1in_narrow"),
                 std::clamp(e.margins, 0, 2)};
    const char* title = e.tr("printer_setup");
    if (kstv_ui_form_dialog(e.window, title, fields, 4) != 1) return;
    e.printer_name = printer;
    e.page_size = std::clamp(fields[1].selected, 0, 2);
    // A negative index, should nothing be selected, becomes 0 here, just as the clamps do for the
    // other two choices.
    e.orientation = fields[2].selected > 0 ? 1 : 0;
    e.margins = std::clamp(fields[3].selected, 0, 2);
    const std::string text =
        fill_ui_text(ui_text(e.is_spanish(), "printer_setup_applied"), {{"printer", e.printer_name}});
    show_message(e.window, title, text.c_str());
    app::default_log().info("printer_setup: printer='{}' paper={} orient={} margins={}", e.printer_name,
                            e.page_size, e.orientation, e.margins);
    e.repaint();
}

void pdf_preferences(TextEditor& e) {
    if (e.window == nullptr) return;
    char title[128];
    // The box starts with the title in effect, which may come from the file name. Accepting it
    // stores it as the preference, which from then on wins over the file name; an emptied box
    // brings the file name back.
    std::snprintf(title, sizeof title, "%s", pdf_doc_info(e).title.c_str());
    kstv_ui_form_field fields[2]{};
    fields[0] = {0, e.tr("document_title_pdf"), title, static_cast<int32_t>(sizeof title),
                 0, nullptr, 0};
    fields[1] = {1, e.tr("open_pdf_when"), nullptr, 0,
                 e.open_pdf_after_export ? 1 : 0, nullptr, 0};
    if (kstv_ui_form_dialog(e.window, e.tr("pdf_preferences"), fields, 2) != 1) return;
    e.pdf_title = title;
    e.open_pdf_after_export = fields[1].checked != 0;
}

// Just opens a mail draft through a mailto link: no PDF is rendered or attached here. An empty
// address counts as a cancel.
void pdf_request_signatures(TextEditor& e) {
    if (e.window == nullptr) return;
    char address[128] = "";
    int32_t length = 0;
    if (kstv_ui_prompt_text(e.window, e.tr("request_signatures"),
                            e.tr("signer_email_label"), "", address, sizeof address, &length) != KSTV_OK ||
        length <= 0)
        return;
    // Encoded, so "?" and "&" in the address cannot add fields to the link.
    const std::string link = "mailto:" + email_url_encode(std::string(address, static_cast<size_t>(length))) +
                             "?subject=Solicitud%20de%20firma&body=Adjunta%20tu%20firma%20al%20PDF.";
    TextEditor::shell_open(link.c_str());
}

void pdf_run_action(TextEditor& e) {
    if (e.window == nullptr) return;
    const char* items[] = {e.tr("export_pdf"), e.tr("print"), e.tr("insert_comment"), e.tr("printer_request_signatures")};
    // The case numbers are positions in `items`, so the array, its count of 4 and the cases must
    // change together. Any other result does nothing.
    switch (kstv_ui_list_dialog(e.window, e.tr("run_action"), items, 4, 0, nullptr)) {
        case 0: export_pdf(e); break;
        case 1: print_document(e); break;
        case 2:
            if (e.run_command) e.run_command("rev.comment.new");
            break;
        case 3: pdf_request_signatures(e); break;
        default: break;
    }
}

void pdf_send_email(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const char* title = e.tr("send_pdf_email");
    const std::string base = e.path.empty() ? e.tr("document") : e.path.stem().string();
    // The copy goes to a folder of its own in the private folder, under the document's name, so no
    // PDF of the user's is replaced; it is rendered before any mail draft opens.
    const std::string folder = private_subfolder();
    // "Notes.docx" gives "Notes.pdf" inside the new folder. An empty path stands for a folder that
    // could not be made.
    const std::string path = folder.empty() ? std::string() : folder + "/" + base + ".pdf";
    const std::vector<uint8_t> bytes = render_document_pdf(e);
    // The tests run left to right, so nothing is written without both a path and a rendered PDF.
    if (path.empty() || bytes.empty() || !write_new_file(path, bytes)) {
        app::default_log().error("pdf_send_email: could not write '{}'", path);
        show_message(e.window, title, e.tr("could_not_prepare_pdf"));
        return;
    }
    if (e.open_pdf_after_export) TextEditor::shell_open(path.c_str());
    offer_attachment(e, title, e.tr("pdf_document_lead") + base, "attachment_the_pdf", path);
    app::default_log().info("pdf_send_email: pdf='{}'", path);
}

void pdf_share_link(TextEditor& e) {
    if (e.window == nullptr) return;
    show_message(e.window, e.tr("share_link"), e.tr("sharing_requires_cloud"));
}

}  // namespace kestova::writer
