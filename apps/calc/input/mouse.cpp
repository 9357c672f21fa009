// The mouse over the grid: what lies under a press, in a fixed order (fill handle, formula bar,
// column and row boundaries, sheet tabs, filter and list arrows, outline buttons, drawing objects,
// charts, cells), the drags that follow the pointer (fill, resize, object and chart move and
// resize, selection), the fill
// written on release, and double clicks. Positions come from the last painted frame: the handler
// tests against what the user saw and never lays the view out itself.
#include <algorithm>
#include <cmath>

#include "cell_grid.hpp"
#include "chart_render.hpp"
#include "text_helpers.hpp"
#include "sheet_look.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr uint32_t kLeftButton = 1, kShift = 4, kCtrl = 8;
constexpr float kFormulaBarHeight = 26.0f;
constexpr float kFormulaTextLeft = 66.0f;  // after the name box and the "fx" label
constexpr float kBoundaryGrab = 3.0f;
constexpr float kMinRowHeight = 8.0f, kMaxRowHeight = 600.0f;
constexpr float kChartMinWidth = 140.0f, kChartMinHeight = 110.0f;
constexpr float kChartKeepVisible = 40.0f, kChartEdgeMargin = 24.0f;
constexpr float kObjectButton = 12.0f, kObjectMinSize = 24.0f;
// Fills of more cells than this are written in one bulk update.
constexpr int64_t kFillOneByOne = 64;

bool inside(const HitRect& r, float x, float y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// The formula with its relative references moved, or the formula itself when shifting fails.
std::string shifted_formula(const std::string& formula, int32_t dcols, int32_t drows) {
    const char* body = formula.c_str() + 1;
    size_t len = 0;
    if (kstv_formula_shift_refs(body, dcols, drows, nullptr, &len) != KSTV_OK || len == 0) return formula;
    std::string out(len, '\0');
    size_t cap = len;
    if (kstv_formula_shift_refs(body, dcols, drows, out.data(), &cap) != KSTV_OK) return formula;
    out.resize(cap);
    return "=" + out;
}

}  // namespace

bool CellGrid::cell_at(float x, float y, bool clamp, int32_t* col, int32_t* row) const {
    const float unit = scale * zoom > 0 ? scale * zoom : 1.0f;
    const float left = view_x + (show_headings ? row_header_width * scale : 0.0f);
    const float top = view_y + kFormulaBarHeight * scale + (show_headings ? kColHeaderHeight * scale : 0.0f);
    if (!(x >= left) || !(y >= top)) {
        if (!clamp) return false;
        x = std::max(x, left);
        y = std::max(y, top);
    }
    // Walks slots until their edge passes the point; past the last slot the walk fails, or with
    // clamp stays on the last slot that has a column or row. The slots of the last frame (and the
    // frozen ones) are looked up; past them each line is the next one shown after the previous,
    // so a point far outside the frame costs one step per line even with hidden lines.
    auto walk = [&](float pos, float origin, int32_t max_index, int32_t known, auto at, auto hidden, auto size) {
        float edge = origin;
        int32_t last = -1;
        for (int32_t s = 0; s <= max_index; ++s) {
            int32_t index = -1;
            if (s <= known || last < 0) {
                index = at(s);
            } else {
                for (int32_t i = last + 1; i <= max_index && index < 0; ++i)
                    if (!hidden(i)) index = i;
            }
            if (index < 0) break;
            last = index;
            edge += size(index) * unit;
            if (pos < edge) return index;
        }
        return clamp ? last : -1;
    };
    const bool col_hiding = col_hiding_in_force(), row_hiding = row_hiding_in_force();
    const int32_t c = walk(
        x, left, kMaxCol, std::max(static_cast<int32_t>(col_slots.size()), frozen_cols),
        [this](int32_t s) { return column_at_slot(s); },
        [&](int32_t i) { return col_hiding && is_col_hidden(i); }, [this](int32_t i) { return col_width(i); });
    if (c < 0) return false;
    const int32_t r = walk(
        y, top, kMaxRow, std::max(static_cast<int32_t>(row_slots.size()), frozen_rows),
        [this](int32_t s) { return row_at_slot(s); },
        [&](int32_t i) { return row_hiding && is_row_hidden(i); }, [this](int32_t i) { return row_height(i); });
    if (r < 0) return false;
    if (col != nullptr) *col = std::clamp(c, 0, kMaxCol);
    if (row != nullptr) *row = std::clamp(r, 0, kMaxRow);
    return true;
}

bool CellGrid::selection_corner_shown() const {
    int32_t last_col = 0, last_row = 0;
    selection_bounds(nullptr, nullptr, &last_col, &last_row);
    const int32_t col_slot = slot_of_column(last_col), row_slot = slot_of_row(last_row);
    return col_slot >= 0 && col_slot <= visible_cols && row_slot >= 0 && row_slot <= visible_rows;
}

bool CellGrid::object_rect(int32_t index, float* x, float* y, float* width, float* height) const {
    if (index < 0 || index >= static_cast<int32_t>(objects.size())) return false;
    const DrawObject& o = objects[static_cast<size_t>(index)];
    float ax = 0, ay = 0;
    if (!cell_origin(o.col, o.row, &ax, &ay)) return false;
    if (x != nullptr) *x = ax + scale * o.x;
    if (y != nullptr) *y = ay + scale * o.y;
    if (width != nullptr) *width = scale * o.width;
    if (height != nullptr) *height = scale * o.height;
    return true;
}

int32_t CellGrid::object_at(float x, float y) const {
    // Objects are drawn clipped to the cells area: over the headers they catch nothing.
    const float left = view_x + (show_headings ? row_header_width * scale : 0.0f);
    const float top = view_y + kFormulaBarHeight * scale + (show_headings ? kColHeaderHeight * scale : 0.0f);
    if (x < left || y < top) return -1;
    for (int32_t k = static_cast<int32_t>(objects.size()) - 1; k >= 0; --k) {
        float ox = 0, oy = 0, w = 0, h = 0;
        if (object_rect(k, &ox, &oy, &w, &h) && x >= ox && x < ox + w && y >= oy && y < oy + h) return k;
    }
    return -1;
}

void CellGrid::group_move_members(int32_t index, float dx, float dy) {
    if (index < 0 || index >= static_cast<int32_t>(objects.size())) return;
    const int32_t group = objects[static_cast<size_t>(index)].group;
    if (group == 0) return;
    for (size_t i = 0; i < objects.size(); ++i)
        if (static_cast<int32_t>(i) != index && objects[i].group == group) {
            objects[i].x += dx;
            objects[i].y += dy;
        }
}

void CellGrid::on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t flags) {
    drain_assist_command();
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    // The assistant panel lies over the grid's right edge: its rectangles come first.
    if (kind == 0 && assist_panel_press(px, py)) return;
    switch (kind) {
        case 0: mouse_press(px, py, flags); break;
        case 1: mouse_move(px, py, flags); break;
        case 2: mouse_release(); break;
        case 3: mouse_double_click(px, py); break;
        default: break;
    }
}

void CellGrid::mouse_press(float x, float y, uint32_t flags) {
    const float s = scale, unit = scale * zoom > 0 ? scale * zoom : 1.0f;
    const float row_header = show_headings ? row_header_width * s : 0.0f;

    // Fill handle. The frame leaves its last rectangle in place when it draws no handle, so the
    // selection's corner must still be on screen.
    if (!editing && !fill_dragging && x >= fill_handle_rect[0] && x < fill_handle_rect[2] && y >= fill_handle_rect[1] &&
        y < fill_handle_rect[3] && selection_corner_shown()) {
        fill_dragging = true;
        selection_bounds(nullptr, nullptr, &fill_target_col, &fill_target_row);
        request_repaint();
        return;
    }
    // Formula bar text field.
    if (!editing && !fill_dragging && x >= view_x + row_header + kFormulaTextLeft * s && y >= view_y &&
        y < view_y + kFormulaBarHeight * s) {
        begin_edit(cell_input(cursor_col, cursor_row));
        request_repaint();
        return;
    }
    // Column and row boundaries in the header bands.
    const bool resizable = !editing && !fill_dragging && !col_resizing && !row_resizing;
    if (resizable && y >= header_bands[0] && y < header_bands[1] && x >= header_bands[4]) {
        for (const auto& [edge, col] : col_edges) {
            if (std::fabs(x - edge) > kBoundaryGrab * s) continue;
            commit_edit();
            record_undo();
            col_resizing = true;
            resize_index = col;
            resize_edge = edge - col_width(col) * unit;
            resize_grab = x - edge;
            selecting = false;
            request_repaint();
            return;
        }
    }
    if (resizable && x >= header_bands[2] && x < header_bands[3] && y >= header_bands[5]) {
        for (const auto& [edge, row] : row_edges) {
            if (std::fabs(y - edge) > kBoundaryGrab * s) continue;
            commit_edit();
            record_undo();
            row_resizing = true;
            resize_index = row;
            resize_edge = edge - row_height(row) * unit;
            resize_grab = y - edge;
            selecting = false;
            request_repaint();
            return;
        }
    }
    // Sheet tabs: another tab activates its sheet, the new-sheet button adds one; the active tab
    // and the rest of the strip do nothing here.
    bool in_strip = false;
    const int32_t tab = tab_strip_h > 0 ? tab_at(x, y, &in_strip) : -1;
    if (in_strip) {
        if (tab >= 0 && tab < static_cast<int32_t>(sheets.size()) && tab != active_sheet) switch_sheet(tab);
        else if (tab == -2) add_sheet();
        return;
    }
    // AutoFilter arrows open the column's drop-down under the arrow's left edge; validation-list
    // buttons open the cell's pick list.
    for (const HitRect& r : autofilter_buttons)
        if (inside(r, x, y)) {
            open_autofilter_menu(r.code, static_cast<int32_t>(r.x0), static_cast<int32_t>(r.y1));
            return;
        }
    for (const HitRect& r : validation_buttons)
        if (inside(r, x, y)) {
            open_validation_list(r.code, r.code2);
            return;
        }
    // Outline buttons.
    for (const HitRect& r : outline_buttons) {
        if (!inside(r, x, y)) continue;
        if (r.code < 0 || r.code >= static_cast<int32_t>(row_groups.size())) return;
        OutlineGroup& g = row_groups[static_cast<size_t>(r.code)];
        g.collapsed = !g.collapsed;
        if (g.collapsed) set_status(ui_text(spanish, "group_collapsed"));
        else set_status(ui_text(spanish, "group_expanded"));
        row_slots.clear();
        request_repaint();
        return;
    }
    // The selected object's delete button (top-right square) and resize grip (bottom-right).
    float ox = 0, oy = 0, ow = 0, oh = 0;
    if (object_rect(selected_object, &ox, &oy, &ow, &oh)) {
        const float q = kObjectButton * s, right = ox + ow;
        if (x >= right - q && x < right && y >= oy && y < oy + q) {
            delete_selected_object();
            selecting = false;
            return;
        }
        if (x >= right - q && x < right && y >= oy + oh - q && y < oy + oh) {
            commit_edit();
            record_undo();
            object_resizing = true;
            selecting = false;
            request_repaint();
            return;
        }
    }
    // An object under the point is selected and starts a move; with Ctrl a media object plays
    // instead.
    if (const int32_t k = object_at(x, y); k >= 0) {
        commit_edit();
        selected_object = k;
        selected_chart = -1;
        const DrawObject& o = objects[static_cast<size_t>(k)];
        if ((flags & kCtrl) && o.uri.rfind("media://", 0) == 0) {
            request_repaint();
            open_media(o.uri.substr(8));
            return;
        }
        object_rect(k, &ox, &oy, nullptr, nullptr);
        object_grab_x = (x - ox) / s;
        object_grab_y = (y - oy) / s;
        record_undo();
        object_moving = true;
        selecting = false;
        request_repaint();
        return;
    }
    if (selected_object >= 0) {
        selected_object = -1;
        request_repaint();
    }
    // The selected chart's delete button and resize grip.
    if (selected_chart >= 0 && selected_chart < static_cast<int32_t>(charts.size())) {
        const Chart& c = charts[static_cast<size_t>(selected_chart)];
        if (chart_hit_button(c, view_x, view_y, s, x, y)) {
            delete_selected_chart();
            return;
        }
        if (chart_hit_resize(c, view_x, view_y, s, x, y)) {
            commit_edit();
            record_undo();
            chart_resizing = true;
            selecting = false;
            request_repaint();
            return;
        }
    }
    // A chart under the point starts a move.
    if (const int32_t k = chart_at(x, y); k >= 0) {
        commit_edit();
        selected_chart = k;
        const Chart& c = charts[static_cast<size_t>(k)];
        chart_grab_x = (x - view_x) / s - c.x;
        chart_grab_y = (y - view_y) / s - c.y;
        record_undo();
        chart_moving = true;
        selecting = false;
        request_repaint();
        return;
    }
    // Cells.
    if (selected_chart >= 0) {
        selected_chart = -1;
        request_repaint();
    }
    int32_t col = 0, row = 0;
    if (!cell_at(x, y, false, &col, &row)) return;
    commit_edit();
    // Ctrl on a linked cell makes it active and opens its link.
    if ((flags & kCtrl) && !(flags & kShift) && !hyperlink_at(col, row).empty()) {
        set_active_cell(col, row);
        request_repaint();
        open_hyperlink(col, row);
        return;
    }
    if (flags & kShift) {
        extend_selection_to(col, row);
    } else {
        set_active_cell(col, row);
        selecting = true;
    }
    request_repaint();
}

void CellGrid::mouse_move(float x, float y, uint32_t flags) {
    int32_t hc = -1, hr = -1;
    if (!cell_at(x, y, false, &hc, &hr)) hc = hr = -1;
    if (hc != hover_col || hr != hover_row) {
        hover_col = hc;
        hover_row = hr;
        request_repaint();
    }
    const bool held = (flags & kLeftButton) != 0;
    const float s = scale > 0 ? scale : 1.0f, unit = scale * zoom > 0 ? scale * zoom : 1.0f;

    if (fill_dragging) {
        if (!held) {
            fill_dragging = false;  // the button came up elsewhere: no fill
            request_repaint();
            return;
        }
        int32_t col = 0, row = 0, last_col = 0, last_row = 0;
        if (!cell_at(x, y, true, &col, &row)) return;
        selection_bounds(nullptr, nullptr, &last_col, &last_row);
        const int32_t across = std::max(0, col - last_col), down = std::max(0, row - last_row);
        // Right or down, never both; a tie goes right.
        if (across < down) {
            fill_target_col = last_col;
            fill_target_row = last_row + down;
        } else {
            fill_target_col = last_col + across;
            fill_target_row = last_row;
        }
        request_repaint();
        return;
    }
    if (col_resizing || row_resizing) {
        if (!held) {
            col_resizing = row_resizing = false;
            return;
        }
        const float pos = col_resizing ? x : y;
        float size = (pos - resize_edge - resize_grab) / unit;
        if (std::isnan(size)) size = 0;
        if (col_resizing) {
            col_widths[std::clamp(resize_index, 0, kMaxCol)] = std::round(std::clamp(size, kMinColWidth, kMaxColWidth));
        } else {
            row_heights[std::clamp(resize_index, 0, kMaxRow)] = std::round(std::clamp(size, kMinRowHeight, kMaxRowHeight));
        }
        request_repaint();
        return;
    }
    if (object_moving || object_resizing) {
        float ax = 0, ay = 0;
        const bool valid = selected_object >= 0 && selected_object < static_cast<int32_t>(objects.size());
        if (!held || !valid ||
            !cell_origin(objects[static_cast<size_t>(selected_object)].col, objects[static_cast<size_t>(selected_object)].row,
                         &ax, &ay)) {
            object_moving = object_resizing = false;  // released, gone, or its anchor scrolled away
            return;
        }
        DrawObject& o = objects[static_cast<size_t>(selected_object)];
        const float px = (x - ax) / s, py = (y - ay) / s;
        if (object_moving) {
            const float dx = px - object_grab_x - o.x, dy = py - object_grab_y - o.y;
            o.x += dx;
            o.y += dy;
            group_move_members(selected_object, dx, dy);
        } else {
            o.width = std::max(kObjectMinSize, px - o.x);
            o.height = std::max(kObjectMinSize, py - o.y);
        }
        request_repaint();
        return;
    }
    if (chart_moving || chart_resizing) {
        if (!held || selected_chart < 0 || selected_chart >= static_cast<int32_t>(charts.size())) {
            chart_moving = chart_resizing = false;
            return;
        }
        Chart& c = charts[static_cast<size_t>(selected_chart)];
        const float ux = (x - view_x) / s, uy = (y - view_y) / s;
        if (chart_moving) {
            // At least 40 units stay on screen at the left; the top stays below the view's top.
            const float min_x = kChartKeepVisible - c.width;
            c.x = std::clamp(ux - chart_grab_x, min_x, std::max(view_w / s - kChartEdgeMargin, min_x));
            c.y = std::clamp(uy - chart_grab_y, 0.0f, std::max(view_h / s - kChartEdgeMargin, 0.0f));
        } else {
            c.width = std::max(kChartMinWidth, ux - c.x);
            c.height = std::max(kChartMinHeight, uy - c.y);
        }
        request_repaint();
        return;
    }
    if (selecting) {
        if (!held) {
            selecting = false;
            return;
        }
        int32_t col = 0, row = 0;
        if (!cell_at(x, y, true, &col, &row)) return;
        if (col == cursor_col && row == cursor_row) return;
        extend_selection_to(col, row);
        request_repaint();
    }
}

void CellGrid::mouse_release() {
    if (fill_dragging) {
        fill_dragging = false;
        finish_fill();
    }
    if (col_resizing || row_resizing) {
        col_resizing = row_resizing = false;
        set_status(ui_text(spanish, "size_applied"));
        request_repaint();
    }
    // An armed Format Painter paints the cells the pointer just selected.
    if (selecting && painter_active) apply_brush();
    selecting = false;
    chart_moving = chart_resizing = object_moving = object_resizing = false;
}

void CellGrid::finish_fill() {
    if (sheet == nullptr) return;
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    selection_bounds(&c0, &r0, &c1, &r1);
    const bool right = fill_target_col > c1, down = !right && fill_target_row > r1;
    if (!right && !down) return;
    // A protected sheet refuses the fill as it refuses typing.
    if (blocked_by_protection()) return;
    record_undo();
    const int32_t target_col = std::clamp(fill_target_col, 0, kMaxCol);
    const int32_t target_row = std::clamp(fill_target_row, 0, kMaxRow);
    const int64_t cells = right ? static_cast<int64_t>(target_col - c1) * (r1 - r0 + 1)
                                : static_cast<int64_t>(target_row - r1) * (c1 - c0 + 1);
    const bool bulk = cells > kFillOneByOne;
    if (bulk) kstv_sheet_begin_bulk(sheet);
    // The source block repeats; a formula's references move by the distance from its source.
    auto copy = [&](int32_t from_col, int32_t from_row, int32_t to_col, int32_t to_row) {
        if (kstv_sheet_cell_kind(sheet, from_col, from_row) == 0) return;  // the target keeps its content
        std::string text = cell_input(from_col, from_row);
        if (text.empty()) return;
        if (text.size() > 1 && text[0] == '=' && (to_col != from_col || to_row != from_row))
            text = shifted_formula(text, to_col - from_col, to_row - from_row);
        kstv_sheet_set_cell(sheet, to_col, to_row, text.c_str(), nullptr);
    };
    if (right) {
        const int32_t width = c1 - c0 + 1;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t j = c1 + 1; j <= target_col; ++j) copy(c0 + (j - c0) % width, r, j, r);
    } else {
        const int32_t height = r1 - r0 + 1;
        for (int32_t c = c0; c <= c1; ++c)
            for (int32_t i = r1 + 1; i <= target_row; ++i) copy(c, r0 + (i - r0) % height, c, i);
    }
    if (bulk) kstv_sheet_end_bulk(sheet);
    // The selection covers the source and the filled cells.
    anchor_col = c0;
    anchor_row = r0;
    cursor_col = right ? target_col : c1;
    cursor_row = right ? r1 : target_row;
    ensure_cursor_visible();
    request_repaint();
}

void CellGrid::mouse_double_click(float x, float y) {
    const float s = scale;
    // A column boundary fits the column to its content at the next paint.
    if (!editing && y >= header_bands[0] && y < header_bands[1] && x >= header_bands[4]) {
        for (const auto& [edge, col] : col_edges) {
            if (std::fabs(x - edge) > kBoundaryGrab * s) continue;
            commit_edit();
            autofit_queue.assign(1, col);
            selecting = false;
            request_repaint();
            return;
        }
    }
    bool in_strip = false;
    const int32_t tab = tab_strip_h > 0 ? tab_at(x, y, &in_strip) : -1;
    if (in_strip) {
        if (tab >= 0 && tab < static_cast<int32_t>(sheets.size())) rename_sheet(tab);
        return;
    }
    if (const int32_t k = object_at(x, y); k >= 0) {
        selected_object = k;
        selected_chart = -1;
        selecting = false;
        request_repaint();
        return;
    }
    if (const int32_t k = chart_at(x, y); k >= 0) {
        selected_chart = k;
        selecting = false;
        request_repaint();
        chart_type();
        return;
    }
    int32_t col = 0, row = 0;
    if (!cell_at(x, y, false, &col, &row)) return;
    selecting = false;
    commit_edit();
    set_active_cell(col, row);
    begin_edit(cell_input(col, row));
    request_repaint();
}

}  // namespace kestova::calc
