// The References tab's light reference machinery: bookmarks and citations kept in lists with a
// visible marker in the text, numbered figure captions, and the cross-references, bibliography and
// table of figures built from them. Everything that reaches the document is plain text.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "insert_steps.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

// The marker goes into the text first and the bookmark is recorded afterwards, because its range
// is worked out backwards from where the caret ends up.
void TextEditor::insert_bookmark() {
    if (doc == nullptr || window == nullptr) return;
    const std::string name =
        prompt_text(*this, tr("bookmark"), tr("bookmark_name_label"), "", 64).text;
    // An empty answer ends the command before the text or the list is touched.
    if (name.empty()) return;
    const std::string marker = "[" + name + "]";
    inserts::insert_as_one_step(*this, marker);
    // The bookmark marks its marker: the caret stands after it.
    int32_t p = 0, o = 0;
    caret(&p, &o);
    // The caret's offset minus the marker's length in bytes: "[Intro]" has 7, so a caret at 12
    // gives a range of 5 to 12, brackets included.
    const int32_t start = std::max(o - static_cast<int32_t>(marker.size()), 0);
    bookmarks.push_back({name, p, start, p, o});
}

// The split and the insertion share one edit group, so they belong together as one edit.
void TextEditor::insert_caption() {
    if (doc == nullptr || window == nullptr) return;
    const std::string typed =
        prompt_text(*this, tr("insert_caption"), tr("caption_text_label"), "", 512)
            .text;
    if (typed.empty()) return;
    // Counted only after the empty check, so an abandoned prompt uses up no number.
    // insert_table_of_figures relies on this counter alone.
    ++caption_counter;
    const std::string caption = tr("figure_lead") + std::to_string(caption_counter) + ": " + typed;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    begin_edit_group();
    do_split(p, o);
    // The split leaves paragraph p in place, so the caption starts the new paragraph p + 1.
    do_insert(p + 1, 0, caption.data(), static_cast<int32_t>(caption.size()));
    end_edit_group();
    app::default_log().info("insert_caption: '{}'", caption);
    repaint();
}

void TextEditor::insert_citation() {
    if (doc == nullptr || window == nullptr) return;
    const std::string source = prompt_text(*this, tr("citation"), tr("source_author_year"), "", 256)
                                   .text;
    if (source.empty()) return;
    // The whole source is kept for the bibliography, in order of insertion; a repeated source is
    // stored again.
    citation_sources.push_back(source);
    // "Smith, 2020" shows as "(Smith)". Without a comma, find returns npos and substr keeps the
    // whole source.
    inserts::insert_as_one_step(*this, "(" + source.substr(0, source.find(',')) + ")");
}

void TextEditor::insert_cross_reference() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("cross_reference");
    std::vector<std::string> candidates;
    for (const Bookmark& b : bookmarks) candidates.push_back("Bookmark: " + b.name);
    // The formats and the paragraphs are counted separately; the smaller count keeps both lookups
    // in range.
    const int32_t count = std::min(static_cast<int32_t>(para_fmts.size()), paragraph_count());
    for (int32_t p = 0; p < count; ++p) {
        const int32_t style = para_fmts[static_cast<size_t>(p)].style;
        if (style >= 1 && style <= 3) candidates.push_back("H" + std::to_string(style) + ": " + read_paragraph(p));
    }
    if (candidates.empty()) {
        kstv_ui_message_box(window, title, tr("no_bookmarks_headings"));
        return;
    }
    // These pointers refer to the strings in candidates, which must therefore not change until the
    // dialog has returned.
    std::vector<const char*> items;
    for (const std::string& c : candidates) items.push_back(c.c_str());
    const int32_t chosen = kstv_ui_list_dialog(window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
    if (chosen < 0 || chosen >= static_cast<int32_t>(candidates.size())) return;
    inserts::insert_as_one_step(*this, tr("see_lead") + candidates[static_cast<size_t>(chosen)] + ")");
}

void TextEditor::insert_bibliography() {
    if (doc == nullptr) return;
    if (citation_sources.empty()) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr("bibliography"), tr("no_citations_yet"));
        return;
    }
    inserts::append_titled_list(*this, tr("bibliography"), citation_sources);
    repaint();
}

void TextEditor::insert_table_of_figures() {
    if (doc == nullptr) return;
    if (caption_counter == 0) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr("table_of_figures"), tr("no_captions_figures"));
        return;
    }
    // The entries are plain paragraphs; the former first paragraph keeps its own format.
    std::string list = tr("table_of_figures");
    // Entries hold only the lead and the number; the typed caption text is not stored anywhere to
    // repeat here.
    for (int32_t i = 1; i <= caption_counter; ++i) list += "\n" + (tr("figure_lead") + std::to_string(i));
    begin_edit_group();
    inserts::insert_block_at_start(*this, list + "\n");
    end_edit_group();
    inserts::make_heading_1(*this, 0);
    clear_selection();
    // The title is paragraph 0 and the entries are 1 to n. With two captions the caret lands in
    // paragraph 3, the former first one.
    set_caret(caption_counter + 1, 0);
    repaint();
}

}  // namespace kestova::writer
