// The main window's three pop-up menus: notes pane, slide thumbnail and slide.
#include "main_window.hpp"

namespace kestova::slides {

// The left and top edges belong to the pane, the right and bottom ones do not. A pane that is
// hidden or has no size contains no point.
bool MainWindow::point_in_notes_pane(float x, float y) const {
    return notes_visible && notes_w > 0 && notes_h > 0 && x >= notes_x && x < notes_x + notes_w && y >= notes_y &&
           y < notes_y + notes_h;
}

int32_t MainWindow::thumbnail_at(float x, float y) const {
    // The index in thumb_rects is used as the slide index, and the first rectangle that contains
    // the point wins.
    for (size_t i = 0; i < thumb_rects.size(); ++i)
        if (thumb_rects[i].contains(x, y)) return static_cast<int32_t>(i);
    return -1;
}

// Tests the notes pane, then the thumbnails, then the slide, and the first hit handles the click.
// Item ids have meaning only within their own menu: 3 hides the notes in one and deletes a slide
// in another.
void MainWindow::on_context_menu(int32_t x, int32_t y) {
    if (window == nullptr || show_running) return;
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (point_in_notes_pane(fx, fy)) {
        const Slide* s = current();
        const uint32_t clear_flags = s == nullptr || s->notes.empty() ? KSTV_MENU_DISABLED : 0;
        const kstv_ui_menu_item items[] = {{tr("notes.edit"), 1, 0},
                                           {tr("notes.clear"), 2, clear_flags},
                                           {"", 0, KSTV_MENU_SEPARATOR},
                                           {tr("notes.hide"), 3, 0}};
        switch (kstv_ui_show_context_menu(window, items, 4, x, y)) {
            case 1:
                notes_visible = notes_editing = true;
                // Editing only begins here, so no undo step is stored yet; the pending flag leaves
                // that to the first change made by a key.
                undo_pending = true;
                // Dropping the object selection leaves the notes as the sole target of editing.
                selected_box = selected_shape = selected_picture = -1;
                selected_shapes.clear();
                request_repaint();
                break;
            case 2:
                if (current() != nullptr) {
                    // The undo step must be taken before the notes are cleared, or it would hold
                    // the emptied text.
                    push_undo();
                    current()->notes.clear();
                }
                request_repaint();
                break;
            case 3:
                notes_visible = notes_editing = false;
                request_repaint();
                break;
            default:
                break;
        }
        return;
    }
    if (const int32_t thumb = thumbnail_at(fx, fy); thumb >= 0) {
        // The slide under the pointer becomes current first, because the enabled states below and
        // the commands chosen from the menu refer to the current slide.
        select_slide(static_cast<uint64_t>(thumb), false);
        const uint32_t delete_flags = deck.slides.size() <= 1 ? KSTV_MENU_DISABLED : 0;
        const uint32_t up_flags = current_slide == 0 ? KSTV_MENU_DISABLED : 0;
        // Adding 1 on the left avoids size() - 1, which would wrap round to a huge value for an
        // empty deck.
        const uint32_t down_flags = current_slide + 1 >= deck.slides.size() ? KSTV_MENU_DISABLED : 0;
        // The ids do not follow the display order: move up is 4 but stands after 8. The switch
        // goes by id, while the count of 10 passed with the items includes both separators.
        const kstv_ui_menu_item items[] = {{tr("new_slide"), 1, 0},
                                           {tr("duplicate_slide"), 2, 0},
                                           {tr("delete_slide"), 3, delete_flags},
                                           {"", 0, KSTV_MENU_SEPARATOR},
                                           {tr("rename_slide"), 6, 0},
                                           {tr("reset_layout"), 7, 0},
                                           {tr("expand_slide"), 8, 0},
                                           {"", 0, KSTV_MENU_SEPARATOR},
                                           {tr("move_up"), 4, up_flags},
                                           {tr("move_down"), 5, down_flags}};
        switch (kstv_ui_show_context_menu(window, items, 10, x, y)) {
            case 1: new_slide(); break;
            case 2: duplicate_slide(); break;
            case 3: delete_slide(); break;
            case 4: move_slide(-1); break;
            case 5: move_slide(+1); break;
            case 6: prompt_rename_slide(); break;
            case 7: reset_layout(); break;
            case 8: expand_slide(); break;
            default: break;
        }
        return;
    }
    if (slide_w > 0 && slide_h > 0 && fx >= slide_x && fx < slide_x + slide_w && fy >= slide_y &&
        fy < slide_y + slide_h) {
        const kstv_ui_menu_item items[] = {{tr("new_slide"), 1, 0},
                                           {tr("duplicate_slide"), 2, 0},
                                           {"", 0, KSTV_MENU_SEPARATOR},
                                           {tr(notes_visible ? "notes.hide" : "notes.show"), 3, 0}};
        switch (kstv_ui_show_context_menu(window, items, 4, x, y)) {
            case 1: new_slide(); break;
            case 2: duplicate_slide(); break;
            case 3: {
                const bool was_visible = notes_visible;
                notes_visible = !notes_visible;
                // Hiding the pane also ends editing, otherwise keys would go on changing notes
                // that cannot be seen. Showing it does not start editing.
                if (was_visible) notes_editing = false;
                request_repaint();
                break;
            }
            default: break;
        }
    }
}

}  // namespace kestova::slides
