// Pointer input in the editor: thumbnails (select, reorder drag), pictures, shapes and text boxes
// (select, move drag), the notes pane and the rubber band. Hit tests use the rectangles of the
// last paint; the assistant panel's buttons come first. The slideshow's clicks, the drawing tools,
// crop handles, tables and comments come with their parts.
#include <algorithm>
#include <cmath>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kShift = 4;
constexpr uint32_t kControl = 8;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Keeps an element of size `size` inside the slide.
float clamp_position(float v, float size) { return size >= 1 ? 0 : std::clamp(v, 0.0f, 1.0f - size); }

}  // namespace

int32_t MainWindow::hit_test_text_box(float x, float y) const {
    const Slide* s = current();
    if (s == nullptr || slide_w <= 0 || slide_h <= 0) return -1;
    for (size_t i = s->boxes.size(); i-- > 0;) {
        const TextBox& b = s->boxes[i];
        const HitRect r{slide_x + b.x * slide_w, slide_y + b.y * slide_h, b.w * slide_w, b.h * slide_h};
        if (r.contains(x, y)) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t MainWindow::hit_picture(float x, float y) const {
    const Slide* s = current();
    if (s == nullptr || slide_w <= 0 || slide_h <= 0) return -1;
    for (size_t i = s->pictures.size(); i-- > 0;) {
        const Picture& p = s->pictures[i];
        const HitRect r{slide_x + p.x * slide_w, slide_y + p.y * slide_h, p.w * slide_w, p.h * slide_h};
        if (r.contains(x, y)) return static_cast<int32_t>(i);
    }
    return -1;
}

void MainWindow::on_mouse(int32_t kind, float x, float y, uint32_t flags) {
    if (show_running) {
        if (kind == KSTV_MOUSE_PRESS) show_click(x, y);
        return;
    }
    const float threshold = 6 * ui_scale;
    const bool in_slide = slide_w > 0 && slide_h > 0 && x >= slide_x && x < slide_x + slide_w && y >= slide_y &&
                          y < slide_y + slide_h;
    const float fx = slide_w > 0 ? (x - slide_x) / slide_w : 0;
    const float fy = slide_h > 0 ? (y - slide_y) / slide_h : 0;

    if (kind == KSTV_MOUSE_PRESS || kind == KSTV_MOUSE_DOUBLE_CLICK) {
        if (click_assistant_panel(x, y)) return;
        if (point_in_notes_pane(x, y)) {
            notes_editing = true;
            undo_pending = true;
            selected_box = selected_shape = selected_picture = -1;
            selected_shapes.clear();
            request_repaint();
            return;
        }
        if (notes_editing) {
            notes_editing = false;
            request_repaint();
        }
        if (const int32_t thumb = thumbnail_at(x, y); thumb >= 0) {
            select_slide(static_cast<uint64_t>(thumb), false);
            slide_drag_active = true;
            box_press_x = x;
            box_press_y = y;
            dragged_slide = drop_index = thumb;
            return;
        }
        Slide* s = current();
        if (s == nullptr || !in_slide) {
            if (selected_box >= 0 || selected_shape >= 0 || selected_picture >= 0 || !selected_shapes.empty()) {
                selected_box = selected_shape = selected_picture = text_press_box = -1;
                selected_shapes.clear();
                request_repaint();
            }
            return;
        }
        if (const int32_t pic = hit_picture(x, y); pic >= 0) {
            const Picture& p = s->pictures[static_cast<size_t>(pic)];
            selected_picture = pic;
            selected_shape = selected_box = -1;
            selected_shapes.clear();
            drag_mode = 3;
            drag_undo_pending = true;
            grab_dx = fx - p.x;
            grab_dy = fy - p.y;
            request_repaint();
            return;
        }
        for (size_t k = s->shapes.size(); k-- > 0;) {
            const Shape& sh = s->shapes[k];
            if (!(fx >= sh.x && fx < sh.x + sh.w && fy >= sh.y && fy < sh.y + sh.h)) continue;
            const auto i = static_cast<int32_t>(k);
            auto& sel = selected_shapes;
            const auto pos = std::lower_bound(sel.begin(), sel.end(), i);
            if ((flags & kShift) != 0) {
                if (pos == sel.end() || *pos != i) sel.insert(pos, i);
                selected_shape = i;
            } else if ((flags & kControl) != 0) {
                if (pos != sel.end() && *pos == i) {
                    sel.erase(pos);
                    if (selected_shape == i) selected_shape = sel.empty() ? -1 : sel.back();
                } else {
                    sel.insert(pos, i);
                    selected_shape = i;
                }
            } else {
                sel.assign(1, i);
                selected_shape = i;
                if (sh.group_id != 0) {
                    sel.clear();
                    for (size_t j = 0; j < s->shapes.size(); ++j)
                        if (s->shapes[j].group_id == sh.group_id) sel.push_back(static_cast<int32_t>(j));
                }
            }
            selected_box = selected_picture = -1;
            selection_anchor = -1;
            if (std::binary_search(sel.begin(), sel.end(), i)) {
                drag_mode = 2;
                drag_undo_pending = true;
                grab_dx = fx - sh.x;
                grab_dy = fy - sh.y;
            }
            request_repaint();
            return;
        }
        if (const int32_t box = hit_test_text_box(x, y); box >= 0) {
            const TextBox& b = s->boxes[static_cast<size_t>(box)];
            selected_box = box;
            selected_shape = selected_picture = -1;
            selected_shapes.clear();
            selection_anchor = -1;
            const float left = slide_x + b.x * slide_w, top = slide_y + b.y * slide_h;
            const float right = left + b.w * slide_w, bottom = top + b.h * slide_h;
            const float m = std::min(0.3f * std::min(b.w * slide_w, b.h * slide_h), 6 * ui_scale);
            box_press_on_border = !(x >= left + m && x < right - m && y >= top + m && y < bottom - m);
            grab_dx = fx - b.x;
            grab_dy = fy - b.y;
            if (kind == KSTV_MOUSE_DOUBLE_CLICK) {
                undo_pending = true;
                text_press_box = box;
                text_press_x = x;
                text_press_y = y;
            } else {
                box_press_pending = true;
                box_press_index = box;
                box_press_x = x;
                box_press_y = y;
            }
            request_repaint();
            return;
        }
        selected_box = selected_shape = selected_picture = text_press_box = -1;
        selected_shapes.clear();
        selection_anchor = -1;
        drag_mode = 7;
        drag_start_x = marquee_x = clamp01(fx);
        drag_start_y = marquee_y = clamp01(fy);
        marquee_w = marquee_h = 0;
        request_repaint();
        return;
    }

    if (kind == KSTV_MOUSE_MOVE) {
        const bool button = (flags & kLeftButton) != 0;
        if (!button) {
            if (drag_mode != 0 || slide_drag_active || sorter_drag_active || box_press_pending) {
                if (drag_mode == 1) draw_tool_armed = false;
                drag_mode = 0;
                slide_drag_active = sorter_drag_active = box_press_pending = false;
                dragged_slide = drop_index = -1;
                request_repaint();
            }
            return;
        }
        const bool moved_far = std::fabs(x - box_press_x) > threshold || std::fabs(y - box_press_y) > threshold;
        if (slide_drag_active && drag_mode == 0 && moved_far) drag_mode = 5;
        if (box_press_pending && (box_press_on_border || moved_far)) {
            box_press_pending = false;
            drag_mode = 4;
            selected_box = box_press_index;
            drag_undo_pending = true;
        }
        Slide* s = current();
        switch (drag_mode) {
            case 2:
                if (s != nullptr && selected_shape >= 0 && static_cast<size_t>(selected_shape) < s->shapes.size()) {
                    if (drag_undo_pending) {
                        drag_undo_pending = false;
                        push_undo();
                        s = current();
                    }
                    Shape& primary = s->shapes[static_cast<size_t>(selected_shape)];
                    const float nx = clamp_position(fx - grab_dx, primary.w), ny = clamp_position(fy - grab_dy, primary.h);
                    if (selected_shapes.size() < 2) {
                        primary.x = nx;
                        primary.y = ny;
                    } else {
                        const float dx = nx - primary.x, dy = ny - primary.y;
                        for (const int32_t i : selected_shapes) {
                            if (i < 0 || static_cast<size_t>(i) >= s->shapes.size()) continue;
                            Shape& sh = s->shapes[static_cast<size_t>(i)];
                            sh.x = clamp_position(sh.x + dx, sh.w);
                            sh.y = clamp_position(sh.y + dy, sh.h);
                        }
                    }
                }
                break;
            case 3:
                if (s != nullptr && selected_picture >= 0 && static_cast<size_t>(selected_picture) < s->pictures.size()) {
                    if (drag_undo_pending) {
                        drag_undo_pending = false;
                        push_undo();
                        s = current();
                    }
                    Picture& p = s->pictures[static_cast<size_t>(selected_picture)];
                    p.x = clamp_position(fx - grab_dx, p.w);
                    p.y = clamp_position(fy - grab_dy, p.h);
                }
                break;
            case 4:
                if (s != nullptr && selected_box >= 0 && static_cast<size_t>(selected_box) < s->boxes.size()) {
                    if (drag_undo_pending) {
                        drag_undo_pending = false;
                        push_undo();
                        s = current();
                    }
                    TextBox& b = s->boxes[static_cast<size_t>(selected_box)];
                    b.x = clamp_position(fx - grab_dx, b.w);
                    b.y = clamp_position(fy - grab_dy, b.h);
                }
                break;
            case 5: {
                int32_t index = 0;
                for (const HitRect& r : thumb_rects)
                    if (r.y + r.h / 2 < y) ++index;
                    else break;
                drop_index = index;
                break;
            }
            case 7: {
                const float cx = clamp01(fx), cy = clamp01(fy);
                marquee_x = std::min(cx, drag_start_x);
                marquee_y = std::min(cy, drag_start_y);
                marquee_w = std::fabs(cx - drag_start_x);
                marquee_h = std::fabs(cy - drag_start_y);
                break;
            }
            default:
                return;
        }
        request_repaint();
        return;
    }

    if (kind != KSTV_MOUSE_RELEASE) return;
    if (drag_mode == 8) {
        crop_handle = -1;
        drag_mode = 0;
        request_repaint();
        return;
    }
    if (drag_mode == 5 || drag_mode == 6) {
        if (dragged_slide >= 0) {
            int32_t target = drop_index > dragged_slide ? drop_index - 1 : drop_index;
            target = std::max(target, 0);
            if (target != dragged_slide) {
                push_undo();
                const int64_t moved = deck.move_slide(static_cast<uint64_t>(dragged_slide), static_cast<uint64_t>(target));
                if (moved >= 0) current_slide = static_cast<uint64_t>(moved);
            }
        }
        drag_mode = 0;
        slide_drag_active = sorter_drag_active = false;
        dragged_slide = drop_index = -1;
        request_repaint();
        return;
    }
    slide_drag_active = sorter_drag_active = false;
    if (box_press_pending) {
        box_press_pending = false;
        selected_box = box_press_index;
        undo_pending = true;
        text_press_box = box_press_index;
        text_press_x = x;
        text_press_y = y;
        request_repaint();
    }
    if (drag_mode == 2 || drag_mode == 3 || drag_mode == 4) {
        drag_mode = 0;
        drag_undo_pending = false;
        request_repaint();
    } else if (drag_mode == 7) {
        Slide* s = current();
        if (s != nullptr && (marquee_w > 0.001f || marquee_h > 0.001f)) {
            selected_shapes.clear();
            for (size_t i = 0; i < s->shapes.size(); ++i) {
                const Shape& sh = s->shapes[i];
                if (sh.x < marquee_x + marquee_w && sh.x + sh.w > marquee_x && sh.y < marquee_y + marquee_h &&
                    sh.y + sh.h > marquee_y)
                    selected_shapes.push_back(static_cast<int32_t>(i));
            }
            selected_shape = selected_shapes.empty() ? -1 : selected_shapes.back();
        }
        marquee_x = marquee_y = marquee_w = marquee_h = 0;
        drag_mode = 0;
        request_repaint();
    }
}

}  // namespace kestova::slides
