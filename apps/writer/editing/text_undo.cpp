// Text undo and redo: the text document takes back or repeats its newest step, and the edit
// effects of that step are replayed on the formats and anchors, so they stay on their text.
#include "text_editor.hpp"

namespace kestova::writer {

bool TextEditor::undo_text() {
    if (kstv_text_document_undo(doc) != KSTV_OK) {
        // Nothing to undo in the document: a history of ours that says otherwise is out of step.
        if (kstv_text_document_can_undo(doc) == 0) effects_.clear();
        return false;
    }
    if (EditEffectHistory::Step* step = effects_.undo()) {
        for (auto it = step->rbegin(); it != step->rend(); ++it) revert_effect(*it);
    } else {
        fmts_aligned_ = false;  // formats follow at paragraph ends only
    }
    find_hits.clear();
    counts_valid_ = false;
    return true;
}

bool TextEditor::redo_text() {
    if (kstv_text_document_redo(doc) != KSTV_OK) return false;
    if (EditEffectHistory::Step* step = effects_.redo()) {
        for (EditEffect& effect : *step) apply_effect(effect);
    } else {
        fmts_aligned_ = false;
    }
    find_hits.clear();
    counts_valid_ = false;
    return true;
}

void TextEditor::begin_edit_group() {
    if (kstv_text_document_begin_group(doc) == KSTV_OK) effects_.begin_group();
}

void TextEditor::end_edit_group() {
    if (kstv_text_document_end_group(doc) == KSTV_OK) effects_.end_group();
}

}  // namespace kestova::writer
