// "mail.emaildocs": one mail draft per picked recipient, handed to the desktop's mail program as a
// mailto link with the merged document as its body. Nothing is sent by the program itself.
#include <string>
#include <vector>

#include "editor_dialogs.hpp"
#include "kstv_platform/utf8.hpp"
#include "mail_texts.hpp"
#include "merge_output.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

void TextEditor::mail_email_documents() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("email_documents");
    if (!merge_source.loaded()) return say(*this, title, mail_text_no_source(*this));
    const int32_t email = merge_email_column(merge_source);
    if (email < 0)
        return say(*this, title, tr("csv_has_no"));
    // A finished draft leads back to the list, so several recipients can be served in one visit.
    // The way out is a list result that is not a valid row, or a list with no included record
    // left.
    for (;;) {
        std::vector<int32_t> records;
        std::vector<std::string> rows;
        for (int32_t r = 0; r < merge_source.record_count(); ++r) {
            if (!merge_source.included[static_cast<size_t>(r)]) continue;
            const std::string address = merge_field_value(r, email);
            // Excluded records get no row, so a row's position is not its record number: with
            // record 1 of 0 to 2 excluded, row 1 stands for record 2.
            records.push_back(r);
            rows.push_back(merge_record_label(r) + "  <" + (address.empty() ? tr("no_email") : address) +
                           ">");
        }
        if (records.empty()) return say(*this, title, mail_text_all_excluded(*this));
        const int32_t chosen = list_dialog(*this, tr("email_documents_pick"),
                                           rows);
        if (chosen < 0 || chosen >= static_cast<int32_t>(records.size())) return;
        const int32_t k = records[static_cast<size_t>(chosen)];
        const std::string address = merge_field_value(k, email);
        if (address.empty()) {
            say(*this, title, tr("recipient_has_no"));
            continue;
        }
        std::string body;
        // «NextRecord» moves r from one paragraph to the next, while k stays on the picked
        // recipient, whose address the draft goes to.
        int32_t r = k;
        for (int32_t p = 0; p < paragraph_count() && body.size() < kMergeMailBodyBytes; ++p) {
            if (p > 0) body += "\r\n";
            body += merge_expand_text(read_paragraph(p), r, &r);
        }
        // The loop tests the size only before it adds a paragraph, so the last one can run past
        // 600 bytes; the excess goes here, without splitting a UTF-8 character.
        body.resize(kstv::platform::utf8_prefix_length(body, kMergeMailBodyBytes));
        const std::string subject =
            path.empty() ? std::string(tr("merged_document")) : path.filename().string();
        shell_open(merge_mailto_link(address, subject, body).c_str());
    }
}

}  // namespace kestova::writer
