// Paragraph iteration for the paragraph-format commands, and the commands that change paragraph
// sizes and levels directly.
#include <algorithm>

#include "para_ops.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

// From the smaller to the larger of the anchor's and the caret's paragraph with a selection,
// else the caret's paragraph.
void TextEditor::selected_paragraphs(int32_t* first, int32_t* last) const {
    // The range includes both ends and is not clamped to the document. Callers raise the first
    // paragraph to 0 and stop at the end of the list themselves.
    int32_t p = 0, o = 0;
    caret(&p, &o);
    *first = *last = p;
    if (has_selection()) {
        *first = std::min(anchor_para, p);
        *last = std::max(anchor_para, p);
    }
}

void TextEditor::for_each_selected_para(const ParaFn& fn) {
    if (doc == nullptr) return;
    sync_para_fmts();
    int32_t first = 0, last = 0;
    selected_paragraphs(&first, &last);
    // The snapshot has to come after the sync and before the first change: taken later, it would
    // hold formats already altered and undo would have nothing to go back to.
    push_format_undo();
    for (int32_t i = std::max(first, 0); i <= last && i < static_cast<int32_t>(para_fmts.size()); ++i)
        fn(para_fmts[static_cast<size_t>(i)]);
    repaint();
}

// The walk for commands that take no snapshot. It marks the model as changed but does not repaint,
// which is left to the caller.
void TextEditor::for_each_selected_para_direct(const ParaFn& fn) {
    if (doc == nullptr) return;
    sync_para_fmts();
    int32_t first = 0, last = 0;
    selected_paragraphs(&first, &last);
    for (int32_t i = std::max(first, 0); i <= last && i < static_cast<int32_t>(para_fmts.size()); ++i)
        fn(para_fmts[static_cast<size_t>(i)]);
    mark_model_changed();
}

// The pointer leads into para_fmts itself, so it is good only until that list next changes size;
// callers read what they need before they start a walk. It is null when the selection starts
// beyond the list.
TextEditor::ParaFmt* TextEditor::first_selected_para_fmt() {
    sync_para_fmts();
    int32_t first = 0, last = 0;
    selected_paragraphs(&first, &last);
    first = std::max(first, 0);
    return first < static_cast<int32_t>(para_fmts.size()) ? &para_fmts[static_cast<size_t>(first)] : nullptr;
}

void TextEditor::decrease_font() { for_each_selected_para(para_ops::shrink_font(default_font_size)); }

// Levels change without a formatting snapshot: Ctrl+Z does not take a demotion back.
// `outline` gets each paragraph's outline level when it has one.
template <typename IndentFn, typename OutlineFn>
void change_levels(TextEditor& e, IndentFn indent, OutlineFn outline) {
    if (e.doc == nullptr) return;
    e.sync_para_fmts();
    int32_t first = 0, last = 0;
    e.selected_paragraphs(&first, &last);
    for (int32_t i = std::max(first, 0); i <= last && i < static_cast<int32_t>(e.para_fmts.size()); ++i) {
        indent(e.para_fmts[static_cast<size_t>(i)].indent_level);
        // Outline levels exist only as far as multilevel_step or others have filled the list, and
        // paragraphs past its end change their indent alone.
        if (i < static_cast<int32_t>(e.outline_levels.size())) outline(e.outline_levels[static_cast<size_t>(i)]);
    }
    e.mark_model_changed();
    e.repaint();
}

void TextEditor::demote() {
    // The indent level stops at 0. An outline level stops at 1, so a paragraph that has one keeps
    // it, and 0 stays 0.
    change_levels(*this, [](int32_t& level) { level = std::max(level - 1, 0); },
                  [](int32_t& level) { level = level > 1 ? level - 1 : level; });
}

void TextEditor::promote() {
    // The indent level stops at 8 and the outline level at 4. An outline level of 0 is left at 0,
    // so a paragraph without one does not gain one here.
    change_levels(*this, [](int32_t& level) { level = std::min(level + 1, 8); },
                  [](int32_t& level) { level = level > 0 ? std::min(level + 1, 4) : level; });
}

std::string TextEditor::format_list_number(int32_t number, int32_t kind) {
    // Numbers below 1 are written as 1, since neither Roman numerals nor letters have a zero.
    // Kinds other than 1 to 4 fall through to plain decimal.
    int64_t n = number < 1 ? 1 : number;
    if (kind == 1 || kind == 2) {
        static constexpr struct {
            int32_t value;
            const char* upper;
            const char* lower;
        } kRoman[] = {{1000, "M", "m"}, {900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"}, {100, "C", "c"},
                      {90, "XC", "xc"}, {50, "L", "l"},    {40, "XL", "xl"}, {10, "X", "x"},    {9, "IX", "ix"},
                      {5, "V", "v"},    {4, "IV", "iv"},   {1, "I", "i"}};
        // The table runs from large to small with the subtractive pairs in their places, so taking
        // the largest value that fits gives the usual form: 1994 becomes M, CM, XC, IV. Above 3999
        // a fourth M would be needed, so larger numbers are written as 3999.
        n = std::min<int64_t>(n, 3999);
        std::string out;
        for (const auto& r : kRoman)
            while (n >= r.value) {
                out += kind == 1 ? r.upper : r.lower;
                n -= r.value;
            }
        return out;
    }
    if (kind == 3 || kind == 4) {
        // Bijective base 26: 1 A, 26 Z, 27 AA.
        std::string out;
        const char base = kind == 3 ? 'A' : 'a';
        while (n > 0) {
            // Taking 1 off first maps the digits to 0 to 25, as this system has no zero digit. For
            // 28: 27 % 26 is 1, B, and 27 / 26 leaves 1, which gives A, so AB. Digits come out
            // last first, hence the insert at the front.
            --n;
            out.insert(out.begin(), static_cast<char>(base + n % 26));
            n /= 26;
        }
        return out;
    }
    return std::to_string(n);
}

}  // namespace kestova::writer
