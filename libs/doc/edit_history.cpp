/*
 * Moves a text back and forth through its edits with two stacks of steps and two callbacks, one
 * that applies a record and one that builds its inverse. Recording pushes the op, applies it and,
 * for a new step, drops what had been undone. Undo and redo run a whole step and then move it to
 * the other stack. Both close an open group first, since the group flag relies on the group's step
 * being the newest on the undo stack.
 */
#include "edit_history.hpp"

#include <utility>

namespace kestova::doc::internal {

EditHistory::EditHistory(ApplyFn apply, InvertFn invert) : apply_(std::move(apply)), invert_(std::move(invert)) {}

// Each change pushes before it applies and pops again when applying throws, so an allocation
// failure leaves the text and both stacks as they were.

void EditHistory::record(const TextOp& op) {
    // Later records of a group join its step. The redo stack needs no clearing here: the group's
    // first record emptied it, and an undo or redo would have closed the group.
    if (group_depth_ > 0 && group_has_step_) {
        Step& step = undo_.back();
        step.push_back(op);
        try {
            apply_(op);
        } catch (...) {
            step.pop_back();
            throw;
        }
        return;
    }
    undo_.push_back(Step{op});
    try {
        apply_(op);
    } catch (...) {
        undo_.pop_back();
        throw;
    }
    // Cleared after the apply has succeeded, so a failed edit does not cost the user the redo
    // steps.
    redo_.clear();
    while (undo_.size() > kLimit) undo_.pop_front();
    if (group_depth_ > 0) group_has_step_ = true;
}

bool EditHistory::end_group() {
    if (group_depth_ == 0) return false;
    // Levels nest: after two begins and one end the depth is 1, and further records still join the
    // same step.
    if (--group_depth_ == 0) group_has_step_ = false;
    return true;
}

void EditHistory::close_group() {
    group_depth_ = 0;
    group_has_step_ = false;
}

void EditHistory::apply_backwards(const Step& step) {
    // Testing before decrementing lets the unsigned index stop at 0 without wrapping.
    for (size_t i = step.size(); i-- > 0;) {
        try {
            apply_(invert_(step[i]));
        } catch (...) {
            try {
                // Records after i were already reversed, so they are applied again in order. In a
                // step of three that fails at i = 0, these are records 1 and 2.
                for (size_t j = i + 1; j < step.size(); ++j) apply_(step[j]);
            } catch (...) {
            }
            throw;
        }
    }
}

void EditHistory::apply_forwards(const Step& step) {
    for (size_t i = 0; i < step.size(); ++i) {
        try {
            apply_(step[i]);
        } catch (...) {
            try {
                // Takes back records i - 1 down to 0, the ones applied before the failure.
                for (size_t j = i; j-- > 0;) apply_(invert_(step[j]));
            } catch (...) {
            }
            throw;
        }
    }
}

bool EditHistory::undo() {
    close_group();
    if (undo_.empty()) return false;
    // The empty slot is pushed before the text changes, so a failed allocation here leaves
    // everything as it was; the move and pop at the end do not allocate.
    redo_.emplace_back();
    try {
        apply_backwards(undo_.back());
    } catch (...) {
        redo_.pop_back();
        throw;
    }
    redo_.back() = std::move(undo_.back());
    undo_.pop_back();
    return true;
}

bool EditHistory::redo() {
    close_group();
    if (redo_.empty()) return false;
    undo_.emplace_back();
    try {
        apply_forwards(redo_.back());
    } catch (...) {
        undo_.pop_back();
        throw;
    }
    undo_.back() = std::move(redo_.back());
    redo_.pop_back();
    return true;
}

}  // namespace kestova::doc::internal
