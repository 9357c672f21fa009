// The track group of the review ribbon: recording on and off, its lock, the markup, walking the
// recorded changes, and accepting (forget the record) or rejecting (undo it in the text) a change.
#include <algorithm>
#include <string>

#include "editor_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Removes the selected record (clamped into the list) and keeps the selection on the record that
// followed it, or on the new last one.
void remove_selected_change(TextEditor& e) {
    const auto n = static_cast<int32_t>(e.tracked_changes.size());
    e.selected_change = std::clamp(e.selected_change, 0, n - 1);
    e.tracked_changes.erase(e.tracked_changes.begin() + e.selected_change);
    const auto left = static_cast<int32_t>(e.tracked_changes.size());
    if (left == 0) e.selected_change = -1;
    else if (e.selected_change >= left) e.selected_change = left - 1;
    e.repaint();
}

void select_change(TextEditor& e, int32_t index) {
    e.selected_change = index;
    const TextEditor::TrackedChange& change = e.tracked_changes[static_cast<size_t>(index)];
    if (e.doc != nullptr) e.set_caret(change.paragraph, change.offset);
    e.repaint();
}

}  // namespace

void TextEditor::toggle_track_changes() {
    const char* title = tr("track_changes");
    if (tracking_locked) {
        say(*this, title, tr("track_changes_locked"));
        return;
    }
    track_changes = !track_changes;
    if (track_changes) {
        show_markup = true;
        say(*this, title, tr("track_changes_new"));
    } else {
        say(*this, title, tr("track_changes_off"));
    }
    repaint();
}

void TextEditor::toggle_markup() {
    show_markup = !show_markup;
    const std::string pending = std::to_string(tracked_changes.size());
    say(*this, tr("show_changes"),
        show_markup ? tr("markup_shown_recorded") +
                          pending + tr("pending_tail")
                    : std::string(tr("markup_hidden_document")));
    repaint();
}

void TextEditor::toggle_tracking_lock() {
    tracking_locked = !tracking_locked;
    say(*this, tr("lock_tracking"),
        tracking_locked ? tr("tracking_locked_track")
                        : tr("tracking_unlocked"));
}

void TextEditor::toggle_protection() {
    tracking_locked = !tracking_locked;
    say(*this, tr("protect"),
        tracking_locked ? tr("tracking_locked") : tr("tracking_unlocked_sentence"));
}

void TextEditor::next_change() {
    const auto n = static_cast<int32_t>(tracked_changes.size());
    if (n == 0) return;
    select_change(*this, selected_change < 0 ? 0 : (selected_change + 1) % n);
}

void TextEditor::previous_change() {
    const auto n = static_cast<int32_t>(tracked_changes.size());
    if (n == 0) return;
    select_change(*this, selected_change < 0 ? n - 1 : (selected_change % n + n - 1) % n);
}

void TextEditor::accept_change() {
    if (!tracked_changes.empty()) remove_selected_change(*this);
}

// The change's text taken back in place: an insertion's bytes erased where the record says they
// stand (else where they occur first), a deletion's text put back at its offset. The record goes
// with it (an erased insertion takes its record along).
void TextEditor::reject_change() {
    const auto n = static_cast<int32_t>(tracked_changes.size());
    if (n == 0) return;
    if (selected_change < 0 || selected_change >= n) selected_change = n - 1;
    const TrackedChange change = tracked_changes[static_cast<size_t>(selected_change)];
    if (doc != nullptr) {
        const int32_t count = paragraph_count();
        const auto length = static_cast<int32_t>(change.text.size());
        tracking_suspended = true;
        begin_edit_group();
        if (change.inserted) {
            if (change.paragraph >= 0 && change.paragraph < count) {
                const std::string text = read_paragraph(change.paragraph);
                size_t at = static_cast<size_t>(std::max(change.offset, 0));
                if (text.compare(at, change.text.size(), change.text) != 0) at = text.find(change.text);
                if (at != std::string::npos) do_erase(change.paragraph, static_cast<int32_t>(at), length);
            }
        } else if (count > 0) {
            const int32_t p = std::clamp(change.paragraph, 0, count - 1);
            do_insert(p, std::clamp(change.offset, 0, paragraph_length(p)), change.text.data(), length);
        }
        end_edit_group();
        tracking_suspended = false;
    }
    // The record may have gone with its text; what stays is taken out here.
    const auto still = std::find(tracked_changes.begin(), tracked_changes.end(), change);
    if (still != tracked_changes.end()) {
        selected_change = static_cast<int32_t>(still - tracked_changes.begin());
        remove_selected_change(*this);
        return;
    }
    const auto left = static_cast<int32_t>(tracked_changes.size());
    selected_change = left == 0 ? -1 : std::min(selected_change, left - 1);
    repaint();
}

}  // namespace kestova::writer
