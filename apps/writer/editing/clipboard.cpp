// The plain-text clipboard (paragraphs travel as lines; formats never do); a clipboard without
// text but with a PNG picture pastes the picture after the caret's paragraph. And closing the
// document with the unsaved-changes question.
#include <string>
#include <vector>

#include "clipboard_text.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

void set_clipboard_text(const std::string& utf8) { kstv_ui_clipboard_set_text(utf8.data(), static_cast<int32_t>(utf8.size())); }

std::string clipboard_text() {
    int32_t length = 0;
    if (kstv_ui_clipboard_get_text(nullptr, 0, &length) != KSTV_OK || length <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    if (kstv_ui_clipboard_get_text(buffer.data(), static_cast<int32_t>(buffer.size()), &length) != KSTV_OK) return {};
    return std::string(buffer.data());
}

std::vector<ClipboardPiece> split_pasted_lines(const std::string& text) {
    std::vector<ClipboardPiece> pieces;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            pieces.push_back({current, true});
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CRLF is one break
        } else {
            current += c;
        }
    }
    pieces.push_back({current, false});
    return pieces;
}

void TextEditor::clipboard_copy() {
    if (doc == nullptr) return;
    if (has_selection()) {
        set_clipboard_text(selection_text());
        return;
    }
    int32_t p = 0, o = 0;
    caret(&p, &o);
    set_clipboard_text(read_paragraph(p));
}

void TextEditor::clipboard_cut() {
    if (doc == nullptr) return;
    if (has_selection()) {
        set_clipboard_text(selection_text());
        delete_selection();
    } else {
        int32_t p = 0, o = 0;
        caret(&p, &o);
        const std::string text = read_paragraph(p);
        set_clipboard_text(text);
        if (!text.empty()) do_erase(p, 0, static_cast<int32_t>(text.size()));
    }
    repaint();
}

// Inserted at the caret piece by piece, each line break a split; the selection and its anchor
// are left as they are.
void TextEditor::clipboard_paste() {
    if (doc == nullptr) return;
    const std::string text = clipboard_text();
    if (text.empty()) {
        if (paste_clipboard_image()) repaint();
        return;
    }
    for (const ClipboardPiece& piece : split_pasted_lines(text)) {
        int32_t p = 0, o = 0;
        caret(&p, &o);
        if (!piece.text.empty()) do_insert(p, o, piece.text.data(), static_cast<int32_t>(piece.text.size()));
        if (piece.break_after) {
            caret(&p, &o);
            do_split(p, o);
        }
    }
    repaint();
}

void TextEditor::close_document() {
    if (!confirm_discard("close_document_unsaved")) return;
    new_document();
}

}  // namespace kestova::writer
