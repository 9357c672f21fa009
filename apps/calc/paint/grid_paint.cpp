// The grid frame: the layout of the bands, the visible range and edge arrays, the column and row
// headers with outline buttons, the frozen-pane lines, tracer arrows, the selection frame with its
// fill handle, the scroll bars and the paint-time auto-fit of queued columns. The cell layer and
// the bars around the grid have their own files.
#include <algorithm>
#include <cmath>
#include <string>

#include "cell_grid.hpp"
#include "grid_frame.hpp"
#include "text_helpers.hpp"
#include "sheet_look.hpp"

namespace kestova::calc {

namespace {

// paint runs one frame in a fixed order. Queued column widths are settled first, because the count
// of visible lines depends on them; the slot tables are then rebuilt, and the edge arrays in
// GridFrame are built from those. The layers come last and read positions from that frame, each
// painting over the ones before it. Along the way the grid's members receive the header edges,
// outline buttons and fill handle in device pixels. A null canvas stops after the geometry.
constexpr uint32_t kHeaderLine = 0xFFBFBFBF;
constexpr uint32_t kHeaderText = 0xFF444444;
constexpr uint32_t kHeaderHighlight = 0xFFCFE3FF;

}  // namespace

// Bands are taken off each side and the cells get the rest. With y = 0, h = 600, s = 1, headings
// and a status bar, T is 26 + 22 = 48 and B is 600 - 24 - 26 - 8 = 542, which leaves 494 pixels
// for cells.
GridFrame GridFrame::layout(float x, float y, float w, float h, float s, float z, bool headings, bool status_bar,
                            bool panel_visible) {
    GridFrame f;
    f.x = x; f.y = y; f.w = w; f.h = h; f.s = s; f.z = z;
    f.FB = 26 * s;
    f.RH = headings ? 42 * s : 0;
    f.CH = headings ? 22 * s : 0;
    f.NB = 36 * s + f.RH;
    f.SB = status_bar ? 24 * s : 0;
    f.TS = 26 * s;
    f.SC = 8 * s;
    f.P = assist_panel_width(w, s, panel_visible);
    // A panel wider than the client leaves zero, not a negative width. R can still fall left of L
    // in a narrow window, so code that uses the cell area has to allow for a negative extent.
    f.G = std::max(w - f.P, 0.0f);
    f.L = x + f.RH;
    f.T = y + f.FB + f.CH;
    f.R = x + f.G - f.SC;
    f.B = y + h - f.SB - f.TS - f.SC;
    f.small_size = 10 * kPointsToPixels * s;
    f.formula_size = 11 * kPointsToPixels * s;
    return f;
}

// Text is measured at scale s and divided by s again, so the stored width depends on neither scale
// nor zoom. Needs a canvas, since only that can measure text.
void CellGrid::autofit_queued(kstv_canvas* canvas, float s) {
    if (autofit_queue.empty()) return;
    // The queue is taken out before any work, so each request is served once, even when an exit
    // below drops it. The clear gives the moved-from vector a known state.
    const std::vector<int32_t> queue = std::move(autofit_queue);
    autofit_queue.clear();
    int32_t max_col = -1, max_row = -1;
    kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
    // Measures rows 0 to 19999 at most, which bounds the time a tall sheet can hold up a frame;
    // longer text further down does not widen the column.
    const int32_t last = std::min(max_row, 19999);
    if (last < 0) return;
    bool recorded = false;
    for (int32_t c : queue) {
        if (c < 0 || c > kMaxCol) continue;
        float mw = 0;
        for (int32_t r = 0; r <= last; ++r) {
            const std::string text = cell_display_text(c, r);
            if (text.empty()) continue;
            const CellStyle st = cell_style(c, r);
            const float size = (st.font_size > 0 ? st.font_size : default_font_size()) * kPointsToPixels * s;
            const int32_t bits = (st.bold ? 1 : 0) | (st.italic ? 2 : 0) |
                                 (st.underline || st.double_underline ? 4 : 0) | (st.strike ? 8 : 0);
            // The pointer may refer to the string inside st, so it is valid only within this pass
            // of the loop. A null family falls back to the call that takes no font name.
            const char* family = st.font_name.empty() ? default_font_family() : st.font_name.c_str();
            const float tw = family == nullptr ? kstv_canvas_measure_text_styled(canvas, text.c_str(), -1, size, bits)
                                               : kstv_canvas_measure_text_font(canvas, text.c_str(), -1, size, bits,
                                                                               family);
            // A formatted number turns into "#" unless 10 pixels are left beside it: it gets
            // that room (and half a pixel against rounding), every other text 8 pixels.
            const bool hashes = cell_is_numeric(c, r) && cell_format_kind(c, r) != 0;
            // Example: text 90 pixels wide at s = 1.5 is 60 units. A formatted number then asks
            // for 70.5, rounded to 71 below, and other text for 68.
            if (tw > 0) mw = std::max(mw, tw / s + (hashes ? 10.5f : 8.0f));
        }
        // A column with nothing measurable keeps its width.
        if (!(mw > 0)) continue;
        const float width = std::round(std::clamp(mw, 12.0f, 2000.0f));
        if (std::fabs(width - col_width(c)) > 0.5f) {
            // One undo record covers the whole batch. It is taken before the first width changes,
            // and not at all when every column already fits.
            if (!recorded) record_undo();
            recorded = true;
            col_widths[c] = width;
        }
    }
}

// Draws a whole frame, or with a null canvas only refreshes the geometry. Ended saves are
// collected even when no sheet is loaded.
void CellGrid::paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float paint_scale) {
    finish_saves(false);  // saves that ended since the last frame
    if (sheet == nullptr) return;
    drain_service_results();
    // Zero, negative, infinite and not-a-number scales all become 1, because the scale is later
    // used as a divisor.
    const float s = paint_scale > 0 && std::isfinite(paint_scale) ? paint_scale : 1.0f;
    if (canvas != nullptr) autofit_queued(canvas, s);
    scale = s;
    view_x = static_cast<float>(x);
    view_y = static_cast<float>(y);
    view_w = static_cast<float>(width);
    view_h = static_cast<float>(height);
    GridFrame f = GridFrame::layout(view_x, view_y, view_w, view_h, s, zoom, show_headings, show_status_bar,
                                    assist_panel_visible);
    if (canvas != nullptr) {
        kstv_canvas_fill_rect(canvas, f.x, f.y, f.w, f.h, theme_background);
        paint_formula_bar(canvas, f);
    }

    // Visible range: what fits completely, at least one line each way.
    const float unit = f.z * f.s;
    // Either extent can be negative in a small window; the count below then still comes out as 1.
    const float aw = f.R - f.L, ah = f.B - f.T;
    // Walks the slots in screen order: frozen lines first, then lines from the scroll position on.
    // With frozen = 2 and scroll = 10 the slots show 0, 1, 10, 11 and so on. Hidden lines are
    // passed over only in the scrolled part.
    auto count_fitting = [&](int32_t frozen, int32_t scroll, int32_t max_index, float extent, auto hidden, auto size) {
        int32_t count = 0;
        double used = 0;
        // Frozen lines plus those from scroll to the end: frozen = 2, scroll = 10 and max_index =
        // 20 give 2 + 11 = 13 slots. It is an upper bound, since hidden lines use up indexes
        // without taking a slot.
        const int64_t limit = static_cast<int64_t>(frozen) - scroll + max_index + 1;
        int32_t index = 0;
        for (int64_t slot = 0; slot < limit; ++slot) {
            if (slot < frozen) {
                index = static_cast<int32_t>(slot);
            } else {
                if (slot == frozen) index = scroll;
                else ++index;
                while (index <= max_index && hidden(index)) ++index;
                if (index > max_index) break;
            }
            used += size(index);
            // A line that fits only partly is not counted: lines of 100 in an extent of 250 give
            // 2.
            if (used > extent) break;
            ++count;
        }
        return std::max(count, 1);
    };
    // Asked once per frame; the lambdas test these flags first and skip the lookup per line when
    // no hiding applies.
    const bool col_hiding = col_hiding_in_force(), row_hiding = row_hiding_in_force();
    visible_cols = count_fitting(frozen_cols, scroll_col, kMaxCol, aw,
                                 [&](int32_t c) { return col_hiding && is_col_hidden(c); },
                                 [&](int32_t c) { return col_width(c) * unit; });
    visible_rows = count_fitting(frozen_rows, scroll_row, kMaxRow, ah,
                                 [&](int32_t r) { return row_hiding && is_row_hidden(r); },
                                 [&](int32_t r) { return row_height(r) * unit; });
    // Sits between counting and slot building: the code below reads the scroll position afresh, so
    // a scroll made here already shows in this frame.
    if (reveal_cursor) {
        ensure_cursor_visible();
        reveal_cursor = false;
    }
    // One slot more than fits completely, so the partly visible column at the edge is drawn too.
    // The second term stops at the last column of the sheet.
    const int32_t col_count = std::max<int32_t>(1, static_cast<int32_t>(std::min<int64_t>(
        visible_cols + 1, static_cast<int64_t>(frozen_cols) - scroll_col + kMaxCol + 1)));
    const int32_t row_count = std::max<int32_t>(1, static_cast<int32_t>(std::min<int64_t>(
        visible_rows + 1, static_cast<int64_t>(frozen_rows) - scroll_row + kMaxRow + 1)));
    // The tables must be rebuilt before the counts and edges below are taken from them.
    rebuild_row_slots(row_count);
    rebuild_col_slots(col_count);
    // The table limits the count: when 12 slots are asked for and it holds 10, 10 are drawn. Fewer
    // than two entries give a single slot.
    f.nc = col_slots.size() < 2 ? 1 : std::min(col_count, static_cast<int32_t>(col_slots.size()));
    f.nr = row_slots.size() < 2 ? 1 : std::min(row_count, static_cast<int32_t>(row_slots.size()));
    // Each array starts at 0 and gains one edge per slot, so slot i lies between entries i and i +
    // 1. Widths 80 and 60 at unit 1.5 give 0, 120, 210.
    f.CE.assign(1, 0.0f);
    f.RE.assign(1, 0.0f);
    for (int32_t i = 0; i < f.nc; ++i) {
        const int32_t c = i < static_cast<int32_t>(col_slots.size()) ? col_slots[static_cast<size_t>(i)] : column_at_slot(i);
        // A slot without a column is stored as column 0, so the layers never index with a negative
        // number.
        f.cols.push_back(std::max(c, 0));
        f.CE.push_back(f.CE.back() + col_width(f.cols.back()) * unit);
    }
    for (int32_t j = 0; j < f.nr; ++j) {
        const int32_t r = j < static_cast<int32_t>(row_slots.size()) ? row_slots[static_cast<size_t>(j)] : row_at_slot(j);
        f.rows.push_back(std::max(r, 0));
        f.RE.push_back(f.RE.back() + row_height(f.rows.back()) * unit);
    }
    col_edges.clear();
    row_edges.clear();
    // Each entry pairs the far edge of a header with its column or row. Without headings both
    // lists stay empty.
    if (show_headings) {
        for (int32_t i = 0; i < f.nc && f.cols[static_cast<size_t>(i)] <= kMaxCol; ++i)
            col_edges.emplace_back(f.L + f.CE[static_cast<size_t>(i) + 1], f.cols[static_cast<size_t>(i)]);
        for (int32_t j = 0; j < f.nr && f.rows[static_cast<size_t>(j)] <= kMaxRow; ++j)
            row_edges.emplace_back(f.T + f.RE[static_cast<size_t>(j) + 1], f.rows[static_cast<size_t>(j)]);
    }
    // Column headers lie between entries 0 and 1 vertically, row headers between 2 and 3
    // horizontally; 4 and 5 are the corner of the cell area. With headings off, each pair
    // collapses to a single position.
    header_bands[0] = f.y + f.FB;
    header_bands[1] = f.T;
    header_bands[2] = f.x;
    header_bands[3] = f.L;
    header_bands[4] = f.L;
    header_bands[5] = f.T;

    selection_bounds(&f.c1, &f.r1, &f.c2, &f.r2);
    f.several = cursor_col != anchor_col || cursor_row != anchor_row;
    // Cleared here because paint_headers, which refills the list, returns at once when headings
    // are off; old buttons would otherwise remain.
    outline_buttons.clear();
    if (canvas == nullptr) {
        // Without a canvas only the geometry is refreshed; the bars still publish theirs.
        tab_strip_h = sheets.size() < 2 ? 0 : f.TS;
        tab_strip_y = sheets.size() < 2 ? 0 : f.y + f.h - f.SB - f.TS;
        return;
    }
    paint_headers(canvas, f);
    paint_cf_overlay(canvas, f);
    paint_cells(canvas, f);
    // Passes the completely visible lines only, without the extra partial slot at the edge.
    paint_page_layout(canvas, f.L, f.T, f.R, f.B, f.CE, f.RE, std::min(visible_cols, f.nc), std::min(visible_rows, f.nr), s);

    // Frozen-pane lines and split bars.
    const int32_t fc = std::min(f.nc, frozen_cols), fr = std::min(f.nr, frozen_rows);
    // CE at fc is the right edge of the last frozen column. fc is capped at the drawn slots, so
    // the index stays in range when more columns are frozen than fit.
    if (frozen_cols >= 1)
        kstv_canvas_fill_rect(canvas, f.L + f.CE[static_cast<size_t>(fc)] - s, f.T, 1.5f * s, f.B - f.T, 0xFF8A8A8A);
    if (frozen_rows >= 1)
        kstv_canvas_fill_rect(canvas, f.L, f.T + f.RE[static_cast<size_t>(fr)] - s, f.R - f.L, 1.5f * s, 0xFF8A8A8A);
    if (split_view) {
        if (frozen_cols >= 1)
            kstv_canvas_fill_rect(canvas, f.L + f.CE[static_cast<size_t>(fc)] - 2 * s, f.T, 3 * s, f.B - f.T, 0xFF5A5A5A);
        if (frozen_rows >= 1)
            kstv_canvas_fill_rect(canvas, f.L, f.T + f.RE[static_cast<size_t>(fr)] - 2 * s, f.R - f.L, 3 * s, 0xFF5A5A5A);
    }

    paint_tracer_arrows(canvas, f);
    paint_selection_frame(canvas, f);
    paint_scroll_bars(canvas, f);
    // Comes after the scroll bars because objects may reach over the vertical bar's column; drawn
    // earlier, they would be covered there.
    paint_objects(canvas, f);
    paint_sheet_tabs(canvas, f);
    paint_status_bar(canvas, f);
    const PanelRect panel = assist_panel_rect(f.x, f.y, f.w, f.h, s, assist_panel_visible, show_status_bar);
    paint_assist_panel(canvas, panel.x, panel.y, panel.width, panel.height, s);
}

// Paints both header bands, then the outline marks over the row headers, and publishes the outline
// buttons.
void CellGrid::paint_headers(kstv_canvas* canvas, const GridFrame& f) {
    if (!show_headings) return;
    const float s = f.s;
    float ascent = 0, descent = 0;
    kstv_canvas_font_metrics(canvas, f.small_size, &ascent, &descent);
    kstv_canvas_fill_rect(canvas, f.x, f.y + f.FB, f.RH, f.CH, 0xFFE6E6E6);
    kstv_canvas_fill_rect(canvas, f.L, f.y + f.FB, f.G - f.RH, f.CH, theme_header_color);
    for (int32_t i = 0; i < f.nc; ++i) {
        const int32_t c = f.cols[static_cast<size_t>(i)];
        const float cx = f.L + f.CE[static_cast<size_t>(i)];
        const float cw = f.CE[static_cast<size_t>(i) + 1] - f.CE[static_cast<size_t>(i)];
        // The highlight goes under the divider and the label; painted later it would hide both.
        if (c >= f.c1 && c <= f.c2) kstv_canvas_fill_rect(canvas, cx, f.y + f.FB, cw, f.CH, kHeaderHighlight);
        kstv_canvas_fill_rect(canvas, cx + cw - s, f.y + f.FB, s, f.CH, kHeaderLine);
        const std::string letters = column_letters(c);
        const float tw = kstv_canvas_measure_text(canvas, letters.c_str(), -1, f.small_size);
        // Centres the text between ascent and descent: with CH = 22, ascent 10 and descent 2 the
        // baseline is at 15, which leaves 5 pixels above and below.
        kstv_canvas_draw_text(canvas, letters.c_str(), -1, cx + (cw - tw) / 2,
                              f.y + f.FB + (ascent + f.CH - descent) / 2, f.small_size, kHeaderText);
    }
    kstv_canvas_fill_rect(canvas, f.x, f.T - s, f.G, s, kHeaderLine);

    kstv_canvas_fill_rect(canvas, f.x, f.T, f.RH, f.B - f.T, theme_header_color);
    for (int32_t j = 0; j < f.nr; ++j) {
        const int32_t r = f.rows[static_cast<size_t>(j)];
        const float ry = f.T + f.RE[static_cast<size_t>(j)];
        const float rh = f.RE[static_cast<size_t>(j) + 1] - f.RE[static_cast<size_t>(j)];
        if (r >= f.r1 && r <= f.r2) kstv_canvas_fill_rect(canvas, f.x, ry, f.RH, rh, kHeaderHighlight);
        kstv_canvas_fill_rect(canvas, f.x, ry + rh - s, f.RH, s, kHeaderLine);
        const std::string number = std::to_string(static_cast<int64_t>(r) + 1);
        const float tw = kstv_canvas_measure_text(canvas, number.c_str(), -1, f.small_size);
        kstv_canvas_draw_text(canvas, number.c_str(), -1, f.x + (f.RH - tw) / 2, ry + (rh + ascent - descent) / 2,
                              f.small_size, kHeaderText);
    }

    // Outline brackets and the buttons under each group's summary row.
    for (size_t k = 0; k < row_groups.size(); ++k) {
        const OutlineGroup& g = row_groups[k];
        // Levels 1, 2 and 3 give depths 0, 1 and 2, and deeper levels share depth 2. At s = 1 the
        // brackets stand 2, 5 or 8 pixels from the left, which keeps them in the narrow strip
        // before the numbers.
        const int32_t d = g.level < 4 ? std::max(g.level - 1, 0) : 2;
        const float gx = f.x + 2 * s + 3 * s * static_cast<float>(d);
        // The button belongs to the row after the group, or to the last row of the sheet when the
        // group ends there.
        const int32_t br = std::min(g.last + 1, kMaxRow);
        float gy0 = -1, gy1 = -1, by = 0;
        bool button = false;
        for (int32_t j = 0; j < f.nr; ++j) {
            const int32_t r = f.rows[static_cast<size_t>(j)];
            const float ry = f.T + f.RE[static_cast<size_t>(j)];
            const float rh = f.RE[static_cast<size_t>(j) + 1] - f.RE[static_cast<size_t>(j)];
            // Only drawn rows are looked at, so the bracket runs from the first to the last row of
            // the group that is on screen.
            if (r >= g.first && r <= g.last) {
                if (gy0 < 0) gy0 = ry;
                gy1 = ry + rh;
            }
            if (r == br) {
                button = true;
                by = ry + (rh - 9 * s) / 2;
            }
        }
        // A collapsed group gets no bracket, only its button.
        if (!g.collapsed && gy0 >= 0 && gy0 < gy1) kstv_canvas_fill_rect(canvas, gx, gy0, 1.5f * s, gy1 - gy0, kHeaderText);
        if (button) {
            kstv_canvas_fill_rect(canvas, gx - s, by, 9 * s, 9 * s, kHeaderLine);
            kstv_canvas_fill_rect(canvas, gx, by + s, 7 * s, 7 * s, 0xFFE6E6E6);
            const char* mark = g.collapsed ? "+" : "-";
            const float tw = kstv_canvas_measure_text(canvas, mark, -1, 8 * s);
            kstv_canvas_draw_text(canvas, mark, -1, gx - s + (9 * s - tw) / 2, by + 0.8f * 9 * s, 8 * s, kHeaderText);
            // The hit box is exactly the 9 * s square drawn above, and its code is the group's
            // position in row_groups.
            outline_buttons.push_back(HitRect{gx - s, by, gx + 8 * s, by + 9 * s, static_cast<int32_t>(k), 0});
        }
    }
    // Drawn last so that row highlights, which fill the header's full width, do not cover it.
    kstv_canvas_fill_rect(canvas, f.L - s, f.y + f.FB, s, f.B - f.y - f.FB, kHeaderLine);
}

// Draws a line from cell centre to cell centre with a filled head at the target. An arrow with
// either end outside the drawn slots is left out whole.
void CellGrid::paint_tracer_arrows(kstv_canvas* canvas, const GridFrame& f) {
    if (tracer_arrows.empty()) return;
    const float s = f.s, unit = f.s * f.z;
    constexpr uint32_t kTracer = 0xFF1F6FC4;
    kstv_canvas_save(canvas);
    kstv_canvas_clip_rect(canvas, f.L, f.T, std::max(f.R - f.L, 0.0f), std::max(f.B - f.T, 0.0f));
    for (const TracerArrow& a : tracer_arrows) {
        // Both ends must be in drawn slots; the slot of a line far past the view is no slot.
        auto shown = [&](int32_t c, int32_t r) {
            const int32_t cs = slot_of_column(c), rs = slot_of_row(r);
            return cs >= 0 && cs < f.nc && rs >= 0 && rs < f.nr;
        };
        if (!shown(a.from_col, a.from_row) || !shown(a.to_col, a.to_row)) continue;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!cell_origin(a.from_col, a.from_row, &x0, &y0) || !cell_origin(a.to_col, a.to_row, &x1, &y1)) continue;
        // Moves from the cell's corner to its middle, with the same scale and zoom as the edges.
        x0 += col_width(a.from_col) * unit / 2;
        y0 += row_height(a.from_row) * unit / 2;
        x1 += col_width(a.to_col) * unit / 2;
        y1 += row_height(a.to_row) * unit / 2;
        kstv_canvas_draw_line(canvas, x0, y0, x1, y1, kTracer, 1.6f * s, 1);
        const float d = std::hypot(x1 - x0, y1 - y0);
        // Ends closer than a pixel have no usable direction, and a distance of zero would divide
        // by zero below.
        if (d < 1) continue;
        const float ux = (x1 - x0) / d, uy = (y1 - y0) / d;
        // The head is 7 * s long and 7 * s wide. At s = 1, an arrow from (0, 0) to (100, 0) has
        // its tip at (100, 0) and its base corners at (93, 3.5) and (93, -3.5).
        const float bx = x1 - 7 * s * ux, by = y1 - 7 * s * uy;
        const float pts[6] = {x1, y1, bx + 3.5f * s * -uy, by + 3.5f * s * ux, bx + 3.5f * s * uy, by + 3.5f * s * -ux};
        kstv_canvas_draw_polygon(canvas, pts, 3, 1, kTracer, 0, 0, 1);
    }
    kstv_canvas_restore(canvas);
}

// Finds the drawn slots inside the selection and frames them. A side is drawn only when the
// selection's real border is on screen, so a selection that runs out of view looks open at that
// end.
void CellGrid::paint_selection_frame(kstv_canvas* canvas, const GridFrame& f) {
    const float s = f.s;
    int32_t fs = -1, ls = -1, fr = -1, lr = -1;
    bool has_c1 = false, has_c2 = false, has_r1 = false, has_r2 = false;
    for (int32_t i = 0; i < f.nc; ++i) {
        const int32_t c = f.cols[static_cast<size_t>(i)];
        if (c < f.c1 || c > f.c2) continue;
        if (fs < 0) fs = i;
        ls = i;
        has_c1 |= c == f.c1;
        has_c2 |= c == f.c2;
    }
    for (int32_t j = 0; j < f.nr; ++j) {
        const int32_t r = f.rows[static_cast<size_t>(j)];
        if (r < f.r1 || r > f.r2) continue;
        if (fr < 0) fr = j;
        lr = j;
        has_r1 |= r == f.r1;
        has_r2 |= r == f.r2;
    }
    if (fs < 0 || fr < 0) return;
    const float X0 = f.L + f.CE[static_cast<size_t>(fs)], X1 = f.L + f.CE[static_cast<size_t>(ls) + 1];
    const float Y0 = f.T + f.RE[static_cast<size_t>(fr)], Y1 = f.T + f.RE[static_cast<size_t>(lr) + 1];
    const float t = 2 * s;
    if (has_r1) kstv_canvas_fill_rect(canvas, X0, Y0, X1 - X0, t, kAccent);
    if (has_r2) kstv_canvas_fill_rect(canvas, X0, Y1 - t, X1 - X0, t, kAccent);
    if (has_c1) kstv_canvas_fill_rect(canvas, X0, Y0, t, Y1 - Y0, kAccent);
    if (has_c2) kstv_canvas_fill_rect(canvas, X1 - t, Y0, t, Y1 - Y0, kAccent);
    // The handle needs the selection's true bottom right corner on screen, and it is hidden during
    // editing and while a fill is dragged.
    if (!editing && !fill_dragging && has_c2 && has_r2) {
        // Centred on the corner, so half of it lies outside the selection. Squares of 7, 5 and 3
        // times s on top of each other make the white ring.
        const float k = 7 * s, hx = X1 - k / 2, hy = Y1 - k / 2;
        kstv_canvas_fill_rect(canvas, hx, hy, k, k, kAccent);
        kstv_canvas_fill_rect(canvas, hx + s, hy + s, k - 2 * s, k - 2 * s, 0xFFFFFFFF);
        kstv_canvas_fill_rect(canvas, hx + 2 * s, hy + 2 * s, k - 4 * s, k - 4 * s, kAccent);
        fill_handle_rect[0] = hx;
        fill_handle_rect[1] = hy;
        fill_handle_rect[2] = hx + k;
        fill_handle_rect[3] = hy + k;
    }
    if (fill_dragging) {
        // The target is held at or after the selection's first cell, so the preview never turns
        // inside out: first column 3 and target 1 give 3.
        const int32_t tc = std::max(fill_target_col, f.c1), tr = std::max(fill_target_row, f.r1);
        int32_t tcs = -1, trs = -1;
        for (int32_t i = 0; i < f.nc; ++i)
            if (f.cols[static_cast<size_t>(i)] == tc) tcs = i;
        for (int32_t j = 0; j < f.nr; ++j)
            if (f.rows[static_cast<size_t>(j)] == tr) trs = j;
        // A target outside the drawn slots shows no preview.
        if (tcs >= 0 && trs >= 0) {
            const float x1 = f.L + f.CE[static_cast<size_t>(tcs) + 1], y1 = f.T + f.RE[static_cast<size_t>(trs) + 1];
            const float u = 1.5f * s;
            kstv_canvas_fill_rect(canvas, X0, Y0, x1 - X0, u, kAccent);
            kstv_canvas_fill_rect(canvas, X0, y1 - u, x1 - X0, u, kAccent);
            kstv_canvas_fill_rect(canvas, X0, Y0, u, y1 - Y0, kAccent);
            kstv_canvas_fill_rect(canvas, x1 - u, Y0, u, y1 - Y0, kAccent);
        }
    }
}

void CellGrid::paint_scroll_bars(kstv_canvas* canvas, const GridFrame& f) {
    const float s = f.s;
    const float th = f.B - f.T;
    if (th > 0) {
        kstv_canvas_fill_rect(canvas, f.R, f.T, f.SC, th, 0xFFF0F0F0);
        // Keeps the divisor at 1 when the frozen rows take up the sheet.
        const double total = frozen_rows >= kMaxRow ? 1.0 : 1048576.0 - frozen_rows;
        const double shown = std::max(1, visible_rows - frozen_rows);
        // The thumb's length is the visible share of the track, at least 20 * s but no longer than
        // the track. With 40 rows shown on a track of 500 the share is about 0.02 pixels, so at s
        // = 1 the thumb is 20.
        const float len = std::min(th, std::max(static_cast<float>(shown / total) * th, 20 * s));
        // The share of the scroll range already passed, 0 when everything fits. With no frozen
        // rows and 40 shown, scroll_row = 524268 gives 0.5, and the thumb sits halfway along the
        // room it has to move.
        const float p = total - shown >= 1 ? static_cast<float>((scroll_row - frozen_rows) / (total - shown)) : 0.0f;
        kstv_canvas_fill_rect(canvas, f.R + s, f.T + (th - len) * p, f.SC - 2 * s, len, 0xFFBDBDBD);
    }
    const float tw = f.R - f.L;
    if (tw > 0) {
        kstv_canvas_fill_rect(canvas, f.L, f.B, tw, f.SC, 0xFFF0F0F0);
        // Same reckoning as for the rows, over the sheet's 16384 columns.
        const double total = frozen_cols >= kMaxCol ? 1.0 : 16384.0 - frozen_cols;
        const double shown = std::max(1, visible_cols - frozen_cols);
        const float len = std::min(tw, std::max(static_cast<float>(shown / total) * tw, 20 * s));
        const float p = total - shown >= 1 ? static_cast<float>((scroll_col - frozen_cols) / (total - shown)) : 0.0f;
        kstv_canvas_fill_rect(canvas, f.L + (tw - len) * p, f.B + s, len, f.SC - 2 * s, 0xFFBDBDBD);
    }
}

}  // namespace kestova::calc
