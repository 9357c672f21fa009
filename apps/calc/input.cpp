// The window's callbacks as the grid answers them so far: a plain frame of headers, gridlines and
// cell texts that also refreshes the view geometry, keys and characters for navigation and typing,
// mouse selection, the wheel, and the command ids the model itself carries out.
#include <algorithm>
#include <cmath>

#include "cell_grid.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

constexpr float kRowHeaderWidth = 42.0f;
constexpr float kColHeaderHeight = 22.0f;
constexpr float kBandAboveHeaders = 26.0f;
constexpr float kStatusBarHeight = 24.0f;

// Virtual-key codes of the keys handled here.
constexpr int32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B;
constexpr int32_t kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int32_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E;
constexpr int32_t kVkF2 = 0x71, kVkF9 = 0x78;

// Counts the slots whose line starts inside `extent`, filling the slot cache generously first.
template <class Rebuild, class At, class Size>
int32_t fitting_slots(float extent, float unit, int32_t limit, Rebuild rebuild, At at, Size size) {
    const int32_t guess = std::clamp(static_cast<int32_t>(extent / std::max(unit, 1.0f)) + 2, 1, limit);
    rebuild(guess);
    float used = 0;
    int32_t n = 0;
    while (n < guess && used < extent) {
        const int32_t index = at(n);
        if (index < 0) break;
        used += size(index);
        ++n;
    }
    return std::max(n, 1);
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void pop_utf8(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

void CellGrid::request_repaint() const {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

void CellGrid::paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float paint_scale) {
    scale = paint_scale > 0 ? paint_scale : 1.0f;
    view_x = static_cast<float>(x);
    view_y = static_cast<float>(y);
    view_w = static_cast<float>(width);
    view_h = static_cast<float>(height);
    const float header_w = show_headings ? kRowHeaderWidth * scale : 0.0f;
    const float header_h = show_headings ? kColHeaderHeight * scale : 0.0f;
    const float top = view_y + kBandAboveHeaders * scale + header_h;
    const float status_h = show_status_bar ? kStatusBarHeight * scale : 0.0f;
    const float grid_w = std::max(0.0f, view_w - header_w);
    const float grid_h = std::max(0.0f, view_y + view_h - status_h - top);
    const float unit = scale * zoom;

    visible_cols = fitting_slots(
        grid_w, 12.0f * unit, kMaxCol + 1, [this](int32_t n) { rebuild_col_slots(n); },
        [this](int32_t s) { return column_at_slot(s); }, [&](int32_t c) { return col_width(c) * unit; });
    rebuild_col_slots(visible_cols);
    visible_rows = fitting_slots(
        grid_h, 8.0f * unit, kMaxRow + 1, [this](int32_t n) { rebuild_row_slots(n); },
        [this](int32_t s) { return row_at_slot(s); }, [&](int32_t r) { return row_height(r) * unit; });
    rebuild_row_slots(visible_rows);

    if (status_ticks > 0 && --status_ticks == 0) status_text.clear();
    if (canvas == nullptr) return;
    // Drawing walks the caches themselves: near the sheet's end they can hold fewer slots.
    const int32_t ncols = std::min(visible_cols, static_cast<int32_t>(col_slots.size()));
    const int32_t nrows = std::min(visible_rows, static_cast<int32_t>(row_slots.size()));

    kstv_canvas_fill_rect(canvas, view_x, view_y, view_w, view_h, theme_background);
    const float text_size = 11.0f * 96.0f / 72.0f * unit;
    float ascent = 0, descent = 0;
    kstv_canvas_font_metrics(canvas, text_size, &ascent, &descent);
    // Column headers, gridlines and cells, slot by slot.
    std::vector<float> xs, ys;
    float cx = view_x + header_w;
    for (int32_t s = 0; s < ncols; ++s) {
        xs.push_back(cx);
        cx += col_width(col_slots[static_cast<size_t>(s)]) * unit;
    }
    xs.push_back(cx);
    float cy = top;
    for (int32_t s = 0; s < nrows; ++s) {
        ys.push_back(cy);
        cy += row_height(row_slots[static_cast<size_t>(s)]) * unit;
    }
    ys.push_back(cy);
    const float bottom = std::min(cy, top + grid_h);
    kstv_canvas_save(canvas);
    kstv_canvas_clip_rect(canvas, view_x, view_y, view_w, std::max(0.0f, top + grid_h - view_y));
    if (show_headings) {
        kstv_canvas_fill_rect(canvas, view_x, top - header_h, view_w, header_h, theme_header_color);
        kstv_canvas_fill_rect(canvas, view_x, top, header_w, grid_h, theme_header_color);
        for (int32_t s = 0; s < ncols; ++s) {
            const std::string letters = column_letters(col_slots[static_cast<size_t>(s)]);
            const float w = kstv_canvas_measure_text(canvas, letters.c_str(), -1, text_size);
            kstv_canvas_draw_text(canvas, letters.c_str(), -1, (xs[s] + xs[s + 1] - w) / 2, top - header_h / 2 + ascent / 2,
                                  text_size, 0xFF404040);
        }
        for (int32_t s = 0; s < nrows; ++s) {
            const std::string number = std::to_string(row_slots[static_cast<size_t>(s)] + 1);
            const float w = kstv_canvas_measure_text(canvas, number.c_str(), -1, text_size);
            kstv_canvas_draw_text(canvas, number.c_str(), -1, view_x + (header_w - w) / 2,
                                  (ys[s] + ys[s + 1]) / 2 + ascent / 2 - descent / 2, text_size, 0xFF404040);
        }
    }
    if (show_gridlines) {
        for (float gx : xs) kstv_canvas_draw_line(canvas, gx, top, gx, bottom, theme_grid_color, 0, 0);
        for (float gy : ys) kstv_canvas_draw_line(canvas, view_x + header_w, gy, xs.back(), gy, theme_grid_color, 0, 0);
    }
    for (int32_t rs = 0; rs < nrows; ++rs)
        for (int32_t cs = 0; cs < ncols; ++cs) {
            const int32_t col = col_slots[static_cast<size_t>(cs)], row = row_slots[static_cast<size_t>(rs)];
            if (kstv_sheet_cell_kind(sheet, col, row) == 0) continue;
            const std::string text = show_formulas ? cell_input(col, row) : cell_display_text(col, row);
            if (text.empty()) continue;
            kstv_canvas_save(canvas);
            kstv_canvas_clip_rect(canvas, xs[cs], ys[rs], xs[cs + 1] - xs[cs], ys[rs + 1] - ys[rs]);
            const bool right = cell_is_numeric(col, row);
            const float w = kstv_canvas_measure_text(canvas, text.c_str(), -1, text_size);
            const float tx = right ? xs[cs + 1] - 3 * unit - w : xs[cs] + 3 * unit;
            kstv_canvas_draw_text(canvas, text.c_str(), -1, tx, (ys[rs] + ys[rs + 1]) / 2 + ascent / 2 - descent / 2,
                                  text_size, 0xFF000000);
            kstv_canvas_restore(canvas);
        }
    const CellRect sel = selection_rect();
    float sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    if (cell_origin(sel.first_col, sel.first_row, &sx0, &sy0)) {
        const int32_t last_cs = slot_of_column(sel.last_col), last_rs = slot_of_row(sel.last_row);
        sx1 = last_cs >= 0 && last_cs < ncols ? xs[static_cast<size_t>(last_cs) + 1] : xs.back();
        sy1 = last_rs >= 0 && last_rs < nrows ? ys[static_cast<size_t>(last_rs) + 1] : ys.back();
        kstv_canvas_draw_line(canvas, sx0, sy0, sx1, sy0, 0xFF217346, 2 * scale, 0);
        kstv_canvas_draw_line(canvas, sx1, sy0, sx1, sy1, 0xFF217346, 2 * scale, 0);
        kstv_canvas_draw_line(canvas, sx1, sy1, sx0, sy1, 0xFF217346, 2 * scale, 0);
        kstv_canvas_draw_line(canvas, sx0, sy1, sx0, sy0, 0xFF217346, 2 * scale, 0);
    }
    kstv_canvas_restore(canvas);
    // The band above the headers shows the active cell and its input (or the edit buffer).
    const std::string ref = a1_reference(cursor_col, cursor_row);
    const std::string line = ref + "   " + (editing ? edit_text : cell_input(cursor_col, cursor_row));
    kstv_canvas_draw_text(canvas, line.c_str(), -1, view_x + 6 * scale, view_y + 18 * scale, text_size, 0xFF202020);
    if (show_status_bar) {
        const float sy = view_y + view_h - status_h;
        kstv_canvas_fill_rect(canvas, view_x, sy, view_w, status_h, 0xFFF0F0F0);
        if (!status_text.empty())
            kstv_canvas_draw_text(canvas, status_text.c_str(), -1, view_x + 6 * scale, sy + 17 * scale, text_size,
                                  0xFF202020);
    }
}

void CellGrid::on_key(int32_t vk, bool ctrl, bool shift) {
    switch (vk) {
        case kVkLeft: case kVkRight: case kVkUp: case kVkDown: {
            const int32_t dc = vk == kVkLeft ? -1 : vk == kVkRight ? 1 : 0;
            const int32_t dr = vk == kVkUp ? -1 : vk == kVkDown ? 1 : 0;
            if (ctrl) jump_to_data_edge(dc, dr, shift);
            else arrow_key(dc, dr, shift);
            return;
        }
        case kVkReturn: move_cursor(0, shift ? -1 : 1); return;
        case kVkTab: move_cursor(shift ? -1 : 1, 0); return;
        case kVkEscape: cancel_edit(); break;
        case kVkF2: if (!editing) begin_edit(cell_input(cursor_col, cursor_row)); break;
        case kVkF9: recalculate(); return;
        case kVkBack:
            if (editing) {
                pop_utf8(edit_text);
                point_ref_len = 0;
            }
            break;
        case kVkDelete:
            if (!editing && sheet != nullptr && !sheet_protected) {
                record_undo();
                std::vector<std::pair<int32_t, int32_t>> filled;
                for_each_selected_cell([&](int32_t c, int32_t r) { filled.emplace_back(c, r); });
                for (const auto& [c, r] : filled) kstv_sheet_set_cell(sheet, c, r, "", nullptr);
            }
            break;
        case kVkHome:
            commit_edit();
            set_active_cell(0, ctrl ? 0 : cursor_row);
            break;
        case kVkEnd:
            if (ctrl) {
                commit_edit();
                const CellRect used = used_rect();
                set_active_cell(std::max(0, used.last_col), std::max(0, used.last_row));
            }
            break;
        case kVkPrior: case kVkNext:
            if (ctrl) switch_sheet_by(vk == kVkNext ? 1 : -1);
            else move_cursor(0, (vk == kVkNext ? 1 : -1) * std::max(1, visible_rows - frozen_rows - 1));
            return;
        case 'A':
            if (ctrl) {
                select_all();
                return;
            }
            break;
        default: break;
    }
    request_repaint();
}

void CellGrid::on_char(uint32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return;  // control characters arrive as keys
    uint32_t cp = ch;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
        pending_surrogate = ch;
        return;
    }
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
        if (pending_surrogate == 0) return;
        cp = 0x10000 + ((pending_surrogate - 0xD800) << 10) + (ch - 0xDC00);
    }
    pending_surrogate = 0;
    if (!editing) begin_edit("");
    append_utf8(edit_text, cp);
    point_ref_len = 0;
    request_repaint();
}

namespace {

// The slot whose span holds `pos`, walking from `origin`; -1 past the last visible slot.
template <class At, class Size>
int32_t slot_at(float pos, float origin, int32_t count, At at, Size size) {
    if (pos < origin) return -1;
    float edge = origin;
    for (int32_t s = 0; s < count; ++s) {
        const int32_t index = at(s);
        if (index < 0) return -1;
        edge += size(index);
        if (pos < edge) return index;
    }
    return -1;
}

}  // namespace

void CellGrid::on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t flags) {
    const float unit = scale * zoom;
    const float left = view_x + (show_headings ? kRowHeaderWidth * scale : 0.0f);
    const float top = view_y + kBandAboveHeaders * scale + (show_headings ? kColHeaderHeight * scale : 0.0f);
    const int32_t col = slot_at(static_cast<float>(x), left, visible_cols, [this](int32_t s) { return column_at_slot(s); },
                                [&](int32_t c) { return col_width(c) * unit; });
    const int32_t row = slot_at(static_cast<float>(y), top, visible_rows, [this](int32_t s) { return row_at_slot(s); },
                                [&](int32_t r) { return row_height(r) * unit; });
    hover_col = col;
    hover_row = row;
    if (kind == 2) {
        selecting = false;
        return;
    }
    if (col < 0 || row < 0) return;
    if (kind == 0) {
        commit_edit();
        if (flags & 4) extend_selection_to(col, row);
        else set_active_cell(col, row);
        selecting = true;
    } else if (kind == 1 && selecting) {
        extend_selection_to(col, row);
    } else if (kind == 3) {
        set_active_cell(col, row);
        begin_edit(cell_input(col, row));
    } else {
        return;
    }
    request_repaint();
}

void CellGrid::on_scroll(int32_t horizontal, int32_t vertical) {
    if (vertical != 0)
        scroll_row = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(scroll_row) - 3LL * vertical, frozen_rows, kMaxRow));
    if (horizontal != 0)
        scroll_col = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(scroll_col) + horizontal, frozen_cols, kMaxCol));
    request_repaint();
}

void CellGrid::on_context_menu(int32_t, int32_t) {}

void CellGrid::on_drop_files(const char* const*, int32_t) {}

void CellGrid::dispatch(const std::string& command) {
    last_command = command;
    if (command == "fx.recalc") {
        recalculate();
    } else if (command == "font.grow") {
        step_font_size(1);
    } else if (command == "font.shrink") {
        step_font_size(-1);
    } else {
        set_status(std::string(spanish ? "Comando no disponible: " : "Command not available: ") + command);
        request_repaint();
    }
}

}  // namespace kestova::calc
