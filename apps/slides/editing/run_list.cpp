// A text box's text across its runs: inserting joins the run that ends at the offset, erasing
// drops the runs it empties, and the box text is always the runs joined.
#include <algorithm>

#include "presentation.hpp"

namespace kestova::slides {

// Does nothing without runs, because then text is the only copy of the content.
void TextBox::sync_text_from_runs() {
    if (runs.empty()) return;
    std::string joined;
    size_t size = 0;
    for (const TextRun& r : runs) size += r.text.size();
    joined.reserve(size);
    for (const TextRun& r : runs) joined += r.text;
    text = std::move(joined);
}

namespace {

// Counts in the half-open range from first to end; both must lie within the text.
size_t line_feeds(const std::string& text, size_t first, size_t end) {
    return static_cast<size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(first),
                                          text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// New lines split the paragraph they are typed in: each copy keeps its list and level, as Enter
// does in a list.
void split_paragraphs(TextBox& box, uint64_t at, const std::string& inserted) {
    const size_t added = static_cast<size_t>(std::count(inserted.begin(), inserted.end(), '\n'));
    if (box.paragraphs.empty() || added == 0) return;
    const size_t line = line_feeds(box.text, 0, static_cast<size_t>(at));
    const Paragraph p = box.paragraph(line);
    // The list may be shorter than the text has lines. A line without an entry follows the box's
    // settings, and so do the lines split from it.
    if (line >= box.paragraphs.size()) return;
    box.paragraphs.insert(box.paragraphs.begin() + static_cast<std::ptrdiff_t>(line) + 1, added, p);
}

// Erased line feeds join their lines: the first line's paragraph stays.
void join_paragraphs(TextBox& box, uint64_t start, uint64_t end) {
    if (box.paragraphs.empty()) return;
    const size_t line = line_feeds(box.text, 0, static_cast<size_t>(start));
    const size_t removed = line_feeds(box.text, static_cast<size_t>(start), static_cast<size_t>(end));
    if (removed == 0 || line + 1 >= box.paragraphs.size()) return;
    const auto first = box.paragraphs.begin() + static_cast<std::ptrdiff_t>(line) + 1;
    // Capped at the entries that exist behind the first line, since the list may end before the
    // erased lines do.
    box.paragraphs.erase(first, first + static_cast<std::ptrdiff_t>(std::min(removed, box.paragraphs.size() - line - 1)));
}

}  // namespace

// A line without an entry gets one made from the box's list style and its level, clamped to 0 to
// 8. The result is a copy; changes go back through set_paragraph.
Paragraph TextBox::paragraph(size_t line) const {
    if (line < paragraphs.size()) return paragraphs[line];
    Paragraph p;
    p.list_style = list_style;
    p.level = std::clamp(indent_level, 0, 8);
    return p;
}

// Values from 0 to 3 are the paragraph's own; anything else, -1 included, defers to the box.
int32_t TextBox::line_align(size_t line) const {
    const int32_t own = line < paragraphs.size() ? paragraphs[line].align : -1;
    return own >= 0 && own <= 3 ? own : align;
}

// A negative value defers to the box, while 0 is a real setting of no space. The result is never
// below 0.
float TextBox::line_space_before(size_t line) const {
    const float own = line < paragraphs.size() ? paragraphs[line].space_before : -1;
    return std::max(own >= 0 ? own : space_before, 0.0f);
}

float TextBox::line_space_after(size_t line) const {
    const float own = line < paragraphs.size() ? paragraphs[line].space_after : -1;
    return std::max(own >= 0 ? own : space_after, 0.0f);
}

// The first setting found wins: the paragraph's points, its spacing, then the box's values. A
// paragraph spacing of 1.5 gives {0, 1.5} even if the box has points set, so the box's points
// cannot override it.
TextBox::LineRule TextBox::line_rule(size_t line) const {
    const Paragraph* p = line < paragraphs.size() ? &paragraphs[line] : nullptr;
    if (p != nullptr && p->line_points > 0) return {p->line_points, 1};
    if (p != nullptr && p->line_spacing > 0) return {0, p->line_spacing};
    return {line_points > 0 ? line_points : 0, line_spacing > 0 ? line_spacing : 1};
}

// Writes the values that defer to the box: 0 for the line rule but -1 for the spaces, where 0
// would be a setting.
void TextBox::clear_paragraph_spacing(bool rule, bool before, bool after) {
    for (Paragraph& p : paragraphs) {
        if (rule) p.line_points = p.line_spacing = 0;
        if (before) p.space_before = -1;
        if (after) p.space_after = -1;
    }
}

// The paragraphs' own values are reset, or line_align would still prefer them to the new one.
void TextBox::set_align(int32_t value) {
    align = value;
    for (Paragraph& p : paragraphs) p.align = -1;
}

// Entries missing before this line are filled from the box's settings, so the list has no gaps and
// can be indexed by line.
void TextBox::set_paragraph(size_t line, const Paragraph& p) {
    while (paragraphs.size() <= line) paragraphs.push_back(paragraph(paragraphs.size()));
    paragraphs[line] = p;
}

// Empty text counts as one line, and a line feed at the end opens one more.
size_t TextBox::line_count() const { return line_feeds(text, 0, text.size()) + 1; }

// Offsets are bytes and are capped at the text's length. The paragraphs are split first because
// that step counts lines in the old text.
uint64_t TextBox::insert_text(uint64_t at, const std::string& inserted) {
    at = std::min<uint64_t>(at, text.size());
    split_paragraphs(*this, at, inserted);
    if (runs.empty()) {
        text.insert(static_cast<size_t>(at), inserted);
        return at + inserted.size();
    }
    // One walk finds the run and sums the lengths: the joined text then changes the same way and
    // is rebuilt only when it had drifted from the runs.
    uint64_t start = 0, target_start = 0;
    TextRun* target = nullptr;
    for (TextRun& r : runs) {
        const uint64_t end = start + r.text.size();
        // The first run that ends at or behind the offset wins, so text typed at a boundary takes
        // the format before it: "ab" and "cd" with "X" at 2 become "abX" and "cd".
        if (target == nullptr && end >= at) {
            target = &r;
            target_start = start;
        }
        start = end;
    }
    // start now holds the sum of the run lengths. Only the lengths are compared, which avoids
    // joining the runs for each insertion.
    const bool in_step = start == text.size();
    if (target == nullptr) {  // the text was longer than the runs: append to the last
        target = &runs.back();
        target_start = start - target->text.size();
    }
    target->text.insert(static_cast<size_t>(std::min(at - target_start, uint64_t{target->text.size()})), inserted);
    if (in_step) text.insert(static_cast<size_t>(at), inserted);
    else sync_text_from_runs();
    return at + inserted.size();
}

// Erases the half-open range, capped to the text, and returns where the caret belongs. The
// paragraphs are joined first because the line feeds must still be there to count.
uint64_t TextBox::erase_text(uint64_t start, uint64_t end) {
    end = std::min<uint64_t>(end, text.size());
    start = std::min<uint64_t>(start, text.size());
    if (start >= end) return start;
    join_paragraphs(*this, start, end);
    if (runs.empty()) {
        text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        return start;
    }
    std::vector<TextRun> kept;
    kept.reserve(runs.size());
    uint64_t b = 0;
    for (TextRun& r : runs) {
        const uint64_t c = b + r.text.size();
        if (c <= start || b >= end) {
            kept.push_back(std::move(r));
        } else {
            // The range is cut to this run and made relative to its start. Erasing 2 to 4 from
            // "abc" and "def" takes "c" from the first and "d" from the second.
            const uint64_t cut_from = std::max(start, b) - b, cut_to = std::min(end, c) - b;
            r.text.erase(static_cast<size_t>(cut_from), static_cast<size_t>(cut_to - cut_from));
            if (!r.text.empty()) kept.push_back(std::move(r));
        }
        b = c;
    }
    runs = std::move(kept);
    // sync_text_from_runs ignores an empty list, so the old text would stay if it were not cleared
    // here.
    if (runs.empty()) text.clear();
    else sync_text_from_runs();
    return start;
}

// Deals a changed text out to the runs by their old lengths. Runs of 2 and 3 bytes over "abcdefg"
// become "ab" and "cdefg": the last one takes the surplus. If the text is shorter, the later runs
// end up short or empty but stay in the list.
void TextBox::recut_runs() {
    size_t at = 0;
    for (TextRun& r : runs) {
        const size_t n = std::min(r.text.size(), text.size() - std::min(at, text.size()));
        r.text = text.substr(std::min(at, text.size()), n);
        at += n;
    }
    if (!runs.empty() && at < text.size()) runs.back().text += text.substr(at);
    sync_text_from_runs();
}

}  // namespace kestova::slides
