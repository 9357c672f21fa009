// Entrance, emphasis and exit effects of the selected shape (else the edited box), with the order
// each assigns: an entrance takes the place after the other entrances and loses it when removed;
// an emphasis or exit gives a newly animated element the place after every animated one.
#include <algorithm>

#include "animation.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

Animation* animation_target(MainWindow& w) {
    Slide* s = w.current();
    if (s == nullptr) return nullptr;
    if (w.selected_shape >= 0 && static_cast<size_t>(w.selected_shape) < s->shapes.size())
        return &s->shapes[static_cast<size_t>(w.selected_shape)];
    if (w.selected_box >= 0 && static_cast<size_t>(w.selected_box) < s->boxes.size())
        return &s->boxes[static_cast<size_t>(w.selected_box)];
    return nullptr;
}

template <typename Test>
int32_t largest_order(const Slide& slide, Test test) {
    int32_t largest = 0;
    for (const Shape& e : slide.shapes)
        if (test(e)) largest = std::max(largest, e.anim_order);
    for (const TextBox& e : slide.boxes)
        if (test(e)) largest = std::max(largest, e.anim_order);
    return largest;
}

}  // namespace

int32_t assign_animation_order(const Slide& slide) {
    return 1 + std::max(0, largest_order(slide, [](const Animation& a) { return is_animated(a); }));
}

void MainWindow::set_anim_entrance(int32_t effect) {
    if (animation_target(*this) == nullptr) return;
    push_undo();
    Animation* a = animation_target(*this);
    if (effect == 0) a->anim_order = 0;
    else if (a->entrance_effect == 0)
        a->anim_order = 1 + largest_order(*current(), [](const Animation& e) { return e.entrance_effect != 0; });
    a->entrance_effect = effect;
    request_repaint();
}

void MainWindow::set_anim_emphasis(int32_t effect) {
    if (animation_target(*this) == nullptr) return;
    const bool was_animated = is_animated(*animation_target(*this));
    push_undo();
    Animation* a = animation_target(*this);
    a->emphasis_effect = effect;
    if (effect != 0 && !was_animated) a->anim_order = assign_animation_order(*current());
    request_repaint();
}

void MainWindow::set_anim_exit(int32_t effect) {
    if (animation_target(*this) == nullptr) return;
    const bool was_animated = is_animated(*animation_target(*this));
    push_undo();
    Animation* a = animation_target(*this);
    a->exit_effect = effect;
    if (effect != 0 && !was_animated) a->anim_order = assign_animation_order(*current());
    request_repaint();
}

}  // namespace kestova::slides
