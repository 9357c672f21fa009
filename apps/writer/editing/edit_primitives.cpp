// The four edit primitives and delete_selection: every text change of the editor's commands goes
// through them. Each edits the text document and, when the document accepts the edit, moves the
// character formats, paragraph formats, outline levels and paragraph anchors with the text,
// records tracked changes and keeps one edit effect for undo and redo.
#include <algorithm>

#include "text_editor.hpp"
#include "tracked_offsets.hpp"
#include "utc_time.hpp"

namespace kestova::writer {

// A formatting command's pending step is settled before the text changes under it.
void TextEditor::common_steps(bool clears_hits) {
    seal_pending_format();
    last_change_was_format = false;
    if (clears_hits) find_hits.clear();
    sync_char_fmts();
}

// A record without a place of its own: an insertion joins the newest when that is an insertion
// of the same paragraph (its text goes on after it), deletions stand alone.
void TextEditor::track_change(int32_t paragraph, const std::string& text, bool inserted) {
    if (text.empty()) return;
    if (inserted && !tracked_changes.empty() && tracked_changes.back().inserted &&
        tracked_changes.back().paragraph == paragraph) {
        tracked_changes.back().text += text;
        return;
    }
    track_change_at(paragraph, 0, text, inserted);
}

// A change joins the newest record when it carries it on: typing at the end (or the start) of
// an insertion, Backspace before a deletion's place, Delete at it. The records are at their
// places after the edit; `before` is where the newest record stood before it.
void TextEditor::track_change_at(int32_t paragraph, int32_t offset, const std::string& text, bool inserted,
                                 int32_t before) {
    if (text.empty()) return;
    const auto n = static_cast<int32_t>(text.size());
    if (!tracked_changes.empty()) {
        TrackedChange& last = tracked_changes.back();
        if (last.paragraph == paragraph && last.inserted == inserted && inserted) {
            if (offset == last.offset + static_cast<int32_t>(last.text.size())) {
                last.text += text;
                return;
            }
            if (offset + n == last.offset) {
                last.offset = offset;
                last.text.insert(0, text);
                return;
            }
        } else if (last.paragraph == paragraph && !last.inserted && !inserted) {
            if (before == offset + n) {  // Backspace: the deleted bytes stood just before it
                last.offset = offset;
                last.text.insert(0, text);
                return;
            }
            if (before == offset) {  // Delete: just after it
                last.text += text;
                return;
            }
        }
    }
    TrackedChange change{paragraph, text, inserted, offset, change_author(), utc_now()};
    // Every record stays: one dropped would accept its change unseen, a file's as well as ours.
    tracked_changes.push_back(std::move(change));
}

void TextEditor::do_insert(int32_t paragraph, int32_t offset, const char* text, int32_t len) {
    common_steps(true);
    CharFmt fmt = char_fmt_at(paragraph, offset - 1);
    if (fmt.font_family.empty() && !default_font_family.empty()) fmt.font_family = default_font_family;
    do_insert(paragraph, offset, text, len, fmt);
}

void TextEditor::do_insert(int32_t paragraph, int32_t offset, const char* text, int32_t len, const CharFmt& fmt) {
    common_steps(true);
    if (kstv_text_document_insert(doc, paragraph, offset, text, len, nullptr) != KSTV_OK) return;
    const bool tracking = track_changes && !tracking_suspended && len > 0 && text != nullptr;
    EditEffect effect;
    effect.kind = EditEffect::insert;
    effect.paragraph = paragraph;
    effect.offset = offset;
    effect.fmts = CharRuns(static_cast<size_t>(len), fmt);
    if (tracking) effect.tracked_before = std::make_shared<const std::vector<TrackedChange>>(tracked_changes);
    apply_effect(effect);
    if (tracking) {
        // Text typed inside an insertion already grew it.
        const bool inside = std::any_of(tracked_changes.begin(), tracked_changes.end(), [&](const TrackedChange& c) {
            return c.inserted && c.paragraph == paragraph && c.offset < offset &&
                   offset + len < c.offset + static_cast<int32_t>(c.text.size());
        });
        if (!inside) track_change_at(paragraph, offset, std::string(text, static_cast<size_t>(len)), true);
        effect.tracked_after = std::make_shared<const std::vector<TrackedChange>>(tracked_changes);
    }
    effects_.record(std::move(effect));
    counts_changed(paragraph, 0);
}

void TextEditor::do_erase(int32_t paragraph, int32_t offset, int32_t len) {
    common_steps(true);
    const bool tracking = track_changes && !tracking_suspended && len > 0;
    std::string deleted;
    int32_t before = -1;
    std::shared_ptr<const std::vector<TrackedChange>> tracked_before;
    if (tracking) {
        const std::string text = read_paragraph(paragraph);
        const size_t s = std::min(text.size(), static_cast<size_t>(std::max(offset, 0)));
        const std::string erased = text.substr(s, std::min(text.size() - s, static_cast<size_t>(len)));
        // Erasing text that is itself a tracked insertion only takes the insertion back.
        deleted = tracked::outside_insertions(tracked_changes, paragraph, static_cast<int32_t>(s), erased);
        if (!tracked_changes.empty()) before = tracked_changes.back().offset;
        tracked_before = std::make_shared<const std::vector<TrackedChange>>(tracked_changes);
    }
    if (kstv_text_document_erase(doc, paragraph, offset, len, nullptr) != KSTV_OK) return;
    EditEffect effect;
    effect.kind = EditEffect::erase;
    effect.paragraph = paragraph;
    effect.offset = offset;
    effect.length = len;
    effect.tracked_before = std::move(tracked_before);
    apply_effect(effect);
    if (tracking) {
        track_change_at(paragraph, std::max(offset, 0), deleted, false, before);
        effect.tracked_after = std::make_shared<const std::vector<TrackedChange>>(tracked_changes);
    }
    effects_.record(std::move(effect));
    counts_changed(paragraph, 0);
}

void TextEditor::do_split(int32_t paragraph, int32_t offset) {
    common_steps(false);
    sync_para_fmts();
    const int32_t length = paragraph_length(paragraph);
    if (kstv_text_document_split_paragraph(doc, paragraph, offset, nullptr) != KSTV_OK) return;
    // The new paragraph carries on the split one's format, except after a split at the very end,
    // which starts a plain paragraph (as the document generators expect after a heading).
    EditEffect effect;
    effect.kind = EditEffect::split;
    effect.paragraph = paragraph;
    effect.offset = offset;
    const bool at_end = offset >= length;
    effect.at_end = at_end;
    if (!at_end && paragraph < static_cast<int32_t>(para_fmts.size())) {
        effect.para_fmt = para_fmts[static_cast<size_t>(paragraph)];
        effect.para_fmt.restart_numbering = false;  // the list goes on in the second half
    }
    if (!at_end && paragraph < static_cast<int32_t>(outline_levels.size()))
        effect.outline_value = outline_levels[static_cast<size_t>(paragraph)];
    apply_effect(effect);
    effects_.record(std::move(effect));
    counts_changed(paragraph, 1);
}

void TextEditor::do_merge(int32_t paragraph) {
    common_steps(false);
    sync_para_fmts();
    const int32_t length = paragraph_length(paragraph);
    if (kstv_text_document_merge_paragraphs(doc, paragraph, nullptr) != KSTV_OK) return;
    EditEffect effect;
    effect.kind = EditEffect::merge;
    effect.paragraph = paragraph;
    effect.offset = length;
    apply_effect(effect);
    effects_.record(std::move(effect));
    counts_changed(paragraph, -1);
}

void TextEditor::delete_selection() {
    if (!has_selection()) return;
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    selection_bounds(&sp, &so, &ep, &eo);
    begin_edit_group();  // one undo step for the whole selection
    if (sp == ep) {
        do_erase(sp, so, eo - so);
    } else {
        const int32_t first_length = paragraph_length(sp);
        do_erase(ep, 0, eo);
        for (int32_t i = ep - 1; i > sp; --i) {
            const int32_t n = paragraph_length(i);
            if (n > 0) do_erase(i, 0, n);
        }
        do_erase(sp, so, first_length - so);
        for (int32_t i = 0; i < ep - sp; ++i) do_merge(sp);
    }
    end_edit_group();
    kstv_text_document_set_caret(doc, sp, so);
    anchor_para = -1;
}

void TextEditor::insert_text(const std::string& utf8) {
    if (doc == nullptr) return;
    begin_edit_group();
    size_t start = 0;
    while (start <= utf8.size()) {
        const size_t end = std::min(utf8.find('\n', start), utf8.size());
        int32_t p = 0, o = 0;
        caret(&p, &o);
        if (end > start) do_insert(p, o, utf8.data() + start, static_cast<int32_t>(end - start));
        if (end == utf8.size()) break;
        caret(&p, &o);
        do_split(p, o);
        start = end + 1;
    }
    end_edit_group();
    anchor_para = -1;
    repaint();
}

}  // namespace kestova::writer
