// The five shape galleries: a list of kind names whose chosen row arms the drawing tool with its
// kind; cancelling leaves the tool as it was.
#include <cstdint>
#include <vector>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

struct GalleryRow {
    int32_t kind;
    const char* en;
    const char* es;
};

void run_gallery(MainWindow& w, const char* title_es, const char* title_en, const std::vector<GalleryRow>& rows) {
    if (w.window == nullptr) return;
    std::vector<const char*> items;
    for (const GalleryRow& r : rows) items.push_back(w.tr(r.es, r.en));
    const int32_t choice = kstv_ui_list_dialog(w.window, w.tr(title_es, title_en), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    if (choice < 0 || static_cast<size_t>(choice) >= rows.size()) return;
    w.begin_draw_shape(rows[static_cast<size_t>(choice)].kind);
}

}  // namespace

void MainWindow::prompt_insert_shape() {
    run_gallery(*this, "Formas básicas", "Basic Shapes",
                {{0, "Rectangle", "Rectángulo"},
                 {9, "Rounded Rectangle", "Rectángulo redondeado"},
                 {1, "Ellipse", "Elipse"},
                 {4, "Triangle", "Triángulo"},
                 {5, "Right Triangle", "Triángulo rectángulo"},
                 {6, "Diamond", "Rombo"},
                 {7, "Pentagon", "Pentágono"},
                 {8, "Hexagon", "Hexágono"},
                 {10, "Parallelogram", "Paralelogramo"},
                 {11, "Trapezoid", "Trapecio"},
                 {3, "Line", "Línea"},
                 {2, "Arrow", "Flecha"}});
}

void MainWindow::prompt_block_arrows() {
    run_gallery(*this, "Flechas de bloque", "Block Arrows",
                {{12, "Right Arrow", "Flecha derecha"},
                 {13, "Left Arrow", "Flecha izquierda"},
                 {14, "Up Arrow", "Flecha arriba"},
                 {15, "Down Arrow", "Flecha abajo"}});
}

void MainWindow::prompt_stars_banners() {
    run_gallery(*this, "Estrellas y cintas", "Stars & Banners",
                {{16, "4-Point Star", "Estrella de 4 puntas"},
                 {17, "5-Point Star", "Estrella de 5 puntas"},
                 {18, "6-Point Star", "Estrella de 6 puntas"},
                 {19, "Banner", "Cinta"}});
}

void MainWindow::prompt_flowchart() {
    run_gallery(*this, "Diagrama de flujo", "Flowchart",
                {{20, "Process", "Proceso"}, {21, "Decision", "Decisión"}, {22, "Terminator", "Terminador"}, {23, "Data", "Datos"}});
}

void MainWindow::prompt_callouts() {
    run_gallery(*this, "Llamadas", "Callouts",
                {{24, "Rectangular Callout", "Llamada rectangular"},
                 {25, "Rounded Callout", "Llamada redondeada"},
                 {26, "Cloud Callout", "Llamada de nube"}});
}

}  // namespace kestova::slides
