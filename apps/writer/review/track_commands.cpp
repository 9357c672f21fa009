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
    if (e.doc != nullptr) e.set_caret(e.tracked_changes[static_cast<size_t>(index)].paragraph, 0);
    e.repaint();
}

}  // namespace

void TextEditor::toggle_track_changes() {
    const char* title = tr("Track Changes", "Control de cambios");
    if (tracking_locked) {
        say(*this, title,
            tr("Track Changes is locked (Lock Tracking).", "El control de cambios esta bloqueado (Bloquear seguimiento)."));
        return;
    }
    track_changes = !track_changes;
    if (track_changes) {
        show_markup = true;
        say(*this, title,
            tr("Track Changes ON: new edits are recorded and marked in red.",
               "Control de cambios ACTIVADO: las nuevas ediciones se registran y se marcan en rojo."));
    } else {
        say(*this, title, tr("Track Changes off.", "Control de cambios desactivado."));
    }
    repaint();
}

void TextEditor::toggle_markup() {
    show_markup = !show_markup;
    const std::string pending = std::to_string(tracked_changes.size());
    say(*this, tr("Show Changes", "Mostrar cambios"),
        show_markup ? tr("Markup shown: recorded changes are marked in the margin (",
                         "Marcas visibles: los cambios registrados se marcan en el margen (") +
                          pending + tr(" pending).", " pendiente(s)).")
                    : std::string(tr("Markup hidden: the document is shown as final text.",
                                     "Marcas ocultas: el documento se muestra como texto final.")));
    repaint();
}

void TextEditor::toggle_tracking_lock() {
    tracking_locked = !tracking_locked;
    say(*this, tr("Lock Tracking", "Bloquear seguimiento"),
        tracking_locked ? tr("Tracking locked: Track Changes cannot be turned off.",
                             "Seguimiento bloqueado: el control de cambios no se puede desactivar.")
                        : tr("Tracking unlocked.", "Seguimiento desbloqueado."));
}

void TextEditor::toggle_protection() {
    tracking_locked = !tracking_locked;
    say(*this, tr("Protect", "Proteger"),
        tracking_locked ? tr("Tracking locked.", "Cambios bloqueados.") : tr("Tracking unlocked.", "Cambios desbloqueados."));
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

void TextEditor::reject_change() {
    const auto n = static_cast<int32_t>(tracked_changes.size());
    if (n == 0) return;
    if (selected_change < 0 || selected_change >= n) selected_change = n - 1;
    const TrackedChange change = tracked_changes[static_cast<size_t>(selected_change)];
    if (doc != nullptr) {
        const int32_t count = paragraph_count();
        tracking_suspended = true;
        if (change.inserted) {
            if (change.paragraph >= 0 && change.paragraph < count) {
                const std::string text = read_paragraph(change.paragraph);
                const size_t at = text.find(change.text);
                if (at != std::string::npos)
                    do_erase(change.paragraph, static_cast<int32_t>(at), static_cast<int32_t>(change.text.size()));
            }
        } else if (count > 0) {
            do_insert(std::clamp(change.paragraph, 0, count - 1), 0, change.text.data(),
                      static_cast<int32_t>(change.text.size()));
        }
        tracking_suspended = false;
    }
    remove_selected_change(*this);
}

}  // namespace kestova::writer
