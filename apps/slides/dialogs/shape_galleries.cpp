// The five shape galleries: a list of kind names whose chosen row arms the drawing tool with its
// kind; cancelling leaves the tool as it was.
#include <cstdint>
#include <vector>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

// The kind travels with its text key, because a row's position in a gallery does not give its
// kind.
struct GalleryRow {
    int32_t kind;
    const char* key;  // its text in the string table
};

// Both the title and the row texts arrive as string table keys and are looked up here. The items
// are built in the order of the rows, so the chosen index is valid for either list.
void run_gallery(MainWindow& w, const char* title, const std::vector<GalleryRow>& rows) {
    if (w.window == nullptr) return;
    std::vector<const char*> items;
    for (const GalleryRow& r : rows) items.push_back(w.tr(r.key));
    const int32_t choice = kstv_ui_list_dialog(w.window, w.tr(title), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    // A negative choice means the list was cancelled; the drawing tool is then not touched.
    if (choice < 0 || static_cast<size_t>(choice) >= rows.size()) return;
    w.begin_draw_shape(rows[static_cast<size_t>(choice)].kind);
}

}  // namespace

// Rows are ordered for the reader, not by number: the second row is the rounded rectangle with
// kind 9. Rows can be moved freely as long as each number stays with its key.
void MainWindow::prompt_insert_shape() {
    run_gallery(*this, "basic_shapes",
                {{0, "rectangle"},
                 {9, "rounded_rectangle"},
                 {1, "ellipse"},
                 {4, "triangle"},
                 {5, "right_triangle"},
                 {6, "diamond"},
                 {7, "pentagon"},
                 {8, "hexagon"},
                 {10, "parallelogram"},
                 {11, "trapezoid"},
                 {3, "line_title"},
                 {2, "arrow"}});
}

// The third row, for example, arms the tool with kind 14.
void MainWindow::prompt_block_arrows() {
    run_gallery(*this, "block_arrows",
                {{12, "right_arrow"},
                 {13, "left_arrow"},
                 {14, "up_arrow"},
                 {15, "down_arrow"}});
}

void MainWindow::prompt_stars_banners() {
    run_gallery(*this, "stars_banners",
                {{16, "star_4_point"},
                 {17, "star_5_point"},
                 {18, "star_6_point"},
                 {19, "banner"}});
}

void MainWindow::prompt_flowchart() {
    run_gallery(*this, "flowchart",
                {{20, "process"}, {21, "decision"}, {22, "terminator"}, {23, "data"}});
}

// Kinds 24 to 26 follow on from the flowchart's 20 to 23, so no number is shared between
// galleries.
void MainWindow::prompt_callouts() {
    run_gallery(*this, "callouts",
                {{24, "rectangular_callout"},
                 {25, "rounded_callout"},
                 {26, "cloud_callout"}});
}

}  // namespace kestova::slides
