/*
 * Keeps the undo steps and carries each edit over to what hangs on the text: character and
 * paragraph formats, outline levels, anchors, bookmarks and tracked changes. EditEffectHistory
 * files effects into steps and moves steps between undo and redo, but leaves the editor alone. The
 * editor's apply_effect and revert_effect do the work, and what the first stores in an effect is
 * what the second needs. For inserted or restored text the document must be changed before they
 * run, as they read it back from there.
 */
#include "edit_effects.hpp"

#include <algorithm>
#include <utility>

#include "text_editor.hpp"
#include "bookmark_places.hpp"
#include "tracked_offsets.hpp"

namespace kestova::writer {

// An estimate of the memory one effect holds, for the history's bound. Capacities are counted and
// not sizes, because a vector or string keeps the whole block it reserved.
size_t EditEffect::bytes() const {
    size_t total = sizeof(EditEffect) + fmts.heap_bytes() + moved.capacity() * sizeof(AnchorRef) +
                   bookmark_ends.capacity() * sizeof(bookmark_places::BookmarkEnd);
    if (rewrite) total += sizeof(FormatRewrite) + rewrite->before.bytes() + rewrite->after.bytes();
    if (table_change) {
        total += sizeof(TableChange) + table_change->indices.capacity() * sizeof(int32_t);
        for (const auto* list : {&table_change->before, &table_change->after})
            for (const records::Table& t : *list) {
                total += sizeof(records::Table) + t.col_widths.capacity() * sizeof(float) +
                         t.row_heights.capacity() * sizeof(float) +
                         (t.col_spans.capacity() + t.row_spans.capacity()) * sizeof(int32_t);
                for (const std::string& s : t.cells) total += sizeof(std::string) + s.capacity();
                for (const std::string& s : t.formulas) total += sizeof(std::string) + s.capacity();
            }
    }
    if (note_change)
        for (const auto* list : {&note_change->before, &note_change->after})
            for (const records::Note& n : *list) total += sizeof(records::Note) + n.mark.capacity() + n.text.capacity();
    return total;
}

void EditEffectHistory::add(EditEffect effect, bool text) {
    // Measured before the effect is moved into its step, since the move can leave its vectors
    // empty.
    const size_t bytes = effect.bytes();
    // Inside a group the effect joins the newest step, so the group is undone as one. redo_ needs
    // no clearing here, as the group's first effect has done that.
    if (group_depth_ > 0 && group_has_step_ && !undo_.empty()) {
        Step& step = undo_.back();
        step.effects.push_back(std::move(effect));
        step.text = step.text || text;
        step.bytes += bytes;
        bytes_ += bytes;
        trim();
        return;
    }
    // bytes_ counts the redo steps too, since undo and redo move steps without changing it; their
    // share must go before they are dropped.
    for (const Step& step : redo_) bytes_ -= step.bytes;
    redo_.clear();
    undo_.push_back(Step{});
    Step& step = undo_.back();
    step.effects.push_back(std::move(effect));
    step.text = text;
    step.bytes = bytes;
    bytes_ += bytes;
    if (group_depth_ > 0) group_has_step_ = true;
    trim();
}

// The oldest steps go beyond 200 or the byte bound; the newest step stays whatever its size.
void EditEffectHistory::trim() {
    while (undo_.size() > kLimit || (bytes() > max_bytes_ && undo_.size() > 1)) {
        bytes_ -= undo_.front().bytes;
        undo_.pop_front();
    }
}

void EditEffectHistory::end_group() {
    // Only the end of the outermost group closes the step, and an end without a begin is ignored.
    if (group_depth_ > 0 && --group_depth_ == 0) group_has_step_ = false;
}

// Only moves the newest step over to redo_; the caller has to revert its effects. The pointer is
// into redo_ and is good only until the history changes again.
EditEffectHistory::Step* EditEffectHistory::undo() {
    close_group();
    if (undo_.empty()) return nullptr;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return &redo_.back();
}

EditEffectHistory::Step* EditEffectHistory::redo() {
    close_group();
    if (redo_.empty()) return nullptr;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return &undo_.back();
}

// Counts steps, not effects: a group with three erasures adds one.
std::size_t EditEffectHistory::undo_steps_of(EditEffect::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(undo_.begin(), undo_.end(), [&](const Step& step) {
        return std::any_of(step.effects.begin(), step.effects.end(), [&](const EditEffect& e) { return e.kind == kind; });
    }));
}

void EditEffectHistory::clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
    // Encoded formats in the steps are decoded through this table, so it may be emptied only when
    // no step is left.
    formats.clear();
    close_group();
}

// ---- the effects on the editor ----

namespace {

// The anchor field of entry `index` of a list of the editor; null when there is no such entry.
int32_t* anchor_of(TextEditor& e, uint8_t list, int32_t index) {
    const auto at = [&](auto& v, auto field) -> int32_t* {
        return index >= 0 && index < static_cast<int32_t>(v.size()) ? &(v[static_cast<size_t>(index)].*field) : nullptr;
    };
    switch (list) {
        case AnchorRef::image: return at(e.images, &records::ImageObject::anchor_para);
        case AnchorRef::note: return at(e.notes, &records::Note::anchor_para);
        case AnchorRef::comment: return at(e.comments, &records::Comment::anchor_para);
        case AnchorRef::table: return at(e.tables, &records::Table::anchor_para);
        case AnchorRef::chart: return at(e.charts, &records::ChartObject::anchor_para);
        // Sections, and also any list number without a case of its own: a new kind of anchor needs
        // a case here and a row in for_each_anchor.
        default: return at(e.page_sections, &records::PageSection::paragraph);
    }
}

template <typename Fn>
void for_each_anchor(TextEditor& e, Fn fn) {
    // The sizes are taken before the walk, so fn may change an anchor but must not add or remove
    // entries; a shrunken list would give a null pointer here.
    const std::pair<uint8_t, size_t> lists[] = {{AnchorRef::image, e.images.size()},
                                                {AnchorRef::note, e.notes.size()},
                                                {AnchorRef::comment, e.comments.size()},
                                                {AnchorRef::section, e.page_sections.size()},
                                                {AnchorRef::table, e.tables.size()},
                                                {AnchorRef::chart, e.charts.size()}};
    for (const auto& [list, size] : lists)
        for (size_t i = 0; i < size; ++i) fn(list, static_cast<int32_t>(i), *anchor_of(e, list, static_cast<int32_t>(i)));
}

// The formats from `offset` on become a new paragraph's row after `p`.
void split_row(std::vector<CharRuns>& fmts, int32_t p, int32_t offset) {
    if (p < 0 || p >= static_cast<int32_t>(fmts.size())) return;
    CharRuns tail = fmts[static_cast<size_t>(p)].split_off(static_cast<size_t>(std::max(offset, 0)));
    fmts.insert(fmts.begin() + p + 1, std::move(tail));
}

// The row after `p` appended to p's.
void join_rows(std::vector<CharRuns>& fmts, int32_t p) {
    if (p < 0 || p + 1 >= static_cast<int32_t>(fmts.size())) return;
    fmts[static_cast<size_t>(p)].append(fmts[static_cast<size_t>(p) + 1]);
    fmts.erase(fmts.begin() + p + 1);
}

// Inserts the formats at `offset` of paragraph p's row.
void insert_fmts(std::vector<CharRuns>& fmts, int32_t p, int32_t offset, const CharRuns& added) {
    if (p < 0 || p >= static_cast<int32_t>(fmts.size())) return;
    fmts[static_cast<size_t>(p)].insert(static_cast<size_t>(std::max(offset, 0)), added);
}

}  // namespace

// Anchors on the paragraph `above` itself stay: with above 4 and delta 1 an anchor on 5 goes to 6
// and one on 4 does not move.
void TextEditor::shift_paragraph_anchors(int32_t above, int32_t delta) {
    for_each_anchor(*this, [&](uint8_t, int32_t, int32_t& para) {
        if (para > above) para += delta;
    });
}

// Answers which entries it moved: once they share a paragraph with those already on `to`, their
// anchors no longer tell them apart, and restore_anchors needs the list.
std::vector<AnchorRef> TextEditor::move_anchors_onto(int32_t from, int32_t to) {
    std::vector<AnchorRef> moved;
    for_each_anchor(*this, [&](uint8_t list, int32_t index, int32_t& para) {
        if (para == from) {
            para = to;
            moved.push_back({list, index});
        }
    });
    return moved;
}

void TextEditor::restore_anchors(const std::vector<AnchorRef>& refs, int32_t from, int32_t to) {
    // An entry moved or deleted since is left alone: only an anchor still on `from` goes back.
    for (const AnchorRef& ref : refs) {
        int32_t* para = anchor_of(*this, ref.list, ref.index);
        if (para != nullptr && *para == from) *para = to;
    }
}

namespace {

// The encoded formats written over the rows from `first` on, each only onto a row of the same
// length (the text they belong to is back in place).
void put_rewrite(const FormatTable& table, std::vector<CharRuns>& fmts, std::vector<records::ParaFmt>& paras,
                 int32_t first, const EncodedFormats& formats) {
    if (first < 0) return;
    std::vector<CharRuns> rows(formats.lengths.size());
    std::vector<records::ParaFmt> para_rows(formats.with_paras ? formats.lengths.size() : 0);
    table.decode(formats, 0, rows, para_rows);
    for (size_t i = 0; i < rows.size() && static_cast<size_t>(first) + i < fmts.size(); ++i) {
        CharRuns& row = fmts[static_cast<size_t>(first) + i];
        if (row.size() == rows[i].size()) row = std::move(rows[i]);
    }
    for (size_t i = 0; i < para_rows.size() && static_cast<size_t>(first) + i < paras.size(); ++i)
        paras[static_cast<size_t>(first) + i] = para_rows[i];
}

// A whole change replaces the list, which also covers tables added or removed. Otherwise source[i]
// goes to position indices[i], and the other tables stay.
void put_tables(std::vector<records::Table>& tables, const TableChange& change, bool after) {
    const std::vector<records::Table>& source = after ? change.after : change.before;
    if (change.whole) {
        tables = source;
        return;
    }
    for (size_t i = 0; i < change.indices.size() && i < source.size(); ++i) {
        const auto index = static_cast<size_t>(change.indices[i]);
        if (index < tables.size()) tables[index] = source[i];
    }
}

}  // namespace

// The formats and anchors of an accepted edit; `effect` carries what to insert and receives what
// was removed, so that revert_effect can take it back.
void TextEditor::apply_effect(EditEffect& e) {
    // Goes up in revert_effect as well, so an undone edit does not bring an earlier number back.
    ++edit_serial;
    const int32_t p = e.paragraph;
    const bool valid = p >= 0 && p < static_cast<int32_t>(char_fmts.size());
    // A snapshot replaces the tracked changes outright, and the cases below then leave them alone;
    // shifting them as well would count the edit twice.
    const bool restore_tracked = e.tracked_after != nullptr;
    if (restore_tracked) tracked_changes = *e.tracked_after;
    switch (e.kind) {
    case EditEffect::insert:
        insert_fmts(char_fmts, p, e.offset, e.fmts);
        bookmark_places::on_insert(bookmarks, p, e.offset, static_cast<int32_t>(e.fmts.size()));
        // The tracked text is read back from the document, so the bytes must already be in place;
        // substr throws when the offset lies beyond the paragraph's end.
        if (!restore_tracked && !tracked_changes.empty())
            tracked::on_insert(tracked_changes, p, e.offset,
                               read_paragraph(p).substr(static_cast<size_t>(std::max(e.offset, 0)), e.fmts.size()));
        break;
    case EditEffect::formats:
        if (e.rewrite) put_rewrite(effects_.formats, char_fmts, para_fmts, e.rewrite->first, e.rewrite->after);
        break;
    case EditEffect::tables:
        if (e.table_change) put_tables(tables, *e.table_change, true);
        break;
    case EditEffect::notes:
        if (e.note_change) notes = e.note_change->after;
        break;
    case EditEffect::erase: {
        if (!valid) break;
        CharRuns& row = char_fmts[static_cast<size_t>(p)];
        // Cut to the row, so that only formats that exist are kept for the way back: offset 8 and
        // length 5 in a row of 10 give 8 to 10.
        const size_t s = std::min(row.size(), static_cast<size_t>(std::max(e.offset, 0)));
        const size_t end = std::min(row.size(), s + static_cast<size_t>(std::max(e.length, 0)));
        e.fmts = row.slice(s, end);
        row.erase(s, end);
        // Recorded before on_erase, which brings the ends inside the erased stretch together at s.
        e.bookmark_ends = bookmark_places::ends_between(bookmarks, p, static_cast<int32_t>(s), p, static_cast<int32_t>(end));
        bookmark_places::on_erase(bookmarks, p, static_cast<int32_t>(s), static_cast<int32_t>(end - s));
        if (!restore_tracked) tracked::on_erase(tracked_changes, p, static_cast<int32_t>(s), static_cast<int32_t>(end - s));
        break;
    }
    case EditEffect::split: {
        split_row(char_fmts, p, e.offset);
        if (p >= 0 && p < static_cast<int32_t>(para_fmts.size()))
            para_fmts.insert(para_fmts.begin() + p + 1, e.para_fmt);
        // outline_levels can be shorter than the text; the flag remembers whether a row was added,
        // so that revert_effect removes only that.
        e.outline_entry = p >= 0 && p < static_cast<int32_t>(outline_levels.size());
        if (e.outline_entry) outline_levels.insert(outline_levels.begin() + p + 1, e.outline_value);
        // The paragraphs below make room first. Were tables, charts or sections moved to p + 1
        // before this, the shift would carry them on to p + 2.
        shift_paragraph_anchors(p, 1);
        // Tables and charts stand after their paragraph's text: a split inside it takes them
        // below the second half, a split at its end leaves them above the new paragraph.
        if (!e.at_end)
            for_each_anchor(*this, [&](uint8_t list, int32_t, int32_t& para) {
                if ((list == AnchorRef::table || list == AnchorRef::chart) && para == p) para = p + 1;
            });
        bookmark_places::on_split(bookmarks, p, e.offset);
        // A section ends at the paragraph mark, which goes with the second half.
        for (PageSection& section : page_sections)
            if (section.paragraph == p) section.paragraph = p + 1;
        if (!restore_tracked) tracked::on_split(tracked_changes, p, e.offset);
        break;
    }
    case EditEffect::merge: {
        join_rows(char_fmts, p);
        if (p >= 0 && p + 1 < static_cast<int32_t>(para_fmts.size())) {
            e.para_fmt = para_fmts[static_cast<size_t>(p) + 1];
            para_fmts.erase(para_fmts.begin() + p + 1);
        }
        e.outline_entry = p >= 0 && p + 1 < static_cast<int32_t>(outline_levels.size());
        if (e.outline_entry) {
            e.outline_value = outline_levels[static_cast<size_t>(p) + 1];
            outline_levels.erase(outline_levels.begin() + p + 1);
        }
        // Gathered before the shift, which brings the anchors of p + 2 onto p + 1, where they
        // would be taken for the merged paragraph's.
        e.moved = move_anchors_onto(p + 1, p);
        shift_paragraph_anchors(p + 1, -1);
        // e.offset is the length of p before the merge. The end of p and the start of p + 1 become
        // one place, so the ends there are noted while they still differ.
        e.bookmark_ends = bookmark_places::ends_between(bookmarks, p, e.offset, p + 1, 0);
        bookmark_places::on_merge(bookmarks, p, e.offset);
        if (!restore_tracked) tracked::on_merge(tracked_changes, p, e.offset);
        break;
    }
    }
}

// Works from what apply_effect stored in the effect, so it needs one that has been applied, with
// the later edits already taken back.
void TextEditor::revert_effect(const EditEffect& e) {
    ++edit_serial;
    const int32_t p = e.paragraph;
    const bool valid = p >= 0 && p < static_cast<int32_t>(char_fmts.size());
    const bool restore_tracked = e.tracked_before != nullptr;
    if (restore_tracked) tracked_changes = *e.tracked_before;
    switch (e.kind) {
    case EditEffect::insert: {
        if (!valid) break;
        CharRuns& row = char_fmts[static_cast<size_t>(p)];
        const size_t s = std::min(row.size(), static_cast<size_t>(std::max(e.offset, 0)));
        row.erase(s, s + e.fmts.size());
        bookmark_places::on_erase(bookmarks, p, static_cast<int32_t>(s), static_cast<int32_t>(e.fmts.size()));
        if (!restore_tracked) tracked::on_erase(tracked_changes, p, static_cast<int32_t>(s), static_cast<int32_t>(e.fmts.size()));
        break;
    }
    case EditEffect::erase: {
        insert_fmts(char_fmts, p, e.offset, e.fmts);
        // Asked before on_insert, while the ends still lie where the erasure left them; put_back
        // comes last, so that the shift does not move them again.
        const auto parted = bookmark_places::still_at(bookmarks, e.bookmark_ends, p, e.offset);
        bookmark_places::on_insert(bookmarks, p, e.offset, static_cast<int32_t>(e.fmts.size()));
        bookmark_places::put_back(bookmarks, parted);
        if (!restore_tracked && !tracked_changes.empty())
            tracked::on_insert(tracked_changes, p, e.offset,
                               read_paragraph(p).substr(static_cast<size_t>(std::max(e.offset, 0)), e.fmts.size()));
        break;
    }
    case EditEffect::formats:
        if (e.rewrite) put_rewrite(effects_.formats, char_fmts, para_fmts, e.rewrite->first, e.rewrite->before);
        break;
    case EditEffect::tables:
        if (e.table_change) put_tables(tables, *e.table_change, false);
        break;
    case EditEffect::notes:
        if (e.note_change) notes = e.note_change->before;
        break;
    case EditEffect::split: {
        join_rows(char_fmts, p);
        if (p >= 0 && p + 1 < static_cast<int32_t>(para_fmts.size())) para_fmts.erase(para_fmts.begin() + p + 1);
        if (e.outline_entry && p + 1 < static_cast<int32_t>(outline_levels.size()))
            outline_levels.erase(outline_levels.begin() + p + 1);
        // Anchors the split moved up come down again; nothing sat on the new paragraph before it.
        move_anchors_onto(p + 1, p);
        shift_paragraph_anchors(p + 1, -1);
        bookmark_places::on_merge(bookmarks, p, e.offset);
        if (!restore_tracked) tracked::on_merge(tracked_changes, p, e.offset);
        break;
    }
    case EditEffect::merge: {
        split_row(char_fmts, p, e.offset);
        if (p >= 0 && p < static_cast<int32_t>(para_fmts.size()))
            para_fmts.insert(para_fmts.begin() + p + 1, e.para_fmt);
        if (e.outline_entry && p >= 0 && p < static_cast<int32_t>(outline_levels.size()))
            outline_levels.insert(outline_levels.begin() + p + 1, e.outline_value);
        // Room is made first, then the noted anchors go down to p + 1. The list says which ones,
        // so the rule that split has for tables and charts is not needed.
        shift_paragraph_anchors(p, 1);
        restore_anchors(e.moved, p, p + 1);
        // The same order as for an erasure: the ends are looked up at the join, then the split
        // moves them, then the noted ones are set back.
        const auto parted = bookmark_places::still_at(bookmarks, e.bookmark_ends, p, e.offset);
        bookmark_places::on_split(bookmarks, p, e.offset);
        bookmark_places::put_back(bookmarks, parted);
        if (!restore_tracked) tracked::on_split(tracked_changes, p, e.offset);
        break;
    }
    }
}

}  // namespace kestova::writer
