// The cell layer of the grid frame: per drawn cell its merge, gridlines, print-area frame, tints,
// fill and borders, then its text with font, numbers fitted to the cell (General numbers rounded,
// formatted ones as "#"), alignment and the spill of texts into empty neighbours, the spelling underline, the AutoComplete suggestion and caret, the
// invalid-entry and note marks in the corner and list-validation buttons.
#include <algorithm>
#include <cmath>
#include <string>

#include "cell_grid.hpp"
#include "cell_lines.hpp"
#include "fill_patterns.hpp"
#include "grid_frame.hpp"
#include "number_fit.hpp"
#include "proofing_words.hpp"
#include "sheet_look.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {


// Stops at the first unknown word. A text that splits into no words has none and stays unmarked.
bool has_unknown_word(const std::string& text) {
    for (const std::string& word : split_words(text))
        if (!is_known_word(word)) return true;
    return false;
}

// The red zigzag under a misspelt text, from x to x + tw around the line y.
void spelling_underline(kstv_canvas* canvas, float x, float tw, float y, float s) {
    // Each step is d wide and flips e, so the stroke swings between y + e and y - e. With s = 1
    // and tw = 10, d is 2.5 and four strokes are drawn. A rest narrower than d stays bare, so the
    // zigzag does not pass the end of the text.
    const float d = std::max(2.5f * s, 2.0f), width = std::max(s, 1.0f);
    float e = std::max(1.2f * s, 1.0f);
    float px = x, py = y + e;
    while (px + d <= x + tw) {
        e = -e;
        kstv_canvas_draw_line(canvas, px, py, px + d, y + e, 0xFFE01B24, width, 1);
        px += d;
        py = y + e;
    }
}

// A right-angled triangle in the top right corner, ending s before the cell's edge so that the
// gridline there stays visible. With cw = 80 and s = 1 it runs from left + 73 to left + 79 and is
// 6 deep.
void corner_mark(kstv_canvas* canvas, float left, float top, float cw, float s, uint32_t color) {
    const float pts[6] = {left + cw - 7 * s, top, left + cw - s, top, left + cw - s, top + 6 * s};
    kstv_canvas_draw_polygon(canvas, pts, 3, 1, color, 0, 0, 1);
}

// One cell edge over the strip (x, y, w, h), `along_x` for a top or bottom edge, in its own line:
// `code` as the side styles (1 thin, 2 medium, 3 thick, 4 double, 5 dashed, 6 dotted), 0 for the
// style's weight `k` (1 to 3) as a solid line. Double, dashed and dotted lines are thin ones.
void paint_edge(kstv_canvas* canvas, float x, float y, float w, float h, bool along_x, uint8_t code, int32_t k,
                float s, uint32_t color) {
    // No line gets thinner than one pixel, however small s is.
    const float thin = std::max(s, 1.0f);
    const float length = along_x ? w : h;
    if (code == 4) {  // two thin lines with a gap between them
        if (along_x) {
            kstv_canvas_fill_rect(canvas, x, y, w, thin, color);
            kstv_canvas_fill_rect(canvas, x, y + h - thin, w, thin, color);
        } else {
            kstv_canvas_fill_rect(canvas, x, y, thin, h, color);
            kstv_canvas_fill_rect(canvas, x + w - thin, y, thin, h, color);
        }
        return;
    }
    if (code == 5 || code == 6) {
        // With thin = 1 a dashed line repeats every 6 pixels, 4 on and 2 off, and a dotted one
        // every 3.
        const float on = code == 5 ? 4 * thin : thin, off = 2 * thin;
        // A thin line on the strip's outer side, as a thin solid edge lies.
        for (float at = 0; at < length; at += on + off) {
            // The last dash is cut at the end of the edge: over a length of 20 the dashes start at
            // 0, 6, 12 and 18, and the last is 2 long.
            const float run = std::min(on, length - at);
            if (along_x) kstv_canvas_fill_rect(canvas, x + at, y + h - thin, run, thin, color);
            else kstv_canvas_fill_rect(canvas, x + w - thin, y + at, thin, run, color);
        }
        return;
    }
    // Codes 1 to 3 bring their own weight; what is left here, such as 0, takes k. The line lies
    // against the bottom or right side of the strip, so in a strip 3 high a line of weight 2
    // leaves the top pixel free.
    const int32_t weight = code == 1 ? 1 : code == 2 ? 2 : code == 3 ? 3 : k;
    const float t = std::max(static_cast<float>(weight) * s, 1.0f);
    if (along_x) kstv_canvas_fill_rect(canvas, x, y + h - t, w, t, color);
    else kstv_canvas_fill_rect(canvas, x + w - t, y, t, h, color);
}

}  // namespace

// The drop-down button of a list-validated cell, at its right edge; its box goes to
// validation_buttons for the mouse.
void CellGrid::list_button(kstv_canvas* canvas, float left, float top, float cw, float rh, float s, int32_t c,
                           int32_t r) {
    // The box is 14 * s wide with s left free at the right and is centred on the row. With s = 1,
    // cw = 80 and rh = 20 it starts at left + 65, top + 3. A cell narrower than 15 * s gets
    // neither a button nor a box for the mouse.
    const float b = 14 * s, bx = left + cw - b - s, by = top + (rh - b) / 2;
    if (bx < left) return;
    kstv_canvas_fill_rect(canvas, bx, by, b, b, 0xFFE3E6EA);
    kstv_canvas_draw_line(canvas, bx, by, bx, by + b, 0xFF9AA0A6, s, 0);
    // A triangle pointing down, about half as wide as the box.
    const float pts[6] = {bx + 0.5f * b - 0.26f * b, by + 0.4f * b, bx + 0.5f * b + 0.26f * b, by + 0.4f * b,
                          bx + 0.5f * b, by + 0.62f * b};
    kstv_canvas_draw_polygon(canvas, pts, 3, 1, 0xFF55606A, 0, 0, 1);
    // The same corners as painted above; change both together, or clicks will miss the visible
    // button.
    validation_buttons.push_back(HitRect{bx, by, bx + b, by + b, c, r});
}

// A linear search with both ends of each range included; the first match wins and nullptr means
// the cell is in no merge. The pointer leads into merges, so do not keep it across a change to
// them.
const MergeRange* CellGrid::merge_at(int32_t col, int32_t row) const {
    for (const auto& [key, m] : merges)
        if (col >= m.first_col && col <= m.last_col && row >= m.first_row && row <= m.last_row) return &m;
    return nullptr;
}

// Whether a numeric cell shows a number in the General format: a formula's text or logical
// result is no number to fit.
bool CellGrid::shows_general_number(int32_t col, int32_t row, const std::string& text) const {
    // The code "@" shows a number as the engine does, like General.
    const std::string code = cell_custom_format(col, row);
    // A custom code other than "@", or a format kind other than 0, means the text was formatted on
    // purpose and must not be rounded anew.
    if ((!code.empty() && code != "@") || cell_format_kind(col, row) != 0) return false;
    double shown = 0;
    if (!parse_number(text, &shown)) return false;
    const double value = kstv_sheet_cell_number(sheet, col, row);
    // The text has to stand for the cell's own number. Text "5" over a cell number of 0 fails and
    // is treated as text. The tolerance grows with the value, about 1.2e-9 for 1234.5, and does
    // not go below 1e-12.
    return std::fabs(shown - value) <= 1e-12 * std::max(1.0, std::fabs(value));
}

namespace {

// A file's pattern fill inside the cell's rectangle.
void paint_pattern(kstv_canvas* canvas, const CellStyle& st, float x, float y, float w, float h, float s) {
    // Background, shade and lines go on in this order, each over the one before. A colour of 0
    // leaves its rectangle out. The line ends are used as canvas positions, with no offset added
    // here.
    const PatternLook look = pattern_look(st, x, y, w, h, 4.0 * std::max(s, 1.0f));
    if (look.background != 0) kstv_canvas_fill_rect(canvas, x, y, w, h, look.background);
    if (look.shade != 0) kstv_canvas_fill_rect(canvas, x, y, w, h, look.shade);
    for (const PatternLine& l : look.lines)
        kstv_canvas_draw_line(canvas, static_cast<float>(l.x0), static_cast<float>(l.y0), static_cast<float>(l.x1),
                              static_cast<float>(l.y1), look.color, static_cast<float>(look.width), 0);
}

}  // namespace

// Works from back to front: first the gridlines, if they can be drawn whole, then each cell row by
// row from its background to its marks. A later cell paints over an earlier one, which is why the
// order of the steps matters wherever something reaches beyond its own cell.
void CellGrid::paint_cells(kstv_canvas* canvas, const GridFrame& f) {
    const float s = f.s;
    const float default_size = default_font_size() * kPointsToPixels * f.z * s;
    // Button boxes and fitted texts describe one frame. Without the clearing, boxes from an
    // earlier scroll position would stay clickable.
    validation_buttons.clear();
    fitted_texts.clear();
    // Without a merge in view every cell draws both of its gridlines, and no cell paints over
    // them: one line per drawn row and column gives the same pixels as two per cell.
    bool whole_lines = show_gridlines;
    if (whole_lines && !merges.empty()) {
        // The drawn columns and rows may have gaps, and a merge lying inside such a gap counts as
        // in view too. That merely selects the slower way of two lines per cell.
        const auto [c_lo, c_hi] = std::minmax_element(f.cols.begin(), f.cols.end());
        const auto [r_lo, r_hi] = std::minmax_element(f.rows.begin(), f.rows.end());
        for (const auto& [key, m] : merges)
            if (m.last_col >= *c_lo && m.first_col <= *c_hi && m.last_row >= *r_lo && m.first_row <= *r_hi) {
                whole_lines = false;
                break;
            }
    }
    if (whole_lines) {
        const float width = f.CE[static_cast<size_t>(f.nc)], height = f.RE[static_cast<size_t>(f.nr)];
        for (int32_t i = 0; i < f.nr; ++i)
            kstv_canvas_fill_rect(canvas, f.L, f.T + f.RE[static_cast<size_t>(i) + 1] - s, width, s, theme_grid_color);
        for (int32_t j = 0; j < f.nc; ++j)
            kstv_canvas_fill_rect(canvas, f.L + f.CE[static_cast<size_t>(j) + 1] - s, f.T, s, height, theme_grid_color);
    }
    // Text colours the conditional formats give the drawn cells (empty when none gives one).
    const std::vector<int32_t> slot_cols = drawn_slots(f.cols, f.nc);
    // The colours come as one flat list, row after row, with slot_cols.size() entries in each row.
    // The text colour further down relies on this layout.
    const std::vector<uint32_t> cf_fonts = cf_font_colors(slot_cols, drawn_slots(f.rows, f.nr));
    for (int32_t i = 0; i < f.nr; ++i) {
        // i and j are places in the frame, r and c the sheet's row and column. Neighbouring places
        // need not be neighbouring columns, so the loops below look up the column of each place.
        const int32_t r = f.rows[static_cast<size_t>(i)];
        const float top = f.T + f.RE[static_cast<size_t>(i)];
        const float rh = f.RE[static_cast<size_t>(i) + 1] - f.RE[static_cast<size_t>(i)];
        for (int32_t j = 0; j < f.nc; ++j) {
            const int32_t c = f.cols[static_cast<size_t>(j)];
            const float left = f.L + f.CE[static_cast<size_t>(j)];
            const float cw = f.CE[static_cast<size_t>(j) + 1] - f.CE[static_cast<size_t>(j)];
            const MergeRange* merge = merge_at(c, r);
            bool covered = false;
            float W = cw, H = rh;
            if (merge != nullptr) {
                // The merge's first cell paints for the whole merge. Its size is the sum of the
                // drawn columns and rows up to the last ones: drawn widths of 80, 60 and 70 give W
                // = 210. Columns that are not drawn add nothing.
                if (c == merge->first_col && r == merge->first_row) {
                    W = 0;
                    for (int32_t k = j; k < f.nc && f.cols[static_cast<size_t>(k)] <= merge->last_col; ++k)
                        W += f.CE[static_cast<size_t>(k) + 1] - f.CE[static_cast<size_t>(k)];
                    H = 0;
                    for (int32_t k = i; k < f.nr && f.rows[static_cast<size_t>(k)] <= merge->last_row; ++k)
                        H += f.RE[static_cast<size_t>(k) + 1] - f.RE[static_cast<size_t>(k)];
                } else {
                    covered = true;
                }
            }
            // Inside a merge no lines are drawn, only along its right and bottom ends. If its last
            // column is not drawn, the last drawn one before it takes over: for a merge over
            // columns 2 to 5 where column 6 follows column 4 in the frame, column 4 draws the
            // right line.
            if (show_gridlines && !whole_lines) {
                bool right = true, bottom = true;
                if (merge != nullptr && c != merge->last_col) {
                    right = j + 1 < f.nc && f.cols[static_cast<size_t>(j) + 1] > merge->last_col;
                }
                if (merge != nullptr && r != merge->last_row) {
                    bottom = i + 1 < f.nr && f.rows[static_cast<size_t>(i) + 1] > merge->last_row;
                }
                if (right) kstv_canvas_fill_rect(canvas, left + cw - s, top, s, rh, theme_grid_color);
                if (bottom) kstv_canvas_fill_rect(canvas, left, top + rh - s, cw, s, theme_grid_color);
            }
            // This comes after the gridlines, because covered cells at the merge's end still draw
            // its outer lines. All the rest is the first cell's work.
            if (covered) continue;

            // The frame is pieced together: each cell draws just those sides on which it borders
            // the outside of the area.
            if (print_area.a >= 0 && c >= print_area.a && c <= print_area.c && r >= print_area.b && r <= print_area.d) {
                const float t = 2 * s;
                if (r == print_area.b) kstv_canvas_fill_rect(canvas, left, top, cw, t, kAccent);
                if (r == print_area.d) kstv_canvas_fill_rect(canvas, left, top + rh - t, cw, t, kAccent);
                if (c == print_area.a) kstv_canvas_fill_rect(canvas, left, top, t, rh, kAccent);
                if (c == print_area.c) kstv_canvas_fill_rect(canvas, left + cw - t, top, t, rh, kAccent);
            }
            const bool active = c == cursor_col && r == cursor_row;
            // The active cell can count as selected here as well, so the selection tint below has
            // to exclude it by itself.
            const bool selected = f.several && c >= f.c1 && c <= f.c2 && r >= f.r1 && r <= f.r2;
            const bool edit_here = active && editing;
            if (c == hover_col && r == hover_row && !active && !selected)
                kstv_canvas_fill_rect(canvas, left, top, cw, rh, 0x140E76FF);
            const CellStyle st = cell_style(c, r);
            // A solid fill wins over a pattern. Both stop s short of the right and bottom edges,
            // so the gridline there stays visible.
            if (st.fill_color != 0) kstv_canvas_fill_rect(canvas, left, top, W - s, H - s, st.fill_color);
            else if (st.fill_pattern != 0) paint_pattern(canvas, st, left, top, W - s, H - s, s);
            if (st.borders != 0) {
                // Each side in its own line and colour, within the strip the thickest line takes.
                const int32_t k = st.border_line >= 3 ? 3 : st.border_line == 2 ? 2 : 1;
                const float t = std::max(3 * s, 1.0f);
                // The border bits are 1 top, 2 right, 4 bottom and 8 left. The top and left strips
                // lie just outside the cell, where the bottom strip of the cell above and the
                // right strip of the cell before lie. Two neighbours that both set their common
                // edge thus draw in the same place instead of side by side.
                if (st.borders & 1) paint_edge(canvas, left, top - t, W, t, true, st.top_style, k, s, st.side_color(st.top_color));
                if (st.borders & 4)
                    paint_edge(canvas, left, top + H - t, W, t, true, st.bottom_style, k, s, st.side_color(st.bottom_color));
                if (st.borders & 8) paint_edge(canvas, left - t, top, t, H, false, st.left_style, k, s, st.side_color(st.left_color));
                if (st.borders & 2)
                    paint_edge(canvas, left + W - t, top, t, H, false, st.right_style, k, s, st.side_color(st.right_color));
            }
            if (selected && !active) kstv_canvas_fill_rect(canvas, left, top, W - s, H - s, 0x33137E43);

            // Kind 0 leaves the text empty, and kinds 1 and 3 may hold numbers. When formulas are
            // shown, numeric stays false, so the inputs are aligned like text and are neither
            // rounded nor replaced by "#".
            const int32_t kind = kstv_sheet_cell_kind(sheet, c, r);
            std::string text;
            bool numeric = false;
            if (edit_here) {
                text = edit_text;
            } else if (show_formulas) {
                if (kind != 0) text = cell_input(c, r);
            } else {
                if (kind != 0) text = cell_display_text(c, r);
                numeric = kind == 1 || kind == 3;
            }
            // While editing, opaque white hides the fill, so the dark edit text can be read on it.
            // Otherwise a translucent tint lets the cell's look show through.
            if (active) kstv_canvas_fill_rect(canvas, left, top, W - s, H - s, editing ? 0xFFFFFFFF : 0x22137E43);
            if (text.empty()) {
                // With nothing typed the caret stands where the text would start. For a text it is
                // drawn further down, once the width is known.
                if (edit_here) kstv_canvas_fill_rect(canvas, left + 5 * s, top + 3 * s, 1.5f * s, rh - 6 * s, kAccent);
            } else {
                float size = default_size, ascent = 0, descent = 0, baseline = 0;
                uint32_t color = 0xFF1A1A1A;
                int32_t bits = 0;
                const char* family = default_font_family();
                int32_t rotation = 0;
                // The edit text keeps the default font and colour and ignores the cell's style.
                // The baseline centres the line: H = 20, ascent 11 and descent 3 give top + 14,
                // with 3 pixels free above and below.
                if (edit_here) {
                    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
                    baseline = top + (ascent + H - descent) / 2;
                } else {
                    if (st.font_size > 0) size = st.font_size * kPointsToPixels * f.z * s;
                    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
                    // 1 puts the text at the top and 3 at the bottom, each 5 * s from the edge;
                    // other values centre it.
                    if (st.v_align == 1) baseline = top + 5 * s + ascent;
                    else if (st.v_align == 3) baseline = top + H - 5 * s - descent;
                    else baseline = top + (ascent + H - descent) / 2;
                    // The baseline is found for the full size first and then shifted by a share of
                    // that size. A text of 20 pixels is drawn at 13.2, raised by 6.8 or lowered by
                    // 3.2.
                    if (st.script == 1 || st.script == 2) {
                        const float full = size;
                        size = 0.66f * full;
                        kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
                        baseline += st.script == 1 ? -0.34f * full : 0.16f * full;
                    }
                    const size_t slot = static_cast<size_t>(i) * slot_cols.size() + static_cast<size_t>(j);
                    // A conditional format's colour goes before the cell's own, and that before
                    // the value highlight. The size check also covers the empty list.
                    if (slot < cf_fonts.size() && cf_fonts[slot] != 0) color = cf_fonts[slot];
                    else if (st.font_color != 0) color = st.font_color;
                    else if (value_highlight && kind == 1) color = 0xFF1F6FEB;
                    else if (value_highlight && kind == 3) color = 0xFF1E7D32;
                    // Both kinds of underline set bit 4; draw_line adds the second line of a
                    // double one itself.
                    bits = (st.bold ? 1 : 0) | (st.italic ? 2 : 0) | (st.underline || st.double_underline ? 4 : 0) |
                           (st.strike ? 8 : 0);
                    // The pointer leads into st, which is unchanged and lives until the end of
                    // this cell, so it holds for all measuring and drawing below.
                    if (!st.font_name.empty()) family = st.font_name.c_str();
                    rotation = st.rotation;
                }
                // Captures by reference, so a call after a change of size measures with the new
                // size. Its choice between named font, styled and plain text matches the one in
                // draw_line for unrotated text; if they differ, widths no longer fit what is
                // drawn.
                auto measure = [&](const std::string& t) {
                    if (family != nullptr) return kstv_canvas_measure_text_font(canvas, t.c_str(), -1, size, bits, family);
                    if (bits != 0) return kstv_canvas_measure_text_styled(canvas, t.c_str(), -1, size, bits);
                    return kstv_canvas_measure_text(canvas, t.c_str(), -1, size);
                };
                float tw = measure(text);
                // A number never runs out of its cell, nor is it cut there: a General number is
                // rounded to fit, a formatted one shows as many "#" as fit.
                const bool general = numeric && shows_general_number(c, r, text);
                const bool number =
                    general || (numeric && (cell_format_kind(c, r) != 0 || !cell_custom_format(c, r).empty()) &&
                                cell_custom_format(c, r) != "@");
                // The 10 * s are the margins of 5 * s on both sides.
                if (number && tw > W - 10 * s) {
                    if (general) {
                        text = fit_general_number(kstv_sheet_cell_number(sheet, c, r), text, W - 10 * s, measure);
                    } else if (const float hash = measure("#"); hash > 0) {
                        // With W = 60, s = 1 and a "#" 8 wide, 50 / 8 gives 6 signs. Even the
                        // narrowest cell shows one, and 4096 is the upper limit.
                        const int32_t n = std::max(1, static_cast<int32_t>(std::floor((W - 10 * s) / hash)));
                        text.assign(static_cast<size_t>(std::min(n, 4096)), '#');
                    }
                    // The alignment below needs the width of the replaced text. fitted_texts keeps
                    // what the cell really shows, which now differs from its display text.
                    tw = measure(text);
                    fitted_texts[cell_key(c, r)] = text;
                }
                // Wrapped text breaks into lines within the cell; shrink to fit draws one line at
                // the size that fits. Neither runs into its neighbours.
                const bool lines_of_own = !edit_here && !number && rotation == 0 && st.wrap;
                if (lines_of_own && st.shrink && tw > W - 10 * s && tw > 0) {
                    // Scales by the ratio of room to width: size 12 with tw = 100 and room for 50
                    // becomes 6, but not less than 1.
                    size = std::max(size * (W - 10 * s) / tw, 1.0f);
                    const float old_ascent = ascent, old_descent = descent;
                    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
                    // The baseline was set with the old metrics, so it moves by the change that
                    // matters for the alignment: the ascent at the top, the descent at the bottom,
                    // half of both in the centre.
                    if (st.v_align == 1) baseline += ascent - old_ascent;
                    else if (st.v_align == 3) baseline -= descent - old_descent;
                    else baseline += (ascent - old_ascent - descent + old_descent) / 2;
                    tw = measure(text);
                }
                std::vector<std::string> lines;
                float line_h = 0;
                if (lines_of_own && !st.shrink) {
                    line_h = (ascent + descent) * 1.15f;
                    const size_t fit = static_cast<size_t>(std::max(H / std::max(line_h, 1.0f), 0.0f)) + 1;
                    lines = wrap_cell_text(text, std::max(W - 10 * s, 1.0f), fit, measure);
                    // The distance from the first baseline to the last; it relies on
                    // wrap_cell_text giving at least one line.
                    const float block = static_cast<float>(lines.size() - 1) * line_h;
                    if (st.v_align == 1) baseline = top + 5 * s + ascent;
                    else if (st.v_align == 3) baseline = top + H - 5 * s - descent - block;
                    else baseline = std::max(top + (ascent + H - descent - block) / 2, top + 5 * s + ascent);
                }
                int32_t a = st.h_align;
                // Without an alignment of its own, a cell puts numbers at the right and everything
                // else at the left.
                if (a == 0) a = numeric ? 3 : 1;
                float cl = left, cr = left + W;
                // Widens the span the text may use, not the cell. A left-aligned text in column 2
                // with 3 and 4 empty and 5 filled gets the right edge of column 4 as cr. The walk
                // ends at the first filled or merged cell, and a centred text may spread both
                // ways.
                if (merge == nullptr && !edit_here && !number && !lines_of_own) {
                    auto spillable = [&](int32_t k) {
                        const int32_t nc = f.cols[static_cast<size_t>(k)];
                        return nc <= kMaxCol && kstv_sheet_cell_kind(sheet, nc, r) == 0 && merge_at(nc, r) == nullptr;
                    };
                    if (a == 1 || a == 2 || a == 4)
                        for (int32_t k = j + 1; k < f.nc && spillable(k); ++k) cr = f.L + f.CE[static_cast<size_t>(k) + 1];
                    if (a == 2 || a == 3)
                        for (int32_t k = j - 1; k >= 0 && spillable(k); --k) cl = f.L + f.CE[static_cast<size_t>(k)];
                }
                // Right and centred texts start no further left than the span they may run into.
                const float x0 = left + 5 * s;
                const auto start_x = [&](float width) {
                    if (edit_here) return x0;
                    // With W = 80, s = 1 and a width of 50 the text starts at left + 25. A width
                    // of 100 starts at left - 25 if the span reaches that far; otherwise it starts
                    // at the span's margin and is cut on the right.
                    if (a == 3) return std::max(cl + 5 * s, left + W - 5 * s - width);
                    if (a == 2) return std::max(cl + 5 * s, left + (W - width) / 2);
                    return x0 + static_cast<float>(st.indent) * 12 * s;
                };
                const float tx = start_x(tw);
                // The clip holds until the restore below, so the two calls must stay paired. The
                // marks and buttons that follow are drawn without it.
                kstv_canvas_save(canvas);
                kstv_canvas_clip_rect(canvas, cl, top, std::max(cr - cl, 0.0f), H);
                // One line of the text with its underlines and spelling marks.
                const auto draw_line = [&](const std::string& piece, float x, float base, float width) {
                    // Rotated text starts at the left margin whatever the alignment, and gets
                    // neither the second underline nor a spelling mark.
                    if (rotation != 0) {
                        kstv_canvas_draw_text_rotated(canvas, piece.c_str(), -1, left + 5 * s, base, size, color, bits,
                                                      static_cast<float>(-rotation));
                    } else if (family != nullptr) {
                        kstv_canvas_draw_text_font(canvas, piece.c_str(), -1, x, base, size, color, bits, family);
                    } else if (bits != 0) {
                        kstv_canvas_draw_text_styled(canvas, piece.c_str(), -1, x, base, size, color, bits);
                    } else {
                        kstv_canvas_draw_text(canvas, piece.c_str(), -1, x, base, size, color);
                    }
                    // The second line of a double underline, a line's width below the one style bit 4 draws.
                    if (!edit_here && rotation == 0 && st.double_underline) {
                        const float line = std::max(0.06f * size, std::max(s, 1.0f));
                        kstv_canvas_fill_rect(canvas, x, base + std::max(0.11f * size, 1.5f * s) + 2 * line, width,
                                              std::max(s, 1.0f), color);
                    }
                    // Each line is checked by itself, so in a wrapped text only the lines with an
                    // unknown word are marked, over their full width.
                    if (auto_spellcheck && !edit_here && !show_formulas && rotation == 0 && kind == 2 &&
                        has_unknown_word(piece))
                        spelling_underline(canvas, x, width, base + std::max(0.13f * size, 1.5f * s), s);
                };
                if (lines.empty()) {
                    draw_line(text, tx, baseline, tw);
                } else {
                    for (size_t k = 0; k < lines.size(); ++k) {
                        // Measured line by line, so that right-aligned and centred lines each find
                        // their own start.
                        const float width = measure(lines[k]);
                        draw_line(lines[k], start_x(width), baseline + static_cast<float>(k) * line_h, width);
                    }
                }
                if (edit_here) {
                    const std::string suggestion = autocomplete_suggestion();
                    // The suggestion follows the typed text in grey without moving the caret,
                    // which is drawn at the end of what was typed.
                    if (!suggestion.empty())
                        kstv_canvas_draw_text(canvas, suggestion.c_str(), -1, tx + tw, baseline, size, 0xFF9AA0A6);
                    kstv_canvas_fill_rect(canvas, left + 5 * s + tw, top + 3 * s, 1.5f * s, rh - 6 * s, kAccent);
                }
                // The empty cells the text ran into on its right come later in the row and put their
                // gridlines over it.
                if (whole_lines)
                    for (int32_t k = j + 1; k < f.nc && f.L + f.CE[static_cast<size_t>(k)] < cr; ++k) {
                        const float kl = f.L + f.CE[static_cast<size_t>(k)];
                        const float kw = f.CE[static_cast<size_t>(k) + 1] - f.CE[static_cast<size_t>(k)];
                        kstv_canvas_fill_rect(canvas, kl + kw - s, top, s, rh, theme_grid_color);
                        kstv_canvas_fill_rect(canvas, kl, top + rh - s, kw, s, theme_grid_color);
                    }
                kstv_canvas_restore(canvas);
            }
            // The test for an empty list spares the check for every cell on sheets without
            // validations.
            if (!edit_here && !validations.empty() && cell_invalid(c, r))
                corner_mark(canvas, left, top, cw, s, 0xFFD32F2F);
            if (!edit_here && show_comments && notes.count(cell_key(c, r)) > 0)
                corner_mark(canvas, left, top, cw, s, 0xFF8E44AD);
            // Only a rule of kind 2 with the dropdown switched on and at least one item gets a
            // button. Unlike the corner marks, it stays while the cell is edited.
            if (const ValidationRule* rule = validations.empty() ? nullptr : validation_at(c, r);
                rule != nullptr && rule->kind == 2 && rule->in_cell_dropdown && !rule->list_items.empty())
                list_button(canvas, left, top, cw, rh, s, c, r);
        }
    }
    // Comes after all cells, so that no fill or text running over from a neighbour covers a
    // button.
    paint_autofilter_buttons(canvas, f);
}

void CellGrid::paint_autofilter_buttons(kstv_canvas* canvas, const GridFrame& f) {
    // Cleared before the early returns, so a filter switched off or a header out of view leaves no
    // boxes for the mouse.
    autofilter_buttons.clear();
    if (!autofilter_on) return;
    const float s = f.s;
    // Looks for the header row among the drawn rows; -1 means it is not in view and there is
    // nothing to paint.
    int32_t header_slot = -1;
    for (int32_t i = 0; i < f.nr; ++i)
        if (f.rows[static_cast<size_t>(i)] == autofilter_range.header_row) header_slot = i;
    if (header_slot < 0) return;
    const float top = f.T + f.RE[static_cast<size_t>(header_slot)];
    const float rh = f.RE[static_cast<size_t>(header_slot) + 1] - f.RE[static_cast<size_t>(header_slot)];
    for (int32_t j = 0; j < f.nc; ++j) {
        const int32_t c = f.cols[static_cast<size_t>(j)];
        if (c < autofilter_range.first_col || c > autofilter_range.last_col) continue;
        const float left = f.L + f.CE[static_cast<size_t>(j)];
        const float cw = f.CE[static_cast<size_t>(j) + 1] - f.CE[static_cast<size_t>(j)];
        // As in list_button, but with 2 * s free at the right, so a column narrower than 16 * s
        // gets no button.
        const float b = 14 * s, bx = left + cw - b - 2 * s, by = top + (rh - b) / 2;
        if (bx < left) continue;
        // find adds no entry for a column without a criterion. An entry of kind 0 counts as not
        // filtering.
        const auto it = autofilter_criteria.find(c);
        const bool filtered = it != autofilter_criteria.end() && it->second.kind != 0;
        kstv_canvas_fill_rect(canvas, bx, by, b, b, filtered ? kAccent : 0xFFD8DCE0);
        kstv_canvas_draw_line(canvas, bx, by, bx + b, by, 0xFF9AA0A6, s, 0);
        const uint32_t chevron = filtered ? 0xFFFFFFFF : 0xFF55606A;
        // Two strokes from the upper left and right meet at the lower middle, white on the accent
        // colour when the column is filtered.
        kstv_canvas_draw_line(canvas, bx + 0.24f * b, by + 0.42f * b, bx + 0.5f * b, by + 0.64f * b, chevron, 1.4f * s, 1);
        kstv_canvas_draw_line(canvas, bx + 0.76f * b, by + 0.42f * b, bx + 0.5f * b, by + 0.64f * b, chevron, 1.4f * s, 1);
        // The column alone tells the buttons apart, since all of them stand in the one header row;
        // the last value is therefore a fixed 0.
        autofilter_buttons.push_back(HitRect{bx, by, bx + b, by + b, c, 0});
    }
}

}  // namespace kestova::calc
