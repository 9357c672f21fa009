#include "edit_effects.hpp"

#include <algorithm>
#include <utility>

#include "text_editor.hpp"

namespace kestova::writer {

void EditEffectHistory::record(EditEffect effect) {
    if (group_depth_ > 0 && group_has_step_ && !undo_.empty()) {
        undo_.back().push_back(std::move(effect));
        return;
    }
    undo_.push_back(Step{});
    undo_.back().push_back(std::move(effect));
    undo_serials_.push_back(++next_serial_);
    redo_.clear();
    redo_serials_.clear();
    while (undo_.size() > kLimit) {
        undo_.pop_front();
        base_serial_ = undo_serials_.front();
        undo_serials_.pop_front();
    }
    if (group_depth_ > 0) group_has_step_ = true;
}

void EditEffectHistory::end_group() {
    if (group_depth_ > 0 && --group_depth_ == 0) group_has_step_ = false;
}

EditEffectHistory::Step* EditEffectHistory::undo() {
    close_group();
    if (undo_.empty()) return nullptr;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    redo_serials_.push_back(undo_serials_.back());
    undo_serials_.pop_back();
    return &redo_.back();
}

EditEffectHistory::Step* EditEffectHistory::redo() {
    close_group();
    if (redo_.empty()) return nullptr;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    undo_serials_.push_back(redo_serials_.back());
    redo_serials_.pop_back();
    return &undo_.back();
}

void EditEffectHistory::clear() {
    undo_.clear();
    redo_.clear();
    undo_serials_.clear();
    redo_serials_.clear();
    base_serial_ = ++next_serial_;
    close_group();
}

// ---- the effects on the editor ----

namespace {

template <typename Fn>
void for_each_anchor(std::vector<records::ImageObject>& images, std::vector<records::TrackedChange>& tracked, Fn fn) {
    for (size_t i = 0; i < images.size(); ++i) fn(AnchorRef::image, static_cast<int32_t>(i), images[i].anchor_para);
    for (size_t i = 0; i < tracked.size(); ++i)
        fn(AnchorRef::tracked_change, static_cast<int32_t>(i), tracked[i].paragraph);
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

void TextEditor::shift_paragraph_anchors(int32_t above, int32_t delta) {
    for_each_anchor(images, tracked_changes, [&](uint8_t, int32_t, int32_t& para) {
        if (para > above) para += delta;
    });
}

std::vector<AnchorRef> TextEditor::move_anchors_onto(int32_t from, int32_t to) {
    std::vector<AnchorRef> moved;
    for_each_anchor(images, tracked_changes, [&](uint8_t list, int32_t index, int32_t& para) {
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
        int32_t* para = nullptr;
        if (ref.list == AnchorRef::image && ref.index < static_cast<int32_t>(images.size()))
            para = &images[static_cast<size_t>(ref.index)].anchor_para;
        else if (ref.list == AnchorRef::tracked_change && ref.index < static_cast<int32_t>(tracked_changes.size()))
            para = &tracked_changes[static_cast<size_t>(ref.index)].paragraph;
        if (para != nullptr && *para == from) *para = to;
    }
}

namespace {

void put_rewrite(std::vector<CharRuns>& fmts, std::vector<records::ParaFmt>& paras, int32_t first,
                 const std::vector<CharRuns>& rows,
                 const std::vector<records::ParaFmt>& para_rows) {
    if (first < 0) return;
    for (size_t i = 0; i < rows.size() && static_cast<size_t>(first) + i < fmts.size(); ++i) {
        // Only onto a row of the same length: the rewrite's text is back in place.
        auto& row = fmts[static_cast<size_t>(first) + i];
        if (row.size() == rows[i].size()) row = rows[i];
    }
    for (size_t i = 0; i < para_rows.size() && static_cast<size_t>(first) + i < paras.size(); ++i)
        paras[static_cast<size_t>(first) + i] = para_rows[i];
}

}  // namespace

// The formats and anchors of an accepted edit; `effect` carries what to insert and receives what
// was removed, so that revert_effect can take it back.
void TextEditor::apply_effect(EditEffect& e) {
    ++edit_serial;
    const int32_t p = e.paragraph;
    const bool valid = p >= 0 && p < static_cast<int32_t>(char_fmts.size());
    switch (e.kind) {
    case EditEffect::insert: insert_fmts(char_fmts, p, e.offset, e.fmts); break;
    case EditEffect::formats:
        if (e.rewrite) put_rewrite(char_fmts, para_fmts, e.rewrite->first, e.rewrite->rows_after, e.rewrite->paras_after);
        break;
    case EditEffect::erase: {
        if (!valid) break;
        CharRuns& row = char_fmts[static_cast<size_t>(p)];
        const size_t s = std::min(row.size(), static_cast<size_t>(std::max(e.offset, 0)));
        const size_t end = std::min(row.size(), s + static_cast<size_t>(std::max(e.length, 0)));
        e.fmts = row.slice(s, end);
        row.erase(s, end);
        break;
    }
    case EditEffect::split: {
        split_row(char_fmts, p, e.offset);
        if (p >= 0 && p < static_cast<int32_t>(para_fmts.size()))
            para_fmts.insert(para_fmts.begin() + p + 1, e.para_fmt);
        e.outline_entry = p >= 0 && p < static_cast<int32_t>(outline_levels.size());
        if (e.outline_entry) outline_levels.insert(outline_levels.begin() + p + 1, e.outline_value);
        shift_paragraph_anchors(p, 1);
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
        e.moved = move_anchors_onto(p + 1, p);
        shift_paragraph_anchors(p + 1, -1);
        break;
    }
    }
}

void TextEditor::revert_effect(const EditEffect& e) {
    ++edit_serial;
    const int32_t p = e.paragraph;
    const bool valid = p >= 0 && p < static_cast<int32_t>(char_fmts.size());
    switch (e.kind) {
    case EditEffect::insert: {
        if (!valid) break;
        CharRuns& row = char_fmts[static_cast<size_t>(p)];
        const size_t s = std::min(row.size(), static_cast<size_t>(std::max(e.offset, 0)));
        row.erase(s, s + e.fmts.size());
        break;
    }
    case EditEffect::erase: insert_fmts(char_fmts, p, e.offset, e.fmts); break;
    case EditEffect::formats:
        if (e.rewrite)
            put_rewrite(char_fmts, para_fmts, e.rewrite->first, e.rewrite->rows_before, e.rewrite->paras_before);
        break;
    case EditEffect::split: {
        join_rows(char_fmts, p);
        if (p >= 0 && p + 1 < static_cast<int32_t>(para_fmts.size())) para_fmts.erase(para_fmts.begin() + p + 1);
        if (e.outline_entry && p + 1 < static_cast<int32_t>(outline_levels.size()))
            outline_levels.erase(outline_levels.begin() + p + 1);
        // Anchors the split moved up come down again; nothing sat on the new paragraph before it.
        move_anchors_onto(p + 1, p);
        shift_paragraph_anchors(p + 1, -1);
        break;
    }
    case EditEffect::merge: {
        split_row(char_fmts, p, e.offset);
        if (p >= 0 && p < static_cast<int32_t>(para_fmts.size()))
            para_fmts.insert(para_fmts.begin() + p + 1, e.para_fmt);
        if (e.outline_entry && p >= 0 && p < static_cast<int32_t>(outline_levels.size()))
            outline_levels.insert(outline_levels.begin() + p + 1, e.outline_value);
        shift_paragraph_anchors(p, 1);
        restore_anchors(e.moved, p, p + 1);
        break;
    }
    }
}

}  // namespace kestova::writer
