// Undo and redo over the editor's one history: a text step is taken back or repeated by the text
// document and its edit effects are replayed on the formats and anchors, so they stay on their
// text; a formatting or table step puts back the formats or tables from before or after it.
#include "text_editor.hpp"

namespace kestova::writer {

bool TextEditor::undo() {
    if (doc == nullptr) return false;
    seal_pending_format();
    EditEffectHistory::Step* step = effects_.undo();
    if (step == nullptr) return false;
    if (step->text && kstv_text_document_undo(doc) != KSTV_OK) {
        // The text document cannot follow: a history of ours that says otherwise is out of step.
        effects_.clear();
        fmts_aligned_ = false;
        return false;
    }
    for (auto it = step->effects.rbegin(); it != step->effects.rend(); ++it) revert_effect(*it);
    after_history_move(*step);
    return true;
}

bool TextEditor::redo() {
    if (doc == nullptr) return false;
    seal_pending_format();
    EditEffectHistory::Step* step = effects_.redo();
    if (step == nullptr) return false;
    if (step->text && kstv_text_document_redo(doc) != KSTV_OK) {
        effects_.clear();
        fmts_aligned_ = false;
        return false;
    }
    for (EditEffect& effect : step->effects) apply_effect(effect);
    after_history_move(*step);
    return true;
}

void TextEditor::after_history_move(const EditEffectHistory::Step& step) {
    find_hits.clear();
    if (step.text) counts_valid_ = false;
    else model_changed = true;
    if (current_table >= static_cast<int32_t>(tables.size())) current_table = -1;
    layout_cache.clear();
}

void TextEditor::record_tables_change(std::vector<Table> before) {
    seal_pending_format();
    auto change = std::make_shared<TableChange>();
    if (before.size() != tables.size()) {
        change->whole = true;
        change->before = std::move(before);
        change->after = tables;
    } else {
        for (size_t i = 0; i < tables.size(); ++i) {
            if (before[i] == tables[i]) continue;
            change->indices.push_back(static_cast<int32_t>(i));
            change->before.push_back(std::move(before[i]));
            change->after.push_back(tables[i]);
        }
        if (change->indices.empty()) return;
    }
    EditEffect effect;
    effect.kind = EditEffect::tables;
    effect.table_change = std::move(change);
    effects_.record_local(std::move(effect));
}

void TextEditor::record_notes_change(std::vector<Note> before) {
    seal_pending_format();
    auto change = std::make_shared<NoteChange>();
    change->before = std::move(before);
    change->after = notes;
    EditEffect effect;
    effect.kind = EditEffect::notes;
    effect.note_change = std::move(change);
    effects_.record_local(std::move(effect));
}

// A formatting command's pending step is settled first: it is no part of the group.
void TextEditor::begin_edit_group() {
    seal_pending_format();
    if (kstv_text_document_begin_group(doc) == KSTV_OK) effects_.begin_group();
}

void TextEditor::end_edit_group() {
    if (kstv_text_document_end_group(doc) == KSTV_OK) effects_.end_group();
}

}  // namespace kestova::writer
