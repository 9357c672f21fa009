// Aligning the selected shapes (two or more against their common box, one against the slide)
// and the selected table of the current slide.
#include <algorithm>
#include <vector>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

// One axis of a shape: its start (left or top) and its length (width or height).
struct AlignAxis {
    float Shape::*start;
    float Shape::*length;
};

void align_on_axis(MainWindow& w, AlignAxis axis, int32_t mode) {
    Slide* s = w.current();
    if (s == nullptr) return;
    std::vector<Shape*> picked;
    for (const int32_t i : w.selected_shapes)
        if (i >= 0 && static_cast<size_t>(i) < s->shapes.size()) picked.push_back(&s->shapes[static_cast<size_t>(i)]);
    if (picked.size() < 2) {
        if (w.selected_shape < 0 || static_cast<size_t>(w.selected_shape) >= s->shapes.size()) return;
        w.push_undo();
        Shape& sh = w.current()->shapes[static_cast<size_t>(w.selected_shape)];
        const float room = 1 - std::min(1.0f, sh.*axis.length);
        sh.*axis.start = mode == 1 ? room * 0.5f : mode == 2 ? room : 0.0f;
        w.request_repaint();
        return;
    }
    float lowest = picked[0]->*axis.start, highest = lowest + picked[0]->*axis.length, centres = 0;
    for (const Shape* sh : picked) {
        lowest = std::min(lowest, sh->*axis.start);
        highest = std::max(highest, sh->*axis.start + sh->*axis.length);
        centres += sh->*axis.start + sh->*axis.length * 0.5f;
    }
    const float mean = centres / static_cast<float>(picked.size());
    w.push_undo();
    // The snapshot copies the deck; the pointers still name the live shapes.
    for (Shape* sh : picked) {
        if (mode == 2) sh->*axis.start = highest - sh->*axis.length;
        else if (mode == 1) sh->*axis.start = mean - sh->*axis.length * 0.5f;
        else sh->*axis.start = lowest;
    }
    w.request_repaint();
}

}  // namespace

void MainWindow::align_shapes_horizontal(int32_t mode) { align_on_axis(*this, {&Shape::x, &Shape::w}, mode); }

void MainWindow::align_shapes_vertical(int32_t mode) { align_on_axis(*this, {&Shape::y, &Shape::h}, mode); }

Table* MainWindow::selected_table() {
    Slide* s = current();
    if (s == nullptr || selected_table_index < 0 || static_cast<size_t>(selected_table_index) >= s->tables.size())
        return nullptr;
    return &s->tables[static_cast<size_t>(selected_table_index)];
}

}  // namespace kestova::slides
