// The status line along the bottom of the window: remote status, words, characters, caret
// paragraph and column, and the current page. Characters and the column are counted in code
// points, not bytes. Word and character counts are kept per paragraph while the edit primitives
// report which paragraph changed, and counted again after any other change.
#include <algorithm>

#include "paint_helpers.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

void TextEditor::recount_all() {
    const int32_t count = doc != nullptr ? paragraph_count() : 0;
    para_counts_.assign(static_cast<size_t>(count), {});
    total_words_ = total_chars_ = 0;
    for (int32_t p = 0; p < count; ++p) {
        const std::string text = read_paragraph(p);
        ParaCount& c = para_counts_[static_cast<size_t>(p)];
        c.words = text_bytes::count_words(text);
        c.bytes = static_cast<int32_t>(text.size());
        c.chars = text_bytes::count_code_points(text);
        c.hash = paint::fnv1a(text);
        total_words_ += c.words;
        total_chars_ += c.chars;
    }
    counts_valid_ = true;
}

// Takes the paragraph's old share out of the totals before overwriting it: with 100 words in all
// and a paragraph going from 8 to 10, 100 - 8 + 10 = 102. Callers check the index first.
void TextEditor::recount_paragraph(int32_t p) {
    ParaCount& c = para_counts_[static_cast<size_t>(p)];
    total_words_ -= c.words;
    total_chars_ -= c.chars;
    const std::string text = read_paragraph(p);
    c.words = text_bytes::count_words(text);
    c.bytes = static_cast<int32_t>(text.size());
    c.chars = text_bytes::count_code_points(text);
    c.hash = paint::fnv1a(text);
    total_words_ += c.words;
    total_chars_ += c.chars;
}

// Answers from the kept record, so an unchanged paragraph is not hashed again. An index outside
// the list has no record and is hashed straight from read_paragraph.
uint64_t TextEditor::paragraph_hash(int32_t p) {
    if (!counts_valid_ || static_cast<int32_t>(para_counts_.size()) != paragraph_count()) recount_all();
    if (p < 0 || p >= static_cast<int32_t>(para_counts_.size())) return paint::fnv1a(read_paragraph(p));
    // A text changed behind the primitives' back shows at least in its size.
    if (para_counts_[static_cast<size_t>(p)].bytes != kstv_text_document_paragraph_size(doc, p)) recount_paragraph(p);
    return para_counts_[static_cast<size_t>(p)].hash;
}

// Above 0, paragraphs_added means a new entry after `paragraph`; below 0, that the entry after it
// is gone; 0, that only its text changed. What does not fit leaves the counts invalid, and the
// next reader recounts everything.
void TextEditor::counts_changed(int32_t paragraph, int32_t paragraphs_added) {
    if (!counts_valid_) return;
    const auto recount = [&](int32_t p) { recount_paragraph(p); };
    const auto size = static_cast<int32_t>(para_counts_.size());
    // A removal needs a following entry to drop: with 5 records, paragraph 4 has none.
    if (paragraph < 0 || paragraph >= size || (paragraphs_added < 0 && paragraph + 1 >= size)) {
        counts_valid_ = false;
        return;
    }
    if (paragraphs_added > 0) {
        para_counts_.insert(para_counts_.begin() + paragraph + 1, ParaCount{});
        // The blank entry is counted too, or the text split off into it would be missing from the
        // totals.
        recount(paragraph + 1);
    } else if (paragraphs_added < 0) {
        // The share must leave the totals before the erase, which discards the only record of it.
        total_words_ -= para_counts_[static_cast<size_t>(paragraph) + 1].words;
        total_chars_ -= para_counts_[static_cast<size_t>(paragraph) + 1].chars;
        para_counts_.erase(para_counts_.begin() + paragraph + 1);
    }
    recount(paragraph);
    // At most one entry was added or dropped above, so an edit of several paragraphs shows here as
    // a mismatch.
    if (static_cast<int32_t>(para_counts_.size()) != paragraph_count()) counts_valid_ = false;
}

std::string TextEditor::status_text(float doc_top, float page_gap, const std::vector<PageMark>& pages) {
    if (!counts_valid_ || static_cast<int32_t>(para_counts_.size()) != paragraph_count()) recount_all();
    int32_t current = 1;
    // The last mark that passes wins, so marks must come in page order. The gap above a page
    // already counts as that page: with doc_top 100 and a gap of 18, a page top at 117 passes, as
    // 99 <= 100.
    for (const PageMark& mark : pages)
        if (doc_top >= mark.top - page_gap) current = mark.index + 1;
    const int32_t page_count = pages.empty() ? 1 : static_cast<int32_t>(pages.size());
    int32_t p = 0, o = 0;
    caret(&p, &o);
    const std::string caret_text = read_paragraph(p);
    // The offset is in bytes and is clamped because substr throws past the end. In "añb" a caret
    // at byte 3 has two code points before it, so column 3 is shown.
    const size_t before = std::min(static_cast<size_t>(std::max(o, 0)), caret_text.size());
    const int32_t col = text_bytes::count_code_points(std::string_view(caret_text).substr(0, before));
    std::string text = remote_status.empty() ? "" : remote_status + "   ";
    if (!save_status.empty()) text += save_status + "   ";
    text += fill_ui_text(ui_text(is_spanish(), "status.counts"),
                         {{"words", std::to_string(total_words_)},
                          {"characters", std::to_string(total_chars_)},
                          {"paragraph", std::to_string(p + 1)},
                          {"paragraphs", std::to_string(paragraph_count())},
                          {"col", std::to_string(col + 1)},
                          {"page", std::to_string(std::min(page_count, current))},
                          {"pages", std::to_string(page_count)}});
    return text;
}

// Turns the page tops into window positions, to be compared with doc_area_top; without print
// layout the list stays empty and reads as page 1 of 1.
std::string TextEditor::status_text() {
    std::vector<PageMark> pages;
    if (print_layout && !draft_view)
        for (size_t i = 0; i < page_tops.size(); ++i)
            pages.push_back({page_tops[i] - scroll_y + doc_area_top, static_cast<int32_t>(i)});
    return status_text(doc_area_top, 18 * ui_scale, pages);
}

void TextEditor::paint_status_line(kstv_canvas* canvas, float x, float y, float width, float height, float s,
                                   float doc_top, float page_gap, const std::vector<PageMark>& pages) {
    const float status_h = 24 * s;
    const float size = 11 * s * 96 / 72;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
    kstv_canvas_fill_rect(canvas, x, y + height - status_h, width, status_h, 0xff0e4a8c);
    const std::string text = status_text(doc_top, page_gap, pages);
    // Centres the text in the bar: with status_h 24, ascent 12 and descent 4 the baseline lies 16
    // below the bar's top, leaving 4 above and 4 below.
    kstv_canvas_draw_text(canvas, text.c_str(), static_cast<int32_t>(text.size()), x + 12 * s,
                          y + height - status_h + (ascent + status_h - descent) / 2, size, 0xffffffff);
}

}  // namespace kestova::writer
