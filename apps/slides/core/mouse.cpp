// Pointer input: in the slideshow links, media and the next step; in the editor, in this order,
// the assistant panel's and the comments pane's buttons, crop handles, the notes pane, thumbnails,
// outline rows and sorter cells, the drawing tool, then pictures, tables, shapes and text boxes of
// the slide and the rubber band. Hit tests use what the last paint recorded; an index from a paint
// older than the model is checked against the live lists first.
#include <algorithm>
#include <optional>
#include <cmath>

#include "main_window.hpp"
#include "text_offsets.hpp"

namespace kestova::slides {

namespace {

// These three are single bits tested in the flags of on_mouse, so they can be combined: flags 5 is
// the left button held with Shift.
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kShift = 4;
constexpr uint32_t kControl = 8;

// Pins a slide fraction to the slide, so a drawn shape or rubber band stops at the edge when the
// pointer runs past it.
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Keeps an element of size `size` inside the slide.
float clamp_position(float v, float size) { return size >= 1 ? 0 : std::clamp(v, 0.0f, 1.0f - size); }

// Kinds in this list are treated as lines when a drawn shape is released: they get a different
// size test, no fill and a thicker default line.
bool line_kind(int32_t kind) { return kind == 2 || kind == 3 || kind == 27 || kind == 30; }

// Indices kept between events are signed and use -1 for none, and the list may have shrunk since
// they were stored, so both ends are checked before indexing.
template <typename T>
bool valid_index(const std::vector<T>& list, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size();
}

}  // namespace

// Looks at text boxes alone and ignores other kinds lying over them. The walk goes from the last
// box to the first, so of two overlapping boxes the later one wins; -1 means no box or no layout.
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

// Walks the drawing order backwards, so the first hit is the element painted on top. The index in
// the result counts within the list of its own kind, not within the drawing order.
std::optional<ElementRef> MainWindow::element_at(float x, float y) const {
    const Slide* s = current();
    if (s == nullptr || slide_w <= 0 || slide_h <= 0) return std::nullopt;
    const std::vector<ElementRef> order = s->drawing_order();
    const auto inside = [&](float ex, float ey, float ew, float eh) {
        return HitRect{slide_x + ex * slide_w, slide_y + ey * slide_h, ew * slide_w, eh * slide_h}.contains(x, y);
    };
    // The test comes before the decrement, so the unsigned counter reaches 0 without wrapping and
    // an empty order skips the loop.
    for (size_t n = order.size(); n-- > 0;) {
        const ElementRef& e = order[n];
        const size_t i = e.index;
        bool hit = false;
        switch (e.kind) {
        case ElementKind::box: hit = inside(s->boxes[i].x, s->boxes[i].y, s->boxes[i].w, s->boxes[i].h); break;
        case ElementKind::shape: hit = inside(s->shapes[i].x, s->shapes[i].y, s->shapes[i].w, s->shapes[i].h); break;
        case ElementKind::picture:
            hit = inside(s->pictures[i].x, s->pictures[i].y, s->pictures[i].w, s->pictures[i].h);
            break;
        case ElementKind::table: hit = inside(s->tables[i].x, s->tables[i].y, s->tables[i].w, s->tables[i].h); break;
        default: break;  // the other kinds take no press
        }
        if (hit) return e;
    }
    return std::nullopt;
}

// Considers pictures alone, last to first, unlike element_at, which compares the kinds with each
// other. Returns -1 when no picture is hit or the slide has no layout.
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

// Replaces the whole shape selection. selected_shapes holds the set and selected_shape the primary
// one, and both must change together; -1 empties both.
void MainWindow::set_selection(int32_t index) {
    selected_shapes.clear();
    if (index >= 0) selected_shapes.push_back(index);
    selected_shape = index;
}

// Inserts at the sorted place and skips duplicates, because is_shape_selected and
// toggle_shape_selection search the list by bisection. Adding 3 to {1, 4} gives {1, 3, 4}; adding
// 4 again leaves the list alone but still makes 4 the primary shape.
void MainWindow::add_to_selection(int32_t index) {
    if (index < 0) return;
    const auto pos = std::lower_bound(selected_shapes.begin(), selected_shapes.end(), index);
    if (pos == selected_shapes.end() || *pos != index) selected_shapes.insert(pos, index);
    selected_shape = index;
}

bool MainWindow::is_shape_selected(int32_t index) const {
    return std::binary_search(selected_shapes.begin(), selected_shapes.end(), index);
}

// Removing the primary shape passes that role to the highest index left: with {1, 3, 4} and
// primary 4, toggling 4 leaves {1, 3} with primary 3. Removing another shape keeps the primary as
// it is.
void MainWindow::toggle_shape_selection(int32_t index) {
    if (index < 0) return;
    const auto pos = std::lower_bound(selected_shapes.begin(), selected_shapes.end(), index);
    if (pos != selected_shapes.end() && *pos == index) {
        selected_shapes.erase(pos);
        if (selected_shape == index) selected_shape = selected_shapes.empty() ? -1 : selected_shapes.back();
    } else {
        selected_shapes.insert(pos, index);
        selected_shape = index;
    }
}

// Returns a filtered copy, so callers may change the selection or the shapes while using it.
// Indices past the end of the live list are dropped.
std::vector<int32_t> MainWindow::selected_shape_indices() const {
    std::vector<int32_t> out;
    const Slide* s = current();
    if (s == nullptr) return out;
    for (const int32_t i : selected_shapes)
        if (valid_index(s->shapes, i)) out.push_back(i);
    // Covers the state where a primary shape is set but the set is empty.
    if (selected_shapes.empty() && valid_index(s->shapes, selected_shape)) out.push_back(selected_shape);
    return out;
}

// A selected picture goes first, and shapes are then left alone in that call. The result is false
// when there was nothing to delete, and no undo step is recorded in that case.
bool MainWindow::delete_selected_objects() {
    Slide* s = current();
    if (s == nullptr) return false;
    if (valid_index(s->pictures, selected_picture)) {
        push_undo();
        // The slide is looked up again after push_undo instead of carrying the old pointer across
        // it, so the edit lands on the slide that is current afterwards.
        s = current();
        // This has to run before the erase, while the index still names the picture being removed.
        s->forget_element(ElementKind::picture, static_cast<size_t>(selected_picture));
        s->pictures.erase(s->pictures.begin() + selected_picture);
        selected_picture = -1;
        request_repaint();
        return true;
    }
    const std::vector<int32_t> doomed = selected_shape_indices();
    if (doomed.empty()) return false;
    push_undo();
    erase_shapes(doomed);
    request_repaint();
    return true;
}

// Takes its own copy of the indices to sort and thin out. It records no undo step, so the caller
// must do that first, as delete_selected_objects does.
void MainWindow::erase_shapes(std::vector<int32_t> indices) {
    Slide* s = current();
    if (s != nullptr) {
        std::sort(indices.begin(), indices.end());
        // A repeated index would erase a second shape, the one that had moved into the freed
        // place.
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        // Erasing from the highest index down keeps the remaining ones valid. For {1, 4}, shape 4
        // goes first and 1 still fits; the other way round, 4 would name the former shape 5.
        for (auto it = indices.rbegin(); it != indices.rend(); ++it)
            if (valid_index(s->shapes, *it)) {
                s->forget_element(ElementKind::shape, static_cast<size_t>(*it));
                s->shapes.erase(s->shapes.begin() + *it);
            }
    }
    // The surviving shapes may have new indices, so the old selection can't be kept.
    set_selection(-1);
}

// Removes a comment with its direct replies and renumbers the parent links of the rest. With
// parents {-1, 0, -1, 2}, deleting comment 0 also drops 1; old 2 and 3 become 0 and 1, and the
// last one's parent changes from 2 to 0.
void MainWindow::delete_comment(int32_t index) {
    Slide* s = current();
    if (s == nullptr || !valid_index(s->comments, index)) return;
    push_undo();
    s = current();
    const size_t n = s->comments.size();
    std::vector<bool> removed(n, false);
    removed[static_cast<size_t>(index)] = true;
    for (size_t i = 0; i < n; ++i)
        if (s->comments[i].parent == index) removed[i] = true;
    // Maps old positions to new ones; entries of removed comments stay at -1.
    std::vector<int32_t> new_index(n, -1);
    std::vector<Comment> kept;
    for (size_t i = 0; i < n; ++i) {
        if (removed[i]) continue;
        new_index[i] = static_cast<int32_t>(kept.size());
        kept.push_back(std::move(s->comments[i]));
    }
    // Done after the copy, when the map is complete, so a parent stored later than its reply is
    // also found. A parent that was removed or is out of range becomes -1, which leaves the
    // comment without a parent.
    for (Comment& c : kept)
        if (c.parent >= 0) c.parent = static_cast<size_t>(c.parent) < n ? new_index[static_cast<size_t>(c.parent)] : -1;
    s->comments = std::move(kept);
    // The stored index may now name another comment or none.
    if (selected_comment >= 0) selected_comment = -1;
    request_repaint();
}

// A press picks a target and sets drag_mode or a pending press, moves update the drag, and the
// release finishes it. The modes are 0 none, 1 drawing, 2 shapes, 3 picture, 4 text box, 5
// thumbnail, 6 sorter cell, 7 rubber band and 8 crop handle.
void MainWindow::on_mouse(int32_t kind, float x, float y, uint32_t flags) {
    // A running show swallows every event, so moves and releases do not reach the editor's drag
    // state.
    if (show_running) {
        if (kind == KSTV_MOUSE_PRESS || kind == KSTV_MOUSE_DOUBLE_CLICK) show_click(x, y);
        return;
    }
    const float threshold = 6 * ui_scale;
    const bool laid_out = slide_w > 0 && slide_h > 0;
    const bool in_slide = laid_out && x >= slide_x && x < slide_x + slide_w && y >= slide_y && y < slide_y + slide_h;
    // Pointer position as a fraction of the slide, the unit in which elements are stored. With
    // slide_x 100 and slide_w 800, x 300 gives 0.25. Outside the slide it falls below 0 or above
    // 1, so users clamp it where that matters.
    const float fx = slide_w > 0 ? (x - slide_x) / slide_w : 0;
    const float fy = slide_h > 0 ? (y - slide_y) / slide_h : 0;

    if (kind == KSTV_MOUSE_PRESS || kind == KSTV_MOUSE_DOUBLE_CLICK) {
        const bool double_click = kind == KSTV_MOUSE_DOUBLE_CLICK;
        // 1-2: the panels' buttons.
        if (click_assistant_panel(x, y)) return;
        // Iterates over a copy, because the prompts and delete_comment called inside may lead to
        // comment_hits being rebuilt while hit is still in use.
        for (const CommentHit& hit : std::vector<CommentHit>(comment_hits)) {
            if (!(hit.left <= x && x < hit.right && hit.top <= y && y < hit.bottom)) continue;
            if (hit.action == -1) prompt_comment();
            else if (hit.action == 1000) prompt_reply(hit.comment);
            else if (hit.action == 2000) delete_comment(hit.comment);
            return;
        }

        // 3: crop handles; a click far outside the picture commits and leaves.
        if (crop_mode) {
            const Slide* s = current();
            // If the picture has gone or there is no layout, cropping is cancelled and the press
            // goes on to the steps below. Otherwise cropping keeps every press to itself.
            if (s == nullptr || !valid_index(s->pictures, crop_picture) || !laid_out) {
                cancel_crop();
            } else {
                const Picture& p = s->pictures[static_cast<size_t>(crop_picture)];
                const float px = slide_x + slide_w * p.x, py = slide_y + slide_h * p.y;
                const float pw = slide_w * p.w, ph = slide_h * p.h;
                // The crop values are fractions of the picture, not of the slide. With pw 400,
                // crop_left 0.25 and crop_width 0.5, the edges lie 100 and 300 from the picture's
                // left side.
                const float left = px + pw * crop_left, top = py + ph * crop_top;
                const float right = left + pw * crop_width, bottom = top + ph * crop_height;
                // The order defines the handle numbers that the move code relies on: 0 and 2 are
                // on the left, 0 and 1 at the top.
                const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
                const float reach = 12 * ui_scale;
                for (int32_t h = 0; h < 4; ++h) {
                    if (std::fabs(x - corners[h][0]) <= reach && std::fabs(y - corners[h][1]) <= reach) {
                        crop_handle = h;
                        drag_mode = 8;
                        request_repaint();
                        return;
                    }
                }
                const float far = 20 * ui_scale;
                // Between the handles' reach and this outer margin a press does nothing, so a near
                // miss does not end the crop.
                if (x < px - far || x > px + pw + far || y < py - far || y > py + ph + far) toggle_image_crop();
                return;
            }
        }

        // 4: the notes pane.
        if (point_in_notes_pane(x, y)) {
            notes_editing = true;
            undo_pending = true;
            selected_box = selected_shape = selected_picture = -1;
            selected_shapes.clear();
            request_repaint();
            return;
        }
        // A press elsewhere ends notes editing but is not used up by that; it still acts on
        // whatever lies under it.
        if (notes_editing) {
            notes_editing = false;
            request_repaint();
        }

        // 5-8: the slide pane and the other views.
        if (const int32_t thumb = thumbnail_at(x, y); thumb >= 0) {
            select_slide(static_cast<uint64_t>(thumb), false);
            // This arms the drag without starting it. Reordering begins once the pointer has moved
            // past the threshold from the stored press point, so a plain click just selects the
            // slide.
            slide_drag_active = true;
            box_press_x = x;
            box_press_y = y;
            dragged_slide = drop_index = thumb;
            return;
        }
        if (view_mode == 1) {
            for (size_t i = 0; i < outline_rows.size(); ++i) {
                if (!(outline_rows[i].w > 0) || !outline_rows[i].contains(x, y)) continue;
                select_slide(i, true);
                if (double_click) set_view(0);
                return;
            }
        }
        if (view_mode == 2) {
            for (size_t i = 0; i < sorter_cells.size(); ++i) {
                if (!(sorter_cells[i].w > 0) || !sorter_cells[i].contains(x, y)) continue;
                select_slide(i, false);
                // A double click opens the slide and arms no drag, since the sorter is being left.
                if (double_click) {
                    set_view(0);
                } else {
                    sorter_drag_active = true;
                    box_press_x = x;
                    box_press_y = y;
                    dragged_slide = drop_index = static_cast<int32_t>(i);
                }
                return;
            }
        }
        if (view_mode == 3 && double_click) {
            set_view(0);
            return;
        }

        Slide* s = current();
        // 9: the drawing tool.
        if (draw_tool_armed && in_slide) {
            drag_mode = 1;
            drag_start_x = draw_x = clamp01(fx);
            drag_start_y = draw_y = clamp01(fy);
            draw_w = draw_h = 0;
            selected_box = -1;
            request_repaint();
            return;
        }
        if (s != nullptr && laid_out) {
            // 10 to 13: the topmost element under the press, across the kinds, in drawing order.
            const std::optional<ElementRef> topmost = element_at(x, y);
            // Gives an index when the topmost element is of the asked kind, else -1. At most one
            // of the four blocks below therefore runs, and an element covered by another kind is
            // not pressed through it.
            const auto hit = [&topmost](ElementKind kind) {
                return topmost && topmost->kind == kind ? static_cast<int32_t>(topmost->index) : -1;
            };
            // 10: pictures.
            if (const int32_t pic = hit(ElementKind::picture); pic >= 0) {
                const Picture& p = s->pictures[static_cast<size_t>(pic)];
                selected_picture = pic;
                set_selection(-1);
                selected_box = -1;
                drag_mode = 3;
                // The undo step is postponed to the first movement, so a click that just selects
                // leaves no entry in the undo history.
                drag_undo_pending = true;
                // Remembers where inside the picture it was grabbed, so it does not jump to the
                // pointer. Grabbed at 0.5 with p.x 0.3, the offset is 0.2; moving to 0.6 gives 0.4
                // before snapping.
                grab_dx = fx - p.x;
                grab_dy = fy - p.y;
                request_repaint();
                return;
            }
            // 11: tables; the cell is edited in a prompt.
            if (const int32_t table = hit(ElementKind::table); table >= 0) {
                const size_t k = static_cast<size_t>(table);
                const Table& t = s->tables[k];
                const float left = slide_x + slide_w * t.x, top = slide_y + slide_h * t.y;
                const float width = slide_w * t.w, height = slide_h * t.h;
                // A table without cells uses up the press and leaves the selection as it was.
                if (t.rows < 1 || t.cols < 1) return;
                const int32_t col = t.column_at(width > 0 ? (x - left) / width : 0);
                const int32_t row = t.row_at(height > 0 ? (y - top) / height : 0);
                selected_table_index = static_cast<int32_t>(k);
                selected_cell_row = row;
                selected_cell_col = col;
                selected_box = selected_picture = -1;
                set_selection(-1);
                request_repaint();
                edit_table_cell(static_cast<int32_t>(k), row, col);
                return;
            }
            // 12: shapes; a group is selected whole.
            if (const int32_t shape = hit(ElementKind::shape); shape >= 0) {
                const size_t k = static_cast<size_t>(shape);
                const Shape& sh = s->shapes[k];
                const auto i = static_cast<int32_t>(k);
                // Shift is tested first and wins when both keys are held. A plain press on one of
                // several selected shapes narrows the selection to that shape and its group.
                if ((flags & kShift) != 0) {
                    add_to_selection(i);
                } else if ((flags & kControl) != 0) {
                    toggle_shape_selection(i);
                } else {
                    set_selection(i);
                    // A group_id of 0 means the shape belongs to no group.
                    if (sh.group_id != 0) {
                        for (size_t j = 0; j < s->shapes.size(); ++j)
                            if (s->shapes[j].group_id == sh.group_id) add_to_selection(static_cast<int32_t>(j));
                        // Each add_to_selection call made its own argument the primary shape. The
                        // pressed shape must be primary again, because the grab offset is measured
                        // from it.
                        selected_shape = i;
                    }
                }
                selected_box = selected_picture = -1;
                selection_anchor = -1;
                // A Control press may just have deselected this shape, and then no drag starts.
                if (is_shape_selected(i)) {
                    drag_mode = 2;
                    drag_undo_pending = true;
                    grab_dx = fx - sh.x;
                    grab_dy = fy - sh.y;
                }
                request_repaint();
                return;
            }
            // 13: text boxes; a press waits for a release (edit) or a movement (move).
            if (const int32_t box = hit(ElementKind::box); box >= 0) {
                const TextBox& b = s->boxes[static_cast<size_t>(box)];
                // If the link can't be followed, the press carries on as an ordinary press on the
                // box.
                if ((flags & kControl) != 0 && !b.hyperlink.empty() && follow_hyperlink(b.hyperlink, false)) return;
                selected_box = box;
                selected_shape = selected_picture = -1;
                selected_shapes.clear();
                selection_anchor = -1;
                const float left = slide_x + b.x * slide_w, top = slide_y + b.y * slide_h;
                const float right = left + b.w * slide_w, bottom = top + b.h * slide_h;
                // The border band is 30% of the shorter side, up to 6 scaled units, so small boxes
                // keep an inside to click. A box 200 by 10 at scale 1 gets a band of 3, leaving 4
                // units of height for text.
                const float m = std::min(0.3f * std::min(b.w * slide_w, b.h * slide_h), 6 * ui_scale);
                box_press_on_border = !(x >= left + m && x < right - m && y >= top + m && y < bottom - m);
                grab_dx = fx - b.x;
                grab_dy = fy - b.y;
                // A double click sets the text position at once, while a single press waits to see
                // whether a release or a drag follows.
                if (double_click) {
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
        }
        // 14: the rubber band.
        if (in_slide) {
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
        // 15: outside with nothing hit.
        if (selected_box >= 0 || selected_shape >= 0 || selected_picture >= 0 || !selected_shapes.empty()) {
            selected_box = selected_shape = selected_picture = text_press_box = -1;
            selected_shapes.clear();
            request_repaint();
        }
        return;
    }

    if (kind == KSTV_MOUSE_MOVE) {
        // 1-2: a release that never came ends the drag and drops pending presses.
        if ((flags & kLeftButton) == 0) {
            if (drag_mode != 0 || slide_drag_active || sorter_drag_active || box_press_pending) {
                const bool drawing = drag_mode == 1;
                drag_mode = 0;
                slide_drag_active = sorter_drag_active = box_press_pending = false;
                dragged_slide = drop_index = -1;
                marquee_w = marquee_h = 0;
                crop_handle = -1;
                if (drawing) draw_tool_armed = false;
                request_repaint();
            }
            return;
        }
        // 3: drags start.
        const bool moved_far = std::fabs(x - box_press_x) > threshold || std::fabs(y - box_press_y) > threshold;
        if (slide_drag_active && drag_mode == 0 && moved_far) drag_mode = 5;
        if (sorter_drag_active && drag_mode == 0 && moved_far) drag_mode = 6;
        // A press on the border becomes a move at the first motion; one inside must pass the
        // threshold, which leaves room for a slightly shaky click to edit the text.
        if (box_press_pending && (box_press_on_border || moved_far)) {
            box_press_pending = false;
            drag_mode = 4;
            selected_box = box_press_index;
            drag_undo_pending = true;
        }
        Slide* s = current();
        // Runs once per drag and refreshes s, so references into the slide's lists must be taken
        // after calling it, as the cases below do.
        const auto take_undo = [&] {
            if (!drag_undo_pending) return;
            drag_undo_pending = false;
            push_undo();
            s = current();
        };
        switch (drag_mode) {
        case 1: {
            const float cx = clamp01(fx), cy = clamp01(fy);
            // Taking the smaller coordinate and the absolute difference lets the shape be drawn in
            // any direction: starting at 0.6 and moving to 0.2 gives x 0.2 and width 0.4.
            draw_x = std::min(cx, drag_start_x);
            draw_y = std::min(cy, drag_start_y);
            draw_w = std::fabs(cx - drag_start_x);
            draw_h = std::fabs(cy - drag_start_y);
            break;
        }
        case 2:
            if (s != nullptr && valid_index(s->shapes, selected_shape)) {
                take_undo();
                Shape& primary = s->shapes[static_cast<size_t>(selected_shape)];
                // Clamping comes after snapping, so a grid position can't push the shape off the
                // slide.
                const float nx = clamp_position(snap_to_grid_value(fx - grab_dx), primary.w);
                const float ny = clamp_position(snap_to_grid_value(fy - grab_dy), primary.h);
                if (selected_shapes.size() < 2) {
                    primary.x = nx;
                    primary.y = ny;
                } else {
                    // Snapping applies to the primary shape, and the others follow by the same
                    // distance, which keeps their offsets from the grid. If the primary goes from
                    // 0.2 to 0.3, a shape at 0.5 goes to 0.6. Each shape is clamped by its own
                    // size.
                    const float dx = nx - primary.x, dy = ny - primary.y;
                    for (const int32_t i : selected_shapes) {
                        if (!valid_index(s->shapes, i)) continue;
                        Shape& sh = s->shapes[static_cast<size_t>(i)];
                        sh.x = clamp_position(sh.x + dx, sh.w);
                        sh.y = clamp_position(sh.y + dy, sh.h);
                    }
                }
            }
            break;
        case 3:
            if (s != nullptr && valid_index(s->pictures, selected_picture)) {
                take_undo();
                Picture& p = s->pictures[static_cast<size_t>(selected_picture)];
                p.x = clamp_position(snap_to_grid_value(fx - grab_dx), p.w);
                p.y = clamp_position(snap_to_grid_value(fy - grab_dy), p.h);
            }
            break;
        case 4:
            if (s != nullptr && valid_index(s->boxes, selected_box)) {
                take_undo();
                TextBox& b = s->boxes[static_cast<size_t>(selected_box)];
                b.x = clamp_position(snap_to_grid_value(fx - grab_dx), b.w);
                b.y = clamp_position(snap_to_grid_value(fy - grab_dy), b.h);
            }
            break;
        case 5: {
            // Counts the thumbnails whose middle lies above the pointer, which is the gap to drop
            // into, from 0 up to their number. With middles at 50, 150 and 250, y 160 gives 2. The
            // early break relies on top-to-bottom order.
            int32_t index = 0;
            for (const HitRect& r : thumb_rects)
                if (r.y + r.h / 2 < y) ++index;
                else break;
            drop_index = index;
            break;
        }
        case 6: {
            // Counts in reading order: cells of rows that end above the pointer, then cells of its
            // own row whose middle is to its left. With three columns, a pointer in the second row
            // just past the first cell's middle gives 4.
            int32_t index = 0;
            for (const HitRect& r : sorter_cells)
                if (r.y + r.h <= y || (r.y <= y && r.x + r.w / 2 < x)) ++index;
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
        case 8:
            if (s != nullptr && valid_index(s->pictures, crop_picture) && laid_out) {
                const Picture& p = s->pictures[static_cast<size_t>(crop_picture)];
                const float pw = slide_w * p.w, ph = slide_h * p.h;
                const float u = pw > 0 ? clamp01((x - slide_x - slide_w * p.x) / pw) : 0;
                const float v = ph > 0 ? clamp01((y - slide_y - slide_h * p.y) / ph) : 0;
                // A left handle keeps the right edge fixed and leaves at least 0.05 of the
                // picture. With crop_left 0.2 and width 0.6, dragging to 0.9 stops at 0.75 with
                // width 0.05.
                if (crop_handle == 0 || crop_handle == 2) {
                    const float right = crop_left + crop_width;
                    crop_left = std::min(u, right - 0.05f);
                    crop_width = right - crop_left;
                } else {
                    // A right handle keeps the left edge fixed, so only the width changes, with
                    // the same minimum.
                    crop_width = std::max(u - crop_left, 0.05f);
                }
                if (crop_handle == 0 || crop_handle == 1) {
                    const float bottom = crop_top + crop_height;
                    crop_top = std::min(v, bottom - 0.05f);
                    crop_height = bottom - crop_top;
                } else {
                    crop_height = std::max(v - crop_top, 0.05f);
                }
            }
            break;
        // With no drag under way nothing has changed, so the repaint is skipped.
        default: return;
        }
        request_repaint();
        return;
    }

    if (kind != KSTV_MOUSE_RELEASE) return;
    // 1: crop handles.
    if (drag_mode == 8) {
        crop_handle = -1;
        drag_mode = 0;
        request_repaint();
        return;
    }
    // 2: slide reordering.
    if (drag_mode == 5 || drag_mode == 6) {
        if (dragged_slide >= 0 && drop_index >= 0) {
            // drop_index counts gaps with the dragged slide still in place, so gaps behind it
            // shift down by one once it is taken out. Slide 1 dropped in gap 3 goes to 2; gaps 1
            // and 2 both give 1, which is no move and records no undo step.
            int32_t target = drop_index > dragged_slide ? drop_index - 1 : drop_index;
            target = std::max(target, 0);
            if (target != dragged_slide) {
                push_undo();
                const int64_t moved = deck.move_slide(static_cast<uint64_t>(dragged_slide), static_cast<uint64_t>(target));
                // A negative result leaves the current slide unchanged.
                if (moved >= 0) current_slide = static_cast<uint64_t>(moved);
            }
        }
        drag_mode = 0;
        slide_drag_active = sorter_drag_active = false;
        dragged_slide = drop_index = -1;
        request_repaint();
        return;
    }
    // 3: pending presses; a box press without a drag starts editing under the release point.
    slide_drag_active = sorter_drag_active = false;
    if (box_press_pending) {
        box_press_pending = false;
        const Slide* s = current();
        // The boxes may have changed between press and release, so the stored index is checked
        // again.
        if (s != nullptr && valid_index(s->boxes, box_press_index)) {
            selected_box = box_press_index;
            undo_pending = true;
            text_press_box = box_press_index;
            text_press_x = x;
            text_press_y = y;
        }
        request_repaint();
    }
    // 4: a drawn shape.
    if (drag_mode == 1) {
        const bool line = line_kind(draw_tool_kind);
        // A line may be flat, so the sum of both extents counts: 0.3 by 0 passes. Other kinds need
        // some size in each direction, which keeps a stray click from adding a tiny shape.
        const bool big_enough = line ? draw_w + draw_h > 0.02f : draw_w > 0.005f && draw_h > 0.005f;
        if (big_enough && current() != nullptr) {
            push_undo();
            Shape shape;
            shape.kind = draw_tool_kind;
            shape.x = snap_to_grid_value(draw_x);
            shape.y = snap_to_grid_value(draw_y);
            // Lines keep their drawn extent, with just the start point snapped.
            if (line || !snap_to_grid) {
                shape.w = draw_w;
                shape.h = draw_h;
            } else {
                // Snaps the far edge and subtracts the snapped near one, so both edges sit on the
                // grid. If 0.12 snaps to 0.1 and 0.38 to 0.4, the width is 0.3. The minimum of
                // 0.05 applies when both edges snap to the same place.
                shape.w = std::max(snap_to_grid_value(draw_x + draw_w) - shape.x, 0.05f);
                shape.h = std::max(snap_to_grid_value(draw_y + draw_h) - shape.y, 0.05f);
            }
            shape.fill = 0xFF4F81BD;
            shape.line = 0xFF2E4D74;
            shape.line_width = 1.5f;
            if (line) {
                shape.fill = 0;
                shape.line_width = 2.5f;
            }
            // The user defaults replace the built-in look set above, including the thicker line
            // width, but a line keeps its fill of 0.
            if (draw_defaults_set) {
                if (!line) shape.fill = default_fill;
                shape.line = default_line;
                shape.line_width = default_line_width;
                shape.dash = default_dash;
            }
            const int64_t added = deck.add_shape(current_slide, shape);
            if (added >= 0) {
                set_selection(static_cast<int32_t>(added));
                selected_box = -1;
            }
        }
        // The tool serves one drawing and is disarmed even when the result was too small to add.
        draw_tool_armed = false;
        drag_mode = 0;
        request_repaint();
        return;
    }
    // 5-6: moves end; the rubber band selects the shapes it overlaps.
    if (drag_mode == 2 || drag_mode == 3 || drag_mode == 4) {
        drag_mode = 0;
        // Clears the flag left by a press that never moved, so it doesn't carry over.
        drag_undo_pending = false;
        request_repaint();
    } else if (drag_mode == 7) {
        const Slide* s = current();
        // A click without a drag selects nothing; the press has already cleared the old selection.
        if (s != nullptr && (marquee_w > 0.001f || marquee_h > 0.001f)) {
            selected_shapes.clear();
            for (size_t i = 0; i < s->shapes.size(); ++i) {
                const Shape& sh = s->shapes[i];
                // Partial overlap is enough, but touching edges do not count: a band from 0.2 to
                // 0.5 takes a shape starting at 0.4 and not one starting at 0.5. Walking upwards
                // keeps selected_shapes sorted, and other members of a group are not pulled in.
                if (sh.x < marquee_x + marquee_w && sh.x + sh.w > marquee_x && sh.y < marquee_y + marquee_h &&
                    sh.y + sh.h > marquee_y)
                    selected_shapes.push_back(static_cast<int32_t>(i));
            }
            // The highest index becomes the primary shape, as it does when toggling removes the
            // primary.
            selected_shape = selected_shapes.empty() ? -1 : selected_shapes.back();
        }
        marquee_x = marquee_y = marquee_w = marquee_h = 0;
        drag_mode = 0;
        request_repaint();
    }
}

}  // namespace kestova::slides
