#include "edit_history.hpp"

#include <utility>

namespace kestova::doc::internal {

EditHistory::EditHistory(ApplyFn apply, InvertFn invert) : apply_(std::move(apply)), invert_(std::move(invert)) {}

// Each step pushes before it applies and pops again when applying throws, so an allocation
// failure leaves the text and both stacks as they were.

void EditHistory::record(const TextOp& op) {
    undo_.push_back(op);
    try {
        apply_(op);
    } catch (...) {
        undo_.pop_back();
        throw;
    }
    redo_.clear();
    while (undo_.size() > kLimit) undo_.pop_front();
}

bool EditHistory::undo() {
    if (undo_.empty()) return false;
    const TextOp inverse = invert_(undo_.back());
    redo_.push_back(undo_.back());
    try {
        apply_(inverse);
    } catch (...) {
        redo_.pop_back();
        throw;
    }
    undo_.pop_back();
    return true;
}

bool EditHistory::redo() {
    if (redo_.empty()) return false;
    undo_.push_back(redo_.back());
    try {
        apply_(redo_.back());
    } catch (...) {
        undo_.pop_back();
        throw;
    }
    redo_.pop_back();
    return true;
}

}  // namespace kestova::doc::internal
