// The caret, the selection anchor and the selection's text.
#include <algorithm>

#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

// Reads in two calls: the first passes no buffer and learns the size, the second fills the text. A
// failed read and an empty paragraph both give an empty string, so callers cannot tell them apart.
std::string TextEditor::read_paragraph(const kstv_text_document* document, int32_t index) {
    size_t size = 0;
    if (kstv_text_document_paragraph_read(document, index, nullptr, &size, nullptr) != KSTV_OK || size == 0) return {};
    std::string text(size, '\0');
    if (kstv_text_document_paragraph_read(document, index, text.data(), &size, nullptr) != KSTV_OK) return {};
    // The second call may report a smaller size; the minimum trims the text to it and never grows
    // the buffer.
    text.resize(std::min(size, text.size()));
    return text;
}

int32_t TextEditor::paragraph_count() const { return kstv_text_document_paragraph_count(doc); }

int32_t TextEditor::paragraph_length(int32_t paragraph) const {
    // A negative answer becomes 0, so the result can be used directly as a caret offset.
    return std::max(kstv_text_document_paragraph_size(doc, paragraph), 0);
}

void TextEditor::caret(int32_t* paragraph, int32_t* offset) const {
    kstv_text_document_get_caret(doc, paragraph, offset);
}

void TextEditor::set_caret(int32_t paragraph, int32_t offset) { kstv_text_document_set_caret(doc, paragraph, offset); }

// An anchor paragraph of -1 means no selection. An anchor equal to the caret selects nothing
// either.
bool TextEditor::has_selection() const {
    if (anchor_para == -1) return false;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    return anchor_para != p || anchor_offset != o;
}

// Puts the anchor and the caret in document order. The outputs are written only when the answer is
// true.
bool TextEditor::selection_bounds(int32_t* start_para, int32_t* start_offset, int32_t* end_para,
                                  int32_t* end_offset) const {
    if (!has_selection()) return false;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    // With the anchor at paragraph 2, offset 5 and the caret at paragraph 1, offset 9, this is
    // false, so the caret becomes the start and the anchor the end.
    const bool anchor_first = anchor_para < p || (anchor_para == p && anchor_offset <= o);
    *start_para = anchor_first ? anchor_para : p;
    *start_offset = anchor_first ? anchor_offset : o;
    *end_para = anchor_first ? p : anchor_para;
    *end_offset = anchor_first ? o : anchor_offset;
    return true;
}

// The selection stays empty until the caret moves away from this point.
void TextEditor::set_anchor() { caret(&anchor_para, &anchor_offset); }

void TextEditor::select_all() {
    if (doc == nullptr) return;
    set_caret(0, 0);
    anchor_para = 0;
    anchor_offset = 0;
    const int32_t last = paragraph_count() - 1;
    // The caret ends up at the end of the text with the anchor at its start. With one empty
    // paragraph the two coincide and nothing is selected.
    set_caret(last, paragraph_length(last));
    repaint();
}

std::string TextEditor::selection_text() const {
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    if (!selection_bounds(&sp, &so, &ep, &eo)) return {};
    std::string out;
    // Only the first and last paragraphs are cut. From offset 1 of "abc" to offset 1 of a
    // following "de", the result is "bc", a line feed and "d".
    for (int32_t p = sp; p <= ep; ++p) {
        const std::string text = read_paragraph(p);
        // Offsets are clamped to the text actually read, so a stale anchor cannot index past its
        // end.
        const size_t from = p == sp ? std::min(text.size(), static_cast<size_t>(std::max(so, 0))) : 0;
        const size_t to = p == ep ? std::min(text.size(), static_cast<size_t>(std::max(eo, 0))) : text.size();
        if (to > from) out.append(text, from, to - from);
        if (p < ep) out += '\n';
    }
    return out;
}

// Characters first (a step across a paragraph boundary ends that part of the move), then whole
// paragraphs with the offset kept, clamped and moved back onto a character start.
void TextEditor::move_caret(int32_t paragraphs, int32_t characters) {
    if (doc == nullptr) return;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    const int32_t count = paragraph_count();
    // One read serves all the character steps, because a step that changes paragraph leaves the
    // loop before the old text could be used again.
    std::string text = read_paragraph(p);
    // The most negative count has no magnitude of its own and moves nothing.
    const int32_t steps = characters == INT32_MIN ? 0 : std::abs(characters);
    for (int32_t step = 0; step < steps; ++step) {
        if (characters < 0) {
            if (o > 0) {
                o = static_cast<int32_t>(text_bytes::previous_char_start(text, static_cast<size_t>(o)));
            } else {
                if (p > 0) {
                    --p;
                    o = paragraph_length(p);
                }
                break;
            }
        } else {
            if (o < static_cast<int32_t>(text.size())) {
                o += static_cast<int32_t>(text_bytes::char_length_at(text, static_cast<size_t>(o)));
            } else {
                if (p + 1 < count) {
                    ++p;
                    o = 0;
                }
                break;
            }
        }
    }
    if (paragraphs != 0) {
        // Widened to 64 bits so that a huge paragraph count cannot overflow. A target outside the
        // document skips this part but keeps the character move.
        const int64_t target = static_cast<int64_t>(p) + paragraphs;
        if (target >= 0 && target < count) {
            p = static_cast<int32_t>(target);
            // The offset must be fitted to the new paragraph's text: offset 2 in "aé" falls inside
            // the "é" and moves back to 1.
            text = read_paragraph(p);
            o = static_cast<int32_t>(
                text_bytes::char_start_at_or_before(text, std::min(static_cast<size_t>(std::max(o, 0)), text.size())));
        }
    }
    set_caret(p, o);
}

}  // namespace kestova::writer
