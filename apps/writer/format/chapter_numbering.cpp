// "style.chapternumber": stamps "1 ", "1.1 ", ... before Heading 1 to 3 paragraphs, and on the
// next use takes them away again. Each stamp is kept on its paragraph's format, so removal takes
// away exactly the text that was stamped and is still there, never a heading's own digits.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

// The stamps go with the numbers' text in one undo step, so an undone numbering leaves no stamp
// behind that could match the heading's own text later.
int32_t TextEditor::strip_numbers() {
    if (doc == nullptr) return 0;
    sync_para_fmts();
    std::vector<Rewrite> parts;
    const int32_t count = std::min(paragraph_count(), static_cast<int32_t>(para_fmts.size()));
    for (int32_t p = 0; p < count; ++p) {
        ParaFmt& f = para_fmts[static_cast<size_t>(p)];
        if (f.chapter_number.empty()) continue;
        const std::string text = read_paragraph(p);
        if (text.compare(0, f.chapter_number.size(), f.chapter_number) != 0) {
            f.chapter_number.clear();  // edited away since: nothing of it is left to remove
            continue;
        }
        Rewrite part;
        part.paragraph = p;
        part.from = 0;
        part.to = static_cast<int32_t>(f.chapter_number.size());
        part.set_para = true;
        part.para = f;
        part.para.chapter_number.clear();
        parts.push_back(std::move(part));
    }
    rewrite_paragraphs(parts);
    return static_cast<int32_t>(parts.size());
}

void TextEditor::chapter_numbering() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("chapter_numbering");
    sync_para_fmts();
    if (headings_numbered) {
        strip_numbers();
        headings_numbered = false;
        kstv_ui_message_box(window, title, tr("numbering_removed_headings"));
        repaint();
        return;
    }
    kstv_ui_form_field fields[2] = {};
    fields[0] = {2, tr("separator"), nullptr, 0, 0, tr("dot_1_1"), 0};
    fields[1] = {1, tr("trailing_dot_1"), nullptr, 0, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, title, fields, 2) != 1) return;
    const char separator = fields[0].selected == 1 ? ')' : fields[0].selected == 2 ? ' ' : '.';
    const bool trailing = fields[1].checked != 0;
    int32_t counters[3] = {0, 0, 0};
    int32_t numbered = 0;
    std::vector<Rewrite> parts;
    const int32_t count = std::min(paragraph_count(), static_cast<int32_t>(para_fmts.size()));
    for (int32_t p = 0; p < count; ++p) {
        const int32_t level = para_fmts[static_cast<size_t>(p)].style;
        if (level < 1 || level > 3) continue;
        ++counters[level - 1];
        for (int32_t below = level; below < 3; ++below) counters[below] = 0;
        std::string number;
        for (int32_t i = 0; i < level; ++i) {
            if (i > 0) number += separator;
            number += std::to_string(counters[i]);
        }
        if (trailing) number += separator == ' ' ? '.' : separator;
        number += ' ';
        Rewrite part;
        part.paragraph = p;
        part.text = number;
        CharFmt fmt;
        fmt.font_family = default_font_family;
        part.fmts = CharRuns(number.size(), fmt);
        part.set_para = true;
        part.para = para_fmts[static_cast<size_t>(p)];
        part.para.chapter_number = number;
        parts.push_back(std::move(part));
        ++numbered;
    }
    rewrite_paragraphs(parts);
    headings_numbered = numbered > 0;
    const std::string text = std::string(tr("numbered_lead")) + std::to_string(numbered) +
                             tr("headings_tail");
    kstv_ui_message_box(window, title, text.c_str());
    app::default_log().info("chapter_numbering: stamped {} headings sep='{}' trailing={}", numbered, separator, trailing);
    repaint();
}

}  // namespace kestova::writer
