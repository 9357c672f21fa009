// Undo and redo of edit records, independent of what an edit means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kestova::doc::internal {

// One undoable edit.
struct TextOp {
    enum Kind : uint8_t { insert = 0, erase = 1, split = 2, merge = 3 };

    uint8_t kind = insert;
    int32_t paragraph = 0;
    int32_t offset = 0;  // merge: the paragraph's length before the merge
    std::string text;    // insert: the inserted bytes; erase: the erased bytes
};

// Records are kept in steps: a step is one record, or every record of a group (the records made
// between the outermost begin_group and its end_group). Undo and redo take a step at a time.
class EditHistory {
public:
    using ApplyFn = std::function<void(const TextOp&)>;
    using InvertFn = std::function<TextOp(const TextOp&)>;

    // Steps kept on the undo stack after an edit is recorded.
    static constexpr std::size_t kLimit = 200;

    EditHistory(ApplyFn apply, InvertFn invert);

    // Applies the op and keeps it for undo, as a step of its own or as part of the open group's
    // step; a new step forgets what was undone and trims the oldest steps. When applying throws,
    // nothing is recorded.
    void record(const TextOp& op);

    // Opens a group, or one more level of the open one.
    void begin_group() { ++group_depth_; }
    // Closes one level; false when no group is open.
    bool end_group();

    // Closes any open group, applies the inverses of the newest step's records, newest first, and
    // keeps the step for redo; false when there is nothing to undo.
    bool undo();

    // Closes any open group, applies the newest undone step's records again in their order and
    // keeps the step for undo; false when there is nothing to redo.
    bool redo();

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }

private:
    using Step = std::vector<TextOp>;

    void close_group();
    // Both leave the text as it was when applying one of the records throws.
    void apply_backwards(const Step& step);
    void apply_forwards(const Step& step);

    ApplyFn apply_;
    InvertFn invert_;
    std::deque<Step> undo_;  // newest at the back
    std::deque<Step> redo_;  // newest at the back
    int64_t group_depth_ = 0;
    bool group_has_step_ = false;  // the open group has recorded: its step is undo_.back()
};

}  // namespace kestova::doc::internal
