// Whole paragraphs with a format of their own (rule, text box, section heading, signature block),
// page and column breaks, footnotes and endnotes, and the page furniture: header and footer
// texts, the page-number position and line numbering.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>

#include "app_shell/default_log.hpp"
#include "docx_structure.hpp"
#include "editor_dialogs.hpp"
#include "insert_steps.hpp"
#include "note_area.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Splits at the caret after replacing the selection; the new paragraph starts a page. Answers the
// paragraph that was split.
int32_t break_at_caret(TextEditor& e) {
    // split_at_caret closes its own edit group before it returns, so the format, caret and
    // selection changes below come after that group.
    const int32_t p = inserts::split_at_caret(e);
    // p + 1 is the paragraph the split made. para_fmt brings the formats in line with the
    // paragraphs first and answers null when there is no entry; then the split stays without the
    // page flag.
    if (TextEditor::ParaFmt* f = inserts::para_fmt(e, p + 1)) f->page_break_before = true;
    e.mark_model_changed();
    e.set_caret(p + 1, 0);
    e.clear_selection();
    return p;
}

}  // namespace

// Splits twice at the caret and turns the empty paragraph in the middle into the rule. With the
// caret after "Hello" in paragraph 4 of "Hello world", 4 keeps "Hello", 5 becomes the rule and 6
// holds " world", where the caret goes. A selection is not replaced, only dropped at the end.
void TextEditor::insert_hline() {
    if (doc == nullptr) return;
    const int32_t p = inserts::open_empty_paragraph(*this);
    // The format is reset before the rule's own fields are set, so nothing the new paragraph held
    // before shows up on the rule.
    if (ParaFmt* f = inserts::para_fmt(*this, p + 1)) {
        *f = ParaFmt{};
        f->border = 2;
        f->no_spacing = true;
    }
    mark_model_changed();
    set_caret(p + 2, 0);
    clear_selection();
    app::default_log().info("insert_hline after para {}", p);
    repaint();
}

void TextEditor::insert_textbox() {
    if (doc == nullptr || window == nullptr) return;
    const std::string text = prompt_text(*this, tr("text_box"), tr("text_box_content_label"),
                                         tr("text_box_2"), 512)
                                 .text;
    // Returning here leaves the selection as it was, because split_at_caret is what replaces it.
    if (text.empty()) return;
    const int32_t p = inserts::split_at_caret(*this, text);
    if (ParaFmt* f = inserts::para_fmt(*this, p + 1)) {
        // Only these two fields change; the others stay as they were after the split, unlike in
        // insert_hline, which starts from a default format.
        f->border = 1;
        f->shading = 0xFFF5F5F5;
    }
    mark_model_changed();
    // Offsets count bytes, so the text's size is the place just after it.
    set_caret(p + 1, static_cast<int32_t>(text.size()));
    clear_selection();
    app::default_log().info("insert_textbox after para {}", p);
    repaint();
}

void TextEditor::insert_section() {
    if (doc == nullptr || window == nullptr) return;
    char name_text[80];
    // The name offered counts the stored sections: with two of them the number shown is 3.
    std::snprintf(name_text, sizeof name_text, "%s %d", tr("section"), static_cast<int>(sections.size()) + 1);
    FormText name(80, name_text);
    // The first value of a field picks its kind: 0 is a text written to the buffer, 1 a box read
    // back from checked, 2 a choice read back from selected.
    kstv_ui_form_field fields[3] = {};
    fields[0] = {0, tr("section_name"), name.buffer.data(), 80, 0, nullptr, 0};
    fields[1] = {2, tr("section_start"), nullptr, 0, 0, tr("new_page_continuous"), 0};
    fields[2] = {1, tr("protected_read_only"), nullptr, 0, 0, nullptr, 0};
    // Nothing has been changed up to here, so a result other than 1 leaves the document and the
    // section list untouched.
    if (kstv_ui_form_dialog(window, tr("insert_section"), fields, 3) != 1) return;
    const bool new_page = fields[1].selected == 0, locked = fields[2].checked != 0;
    const std::string heading = std::string(tr("section_lead")) +
                                name.value() +
                                (locked ? tr("protected_tail")
                                        : " \xE2\x94\x80\xE2\x94\x80");
    // split_at_caret answers the paragraph that was split; the heading stands in the one after it.
    const int32_t d = inserts::split_at_caret(*this, heading) + 1;
    if (ParaFmt* f = inserts::para_fmt(*this, d)) {
        // The flag is only ever set here: with the continuous choice the paragraph keeps the value
        // it had after the split.
        if (new_page) f->page_break_before = true;
        f->font_size = 10;
    }
    mark_model_changed();
    set_caret(d, 0);
    clear_selection();
    sections.push_back({name.value(), d, new_page, locked});
    app::default_log().info("insert_section '{}' new_page={} protect={} @para {}", name.value(), new_page, locked, d);
    repaint();
}

// Adds the signature block at the end of the document, wherever the caret stands. The lines are
// collected first, then written as one block in a single edit group.
void TextEditor::insert_signature_line() {
    if (doc == nullptr || window == nullptr) return;
    FormText signer(96), role(96), mail(96), instructions(160);
    kstv_ui_form_field fields[4] = {};
    fields[0] = {0, tr("suggested_signer"), signer.buffer.data(), 96, 0, nullptr, 0};
    fields[1] = {0, tr("signers_title"), role.buffer.data(), 96, 0, nullptr, 0};
    fields[2] = {0, tr("signers_mail"), mail.buffer.data(), 96, 0, nullptr, 0};
    fields[3] = {0, tr("instructions_signer"), instructions.buffer.data(), 160,
                 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("signature_setup"), fields, 4) != 1) return;
    // The rule, the signer's line and the closing caption are always there; title, mail and
    // instructions add a line only when filled in. A signer and a mail alone give four lines.
    std::vector<std::string> lines = {"X ______________________________",
                                      signer.value().empty() ? std::string(tr("signer")) : signer.value()};
    if (!role.value().empty()) lines.push_back(role.value());
    if (!mail.value().empty()) lines.push_back(mail.value());
    lines.emplace_back(tr("signature_line"));
    if (!instructions.value().empty()) lines.push_back(tr("instructions_lead") + instructions.value());
    // The floor of 0 keeps the index from going negative if the paragraph count is 0.
    const int32_t last = std::max(paragraph_count() - 1, 0);
    begin_edit_group();
    // insert_block writes at the caret, so the block lands in the new last paragraph because the
    // split takes the caret there.
    do_split(last, paragraph_length(last));
    std::string block;
    // Line feeds go between the lines and not after the last, so four lines cause three splits and
    // no empty paragraph is left at the end.
    for (size_t i = 0; i < lines.size(); ++i) block += (i > 0 ? "\n" : "") + lines[i];
    inserts::insert_block(*this, block);
    end_edit_group();
    // Set once the block has been split up, so the border goes on the paragraph of the X line
    // alone.
    if (ParaFmt* f = inserts::para_fmt(*this, last + 1)) f->border = 1;
    mark_model_changed();
    app::default_log().info("insert_signature_line signer='{}' role='{}'", signer.value(), role.value());
    repaint();
}

void TextEditor::insert_page_break() {
    if (doc == nullptr || window == nullptr) return;
    const std::vector<MenuEntry> menu = {
        {tr("page_break"), 1},
        {tr("column_break"), 2},
        {tr("section_break_next"), 3},
    };
    const int32_t chosen = popup_menu(*this, menu, 180, 72);
    if (chosen == 1) {
        // This choice only flips a flag on the caret's paragraph: no text is split, the selection
        // stays, and choosing it again takes the break away. The other two choices go through
        // break_at_caret, which replaces the selection and splits.
        ParaFmt& f = caret_para_fmt();
        f.page_break_before = !f.page_break_before;
        mark_model_changed();
        app::default_log().info("page break before caret para -> {}", f.page_break_before);
    } else if (chosen == 2 || chosen == 3) {
        const int32_t p = break_at_caret(*this);
        app::default_log().info("{} break after para {}", chosen == 2 ? "column" : "section", p);
    } else {
        return;
    }
    repaint();
}

// Same flip as the first entry of insert_page_break, but without the menu, so it works without a
// window.
void TextEditor::insert_page_break_direct() {
    if (doc == nullptr) return;
    ParaFmt& f = caret_para_fmt();
    f.page_break_before = !f.page_break_before;
    mark_model_changed();
    app::default_log().info("insert page break (direct) -> {}", f.page_break_before);
    repaint();
}

void TextEditor::insert_page_number() {
    if (window == nullptr) return;
    static constexpr const char* kEntries[7] = {
        "bottom_page_left", "bottom_page_center",
        "bottom_page_right", "top_page_left",
        "top_page_center", "top_page_right",
        "remove_page_numbers",
    };
    std::vector<MenuEntry> menu;
    // Menu numbers run from 1 to 7, while the stored position runs from 0 to 5:
    // "bottom_page_right" is entry 3 and position 2. The current position is marked only while
    // page numbers are on.
    for (int32_t k = 1; k <= 7; ++k)
        menu.push_back({tr(kEntries[k - 1]), k,
                        k <= 6 && setup.page_number_field && setup.page_number_position == k - 1});
    const int32_t chosen = popup_menu(*this, menu, 160, 96);
    if (chosen >= 1 && chosen <= 6) {
        // A position also turns on the header and footer and the number itself, so the choice
        // takes effect even if both were off.
        setup.page_number_position = chosen - 1;
        setup.header_footer = true;
        setup.page_number_field = true;
    } else if (chosen == 7) {
        // Removing the numbers leaves the position and the header and footer setting as they are.
        setup.page_number_field = false;
    } else {
        return;
    }
    mark_model_changed();
    repaint();
}

void TextEditor::insert_header() {
    if (window == nullptr) return;
    // Fields show as "{PAGE}"; a text left as it was keeps its fields as they were.
    const std::string header_shown = docx_structure::fields_for_editing(setup.header_text),
                      footer_shown = docx_structure::fields_for_editing(setup.footer_text);
    FormText header(1024, header_shown), footer(1024, footer_shown);
    kstv_ui_form_field fields[3] = {};
    fields[0] = {0, tr("header"), header.buffer.data(), 1024, 0, nullptr, 0};
    fields[1] = {0, tr("footer"), footer.buffer.data(), 1024, 0, nullptr, 0};
    fields[2] = {1, tr("page_number"), nullptr, 0, setup.page_number_field ? 1 : 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("header_and_footer"), fields, 3) != 1) return;
    // The comparison is with the text as shown, not as stored, because the stored form holds
    // fields in another notation and would differ even when nothing was typed.
    if (header.value() != header_shown) setup.header_text = docx_structure::fields_from_editing(header.value());
    if (footer.value() != footer_shown) setup.footer_text = docx_structure::fields_from_editing(footer.value());
    // Accepting the dialog turns header and footer on, even when both texts are empty.
    setup.header_footer = true;
    setup.page_number_field = fields[2].checked != 0;
    mark_model_changed();
    repaint();
}

void TextEditor::line_numbering() {
    if (window == nullptr) return;
    // Anything below 2 is shown as 1, and `stored` has the same floor on the way back, so a
    // setting of 0 that is left alone is saved as 1.
    const auto shown = [](int32_t v) { return std::to_string(v < 2 ? 1 : v); };
    FormText start(16, shown(line_number_start)), step(16, shown(line_number_step));
    kstv_ui_form_field fields[4] = {};
    fields[0] = {1, tr("add_line_numbering"), nullptr, 0, line_numbers ? 1 : 0, nullptr, 0};
    fields[1] = {0, tr("start_at"), start.buffer.data(), 16, 0, nullptr, 0};
    fields[2] = {0, tr("count_by"), step.buffer.data(), 16, 0, nullptr, 0};
    fields[3] = {2, tr("numbering_2"), nullptr, 0, 0, tr("restart_each_page"), line_numbers_continuous ? 1 : 0};
    if (kstv_ui_form_dialog(window, tr("line_numbering"), fields, 4) != 1) return;
    line_numbers = fields[0].checked != 0;
    const auto stored = [](int32_t v) { return v < 2 ? 1 : v; };
    // leading_int reads the number at the front and falls back to 1: "5 lines" gives 5, "abc"
    // gives 1, and "0" or "-3" is raised to 1.
    line_number_start = stored(inserts::leading_int(start.value(), 1));
    line_number_step = stored(inserts::leading_int(step.value(), 1));
    line_numbers_continuous = fields[3].selected == 1;
    // Layouts made under the old numbering settings are dropped before the repaint asks for new
    // ones.
    layout_cache.clear();
    mark_model_changed();
    app::default_log().info("line_numbering on={} start={} by={} continuous={}", line_numbers, line_number_start,
                            line_number_step, line_numbers_continuous);
    repaint();
}

// Puts a raised mark at the caret, stores the note and lets renumber_notes give all notes their
// numbers in document order. The number taken from the counter is provisional: a note put before
// notes 1 and 2 starts as 3 and ends as 1, and they become 2 and 3.
void TextEditor::insert_note(bool endnote) {
    if (doc == nullptr || window == nullptr) return;
    const std::string text =
        prompt_text(*this, endnote ? tr("insert_endnote") : tr("insert_footnote"), tr("note_text_label"), "", 1024)
            .text;
    if (text.empty()) return;
    const int32_t n = ++note_counter;
    const std::string mark = note_mark_text(n);
    begin_edit_group();
    // The selection goes first, in a group of its own, so the caret read below is the place where
    // the mark will stand.
    inserts::replace_selection(*this);
    end_edit_group();
    sync_char_fmts();
    push_format_undo();
    int32_t p = 0, o = 0;
    caret(&p, &o);
    // The mark and the marks renumbered after it are one step.
    std::vector<Note> notes_before = notes;
    begin_edit_group();
    // The mark takes the format before it, raised.
    CharFmt fmt = char_fmt_at(p, o - 1);
    if (fmt.font_family.empty() && !default_font_family.empty()) fmt.font_family = default_font_family;
    // The raised baseline is more than looks: note_places and erase_with_notes recognise a mark by
    // it, and would pass over one at normal height.
    fmt.baseline = 1;
    do_insert(p, o, mark.data(), static_cast<int32_t>(mark.size()), fmt);
    Note note;
    note.anchor_para = p;
    note.number = n;
    note.text = text;
    note.endnote = endnote;
    note.mark = mark;
    notes.push_back(note);
    // The new note is the last in the list. Its place is handed over because its mark does not yet
    // stand in number order, which the search for the others relies on.
    renumber_notes(notes.size() - 1, p, o);
    // Undo takes the note away with its mark, and the numbers back with the marks.
    record_notes_change(std::move(notes_before));
    end_edit_group();
    app::default_log().info("insert_{}: #{} on para {}", endnote ? "endnote" : "footnote", n, p);
    repaint();
}

// Finds where each note's mark stands and answers the places in document order. `added` is the
// index of a note whose place is already known; passing notes.size() means there is none.
std::vector<TextEditor::NotePlace> TextEditor::note_places(size_t added, int32_t added_para, int32_t added_offset) {
    sync_char_fmts();
    const int32_t count = paragraph_count();
    // The notes' marks stand in the text in the order of their numbers: each paragraph's are
    // found one after the other, past the one found before and off the new mark, so marks that
    // run together ("i" and "ii" as "iii") are told apart.
    std::vector<size_t> by_number;
    for (size_t i = 0; i < notes.size(); ++i)
        if (i != added) by_number.push_back(i);
    std::stable_sort(by_number.begin(), by_number.end(),
                     [&](size_t a, size_t b) { return notes[a].number < notes[b].number; });
    const size_t added_len = added < notes.size() ? notes[added].mark.size() : 0;
    std::vector<NotePlace> places;
    std::map<int32_t, size_t> cursors;
    std::string text;
    int32_t read = -1;
    for (const size_t i : by_number) {
        // An anchor past the last paragraph is pulled back to one that exists.
        const int32_t para = std::clamp(notes[i].anchor_para, 0, std::max(count - 1, 0));
        // The text is read again only when the paragraph changes from one note to the next.
        if (para != read) {
            text = read_paragraph(para);
            read = para;
        }
        const CharRuns* fmts = para < static_cast<int32_t>(char_fmts.size()) ? &char_fmts[static_cast<size_t>(para)] : nullptr;
        const auto raised = [&](int32_t b) {
            return fmts != nullptr && b >= 0 && static_cast<size_t>(b) < fmts->size() && (*fmts)[static_cast<size_t>(b)].baseline > 0;
        };
        const std::string& mark = notes[i].mark;
        // One cursor for each paragraph, starting at 0 and moved past each mark found there.
        size_t& cursor = cursors[para];
        int32_t offset = -1;
        // For raised "iii", note 1 finds "i" at 0 and moves the cursor to 1, so note 2 finds "ii"
        // at 1 and not at 0. An empty mark skips the loop.
        for (size_t at = mark.empty() ? std::string::npos : text.find(mark, cursor); at != std::string::npos;
             at = text.find(mark, at + 1)) {
            // Tests whether two half-open ranges overlap: a new mark of one byte at 5 rules out a
            // match of "12" at 4. Without an added note the callers pass 0, 0 and the length is 0,
            // so no match is ruled out.
            const bool on_added = para == added_para && at < static_cast<size_t>(added_offset) + added_len &&
                                  static_cast<size_t>(added_offset) < at + mark.size();
            bool up = true;
            // Every byte of the match must be raised, so the same digits in the running text are
            // passed over.
            for (size_t k = at; k < at + mark.size() && up; ++k) up = raised(static_cast<int32_t>(k));
            if (on_added || !up) continue;
            offset = static_cast<int32_t>(at);
            cursor = at + mark.size();
            break;
        }
        const bool found = offset >= 0;
        // The fallback place is marked as not found: erase_with_notes ignores such places, and
        // renumber_notes compares the text there before changing it.
        if (!found) offset = paint::reference_offset(text, mark, raised);
        places.push_back({i, para, offset, found});
    }
    if (added < notes.size()) places.push_back({added, added_para, added_offset, true});
    // The sort is stable, so places with the same offset stay in number order, with the added note
    // last.
    std::stable_sort(places.begin(), places.end(), [](const NotePlace& a, const NotePlace& b) {
        return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.offset < b.offset;
    });
    return places;
}

// Gives each note the number of its position in the document and swaps its mark in the text to
// match. Both callers run it inside their edit group, so the swaps belong to the insertion or
// deletion that caused them.
void TextEditor::renumber_notes(size_t added, int32_t added_para, int32_t added_offset) {
    const std::vector<NotePlace> places = note_places(added, added_para, added_offset);
    // Rewritten from the last mark back, so the offsets of those before stay as found.
    const bool tracking = track_changes;
    // A tracked deletion would leave the old mark in the text beside the new one, so tracking is
    // off during the swaps and gets its former value back at the end.
    track_changes = false;
    // Going backwards matters because marks change length: turning "9" into "10" shifts only what
    // follows it, and that has been dealt with already.
    for (size_t k = places.size(); k-- > 0;) {
        Note& note = notes[places[k].note];
        const auto number = static_cast<int32_t>(k + 1);
        // A note that has its number already is left alone. So is one whose mark is not the one
        // made from its number; it still takes up a position in the count.
        if (note.number == number || note.mark != note_mark_text(note.number)) continue;
        const std::string mark = note_mark_text(number);
        const int32_t p = places[k].paragraph, o = places[k].offset;
        // The text changes only if the old mark really stands at that offset; the note's number
        // and mark are updated either way.
        if (read_paragraph(p).compare(static_cast<size_t>(o), note.mark.size(), note.mark) == 0) {
            CharFmt fmt = char_fmt_at(p, o);  // the old mark's, raised
            fmt.baseline = 1;
            do_erase(p, o, static_cast<int32_t>(note.mark.size()));
            do_insert(p, o, mark.data(), static_cast<int32_t>(mark.size()), fmt);
        }
        note.number = number;
        note.mark = mark;
    }
    track_changes = tracking;
    // The counter is only raised here, so it does not drop when notes are erased.
    note_counter = std::max(note_counter, static_cast<int32_t>(notes.size()));
}

// Erases n bytes from o and widens the range to whole note marks, so no half mark stays behind.
// With the mark "12" at 7, erasing one byte at 8 erases 7 and 8. The notes hit go with their marks
// and the rest are renumbered; if no mark is hit, this is a plain erase.
void TextEditor::erase_with_notes(int32_t p, int32_t o, int32_t n) {
    int32_t first = o, last = o + n;
    std::vector<size_t> hit;
    // Marks are raised: the notes' places are looked for only when the range holds a raised
    // character of a paragraph with notes. A tracked deletion keeps the mark in the text's
    // record, and its note with it.
    const auto raised = [&] {
        sync_char_fmts();
        for (int32_t k = o; k < o + n; ++k)
            if (char_fmt_at(p, k).baseline > 0) return true;
        return false;
    };
    if (!track_changes && std::any_of(notes.begin(), notes.end(), [&](const Note& note) { return note.anchor_para == p; }) &&
        raised())
        for (const NotePlace& place : note_places(notes.size(), 0, 0)) {
            const auto length = static_cast<int32_t>(notes[place.note].mark.size());
            // Both ranges are half-open, so a mark that only touches the erased range at either
            // end is kept.
            if (!place.found || place.paragraph != p || place.offset >= o + n || place.offset + length <= o) continue;
            first = std::min(first, place.offset);
            last = std::max(last, place.offset + length);
            hit.push_back(place.note);
        }
    if (hit.empty()) {
        do_erase(p, o, n);
        return;
    }
    std::vector<Note> before = notes;
    begin_edit_group();
    // The text goes first, because renumber_notes reads the paragraphs again to find the marks
    // that remain.
    do_erase(p, first, last - first);
    std::sort(hit.begin(), hit.end());
    // The hits came in document order; sorted by index and removed from the highest down, the
    // remaining indexes stay valid. For 1 and 3, note 3 goes first.
    for (size_t k = hit.size(); k-- > 0;) notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(hit[k]));
    renumber_notes(notes.size(), 0, 0);
    record_notes_change(std::move(before));
    end_edit_group();
    app::default_log().info("erase: {} note(s) taken away with their marks on para {}", hit.size(), p);
}

}  // namespace kestova::writer
