// The small handlers of the command table: views, the text anchor, distributing shapes, slide
// size, zoom, quick show settings, comment navigation and the ruler and notes toggles.
#include <algorithm>

#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

// Choosing the view already shown returns early and so keeps the selection. A real change drops
// selection, drag and notes editing.
void MainWindow::set_view(int32_t mode) {
    if (mode == view_mode) return;
    view_mode = mode;
    selected_box = selected_shape = selected_picture = -1;
    selected_shapes.clear();
    drag_mode = 0;
    notes_editing = false;
    request_repaint();
}

// The anchor goes 0, 1, 2 and back to 0; a value outside that range also returns to 0. The box is
// looked up again after push_undo instead of keeping a pointer across it.
void MainWindow::cycle_text_anchor() {
    if (active_text_box() == nullptr) return;
    push_undo();
    TextBox* box = active_text_box();
    box->anchor = box->anchor == 0 ? 1 : box->anchor == 1 ? 2 : 0;
    request_repaint();
}

namespace {

// Spaces the centres of the selected shapes evenly along one axis. The two outermost shapes stay
// in place, so at least three are needed for anything to move.
void distribute(MainWindow& w, bool horizontal) {
    Slide* s = w.current();
    if (s == nullptr) return;
    std::vector<int32_t> picked = w.selected_shape_indices();
    if (picked.size() < 3) return;
    const auto centre = [&](int32_t i) {
        const Shape& sh = w.current()->shapes[static_cast<size_t>(i)];
        return horizontal ? sh.x + sh.w / 2 : sh.y + sh.h / 2;
    };
    // Sorting by centre makes the result independent of the order of selection; shapes with equal
    // centres keep their relative order.
    std::stable_sort(picked.begin(), picked.end(), [&](int32_t a, int32_t b) { return centre(a) < centre(b); });
    const float first = centre(picked.front()), last = centre(picked.back());
    // Comes after the checks above, so a selection that is too small adds no undo step.
    w.push_undo();
    const auto count = static_cast<float>(picked.size() - 1);
    for (size_t k = 1; k + 1 < picked.size(); ++k) {
        Shape& sh = w.current()->shapes[static_cast<size_t>(picked[k])];
        // Centres 0.1, 0.2 and 0.7 give a count of 2, so the middle target is 0.1 + 0.6 * 1 / 2 =
        // 0.4; a shape 0.2 wide then starts at 0.3. The count is at least 2, so the division is
        // sound.
        const float target = first + (last - first) * static_cast<float>(k) / count;
        if (horizontal) sh.x = target - sh.w / 2;
        else sh.y = target - sh.h / 2;
    }
    w.request_repaint();
}

}  // namespace

void MainWindow::distribute_horizontally() { distribute(*this, true); }
void MainWindow::distribute_vertically() { distribute(*this, false); }

// The captions, kWidths and slide_size_kind share one numbering, so a new size needs the same
// place in each. The height is the same for all three.
void MainWindow::choose_slide_size() {
    if (window == nullptr) return;
    const char* const sizes[] = {tr("size.wide"), tr("size.standard"), tr("size.wide_1610")};
    static const int64_t kWidths[] = {kWideWidthEmu, kStandardWidthEmu, kWide1610WidthEmu};
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.slide_size"), sizes, 3, 0, nullptr);
    // Leaves before push_undo, so a dialog closed without a choice adds no undo step.
    if (choice < 0 || choice > 2) return;
    push_undo();
    slide_size_kind = choice;
    deck.slide_width_emu = kWidths[choice];
    deck.slide_height_emu = kSlideHeightEmu;
    request_repaint();
}

// Captions and factors pair up by position; the "fit" entry is factor 1.0. Zoom is not part of a
// snapshot, so no undo step is stored.
void MainWindow::choose_zoom() {
    if (window == nullptr) return;
    const char* const zooms[] = {"50%", "75%", tr("zoom.fit"), "150%", "200%"};
    static const float kFactors[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.zoom"), zooms, 5, 0, nullptr);
    if (choice < 0 || choice > 4) return;
    zoom = kFactors[choice];
    request_repaint();
}

void MainWindow::quick_show_settings() {
    if (window == nullptr) return;
    const char* const items[] = {tr("show.loop_on"), tr("show.loop_off"), tr("show.from_current"),
                                 tr("show.from_beginning")};
    const int32_t choice = kstv_ui_list_dialog(window, tr("set_up_slide_show"), items, 4, 0, nullptr);
    // The first two items set the loop flag and the other two start a show at once. Any other
    // result does nothing.
    if (choice == 0 || choice == 1) show_loop = choice == 0;
    else if (choice == 2) start_slideshow();
    else if (choice == 3) start_slideshow_from_beginning();
}

namespace {

struct CommentRef {
    uint64_t slide;
    int32_t comment;
};

// Lists comments in deck order, leaving out replies, which have a parent index of 0 or more.
// `comment` is the position within its slide's own list, not in the deck.
std::vector<CommentRef> top_comments(const Presentation& deck) {
    std::vector<CommentRef> list;
    for (uint64_t s = 0; s < deck.slides.size(); ++s)
        for (size_t c = 0; c < deck.slides[s].comments.size(); ++c)
            if (deck.slides[s].comments[c].parent < 0) list.push_back({s, static_cast<int32_t>(c)});
    return list;
}

}  // namespace

// The list is rebuilt on each step, so comments added or removed since the last one are taken into
// account.
static void step_comment(MainWindow& w, bool forward) {
    if (w.window == nullptr) return;
    const std::vector<CommentRef> list = top_comments(w.deck);
    if (list.empty()) {
        w.message(w.tr("comments"), w.tr("no_comments_in_deck"));
        return;
    }
    // The list's size stands for "no listed comment is selected"; going forward then starts at the
    // first comment and going back at the last.
    size_t at = list.size();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].slide == w.current_slide && list[i].comment == w.selected_comment) at = i;
    size_t next = 0;
    if (at == list.size()) next = forward ? 0 : list.size() - 1;
    else next = forward ? (at + 1) % list.size() : (at + list.size() - 1) % list.size();
    w.select_slide(list[next].slide, false);
    w.selected_comment = list[next].comment;
    w.comments_visible = true;
    w.request_repaint();
}

void MainWindow::next_comment() { step_comment(*this, true); }
void MainWindow::previous_comment() { step_comment(*this, false); }

void MainWindow::toggle_ruler() {
    show_ruler = !show_ruler;
    save_settings();
    request_repaint();
}

void MainWindow::toggle_notes_pane() {
    notes_visible = !notes_visible;
    // Hiding the pane must also end notes editing, or the editing state would remain on with its
    // pane hidden.
    if (!notes_visible) notes_editing = false;
    request_repaint();
}

}  // namespace kestova::slides
