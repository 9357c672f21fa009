// The View and Review tabs' switches: grid, guides, snapping, the panes, automatic spelling,
// hyphenation, the colour views, the current slide's advance on click and the handout chooser.
// The settings-backed ones save before their message is shown.
#include "main_window.hpp"

namespace kestova::slides {

// The grid, guides and comments pane switches change the window's state without calling
// save_settings.
void MainWindow::toggle_grid() {
    show_grid = !show_grid;
    request_repaint();
}

void MainWindow::toggle_gridlines() { toggle_grid(); }

void MainWindow::toggle_guides() {
    show_guides = !show_guides;
    request_repaint();
}

void MainWindow::toggle_snap_to_grid() {
    snap_to_grid = !snap_to_grid;
    // The flag is flipped first, so the message names the new state.
    message(tr("snap_to_grid"), tr(snap_to_grid ? "snap_to_grid_on" : "snap_to_grid_off"));
    request_repaint();
}

void MainWindow::toggle_comments_pane() {
    comments_visible = !comments_visible;
    request_repaint();
}

void MainWindow::toggle_auto_spell() {
    auto_spell = !auto_spell;
    // Saved before the message, so the choice is handed to the settings before the user is told of
    // it.
    save_settings();
    message(tr("auto_spellcheck_title"), tr(auto_spell ? "auto_spellcheck_on" : "auto_spellcheck_off"));
    request_repaint();
}

void MainWindow::toggle_hyphenation() {
    hyphenation = !hyphenation;
    save_settings();
    message(tr("hyphenation"), tr(hyphenation ? "hyphenation_on" : "hyphenation_off"));
    request_repaint();
}

void MainWindow::cycle_color_mode() {
    // Goes 0, 1, 2 and back to 0; any other value also returns to 0, the colour view. The caption
    // below is picked from the new mode.
    color_mode = color_mode == 0 ? 1 : color_mode == 1 ? 2 : 0;
    const char* mode = color_mode == 1 ? "view_grayscale" : color_mode == 2 ? "view_black_white" : "view_color";
    message(tr("color_grayscale"), tr_fill("view_mode", {{"mode", tr(mode)}}));
    request_repaint();
}

void MainWindow::toggle_advance_on_click() {
    if (current() == nullptr) return;
    // The flag belongs to the slide, so it is covered by the deck snapshot taken here, before the
    // change.
    push_undo();
    current()->advance_on_click = !current()->advance_on_click;
    request_repaint();
}

void MainWindow::choose_handout_layout() {
    // The view changes before the dialog opens and stays changed when nothing is chosen. Without a
    // window this is all that happens apart from the repaint.
    set_view(4);
    if (window != nullptr) {
        const char* const items[] = {"1 slide / page", "2 slides / page", "3 slides / page", "6 slides / page"};
        static const int32_t kPerPage[] = {1, 2, 3, 6};
        const int32_t choice =
            kstv_ui_list_dialog(window, tr("handouts_per_page"), items, 4, 0, nullptr);
        // The choice is a position, not a page count: choice 3 stands for 6 slides.
        if (choice >= 0 && choice <= 3) {
            handout_per_page = kPerPage[choice];
            save_settings();
        }
    }
    // Needed even after set_view, which returns without a repaint when this view was already
    // shown.
    request_repaint();
}

}  // namespace kestova::slides
