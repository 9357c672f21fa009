// The editable document behind a kstv_text_document handle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edit_history.hpp"

namespace kestova::doc::internal {

// Offsets and lengths count bytes, not characters. The list holds at least one paragraph, and the
// edits keep a paragraph's size within int32.
class TextDocument {
public:
    TextDocument();
    // A copied history would still hold a callback that changes the original object, so copying is
    // ruled out.
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    int32_t paragraph_count() const { return static_cast<int32_t>(paragraphs_.size()); }
    bool has_paragraph(int32_t index) const { return index >= 0 && index < paragraph_count(); }
    // The paragraph's bytes; the index must be valid.
    const std::string& paragraph(int32_t index) const { return paragraphs_[static_cast<std::size_t>(index)]; }

    // The four edits: false when rejected, which changes nothing.
    bool insert(int32_t paragraph, int32_t offset, const char* bytes, int32_t len);
    // Cuts a len that reaches past the paragraph's end down to what is there.
    bool erase(int32_t paragraph, int32_t offset, int32_t len);
    bool split(int32_t paragraph, int32_t offset);
    bool merge(int32_t paragraph);

    void begin_group() { history_.begin_group(); }
    bool end_group() { return history_.end_group(); }
    // Undo and redo close an open group, so a later end_group returns false.
    bool undo() { return history_.undo(); }
    bool redo() { return history_.redo(); }
    bool can_undo() const { return history_.can_undo(); }
    bool can_redo() const { return history_.can_redo(); }

    int32_t caret_paragraph() const { return caret_paragraph_; }
    int32_t caret_offset() const { return caret_offset_; }
    void set_caret(int32_t paragraph, int32_t offset);

    // Undo and redo set the flag as well, so going back to an earlier text still counts as a
    // change.
    bool dirty() const { return dirty_; }
    void clear_dirty() { dirty_ = false; }

private:
    // The index must be valid; callers check has_paragraph first.
    int32_t length_of(int32_t index) const { return static_cast<int32_t>(paragraph(index).size()); }
    void apply(const TextOp& op);
    static TextOp invert(const TextOp& op);

    std::vector<std::string> paragraphs_;
    int32_t caret_paragraph_ = 0;
    int32_t caret_offset_ = 0;
    bool dirty_ = false;
    // Runs apply through a callback bound to this object.
    EditHistory history_;
};

}  // namespace kestova::doc::internal
