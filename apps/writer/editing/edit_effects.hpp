// The editor's one undo history. A text step is what an edit primitive (or a group of them) did
// besides the text: the character formats it inserted or removed, the paragraph format and
// outline level it added or dropped, and the paragraph anchors it moved; the text document
// undoes and redoes the text of such a step on its own, and this history stays in step with its
// steps. A step of a formatting command or of an object edit (tables) has no text: undo and redo
// put back the formats or objects from before or after it; so do the notes of a step that added a
// note to its text. At most 200 steps and 64 MiB are kept;
// the oldest go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "bookmark_places.hpp"
#include "char_runs.hpp"
#include "editor_records.hpp"
#include "format_undo.hpp"

namespace kestova::writer {

// One paragraph anchor: which list and which entry.
struct AnchorRef {
    enum List : uint8_t { image = 0, note = 1, comment = 2, section = 3, table = 4, chart = 5 };
    uint8_t list = image;
    int32_t index = 0;
};

// The formats of the paragraphs from `first` on before and after a formatting command, or a
// command that rewrote them (sort, case changes), so that undo and redo put either back.
struct FormatRewrite {
    int32_t first = 0;
    EncodedFormats before, after;
};

// The tables before and after an edit of them: the whole list when the number of tables changed,
// else only the tables that changed, by index.
struct TableChange {
    bool whole = false;
    std::vector<records::Table> before, after;
    std::vector<int32_t> indices;  // when not whole: the index of each entry of before and after
};

// The footnotes and endnotes before and after an edit that added one (its mark and the marks it
// renumbered are the text of the same step). The counter they share is not given back.
struct NoteChange {
    std::vector<records::Note> before, after;
};

struct EditEffect {
    enum Kind : uint8_t { insert = 0, erase = 1, split = 2, merge = 3, formats = 4, tables = 5, notes = 6 };
    uint8_t kind = insert;
    int32_t paragraph = 0;
    int32_t offset = 0;                        // insert, erase, split: the offset; merge: the former length
    CharRuns fmts;                             // insert: the formats added; erase: the formats removed
    int32_t length = 0;                        // erase: the bytes asked for
    records::ParaFmt para_fmt;                 // split: the new paragraph's; merge: the absorbed one's
    bool outline_entry = false;                // an outline_levels entry was added (split) or dropped (merge)
    int32_t outline_value = 0;
    bool at_end = false;                       // split: at the paragraph's end
    std::vector<AnchorRef> moved;              // merge: anchors that sat on the absorbed paragraph
    // erase, merge: the bookmark ends the edit brought together, where they stood before it.
    std::vector<bookmark_places::BookmarkEnd> bookmark_ends;
    std::shared_ptr<const FormatRewrite> rewrite;  // formats
    std::shared_ptr<const TableChange> table_change;  // tables
    std::shared_ptr<const NoteChange> note_change;    // notes
    // The tracked changes before and after a primitive that recorded one; redo and undo put them
    // back whole. Without them the records only move with the text.
    std::shared_ptr<const std::vector<records::TrackedChange>> tracked_before, tracked_after;
    size_t bytes() const;  // memory held, roughly
};

class EditEffectHistory {
public:
    struct Step {
        std::vector<EditEffect> effects;
        bool text = false;  // the text document holds a step of its own for it
        size_t bytes = 0;
    };
    static constexpr std::size_t kLimit = 200;  // the text document's step limit
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    explicit EditEffectHistory(std::size_t max_bytes = kMaxBytes) : max_bytes_(max_bytes) {}

    // A text edit the text document recorded: a step of its own, or part of the open group's
    // step. A new step forgets what was undone and trims the oldest steps.
    void record(EditEffect effect) { add(std::move(effect), true); }
    // An edit without text (formats, tables): likewise, but the text document has no step for it
    // unless it joins an open group's text step.
    void record_local(EditEffect effect) { add(std::move(effect), false); }
    void begin_group() { ++group_depth_; }
    void end_group();
    void close_group() { group_depth_ = 0, group_has_step_ = false; }
    // True while a group is open and has made its step (an effect recorded now joins it).
    bool group_has_step() const { return group_depth_ > 0 && group_has_step_; }

    // The newest step, moved to the other side; null when there is none.
    Step* undo();
    Step* redo();

    void clear();
    std::size_t undo_steps() const { return undo_.size(); }
    std::size_t redo_steps() const { return redo_.size(); }
    // Steps on the undo side holding an effect of this kind.
    std::size_t undo_steps_of(EditEffect::Kind kind) const;
    // Memory held by the steps kept and the shared format records.
    std::size_t bytes() const { return bytes_ + formats.bytes(); }

    // The records the format steps name.
    FormatTable formats;

private:
    void add(EditEffect effect, bool text);
    void trim();

    std::deque<Step> undo_, redo_;  // newest at the back
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;  // of the steps on both sides
    int64_t group_depth_ = 0;
    bool group_has_step_ = false;
};

}  // namespace kestova::writer
