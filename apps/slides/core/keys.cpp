// Key input of the editor, rule by rule in a fixed order: the slideshow's keys, F5, crop mode, the
// Ctrl shortcuts, F3, the notes pane, indenting, Escape, slide paging, deleting objects, the caret
// keys and the editing keys of the edited box. The first rule that applies ends the handling.
#include "main_window.hpp"
#include "text_offsets.hpp"
#include "virtual_keys.hpp"

namespace kestova::slides {

void MainWindow::cancel_drag() {
    draw_tool_armed = false;
    drag_mode = 0;
    slide_drag_active = sorter_drag_active = box_press_pending = false;
    dragged_slide = drop_index = -1;
    marquee_x = marquee_y = marquee_w = marquee_h = 0;
    crop_handle = -1;
}

void MainWindow::on_key(int32_t vk, bool ctrl, bool shift) {
    // 1-3: the show, F5 and crop mode.
    if (show_running) {
        show_key(vk);
        return;
    }
    if (vk == kVkF5 && !ctrl) {
        start_slideshow_from_current();
        return;
    }
    if (crop_mode) {
        if (vk == kVkEnter) {
            toggle_image_crop();
            return;
        }
        if (vk == kVkEscape) {
            cancel_crop();
            return;
        }
    }

    // 4: shortcuts; the rest go on as if Ctrl were up.
    bool notes_select_all = false;
    if (ctrl) {
        switch (vk) {
        case 'Z': shift ? redo() : undo(); return;
        case 'Y': redo(); return;
        case 'C': copy_selection(); return;
        case 'X': cut_selection(); return;
        case 'V':
            if (shift) prompt_paste_special();
            else paste();
            return;
        case 'A':
            if (!notes_editing) {
                select_all();
                return;
            }
            notes_select_all = true;
            break;
        case kVkEquals: shift ? toggle_active_super() : toggle_active_sub(); return;
        case 'F': prompt_find(); return;
        case 'H': prompt_replace(); return;
        case 'S': save_document(); return;
        default: break;
        }
    }

    // 5: F3.
    if (vk == kVkF3 && !ctrl) {
        find_next();
        return;
    }

    // 6: the notes pane, which has no caret.
    if (notes_editing && current() != nullptr) {
        std::string& notes = current()->notes;
        switch (vk) {
        case kVkBack:
            if (!notes.empty()) {
                push_pending_undo();
                std::string& n = current()->notes;
                n.erase(static_cast<size_t>(prev_char_start(n, n.size())));
            }
            request_repaint();
            return;
        case kVkEnter:
            push_pending_undo();
            current()->notes += "\n";
            request_repaint();
            return;
        case kVkEscape:
            notes_editing = false;
            request_repaint();
            return;
        case kVkDelete:
            if (!notes.empty()) {
                push_pending_undo();
                current()->notes.clear();
            }
            request_repaint();
            return;
        default: break;
        }
    }
    if (notes_select_all) return;

    TextBox* box = active_text_box();

    // 7: indenting.
    if (vk == kVkTab && !ctrl && box != nullptr) {
        step_indent(shift ? -1 : +1);
        return;
    }

    // 8: Escape ends a drag or the drawing tool first, then the selection.
    if (vk == kVkEscape) {
        if (draw_tool_armed || drag_mode != 0 || slide_drag_active || sorter_drag_active || box_press_pending) {
            cancel_drag();
            request_repaint();
        } else if (box != nullptr || selected_box >= 0 || selected_shape >= 0 || !selected_shapes.empty() ||
                   selected_picture >= 0) {
            selected_box = selected_shape = selected_picture = -1;
            selected_shapes.clear();
            selection_anchor = -1;
            request_repaint();
        }
        return;
    }

    // 9: paging through the slides, or moving the current one.
    if (vk == kVkPageUp || vk == kVkPageDown) {
        const int64_t step = vk == kVkPageUp ? -1 : +1;
        if (ctrl) {
            move_slide(step);
        } else if (step < 0 && current_slide > 0) {
            select_slide(current_slide - 1, true);
        } else if (step > 0 && current_slide + 1 < deck.slides.size()) {
            select_slide(current_slide + 1, true);
        }
        return;
    }

    // 10: Delete on a picture or shapes.
    if (vk == kVkDelete && delete_selected_objects()) return;

    // 11: the caret keys; Shift extends the selection.
    if (box != nullptr && (vk == kVkEnd || vk == kVkHome || (vk >= kVkLeft && vk <= kVkDown))) {
        if (shift && selection_anchor == -1) selection_anchor = static_cast<int64_t>(caret);
        switch (vk) {
        case kVkHome: caret_line_start(); break;
        case kVkEnd: caret_line_end(); break;
        case kVkLeft: caret_left(); break;
        case kVkRight: caret_right(); break;
        case kVkUp: caret_up(); break;
        default: caret_down(); break;
        }
        if (!shift) selection_anchor = -1;
        request_repaint();
        return;
    }

    // 12: editing keys of the edited box.
    if (box == nullptr) return;
    caret = clamp_to_char_start(box->text, caret);
    if (vk == kVkBack) {
        const bool selected = has_text_selection();
        if (!selected && caret == 0) return;
        push_pending_undo();
        box = active_text_box();
        if (!delete_selection()) {
            const uint64_t from = prev_char_start(box->text, caret);
            caret = box->erase_text(from, caret);
        }
        request_repaint();
    } else if (vk == kVkEnter) {
        push_pending_undo();
        box = active_text_box();
        delete_selection();
        caret = box->insert_text(caret, "\n");
        selection_anchor = -1;
        request_repaint();
    } else if (vk == kVkDelete) {
        const bool selected = has_text_selection();
        if (!selected && caret >= box->text.size()) return;
        push_pending_undo();
        box = active_text_box();
        if (!delete_selection()) box->erase_text(caret, next_char_start(box->text, caret));
        request_repaint();
    }
}

}  // namespace kestova::slides
