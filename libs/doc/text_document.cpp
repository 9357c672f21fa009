/*
 * Keeps the text as a list of paragraph strings and turns each public edit into a reversible
 * record. An edit checks its arguments, builds a TextOp holding what its inverse will need, and
 * gives it to the history, which calls back into apply; undo and redo reach apply by the same
 * callback. The text therefore changes in one place, which also sets the caret and the dirty flag.
 */
#include "text_document.hpp"

#include <algorithm>
#include <limits>

namespace kestova::doc::internal {
namespace {

// Offsets and sizes cross the interface as int32, so no paragraph may grow past this.
constexpr int64_t kMaxParagraph = std::numeric_limits<int32_t>::max();

}  // namespace

// Starts with one empty paragraph. The apply callback captures this, so the object must stay at
// its address for as long as the history exists.
TextDocument::TextDocument()
    : paragraphs_(1), history_([this](const TextOp& op) { apply(op); }, &TextDocument::invert) {}

bool TextDocument::insert(int32_t paragraph, int32_t offset, const char* bytes, int32_t len) {
    if (!has_paragraph(paragraph) || offset < 0 || offset > length_of(paragraph) || len <= 0 || bytes == nullptr)
        return false;
    // Added in 64 bits, because 2147483647 + 1 would overflow an int32 before the comparison could
    // refuse it.
    if (int64_t{length_of(paragraph)} + len > kMaxParagraph) return false;
    history_.record(TextOp{TextOp::insert, paragraph, offset, std::string(bytes, static_cast<std::size_t>(len))});
    return true;
}

bool TextDocument::erase(int32_t paragraph, int32_t offset, int32_t len) {
    if (!has_paragraph(paragraph) || offset < 0 || offset >= length_of(paragraph) || len <= 0) return false;
    // With 5 bytes, offset 3 and len 10, count is 2. The record stores exactly these bytes, so
    // undo can insert them again.
    const int32_t count = std::min(len, length_of(paragraph) - offset);
    history_.record(TextOp{TextOp::erase, paragraph, offset,
                           this->paragraph(paragraph).substr(static_cast<std::size_t>(offset),
                                                             static_cast<std::size_t>(count))});
    return true;
}

bool TextDocument::split(int32_t paragraph, int32_t offset) {
    if (!has_paragraph(paragraph) || offset < 0 || offset > length_of(paragraph)) return false;
    history_.record(TextOp{TextOp::split, paragraph, offset, {}});
    return true;
}

bool TextDocument::merge(int32_t paragraph) {
    if (paragraph < 0 || !has_paragraph(paragraph + 1)) return false;
    if (int64_t{length_of(paragraph)} + length_of(paragraph + 1) > kMaxParagraph) return false;
    // The length before the merge is the point where the inverse split has to cut.
    history_.record(TextOp{TextOp::merge, paragraph, length_of(paragraph), {}});
    return true;
}

void TextDocument::set_caret(int32_t paragraph, int32_t offset) {
    if (!has_paragraph(paragraph)) return;
    caret_paragraph_ = paragraph;
    // A negative offset becomes 0 and one past the end becomes the paragraph's length.
    caret_offset_ = std::clamp(offset, 0, length_of(paragraph));
}

// Every change of the text comes through here, from a recorded edit, an undo or a redo. Each
// branch is all-or-nothing when an allocation throws.
void TextDocument::apply(const TextOp& op) {
    // at() throws on a bad index, which makes the history drop the record.
    auto& text = paragraphs_.at(static_cast<std::size_t>(op.paragraph));
    const auto at = static_cast<std::size_t>(op.offset);
    switch (op.kind) {
        case TextOp::insert:
            text.insert(at, op.text);
            caret_paragraph_ = op.paragraph;
            caret_offset_ = op.offset + static_cast<int32_t>(op.text.size());
            break;
        case TextOp::erase:
            text.erase(at, std::min(op.text.size(), text.size() - at));
            caret_paragraph_ = op.paragraph;
            caret_offset_ = op.offset;
            break;
        case TextOp::split: {
            // The tail is copied first because the insertion below may reallocate the vector and
            // leave text dangling; the paragraph is then looked up again by index. Cutting it
            // comes last, since shrinking a string does not allocate.
            std::string tail = text.substr(at);
            paragraphs_.insert(paragraphs_.begin() + op.paragraph + 1, std::move(tail));
            paragraphs_[static_cast<std::size_t>(op.paragraph)].resize(at);
            caret_paragraph_ = op.paragraph + 1;
            caret_offset_ = 0;
            break;
        }
        case TextOp::merge:
            if (!has_paragraph(op.paragraph + 1)) return;  // nothing to join: caret and flag stay
            // This append is the step that may need memory, so it comes before the second
            // paragraph is removed.
            text += paragraphs_[static_cast<std::size_t>(op.paragraph) + 1];
            paragraphs_.erase(paragraphs_.begin() + op.paragraph + 1);
            caret_paragraph_ = op.paragraph;
            // For a merge the offset is the first paragraph's old length, so the caret lands on
            // the seam.
            caret_offset_ = op.offset;
            break;
    }
    dirty_ = true;
}

TextOp TextDocument::invert(const TextOp& op) {
    // Indexed by the kind's number, so its order must follow the Kind enum: insert and erase swap,
    // split and merge swap. Paragraph, offset and text serve both directions: merging "abc" with
    // "de" stores offset 3, and the inverse splits "abcde" at 3.
    static constexpr uint8_t kInverse[] = {TextOp::erase, TextOp::insert, TextOp::merge, TextOp::split};
    TextOp inverse = op;
    inverse.kind = kInverse[op.kind & 3];
    return inverse;
}

}  // namespace kestova::doc::internal
