// Commands on the selected shapes as a whole: combining them into new rectangles (union,
// fragment, intersect, subtract), grouping, the stacking order, the default style of new shapes
// and arming the drawing tool. The list order of a slide's shapes is their stacking order.
#include "shape_operations.hpp"

#include <algorithm>

#include "main_window.hpp"

namespace kestova::slides {

Shape make_combined_shape(float x0, float y0, float x1, float y1, uint32_t fill, uint32_t line, float line_width) {
    return make_rect_shape(std::clamp(x0, 0.0f, 1.0f), std::clamp(y0, 0.0f, 1.0f), std::max(x1 - x0, 0.01f),
                           std::max(y1 - y0, 0.01f), fill, line, line_width);
}

namespace {

// The selection as it stands: the multi-selection, else the primary alone.
std::vector<int32_t> working_set(const MainWindow& w) {
    // Taken as it is, neither sorted nor checked against the slide; distinct_selection does that
    // for callers that index the shapes.
    if (!w.selected_shapes.empty()) return w.selected_shapes;
    if (w.selected_shape >= 0) return {w.selected_shape};
    return {};
}

// The valid selected indices, ascending and each once.
std::vector<int32_t> distinct_selection(const MainWindow& w) {
    std::vector<int32_t> set = w.selected_shape_indices();
    // The order matters beyond removing duplicates: restack searches the list by bisection and
    // combine_shapes takes its first entry as the lowest shape.
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

}  // namespace

// Works on the shapes' x, y, w and h alone, so the results are rectangles whatever the inputs look
// like. The new shapes are worked out in full before the slide is touched; cancelling, or an
// intersection that does not exist, returns with no undo entry.
void MainWindow::combine_shapes() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> set = distinct_selection(*this);
    const char* title = tr("combine_shapes");
    if (set.size() < 2) {
        kstv_ui_message_box(window, title, tr("select_two_shapes_ctrl"));
        return;
    }
    const char* const choices[] = {tr("shapes_union"), tr("shapes_combine"), tr("shapes_fragment"), tr("intersect"),
                                   tr("shapes_subtract")};
    const int32_t choice = kstv_ui_list_dialog(window, title, choices, 5, 0, nullptr);
    if (choice < 0 || choice > 4) return;
    // Leaves early because group_shapes makes its own checks and its own undo entry, and keeps the
    // shapes.
    if (choice == 1) {
        group_shapes();
        return;
    }
    const std::vector<Shape>& live = current()->shapes;
    // The u values grow to the box around all shapes and the i values shrink to the area common to
    // all, so each starts at the far opposite end. Spans of 0.1 to 0.5 and 0.3 to 0.8 give a union
    // of 0.1 to 0.8 and an intersection of 0.3 to 0.5.
    float ul = 1e30f, ut = 1e30f, ur = -1e30f, ub = -1e30f;
    float il = -1e30f, it = -1e30f, ir = 1e30f, ib = 1e30f;
    for (const int32_t i : set) {
        const Shape& s = live[static_cast<size_t>(i)];
        ul = std::min(ul, s.x), ut = std::min(ut, s.y), ur = std::max(ur, s.x + s.w), ub = std::max(ub, s.y + s.h);
        il = std::max(il, s.x), it = std::max(it, s.y), ir = std::min(ir, s.x + s.w), ib = std::min(ib, s.y + s.h);
    }
    // Strict, so shapes that merely share an edge do not overlap.
    const bool overlap = il < ir && ib > it;
    // The lowest selected shape lends its look, and for subtracting it is also the one that is
    // cut. The reference points into the slide's list and must not be used after erase_shapes,
    // which is why the colours and width are copied.
    const Shape& style = live[static_cast<size_t>(set.front())];
    const uint32_t fill = style.fill, line = style.line;
    const float width = style.line_width;
    std::vector<Shape> added;
    switch (choice) {
    case 0: added.push_back(make_combined_shape(ul, ut, ur, ub, fill, line, width)); break;
    case 2:
        // The common area is added second and so lies above the union, where it can be picked.
        added.push_back(make_combined_shape(ul, ut, ur, ub, fill, line, width));
        if (overlap) added.push_back(make_combined_shape(il, it, ir, ib, fill, line, width));
        break;
    case 3:
        if (!overlap) {
            kstv_ui_message_box(window, tr("intersect"), tr("selected_shapes_not_overlap"));
            return;
        }
        added.push_back(make_combined_shape(il, it, ir, ib, fill, line, width));
        break;
    default: {
        float l = style.x, t = style.y, r = style.x + style.w, b = style.y + style.h;
        if (overlap) {
            // Cuts along the first side the common area reaches, with a small tolerance for
            // rounding. A shape from 0.1 to 0.5 with a common area from 0.3 to 0.5 fails the left
            // test, passes the right one and keeps 0.1 to 0.3.
            if (l + 0.0001f >= il) l = ir;
            else if (r - 0.0001f <= ir) r = il;
            else if (t + 0.0001f >= it) t = ib;
            else if (b - 0.0001f <= ib) b = it;
        }
        // A remainder thinner than 0.01 is dropped, as make_combined_shape would widen it again.
        // The selected shapes are still erased, and nothing is selected afterwards.
        if (r - l >= 0.01f && b - t >= 0.01f) added.push_back(make_combined_shape(l, t, r, b, fill, line, width));
        break;
    }
    }
    push_undo();
    // Must come before the additions: set holds indices into the old list. The new shapes then go
    // to the end, on top of the others, and first is the index of the earliest one.
    erase_shapes(set);
    Slide* s = current();
    const auto first = static_cast<int32_t>(s->shapes.size());
    for (Shape& shape : added) s->shapes.push_back(std::move(shape));
    set_selection(-1);
    if (!added.empty()) set_selection(first);
    request_repaint();
}

void MainWindow::group_shapes() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> set = working_set(*this);
    if (set.size() < 2) {
        kstv_ui_message_box(window, tr("group"), tr("select_two_shapes_shift"));
        return;
    }
    push_undo();
    // A result of 0 means that no group was made, so there is nothing to repaint.
    if (deck.group_shapes(current_slide, set) != 0) request_repaint();
}

// Only the primary shape is looked at, so one member of a group is enough to name it.
void MainWindow::ungroup_shapes() {
    if (window == nullptr || current() == nullptr) return;
    const char* title = tr("ungroup");
    if (selected_shape < 0 || static_cast<size_t>(selected_shape) >= current()->shapes.size()) {
        kstv_ui_message_box(window, title, tr("select_grouped_shape"));
        return;
    }
    push_undo();
    if (deck.ungroup_shapes(current_slide, static_cast<uint64_t>(selected_shape))) request_repaint();
    else
        kstv_ui_message_box(window, title, tr("selected_shape_not_grouped"));
}

namespace {

enum class Stack { forward, front, backward, back };

// Moves the selection through the stacking order and makes the selected indices follow, as a
// shape's index changes when it moves. Fewer than two selected shapes take the short path with the
// primary alone.
void restack(MainWindow& w, Stack how) {
    Slide* s = w.current();
    if (s == nullptr || w.selected_shape < 0) return;
    w.push_undo();
    Presentation& deck = w.deck;
    const uint64_t slide = w.current_slide;
    const auto count = static_cast<int32_t>(w.current()->shapes.size());
    if (w.selected_shapes.size() < 2) {
        const int32_t a = w.selected_shape;
        if (a >= count) return;
        const auto i = static_cast<uint64_t>(a);
        switch (how) {
        case Stack::forward:
            // The selection follows only if the deck reports a move; otherwise the shape is still
            // at its old index.
            if (deck.bring_shape_forward(slide, i)) w.set_selection(a + 1);
            break;
        case Stack::front:
            if (deck.bring_shape_to_front(slide, i)) w.set_selection(count - 1);
            break;
        case Stack::backward:
            if (deck.send_shape_backward(slide, i)) w.set_selection(a - 1);
            break;
        case Stack::back:
            if (deck.send_shape_to_back(slide, i)) w.set_selection(0);
            break;
        }
        w.request_repaint();
        return;
    }
    const std::vector<int32_t> set = distinct_selection(w);
    const auto selected = [&](int32_t i) { return std::binary_search(set.begin(), set.end(), i); };
    std::vector<int32_t> result;
    switch (how) {
    case Stack::forward:
        for (auto k = set.rbegin(); k != set.rend(); ++k) {
            const int32_t a = *k;
            const bool moves = a + 1 < count && !selected(a + 1) && deck.bring_shape_forward(slide, static_cast<uint64_t>(a));
            result.push_back(moves ? a + 1 : a);
        }
        break;
    case Stack::backward:
        for (const int32_t a : set) {
            const bool moves = a - 1 >= 0 && !selected(a - 1) && deck.send_shape_backward(slide, static_cast<uint64_t>(a));
            result.push_back(moves ? a - 1 : a);
        }
        break;
    case Stack::front: {
        int32_t moved = 0;
        for (size_t i = 0; i < set.size(); ++i) {
            // Taken in ascending order, which keeps the shapes' order among themselves. Each
            // earlier move pulled the rest down by one: with 1 and 3 of A B C D E selected, B goes
            // first, D is then at 3 - 1 = 2, and the result is A C E B D.
            const int32_t from = set[i] - static_cast<int32_t>(i);
            deck.bring_shape_to_front(slide, static_cast<uint64_t>(from));
            ++moved;
        }
        // The moved shapes now fill the last places, here 3 and 4.
        for (int32_t i = count - moved; i < count; ++i) result.push_back(i);
        break;
    }
    case Stack::back: {
        int32_t moved = 0;
        for (size_t i = 0; i < set.size(); ++i) {
            // The mirror case, from the highest down: each shape sent to the back pushes the lower
            // ones up by one. With 1 and 3 selected, D goes first, B is then at 1 + 1 = 2, and the
            // result is B D A C E.
            const int32_t from = set[set.size() - 1 - i] + static_cast<int32_t>(i);
            deck.send_shape_to_back(slide, static_cast<uint64_t>(from));
            ++moved;
        }
        for (int32_t i = 0; i < moved; ++i) result.push_back(i);
        break;
    }
    }
    std::sort(result.begin(), result.end());
    w.selected_shapes = result;
    // The primary becomes the outermost shape in the direction of travel: the lowest when moving
    // back, the highest when moving forward.
    w.selected_shape = result.empty() ? -1 : (how == Stack::backward || how == Stack::back ? result.front() : result.back());
    w.request_repaint();
}

}  // namespace

void MainWindow::bring_forward() { restack(*this, Stack::forward); }
void MainWindow::bring_to_front() { restack(*this, Stack::front); }
void MainWindow::send_backward() { restack(*this, Stack::backward); }
void MainWindow::send_to_back() { restack(*this, Stack::back); }

// Copies the style by value, so later changes to the shape do not reach the defaults. The first of
// a multi-selection is used, else the primary. The slide does not change, so there is no undo
// entry.
void MainWindow::set_default_shape_style() {
    if (window == nullptr || current() == nullptr) return;
    const int32_t index = !selected_shapes.empty() ? selected_shapes.front() : selected_shape;
    const char* title = tr("default_shape");
    const Slide* s = current();
    if (index < 0 || static_cast<size_t>(index) >= s->shapes.size()) {
        kstv_ui_message_box(window, title, tr("select_default_shape"));
        return;
    }
    const Shape& shape = s->shapes[static_cast<size_t>(index)];
    draw_defaults_set = true;
    default_fill = shape.fill;
    default_line = shape.line;
    default_line_width = shape.line_width;
    default_dash = shape.dash;
    kstv_ui_message_box(window, title, tr("default_shape_set"));
}

// Only arms the tool and adds no shape yet. Dropping the selected box also makes
// has_text_selection false.
void MainWindow::begin_draw_shape(int32_t kind) {
    draw_tool_armed = true;
    draw_tool_kind = kind;
    selected_box = -1;
    request_repaint();
}

}  // namespace kestova::slides
