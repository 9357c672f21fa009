// "par.sort" and "par.sortdialog": the selected paragraphs sorted as whole units, each keeping
// its character formats and paragraph format. The order is stable and byte-wise; the rewrite is
// one undo step.
#include <algorithm>

#include "sort_order.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

void TextEditor::show_sort_dialog() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("sort");
    int32_t p = 0, o = 0;
    caret(&p, &o);
    // Sorting needs at least two paragraphs, so a selection within one gets a message instead of
    // the form.
    if (!has_selection() || anchor_para == p) {
        kstv_ui_message_box(window, title, tr("select_2_more"));
        return;
    }
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 2;
    fields[0].label = tr("order");
    fields[0].choices = tr("ascending_descending");
    fields[1].kind = 1;
    fields[1].label = tr("case_sensitive");
    if (kstv_ui_form_dialog(window, title, fields, 2) != 1) return;
    // Choice 1 is the second of the two orders, descending.
    sort_selected_paragraphs(fields[0].selected == 1, fields[1].checked != 0);
}

void TextEditor::sort_selected_paragraphs(bool descending, bool case_sensitive) {
    if (doc == nullptr || !has_selection()) return;
    int32_t first = 0, last = 0;
    selected_paragraphs(&first, &last);
    // The range is brought inside the document before it is tested, because the loops below index
    // by paragraph number without further checks. The syncs that follow serve the same end for the
    // two format lists.
    first = std::max(first, 0);
    last = std::min(last, paragraph_count() - 1);
    if (first >= last) return;
    sync_char_fmts();
    sync_para_fmts();

    struct Item {
        std::string text;
        CharRuns fmts;
        ParaFmt para;
    };
    // Everything is copied out first, since each paragraph receives content that another one still
    // holds.
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(last - first + 1));
    for (int32_t p = first; p <= last; ++p)
        items.push_back({read_paragraph(p), char_fmts[static_cast<size_t>(p)], para_fmts[static_cast<size_t>(p)]});
    // Texts that compare equal keep their document order, in descending sorts too, because
    // negating 0 leaves 0. With case ignored, "Apple" and "apple" stay as they stood.
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return sort_compare(a.text, b.text, case_sensitive, descending) < 0;
    });

    std::vector<Rewrite> parts;
    parts.reserve(items.size());
    for (int32_t p = first; p <= last; ++p) {
        Item& item = items[static_cast<size_t>(p - first)];
        Rewrite part;
        part.paragraph = p;
        part.from = 0;
        // The end is the length of the text being replaced, not of the new one.
        part.to = paragraph_length(p);
        part.text = std::move(item.text);
        part.fmts = std::move(item.fmts);
        part.set_para = true;
        part.para = std::move(item.para);
        parts.push_back(std::move(part));
    }
    rewrite_paragraphs(parts);
    // The selection is laid over the sorted block again, with the caret at its end whichever way
    // it was first drawn. The last paragraph's length is asked for after the rewrite, as it now
    // holds another text.
    anchor_para = first;
    anchor_offset = 0;
    set_caret(last, paragraph_length(last));
    repaint();
}

}  // namespace kestova::writer
