// Paragraph settings of the edited box (alignment, list style, anchor, indent, spacing after),
// mirroring and rotating the selected shapes, removing a motion path, and the colour filter of
// the grayscale and black-and-white views.
#include <algorithm>
#include <cmath>
#include <utility>

#include "main_window.hpp"

namespace kestova::slides {

// Values other than 1, 2 and 3 become 0. The box is fetched again after push_undo instead of being
// kept from the test above.
void MainWindow::set_alignment(int32_t value) {
    if (active_text_box() == nullptr) return;
    if (value != 1 && value != 2 && value != 3) value = 0;
    push_undo();
    active_text_box()->set_align(value);
    request_repaint();
}

namespace {

// The lines [first, last] of the box that the caret or the selection touches.
std::pair<size_t, size_t> touched_lines(const TextBox& box, uint64_t from, uint64_t to) {
    const auto line_of = [&box](uint64_t at) {
        const size_t end = static_cast<size_t>(std::min<uint64_t>(at, box.text.size()));
        return static_cast<size_t>(std::count(box.text.begin(), box.text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
    };
    return {line_of(from), line_of(to)};
}

}  // namespace

void MainWindow::set_list_style(int32_t value) {
    if (active_text_box() == nullptr) return;
    if (value != 1 && value != 2) value = 0;
    push_undo();
    TextBox* box = active_text_box();
    if (has_text_selection()) {
        // The selected paragraphs: all of them in the list already switch it off.
        const auto [first, last] = touched_lines(*box, selection_start(), selection_end());
        bool all = true;
        // Needs its own pass, because the decision depends on every touched paragraph before the
        // first is changed. Styles 1, 1, 0 with value 1 all become 1; a second call then finds
        // them equal and sets all to 0.
        for (size_t k = first; k <= last; ++k) all = all && box->paragraph(k).list_style == value;
        for (size_t k = first; k <= last; ++k) {
            Paragraph p = box->paragraph(k);
            p.list_style = all ? 0 : value;
            box->set_paragraph(k, p);
        }
    } else {
        // Without a selection the whole box toggles, and the stored paragraphs are set to the same
        // style so that none keeps a differing one.
        box->list_style = box->list_style == value ? 0 : value;
        for (Paragraph& p : box->paragraphs) p.list_style = box->list_style;
    }
    request_repaint();
}

void MainWindow::set_anchor(int32_t value) {
    if (active_text_box() == nullptr) return;
    if (value != 1 && value != 2) value = 0;
    push_undo();
    active_text_box()->anchor = value;
    request_repaint();
}

void MainWindow::step_indent(int32_t step) {
    const TextBox* box = active_text_box();
    if (box == nullptr) return;
    // The caret's paragraph, or every paragraph the selection touches.
    const auto [first, last] = touched_lines(*box, selection_start(), selection_end());
    bool changes = false;
    for (size_t k = first; k <= last; ++k) {
        const int32_t level = box->paragraph(k).level;
        // Tests the clamped result, so a step that moves nothing leaves no undo entry: level 8
        // plus 1 stays 8. With levels 7 and 8 the command goes on, and just the first one moves.
        changes = changes || std::clamp(level + step, 0, 8) != level;
    }
    if (!changes) return;
    push_undo();
    TextBox* edited = active_text_box();
    for (size_t k = first; k <= last; ++k) {
        Paragraph p = edited->paragraph(k);
        p.level = std::clamp(p.level + step, 0, 8);
        edited->set_paragraph(k, p);
    }
    request_repaint();
}

void MainWindow::step_paragraph_spacing(float step) {
    const TextBox* box = active_text_box();
    if (box == nullptr) return;
    const float after = std::clamp(box->space_after + step, 0.0f, 96.0f);
    // The exact comparison works at the limits, because the clamp returns the bound itself: 96
    // plus any positive step is 96 again, and no undo entry is made.
    if (after == box->space_after) return;
    push_undo();
    active_text_box()->space_after = after;
    active_text_box()->clear_paragraph_spacing(false, false, true);
    request_repaint();
}

namespace {

template <typename Change>
void change_selected_shapes(MainWindow& w, Change change) {
    // The indices are collected before push_undo, while the shapes are looked up through current()
    // after it. An empty selection ends without an undo entry or repaint.
    const std::vector<int32_t> picked = w.selected_shape_indices();
    if (picked.empty()) return;
    w.push_undo();
    for (const int32_t i : picked) change(w.current()->shapes[static_cast<size_t>(i)]);
    w.request_repaint();
}

}  // namespace

void MainWindow::flip_horizontal() {
    change_selected_shapes(*this, [](Shape& s) { s.flip_h = !s.flip_h; });
}

void MainWindow::flip_vertical() {
    change_selected_shapes(*this, [](Shape& s) { s.flip_v = !s.flip_v; });
}

void MainWindow::rotate_selection(float degrees) {
    change_selected_shapes(*this, [degrees](Shape& s) {
        // fmod keeps the sign of its first argument, so a turn below zero needs the correction: 10
        // with -30 gives -20, which becomes 340.
        float r = std::fmod(s.rotation + degrees, 360.0f);
        if (r < 0) r += 360.0f;
        s.rotation = r;
    });
}

void MainWindow::clear_motion_path() {
    Slide* s = current();
    if (s == nullptr) return;
    const bool shape = selected_shape >= 0 && static_cast<size_t>(selected_shape) < s->shapes.size();
    // Looks the path up at each call, so the one cleared after push_undo is not a pointer from
    // before it. A selected shape takes precedence over the edited text box; with neither the
    // result is null.
    const auto target = [&]() -> std::vector<PathPoint>* {
        Slide* now = current();
        if (shape) return &now->shapes[static_cast<size_t>(selected_shape)].motion_path;
        if (TextBox* box = active_text_box(); box != nullptr) return &box->motion_path;
        return nullptr;
    };
    if (target() == nullptr || target()->empty()) return;
    push_undo();
    target()->clear();
    request_repaint();
}

// Returns the colour unchanged during a running show and in colour modes other than 1 and 2; alpha
// is kept in every case.
uint32_t MainWindow::apply_view_filter(uint32_t argb) const {
    if ((color_mode != 1 && color_mode != 2) || show_running) return argb;
    // The weights add up to 1000, so white stays 255 and the result fits a byte. Pure red gives
    // 255 * 299 / 1000 = 76, a dark gray in mode 1 and black in mode 2, where the split is at 128.
    const uint32_t l = (((argb >> 16) & 0xFF) * 299 + ((argb >> 8) & 0xFF) * 587 + (argb & 0xFF) * 114) / 1000;
    const uint32_t alpha = argb & 0xFF000000u;
    if (color_mode == 1) return alpha | l << 16 | l << 8 | l;
    return l < 128 ? alpha : alpha | 0x00FFFFFFu;
}

}  // namespace kestova::slides
