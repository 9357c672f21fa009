// The two checks of "--selftest-slides", run against the live window: a modified presentation
// replaced by a new one, and a text box dragged through the real mouse handler.
#include <cmath>
#include <string>

#include "main_window.hpp"

namespace kestova::slides {

// Adds a slide and an edit first, so that new_presentation has slides, text and history to remove.
// From a deck of one slide the expected line is
// "slides_before=2;slides_after=1;history_cleared=1;ok=1".
std::string MainWindow::selftest_new() {
    new_slide();
    if (Slide* s = current(); s != nullptr) {
        if (s->boxes.empty()) s->boxes.emplace_back();
        push_undo();
        // The slide is looked up again after push_undo instead of going through s, so the edit
        // does not rest on a pointer taken before the undo entry.
        current()->boxes[0].text = "dirty";
    }
    const size_t before = deck.slides.size();
    // Without this, empty stacks at the end would prove nothing, since they might have been empty
    // all along.
    const bool had_history = !undo_stack.empty();
    new_presentation();
    const size_t after = deck.slides.size();
    bool all_empty = true;
    if (const Slide* first = deck.slide(0); first != nullptr)
        for (const TextBox& box : first->boxes) all_empty = all_empty && box.text.empty();
    const bool cleared = undo_stack.empty() && redo_stack.empty();
    const bool ok = had_history && before > 1 && after == 1 && all_empty && cleared && selected_box == -1;
    return "slides_before=" + std::to_string(before) + ";slides_after=" + std::to_string(after) +
           ";history_cleared=" + (cleared ? "1" : "0") + ";ok=" + (ok ? "1" : "0") + "\n";
}

std::string MainWindow::selftest_move() {
    Slide* s = current();
    // The semicolon matters: selftest_passed looks for ";ok=0", so this early exit fails the whole
    // report.
    if (s == nullptr) return "noslide;ok=0\n";
    if (s->boxes.empty()) {
        TextBox box;
        box.text = "drag me";
        s->boxes.push_back(std::move(box));
    }
    TextBox& first = s->boxes[0];
    first.x = 0.2f;
    first.y = 0.2f;
    first.w = 0.4f;
    first.h = 0.2f;
    const float ref_x = first.x, ref_y = first.y;
    // A fixed scale and slide rectangle make the pixel positions below independent of the real
    // window's size.
    ui_scale = 1.0f;
    slide_x = 100;
    slide_y = 80;
    slide_w = 1000;
    slide_h = 562;
    // Leftover drag, selection or slide show state could change how the handler takes the press,
    // so it is reset first.
    drag_mode = 0;
    box_press_pending = false;
    selected_box = -1;
    show_running = false;
    const size_t frames_before = undo_stack.size();
    // Gives x = 200 + 100 + 200 = 500 and y = 112.4 + 80 + 2, cut to 194. The box covers x 300 to
    // 700 and y 192.4 to 304.8, so the press lands at mid-width, just inside the top edge.
    const auto px = static_cast<int32_t>(0.2 * 1000 + 100 + 0.4 * 1000 * 0.5);
    const auto py = static_cast<int32_t>(0.2 * 562 + 80 + 2);
    on_mouse(KSTV_MOUSE_PRESS, static_cast<float>(px), static_cast<float>(py), 1);
    on_mouse(KSTV_MOUSE_MOVE, static_cast<float>(px + 40), static_cast<float>(py + 40), 1);
    on_mouse(KSTV_MOUSE_RELEASE, static_cast<float>(px + 40), static_cast<float>(py + 40), 0);
    const Slide* after = current();
    // The 40 pixel drag is 0.04 of the slide's width and about 0.07 of its height, far above the
    // 0.0001 allowed for rounding. Movement on either axis is enough.
    const bool moved = after != nullptr && !after->boxes.empty() &&
                       (std::fabs(after->boxes[0].x - ref_x) > 0.0001f || std::fabs(after->boxes[0].y - ref_y) > 0.0001f);
    // A whole drag must be a single undo step, so exactly one new entry is accepted, not one for
    // each mouse event.
    const size_t frames = undo_stack.size() - frames_before;
    const bool ok = moved && frames == 1 && drag_mode == 0;
    return std::string("moved=") + (moved ? "1" : "0") + ";undo_frames=" + std::to_string(frames) +
           ";ok=" + (ok ? "1" : "0") + "\n";
}

}  // namespace kestova::slides
