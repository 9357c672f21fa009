// "rev.compare" and "rev.merge": the open document held paragraph by paragraph against another
// .docx. Paragraphs match as whole texts, byte for byte, anywhere in the other document; empty
// paragraphs never count.
#include <cstdio>
#include <string>
#include <vector>

#include "docx_files.hpp"
#include "editor_dialogs.hpp"
#include "file_dialogs.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"
#include "word_checks.hpp"

namespace kestova::writer {

namespace {

std::vector<std::string> paragraphs_of(const TextEditor& e) {
    std::vector<std::string> out;
    for (int32_t p = 0; p < e.paragraph_count(); ++p) out.push_back(e.read_paragraph(p));
    return out;
}

// The other document's paragraphs; false (after the message) when it cannot be read, and also
// when the chooser is cancelled (silently).
bool read_other(TextEditor& e, const char* title, const char* failure, std::vector<std::string>& out) {
    if (e.doc == nullptr || e.window == nullptr) return false;
    const std::string path = file_dialog(e.window, false, "");
    if (path.empty()) return false;
    if (!read_docx_paragraphs(path, out)) {
        say(e, title, failure);
        return false;
    }
    return true;
}

}  // namespace

void TextEditor::compare_documents() {
    const char* title = tr("compare_documents");
    std::vector<std::string> other;
    if (!read_other(*this, title, tr("could_not_read_document"),
                    other))
        return;
    const std::vector<std::string> mine = paragraphs_of(*this);
    const std::string text = fill_ui_text(ui_text(is_spanish(), "comparison_by_paragraph"),
                                          {{"only_other", std::to_string(count_new_items(other, mine))},
                                           {"only_here", std::to_string(count_new_items(mine, other))}});
    say(*this, title, text);
}

void TextEditor::merge_documents() {
    const char* title = tr("merge_documents");
    std::vector<std::string> other;
    if (!read_other(*this, title, tr("could_not_read_document_merge"),
                    other))
        return;
    const std::vector<std::string> mine = paragraphs_of(*this);
    std::vector<std::string> fresh;
    for (const std::string& paragraph : other)
        if (count_new_items({paragraph}, mine) == 1) fresh.push_back(paragraph);
    if (fresh.empty()) {
        say(*this, title, tr("no_new_paragraphs"));
        return;
    }
    if (!tracking_locked) track_changes = show_markup = true;
    for (const std::string& paragraph : fresh) {
        const int32_t c = paragraph_count();
        do_split(c - 1, static_cast<int32_t>(read_paragraph(c - 1).size()));
        do_insert(c, 0, paragraph.data(), static_cast<int32_t>(paragraph.size()));
    }
    selected_change = static_cast<int32_t>(tracked_changes.size()) - 1;
    const std::string text =
        fill_ui_text(ui_text(is_spanish(), "paragraphs_merged_tracked"), {{"count", std::to_string(fresh.size())}});
    say(*this, title, text);
    repaint();
}

}  // namespace kestova::writer
