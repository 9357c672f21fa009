// Undo and redo of edit records, independent of what an edit means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace kestova::doc::internal {

// One undoable edit.
struct TextOp {
    enum Kind : uint8_t { insert = 0, erase = 1, split = 2, merge = 3 };

    uint8_t kind = insert;
    int32_t paragraph = 0;
    int32_t offset = 0;  // merge: the paragraph's length before the merge
    std::string text;    // insert: the inserted bytes; erase: the erased bytes
};

class EditHistory {
public:
    using ApplyFn = std::function<void(const TextOp&)>;
    using InvertFn = std::function<TextOp(const TextOp&)>;

    // Records kept on the undo stack after an edit is recorded.
    static constexpr std::size_t kLimit = 200;

    EditHistory(ApplyFn apply, InvertFn invert);

    // Applies the op, keeps it for undo, forgets what was undone and trims the oldest records.
    // When applying throws, nothing is recorded.
    void record(const TextOp& op);

    // Applies the inverse of the newest record and keeps the record for redo; false when empty.
    bool undo();

    // Applies the newest undone record again and keeps it for undo; false when empty.
    bool redo();

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }

private:
    ApplyFn apply_;
    InvertFn invert_;
    std::deque<TextOp> undo_;  // newest at the back
    std::deque<TextOp> redo_;  // newest at the back
};

}  // namespace kestova::doc::internal
