// Whole-deck undo: a snapshot is a complete copy of the presentation and the current slide.
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Counts picture pixels, not bytes: 8 * 1024 * 1024. A deck with more is not copied for undo.
constexpr uint64_t kSnapshotPixelLimit = 8388608;
constexpr size_t kUndoLimit = 50;

}  // namespace

// On false the target is left untouched.
bool MainWindow::capture_snapshot(DeckSnapshot& target) const {
    if (deck.picture_pixel_count() > kSnapshotPixelLimit) return false;
    target.deck = deck;
    target.current_slide = current_slide;
    return true;
}

// Call it before changing the deck, since it stores the state to go back to. When the deck is too
// large to copy, both histories are dropped.
void MainWindow::push_undo() {
    DeckSnapshot snapshot;
    if (!capture_snapshot(snapshot)) {
        undo_stack.clear();
        redo_stack.clear();
        return;
    }
    undo_stack.push_back(std::move(snapshot));
    // The 51st snapshot pushes out the oldest one.
    if (undo_stack.size() > kUndoLimit) undo_stack.erase(undo_stack.begin());
    redo_stack.clear();
    dirty = true;
}

// The flag is cleared first, so a run of edits that calls this repeatedly stores one snapshot.
void MainWindow::push_pending_undo() {
    if (!undo_pending) return;
    undo_pending = false;
    push_undo();
}

void MainWindow::undo() {
    if (undo_stack.empty()) return;
    DeckSnapshot now;
    // The present state is captured before either stack changes, so a refused capture leaves both
    // as they were.
    if (!capture_snapshot(now)) return;
    redo_stack.push_back(std::move(now));
    DeckSnapshot back = std::move(undo_stack.back());
    undo_stack.pop_back();
    restore_snapshot(std::move(back));
    dirty = true;
}

void MainWindow::redo() {
    if (redo_stack.empty()) return;
    DeckSnapshot now;
    if (!capture_snapshot(now)) return;
    // Goes straight onto the stack, because push_undo would clear the redo steps still to come.
    undo_stack.push_back(std::move(now));
    DeckSnapshot forward = std::move(redo_stack.back());
    redo_stack.pop_back();
    restore_snapshot(std::move(forward));
    dirty = true;
}

// Selections, drags and the caret hold indices into the old deck, which may not exist in the
// restored one.
void MainWindow::reset_editing_state() {
    selected_box = -1;
    selected_shape = -1;
    selected_picture = -1;
    selected_shapes.clear();
    caret = 0;
    selection_anchor = -1;
    text_press_box = -1;
    notes_editing = false;
    draw_tool_armed = false;
    drag_mode = 0;
    slide_drag_active = false;
    sorter_drag_active = false;
    dragged_slide = -1;
    media_playing = false;
    undo_pending = false;
    assist_box = -1;
}

void MainWindow::restore_snapshot(DeckSnapshot&& snapshot) {
    deck = std::move(snapshot.deck);
    current_slide = snapshot.current_slide;
    // Keeps the index inside the restored deck: 5 in a deck of three slides becomes 2, and an
    // empty deck gives 0.
    if (current_slide >= deck.slides.size()) current_slide = deck.slides.empty() ? 0 : deck.slides.size() - 1;
    // The painters and the PDF read the kind: it follows the restored size.
    slide_size_kind = slide_size_kind_of(deck.slide_width_emu, deck.slide_height_emu, slide_size_kind);
    reset_editing_state();
    request_repaint();
}

}  // namespace kestova::slides
