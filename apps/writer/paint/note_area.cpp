// Footnote references found in the text, and the room a page's notes take from its body.
#include "note_area.hpp"

#include <algorithm>

#include "docx_structure.hpp"
#include "paint_state.hpp"

namespace kestova::writer {

// Keeps footnotes in step with the body text. First the references are collected and sorted by
// their place in the text; then, for a body line, due_note_lines wraps its notes and counts their
// lines, body_bottom gives the limit of the body with that many more, and take_notes assigns the
// notes to the current page and column. All share next_note_ref, which only moves forward, so
// paragraphs have to come in ascending order.
void TextEditor::PaintState::find_note_refs() {
    note_refs.clear();
    next_note_ref = 0;
    note_lines = 0;
    // With no pages note_refs stays empty, so the later steps find no notes and take no room.
    if (continuous) return;
    note_size = 9.5f * pt_px;
    note_ascent = 0.8f * note_size;
    float descent = 0.25f * note_size;
    kstv_canvas_font_metrics(canvas, note_size, &note_ascent, &descent);
    const auto& notes = editor.notes;
    int32_t read_para = -1;
    std::string text;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].endnote) continue;
        paint::NoteRef ref;
        ref.note = static_cast<int32_t>(i);
        ref.paragraph = notes[i].anchor_para;
        note_refs.push_back(ref);
    }
    // Grouping by paragraph first lets the loop below read each text once: anchors 5, 2, 5 become
    // 2, 5, 5 and need two reads.
    std::stable_sort(note_refs.begin(), note_refs.end(),
                     [](const paint::NoteRef& a, const paint::NoteRef& b) { return a.paragraph < b.paragraph; });
    for (paint::NoteRef& ref : note_refs) {
        if (ref.paragraph != read_para) {
            read_para = ref.paragraph;
            text = editor.read_paragraph(read_para);
        }
        const CharRuns* fmts = ref.paragraph >= 0 && ref.paragraph < static_cast<int32_t>(editor.char_fmts.size())
                                   ? &editor.char_fmts[static_cast<size_t>(ref.paragraph)]
                                   : nullptr;
        const auto raised = [&](int32_t b) {
            return fmts != nullptr && b >= 0 && static_cast<size_t>(b) < fmts->size() &&
                   (*fmts)[static_cast<size_t>(b)].baseline > 0;
        };
        ref.offset = paint::reference_offset(text, notes[static_cast<size_t>(ref.note)].mark, raised);
    }
    // Offsets are known only now. The loops that stop at the first reference past a line depend on
    // this order.
    std::stable_sort(note_refs.begin(), note_refs.end(), [](const paint::NoteRef& a, const paint::NoteRef& b) {
        return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.offset < b.offset;
    });
}

float TextEditor::PaintState::body_bottom(int32_t more) const {
    return page_top + page_h - top_margin - foot_extra - paint::note_room(note_lines + more, note_ascent);
}

// Does not move past notes of paragraph n and rebuilds their lines on each call, so the same line
// can be asked about again, for instance after a change of column. With `last`, offsets at or
// beyond line_end count too.
int32_t TextEditor::PaintState::due_note_lines(int32_t n, int32_t line_end, bool last) {
    while (next_note_ref < note_refs.size() && note_refs[next_note_ref].paragraph < n) ++next_note_ref;
    int32_t lines = 0;
    for (size_t r = next_note_ref; r < note_refs.size(); ++r) {
        paint::NoteRef& ref = note_refs[r];
        if (ref.paragraph != n || (!last && ref.offset >= line_end)) break;
        const Note& note = editor.notes[static_cast<size_t>(ref.note)];
        const std::string shown = note.mark + " " + docx_structure::breaks_as_lines(note.text);
        ref.lines.clear();
        for (const LineSpan& span : editor.wrap_text(canvas, shown, std::max(column_w, 40 * zs), note_size, 0, false)) {
            std::string piece = shown.substr(static_cast<size_t>(std::clamp<int32_t>(span.start, 0, static_cast<int32_t>(shown.size()))),
                                             static_cast<size_t>(std::max(span.length, 0)));
            std::erase_if(piece, [](char c) { return c == '\n' || c == '\r'; });
            ref.lines.push_back(std::move(piece));
        }
        // Even a note that wraps to nothing takes one line of room.
        if (ref.lines.empty()) ref.lines.emplace_back();
        lines += static_cast<int32_t>(ref.lines.size());
    }
    return lines;
}

// Needs due_note_lines called before with the same arguments, since ref.lines is filled there: a
// note wrapped to 3 lines raises note_lines from 2 to 5.
void TextEditor::PaintState::take_notes(int32_t n, int32_t line_end, bool last) {
    for (; next_note_ref < note_refs.size(); ++next_note_ref) {
        paint::NoteRef& ref = note_refs[next_note_ref];
        if (ref.paragraph != n || (!last && ref.offset >= line_end)) break;
        ref.page = page_index;
        ref.column = column;
        note_lines += static_cast<int32_t>(ref.lines.size());
    }
}

}  // namespace kestova::writer
