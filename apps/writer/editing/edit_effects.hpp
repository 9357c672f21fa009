// What an edit primitive did besides the text: the character formats it inserted or removed, the
// paragraph format and outline level it added or dropped, and the paragraph anchors it moved.
// The text document undoes and redoes the text on its own; this history, kept in step with the
// document's (one step per accepted edit or group, at most 200, the oldest dropped together),
// lets undo and redo put formats and anchors back where their text goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "char_runs.hpp"
#include "editor_records.hpp"

namespace kestova::writer {

// One paragraph anchor: which list and which entry.
struct AnchorRef {
    enum List : uint8_t { image = 0, tracked_change = 1 };
    uint8_t list = image;
    int32_t index = 0;
};

// The formats a command wrote over paragraphs it had just rewritten (sort, case changes): the
// paragraphs from `first` on, before and after, so that undo and redo put either back.
struct FormatRewrite {
    int32_t first = 0;
    std::vector<CharRuns> rows_before, rows_after;
    std::vector<records::ParaFmt> paras_before, paras_after;
};

struct EditEffect {
    enum Kind : uint8_t { insert = 0, erase = 1, split = 2, merge = 3, formats = 4 };
    uint8_t kind = insert;
    int32_t paragraph = 0;
    int32_t offset = 0;                        // insert, erase, split: the offset; merge: the former length
    CharRuns fmts;                             // insert: the formats added; erase: the formats removed
    int32_t length = 0;                        // erase: the bytes asked for
    records::ParaFmt para_fmt;                 // split: the new paragraph's; merge: the absorbed one's
    bool outline_entry = false;                // an outline_levels entry was added (split) or dropped (merge)
    int32_t outline_value = 0;
    std::vector<AnchorRef> moved;              // merge: anchors that sat on the absorbed paragraph
    std::shared_ptr<const FormatRewrite> rewrite;  // formats
};

class EditEffectHistory {
public:
    using Step = std::vector<EditEffect>;
    static constexpr std::size_t kLimit = 200;  // the text document's step limit

    // Keeps the effect as a step of its own, or in the open group's step; a new step forgets what
    // was undone and trims the oldest steps.
    void record(EditEffect effect);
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

    // A number naming the text state the history stands at: each new step gets a fresh one, undo
    // and redo move back and forth between them, and clear() starts afresh. A formatting snapshot
    // taken at one state belongs to the top of the history while this still answers the same.
    uint64_t top_serial() const { return undo_serials_.empty() ? base_serial_ : undo_serials_.back(); }

private:
    std::deque<Step> undo_, redo_;  // newest at the back
    std::deque<uint64_t> undo_serials_, redo_serials_;
    uint64_t next_serial_ = 0;
    uint64_t base_serial_ = 0;  // the state below the oldest step kept
    int64_t group_depth_ = 0;
    bool group_has_step_ = false;
};

}  // namespace kestova::writer
