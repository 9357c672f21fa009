// "font.case" (upper, lower and title case in turn) and "font.togglecase" (each letter's case
// swapped). Both change ASCII letters and the Latin-1 letters of the two-byte sequences after
// 0xC3, step over every other sequence by the length its lead byte announces, and never look
// past the part they rewrite. The text keeps its length and each byte its format; the rewrite is
// one undo step, and the rewritten part ends up selected.
#include <algorithm>

#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

enum class CaseMode { upper, lower, title, toggle };

bool is_letter_start(unsigned char lead) {
    if (lead < 0x80) return (lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z');
    return true;  // any other byte the walk stands on counts as a letter
}

// The part rewritten by the mode; `part` holds only the bytes of the range.
std::string recase(std::string part, CaseMode mode) {
    bool after_letter = false;
    for (size_t i = 0; i < part.size();) {
        const auto lead = static_cast<unsigned char>(part[i]);
        const bool letter = is_letter_start(lead);
        switch (mode) {
        case CaseMode::upper: text_bytes::upper_char_at(part, i); break;
        case CaseMode::lower: text_bytes::lower_char_at(part, i); break;
        case CaseMode::title:
            if (letter && !after_letter) text_bytes::upper_char_at(part, i);
            else text_bytes::lower_char_at(part, i);
            break;
        case CaseMode::toggle: text_bytes::toggle_char_at(part, i); break;
        }
        after_letter = letter;
    }
    return part;
}

// Rewrites every non-empty part of the target range and selects the range.
void recase_range(TextEditor& e, CaseMode mode) {
    e.sync_char_fmts();
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    e.target_range(&sp, &so, &ep, &eo);
    std::vector<TextEditor::Rewrite> parts;
    for (int32_t p = sp; p <= ep && p < e.paragraph_count(); ++p) {
        const std::string text = e.read_paragraph(p);
        const auto size = static_cast<int32_t>(text.size());
        const int32_t from = p == sp ? std::clamp(so, 0, size) : 0;
        const int32_t to = p == ep ? std::clamp(eo, from, size) : size;
        if (to <= from) continue;
        TextEditor::Rewrite part;
        part.paragraph = p;
        part.from = from;
        part.to = to;
        part.text = recase(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), mode);
        if (part.text == text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))) continue;
        part.fmts = e.char_fmts[static_cast<size_t>(p)].slice(static_cast<size_t>(from), static_cast<size_t>(to));
        parts.push_back(std::move(part));
    }
    e.rewrite_paragraphs(parts);
    const bool empty_range = sp == ep && so >= eo;
    if (!empty_range) {
        e.anchor_para = sp;
        e.anchor_offset = so;
        e.set_caret(ep, eo);
    }
    e.repaint();
}

}  // namespace

void TextEditor::change_case() {
    if (doc == nullptr) return;
    const int32_t mode = change_case_step % 3;
    change_case_step = (change_case_step + 1) % 3;
    recase_range(*this, mode == 0 ? CaseMode::upper : mode == 1 ? CaseMode::lower : CaseMode::title);
}

void TextEditor::toggle_case() {
    if (doc == nullptr) return;
    // The rewrite is its own undo step; a snapshot would only come back as an empty step later.
    model_changed = true;
    recase_range(*this, CaseMode::toggle);
}

}  // namespace kestova::writer
