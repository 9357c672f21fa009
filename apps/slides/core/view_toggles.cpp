// The View and Review tabs' switches: grid, guides, snapping, the panes, automatic spelling,
// hyphenation, the colour views, the current slide's advance on click and the handout chooser.
// The settings-backed ones save before their message is shown.
#include "main_window.hpp"

namespace kestova::slides {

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
    message("Ajustar a la cuadrícula", "Snap to Grid",
            snap_to_grid ? "Ajuste a la cuadrícula activado." : "Ajuste a la cuadrícula desactivado.",
            snap_to_grid ? "Snap to grid is now ON." : "Snap to grid is now OFF.");
    request_repaint();
}

void MainWindow::toggle_comments_pane() {
    comments_visible = !comments_visible;
    request_repaint();
}

void MainWindow::toggle_auto_spell() {
    auto_spell = !auto_spell;
    save_settings();
    message("Ortografía automática", "Auto Spellcheck",
            auto_spell ? "Revisión ortográfica automática activada." : "Revisión ortográfica automática desactivada.",
            auto_spell ? "Auto spellcheck is now ON." : "Auto spellcheck is now OFF.");
    request_repaint();
}

void MainWindow::toggle_hyphenation() {
    hyphenation = !hyphenation;
    save_settings();
    message("Separación de sílabas", "Hyphenation",
            hyphenation ? "Separación silábica automática activada." : "Separación silábica automática desactivada.",
            hyphenation ? "Automatic hyphenation is now ON." : "Automatic hyphenation is now OFF.");
    request_repaint();
}

void MainWindow::cycle_color_mode() {
    color_mode = color_mode == 0 ? 1 : color_mode == 1 ? 2 : 0;
    const char* es = color_mode == 1 ? "Escala de grises" : color_mode == 2 ? "Blanco y negro" : "Color";
    const char* en = color_mode == 1 ? "Grayscale" : color_mode == 2 ? "Black and White" : "Color";
    message("Color / Escala de grises", "Color / Grayscale", std::string("Vista: ") + es, std::string("View: ") + en);
    request_repaint();
}

void MainWindow::toggle_advance_on_click() {
    if (current() == nullptr) return;
    push_undo();
    current()->advance_on_click = !current()->advance_on_click;
    request_repaint();
}

void MainWindow::choose_handout_layout() {
    set_view(4);
    if (window != nullptr) {
        const char* const items[] = {"1 slide / page", "2 slides / page", "3 slides / page", "6 slides / page"};
        static const int32_t kPerPage[] = {1, 2, 3, 6};
        const int32_t choice =
            kstv_ui_list_dialog(window, tr("Documentos (por pagina)", "Handouts (per page)"), items, 4, 0, nullptr);
        if (choice >= 0 && choice <= 3) {
            handout_per_page = kPerPage[choice];
            save_settings();
        }
    }
    request_repaint();
}

}  // namespace kestova::slides
