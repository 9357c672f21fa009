// The footnotes at the foot of a page. Each note goes on the page and in the text column where
// the line holding its reference mark is laid out; the body's lines of that column end above the
// room the column's notes take (a separator and their lines, wrapped at the column's width), so
// a line that would reach into it moves to the next column or page, and its notes with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::writer::paint {

struct NoteRef {
    int32_t note = 0;       // index into the editor's notes
    int32_t paragraph = 0;
    int32_t offset = 0;     // of its reference mark in the paragraph's text (0 when it has none)
    int32_t page = -1;      // the page its reference was laid out on; -1: on none
    int32_t column = 0;     // and the text column
    std::vector<std::string> lines;  // "mark text", wrapped at that page's text width
};

// The room `lines` note lines take above the bottom margin: the lines 1.4 ascents apart, the
// separator above them and a gap between it and the body; 0 without lines.
inline float note_room(int32_t lines, float ascent) {
    return lines > 0 ? (1.4f * static_cast<float>(lines) + 1.6f) * ascent : 0.0f;
}

// Where the first of `lines` note lines has its top on a page whose text ends at `bottom`.
inline float note_lines_top(int32_t lines, float bottom, float ascent) {
    return bottom - (1.4f * static_cast<float>(lines) + 0.6f) * ascent;
}

// The byte offset of `mark` in a paragraph: where it stands as a superscript run of its own,
// else as a superscript piece, else as plain text; 0 when the text does not hold it.
// `superscript(offset)` says whether a byte is raised.
template <typename Raised>
int32_t reference_offset(const std::string& text, const std::string& mark, Raised superscript) {
    if (mark.empty()) return 0;
    int32_t raised = -1, plain = -1;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const auto from = static_cast<int32_t>(at), to = static_cast<int32_t>(at + mark.size());
        bool up = true;
        for (int32_t b = from; b < to && up; ++b) up = superscript(b);
        if (!up) {
            if (plain < 0) plain = from;
            continue;
        }
        const bool alone = (from == 0 || !superscript(from - 1)) &&
                           (to >= static_cast<int32_t>(text.size()) || !superscript(to));
        if (alone) return from;
        if (raised < 0) raised = from;
    }
    return raised >= 0 ? raised : plain >= 0 ? plain : 0;
}

}  // namespace kestova::writer::paint
