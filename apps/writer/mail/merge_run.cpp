// Running the merge: the summary at its start, the record-by-record preview, and the finished
// merge, one PDF per included recipient (records consumed by «NextRecord» get none of their own),
// rendered by the one PDF renderer and written atomically.
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "file_dialogs.hpp"
#include "kstv_io.h"
#include "kstv_platform/utf8.hpp"
#include "mail_texts.hpp"
#include "merge_output.hpp"
#include "pdf_renderer.hpp"
#include "print_output.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

constexpr size_t kPreviewBytes = 2000;

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// The first included record from `start` on, wrapping round, at most one lap; -1 when none is.
int32_t included_from(const MergeSource& s, int32_t start) {
    const int32_t n = s.record_count();
    // With start 2 and three records the order is 2, 0, 1. An empty list never enters the loop, so
    // there is no remainder by zero; start must not be negative.
    for (int32_t step = 0; step < n; ++step) {
        const int32_t r = (start + step) % n;
        if (s.included[static_cast<size_t>(r)]) return r;
    }
    return -1;
}

}  // namespace

void TextEditor::mail_start_merge() {
    if (doc == nullptr) return;
    if (!merge_source.loaded()) {
        mail_select_recipients();
        // Still no list after the chooser means there is nothing to merge, so the command ends
        // without a message.
        if (!merge_source.loaded()) return;
    }
    const char* title = tr("start_mail_merge");
    const std::vector<std::string> names = merge_collect_fields();
    if (names.empty())
        return say(*this, title, tr("document_has_no_lead") +
                       joined(merge_source.headers, ", "));
    std::vector<std::string> written;
    // The collected names come without their marks, so the guillemets are put back to show the
    // fields as they stand in the document.
    for (const std::string& name : names) written.push_back("\xC2\xAB" + name + "\xC2\xBB");
    say(*this, title, tr("merge_ready_lead") + std::string(tr("recipients_lead")) +
            std::to_string(merge_source.record_count()) + " (" + std::to_string(merge_included_count(merge_source)) +
            tr("included_tail") + tr("document_fields_lead") +
            joined(written, ", ") +
            tr("use_preview_results_tail"));
}

void TextEditor::mail_preview_next() {
    if (doc == nullptr) return;
    const char* title = tr("preview_results");
    if (!merge_source.loaded()) return say(*this, title, mail_text_no_source(*this));
    const int32_t count = merge_source.record_count();
    // The stored current row may lie outside the list; such a value becomes 0 before the search
    // for an included record begins.
    const int32_t e = included_from(merge_source, merge_column_or_zero(merge_source.current, count));
    if (e < 0) return say(*this, title, mail_text_all_excluded(*this));
    std::string text;
    // e stays on the record the preview is named after, while r follows «NextRecord» through the
    // paragraphs.
    int32_t r = e;
    for (int32_t p = 0; p < paragraph_count() && text.size() < kPreviewBytes; ++p) {
        if (p > 0) text += "\n";
        text += merge_expand_text(read_paragraph(p), r, &r);
    }
    // The loop stops only after a paragraph has passed the limit, so the text is cut back to a
    // whole character and the dots mark the cut.
    if (text.size() > kPreviewBytes) text = text.substr(0, kstv::platform::utf8_prefix_length(text, kPreviewBytes)) + "\n...";
    const std::string heading = tr("preview_record_lead") + std::to_string(e + 1) + "/" +
                                std::to_string(count);
    say(*this, heading.c_str(), merge_record_label(e) + "\n----------------\n" + text);
    // The next preview starts after the last record this one used. If record 0 also pulled in
    // record 1, it starts at 2, and past the end it wraps to the beginning.
    const int32_t following = included_from(merge_source, (r + 1) % count);
    merge_source.current = following >= 0 ? following : e;
}

// Both choices write the same PDF files; print only adds a line to the summary and opens the first
// file.
void TextEditor::merge_run_finish(bool print) {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("finish_merge");
    if (!merge_source.loaded()) return say(*this, title, mail_text_no_source(*this));
    if (merge_collect_fields().empty())
        return say(*this, title, tr("document_has_no_field"));
    // Record numbers go in ascending order, which the skipping at the end of the write loop
    // depends on.
    std::vector<int32_t> included;
    for (int32_t r = 0; r < merge_source.record_count(); ++r)
        if (merge_source.included[static_cast<size_t>(r)]) included.push_back(r);
    if (included.empty()) return say(*this, title, mail_text_all_excluded(*this));

    static const char* const kFilters[] = {"PDF Document (*.pdf)", "*.pdf", "All Files (*.*)", "*.*"};
    kstv_error err{};
    const std::string chosen =
        choose_path(window, true, tr("finish_merge_base"), tr("merged_pdf"), kFilters, 2, "pdf", false, err);
    // A dialog that failed is logged, while an empty path with no error is a cancelled choice and
    // ends quietly.
    if (err.code != KSTV_OK) {
        app::default_log().error("merge_run_finish: save dialog failed: {}", err.message);
        return;
    }
    if (chosen.empty()) return;
    const std::string base = merge_base_name(chosen);
    const PdfPageSetup setup = pdf_page_setup(*this);
    // The paragraphs are built once, with their fields still in place, and serve as the template
    // for each record's document.
    const std::vector<PrintPara> document = build_print_paras(*this);

    std::vector<std::string> files;
    int32_t failed = 0, n = 0;
    for (size_t j = 0; j < included.size();) {
        // The number rises before the write, so a failed document leaves a gap: if the second of
        // three fails, the files end in -1 and -3.
        const std::string name = merge_file_name(base, ++n);
        // Starts as the document's own record and is raised when «NextRecord» pulls in later ones,
        // so it ends as the last record used.
        int32_t used = included[j];
        const std::vector<uint8_t> bytes =
            render_pdf_document(build_merge_paras(document, included[j], &used), setup, PdfDocInfo{});
        kstv_error write_err{};
        // An empty render counts as a failure and is tested first, so no empty file is written.
        // One failure does not stop the remaining documents.
        if (bytes.empty() || kstv_io_write_atomic(name.c_str(), bytes.data(), bytes.size(), &write_err) != KSTV_OK) {
            ++failed;
            app::default_log().error("merge_run_finish: write '{}' failed", name);
        } else {
            files.push_back(name);
        }
        // The plain step guarantees progress; the loop after it passes over records already used.
        // With included records 0, 2 and 3 and used at 2, the next document starts at record 3.
        ++j;
        while (j < included.size() && included[j] <= used) ++j;
    }

    std::string summary = std::to_string(files.size()) +
                          tr("merged_document_s_tail");
    if (failed > 0) summary += tr("failed_lead") + std::to_string(failed);
    summary += ":\n";
    // At most eight names are listed, to keep the message short in a long merge; the count at its
    // head covers all written files.
    for (size_t i = 0; i < files.size() && i < 8; ++i) summary += files[i] + "\n";
    if (files.size() > 8) summary += "...\n";
    if (print && !files.empty()) summary += tr("opening_first_one_tail");
    say(*this, title, summary);
    // Opening waits until the summary has been shown, and is skipped when no file was written.
    if (print && !files.empty()) shell_open(files.front().c_str());
}

void TextEditor::mail_finish_menu() {
    if (window == nullptr) return;
    const int32_t choice = list_dialog(
        *this, tr("finish_merge"),
        {tr("save_documents_one"), tr("print_documents_generate"),
         tr("email_documents_draft")});
    // The choice is the position in the list above, so the two must keep the same order; a
    // cancelled list matches none of them.
    if (choice == 0) merge_run_finish(false);
    else if (choice == 1) merge_run_finish(true);
    else if (choice == 2) mail_email_documents();
}

void TextEditor::mail_save_documents() {
    // With a recipient list loaded, saving means writing the merged PDFs; otherwise it falls to
    // the ordinary save service, if one is set.
    if (merge_source.loaded()) return merge_run_finish(false);
    if (services.save_file) services.save_file();
}

void TextEditor::mail_print_documents() {
    if (merge_source.loaded()) return merge_run_finish(true);
    // Shared by the route without a window and the menu below; it does nothing when no print
    // service is set.
    const auto print = [&] {
        if (services.print_document) services.print_document();
    };
    if (window == nullptr) return print();
    // A scale that is not positive counts as 1. At 1.5 the menu opens at 300, 108 instead of 200,
    // 72.
    const float s = ui_scale > 0 ? ui_scale : 1.0f;
    const kstv_ui_menu_item items[] = {
        {tr("print_current_document"), 1, 0},
        {tr("cancel_use_select"), 2, 0}};
    // 1 is the id of the first item; any other result, such as the cancel item's 2, prints
    // nothing.
    if (show_context_menu(window, items, 2, static_cast<int32_t>(200 * s), static_cast<int32_t>(72 * s)) == 1) print();
}

}  // namespace kestova::writer
