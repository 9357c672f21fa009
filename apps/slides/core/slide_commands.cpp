// The window commands on whole slides: new presentation, new, delete, duplicate, move, layout,
// transition, hide and expand, and selecting a slide.
#include <algorithm>

#include "main_window.hpp"
#include "ui_language.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

// Also ends notes editing and any drag in progress, since both belong to what was selected. Table
// cell, comment and text press state is not touched here; select_slide resets those itself.
void MainWindow::clear_selection() {
    selected_box = -1;
    selected_shape = -1;
    selected_picture = -1;
    selected_shapes.clear();
    notes_editing = false;
    drag_mode = 0;
}

// An index past the end is ignored, so callers may pass current_slide + 1 without checking.
// Choosing the slide already shown starts no preview but still clears the selection.
void MainWindow::select_slide(uint64_t index, bool with_preview) {
    if (index >= deck.slides.size()) return;
    if (with_preview && index != current_slide) {
        const Slide* target = deck.slide(index);
        if (target == nullptr || target->has_transition) {
            preview_playing = true;
            // Has to be recorded before current_slide is overwritten below, or the preview would
            // start from the slide it leads to.
            preview_from_slide = current_slide;
            preview_start_ms = now_ms();
        }
    }
    current_slide = index;
    clear_selection();
    selected_table_index = selected_cell_row = selected_cell_col = -1;
    selected_comment = -1;
    text_press_box = -1;
    request_repaint();
}

// Takes no undo entry and clears both stacks, so the old deck cannot be brought back, and nothing
// here asks about unsaved changes. Callers must settle that first.
void MainWindow::new_presentation() {
    Presentation fresh;
    // Layout 0 is the title slide, the first entry in choose_slide_layout's list.
    fresh.insert_slide(0, 0);
    undo_stack.clear();
    redo_stack.clear();
    undo_pending = false;
    deck = std::move(fresh);
    slide_size_kind = slide_size_kind_of(deck.slide_width_emu, deck.slide_height_emu, slide_size_kind);
    // The old index could lie beyond the end of the one-slide deck.
    current_slide = 0;
    clear_selection();
    draw_tool_armed = false;
    slide_drag_active = sorter_drag_active = box_press_pending = false;
    box_press_index = -1;
    dragged_slide = -1;
    media_playing = false;
    // With the path gone, the new deck is no longer tied to the file that was open before.
    file_path.clear();
    dirty = false;
    slides_log().info("slides: new blank presentation ({} slide)", deck.slides.size());
    request_repaint();
}

void MainWindow::new_slide() {
    const Slide* s = current();
    // The new slide repeats the current one's layout, or takes 1, title and content, when there is
    // no current slide.
    const int32_t layout = s != nullptr ? s->layout : 1;
    push_undo();
    current_slide = deck.insert_slide(current_slide, layout);
    clear_selection();
    request_repaint();
}

void MainWindow::delete_slide() {
    // The last remaining slide is never deleted, which also keeps the size() - 1 below from
    // wrapping.
    if (deck.slides.size() < 2) return;
    push_undo();
    deck.delete_slide(current_slide);
    // Needed when the final slide was deleted: with three slides and index 2, two remain and the
    // index becomes 1. Otherwise the index stays and the following slide moves into it.
    if (current_slide >= deck.slides.size()) current_slide = deck.slides.size() - 1;
    clear_selection();
    media_playing = false;
    request_repaint();
}

void MainWindow::duplicate_slide() {
    if (current() == nullptr) return;
    push_undo();
    const int64_t copy = deck.duplicate_slide(current_slide);
    // A negative result means no copy was made, and the current slide stays selected.
    if (copy >= 0) current_slide = static_cast<uint64_t>(copy);
    clear_selection();
    request_repaint();
}

// The step is cut to the ends of the deck: in five slides, index 3 with step 4 goes to 4. A slide
// already at that end returns before push_undo, so no empty undo entry appears. The selection is
// kept, as the same slide stays current.
void MainWindow::move_slide(int64_t step) {
    const auto count = static_cast<int64_t>(deck.slides.size());
    if (step == 0 || count < 2) return;
    const int64_t target = std::clamp(static_cast<int64_t>(current_slide) + step, int64_t{0}, count - 1);
    if (target == static_cast<int64_t>(current_slide)) return;
    push_undo();
    const int64_t moved = deck.move_slide(current_slide, static_cast<uint64_t>(target));
    if (moved >= 0) current_slide = static_cast<uint64_t>(moved);
    drag_mode = 0;
    request_repaint();
}

void MainWindow::choose_slide_layout() {
    if (window == nullptr || current() == nullptr) return;
    // These strings own the text that name_ptrs points into, so they must live until the dialog
    // returns. Their order is also the layout number: the chosen position goes to set_layout
    // unchanged.
    const std::string names[] = {ui_text(spanish, "layout.title_slide"), ui_text(spanish, "layout.title_content"),
                                 ui_text(spanish, "layout.blank")};
    const char* const name_ptrs[] = {names[0].c_str(), names[1].c_str(), names[2].c_str()};
    const int32_t choice =
        kstv_ui_list_dialog(window, ui_text(spanish, "layout.dialog_title").c_str(), name_ptrs, 3, 0, nullptr);
    if (choice < 0 || choice > 2) return;
    push_undo();
    if (!deck.set_layout(current_slide, choice)) return;
    // The new layout may change the slide's objects, so indices into the old lists are dropped.
    selected_box = selected_shape = selected_picture = text_press_box = -1;
    selected_shapes.clear();
    request_repaint();
}

void MainWindow::set_slide_transition(int32_t kind) {
    if (current() == nullptr) return;
    push_undo();
    deck.set_transition(current_slide, kind);
    request_repaint();
}

void MainWindow::toggle_hidden_slide() {
    Slide* s = current();
    if (s == nullptr) return;
    push_undo();
    // Fetched again after push_undo, as in selftest_new, so the flag is changed on the slide as it
    // stands then.
    s = current();
    s->hidden = !s->hidden;
    request_repaint();
}

void MainWindow::reset_layout() {
    if (current() == nullptr) return;
    push_undo();
    deck.reset_slide(current_slide);
    clear_selection();
    request_repaint();
}

void MainWindow::expand_slide() {
    if (window == nullptr || current() == nullptr) return;
    // Decided before any entry is taken: a slide with nothing to expand leaves the history and
    // the modified flag as they were.
    if (deck.expandable_lines(current_slide) == 0) {
        message(tr("expand_slide"), tr("nothing_to_expand"));
        return;
    }
    push_undo();
    const uint64_t n = deck.expand_slide(current_slide);
    // Moves to the slide after the expanded one, without a transition preview.
    select_slide(current_slide + 1, false);
    selected_box = selected_shape = selected_picture = text_press_box = -1;
    selected_shapes.clear();
    slides_log().info("slides: expand slide -> {} new slides", n);
    request_repaint();
}

}  // namespace kestova::slides
