/*
 * Builds documents from the end: each appender fills the last paragraph, sets its format and then
 * splits it at its end, so that an empty paragraph waits for the next call. Both share
 * fill_last_paragraph and differ in the fields they set afterwards. Finished paragraphs can be
 * dressed by index with cpm_set_para, and strip_chapter_numbers works over the whole text.
 */
#include "document_builders.hpp"

#include "para_ops.hpp"

namespace kestova::writer {

namespace {

// Steps 1 to 3 of both appenders; answers the paragraph filled.
int32_t fill_last_paragraph(TextEditor& e, const std::string& text, int32_t style, int32_t align) {
    const int32_t p = e.paragraph_count() - 1;
    // for_each_selected_para below goes by the caret and selection, so the caret must stand in p
    // with nothing selected, or the style could land on other paragraphs.
    e.set_caret(p, e.paragraph_length(p));
    e.clear_selection();
    if (!text.empty()) {
        e.do_insert(p, e.paragraph_length(p), text.data(), static_cast<int32_t>(text.size()));
        e.set_caret(p, e.paragraph_length(p));
        e.clear_selection();
    }
    if (style != 0) e.for_each_selected_para(para_ops::set_style(style));
    if (align != 0) e.for_each_selected_para(para_ops::set_align(align));
    // The callers index para_fmts with p unchecked and rely on this.
    e.sync_para_fmts();
    return p;
}

}  // namespace

int32_t apa_add_para(TextEditor& e, const std::string& text, int32_t style, int32_t align, float first_line,
                     bool page_break) {
    if (e.doc == nullptr) return -1;
    const int32_t p = fill_last_paragraph(e, text, style, align);
    TextEditor::ParaFmt& f = e.para_fmts[static_cast<size_t>(p)];
    f.first_line = first_line;
    f.page_break_before = page_break;
    e.do_split(p, e.paragraph_length(p));
    return p;
}

int32_t cpm_add_para(TextEditor& e, const std::string& text, int32_t style, int32_t align, float font_size,
                     bool page_break) {
    if (e.doc == nullptr) return -1;
    const int32_t p = fill_last_paragraph(e, text, style, align);
    TextEditor::ParaFmt& f = e.para_fmts[static_cast<size_t>(p)];
    f.page_break_before = page_break;
    if (font_size > 0) f.font_size = font_size;
    if (style == 1) f.space_after = 10;
    else if (style == 2) f.space_after = 8;
    else if (style == 3) f.space_after = 6;
    // The new paragraph comes after p, so the index returned stays right.
    e.do_split(p, e.paragraph_length(p));
    return p;
}

std::string cite(const std::string& author, const std::string& year) { return "(" + author + ", " + year + ")"; }

void cpm_set_para(TextEditor& e, int32_t paragraph, uint32_t shading, int32_t border, uint32_t text_color,
                  float space_before, float space_after) {
    e.sync_para_fmts();
    if (paragraph < 0 || paragraph >= static_cast<int32_t>(e.para_fmts.size())) return;
    TextEditor::ParaFmt& f = e.para_fmts[static_cast<size_t>(paragraph)];
    // Zero means leave as it is, so a value once set cannot be cleared through here.
    if (shading != 0) f.shading = shading;
    if (border != 0) f.border = border;
    if (text_color != 0) f.text_color = text_color;
    if (space_before > 0) f.space_before = space_before;
    if (space_after > 0) f.space_after = space_after;
}

void strip_chapter_numbers(TextEditor& e) {
    if (e.doc == nullptr) return;
    e.sync_para_fmts();
    for (int32_t p = 0; p < e.paragraph_count() && p < static_cast<int32_t>(e.para_fmts.size()); ++p) {
        const int32_t style = e.para_fmts[static_cast<size_t>(p)].style;
        if (style < 1 || style > 3) continue;
        const std::string text = e.read_paragraph(p);
        if (text.empty() || text[0] < '0' || text[0] > '9') continue;
        // "1.2) Scope" gives n = 4, the space makes it 5, and "Scope" is left. A second space
        // would stay.
        size_t n = 0;
        while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.' || text[n] == ')')) ++n;
        if (n < text.size() && text[n] == ' ') ++n;
        e.do_erase(p, 0, static_cast<int32_t>(n));
    }
}

}  // namespace kestova::writer
