// The named icons' pictures, in the style of the indexed drawings: strokes and bars in the icon
// colour inside the inset box, blue for what a command does or points at, red for removing, green
// for money and refreshing. Coordinates are shares of the inner box (pen.px, pen.py).
#include "ribbon/named_icons.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "canvas.hpp"

#include "ribbon/draw.hpp"
#include "ribbon/icon_pen.hpp"
#include "ribbon/icons.hpp"

namespace kestova::ui::internal {

namespace {

using P = const IconPen&;

constexpr float kPi = 3.14159265f;

// ---- shared pieces --------------------------------------------------------------------------

// A line of dashes `dash` long with gaps `gap`, starting with a dash.
void dashed(P p, float x0, float y0, float x1, float y1, uint32_t color, float width, float dash, float gap) {
    const float n = std::hypot(x1 - x0, y1 - y0);
    if (n <= 0) return;
    const float dx = (x1 - x0) / n, dy = (y1 - y0) / n;
    for (float at = 0; at < n; at += dash + gap) {
        const float end = std::min(n, at + dash);
        draw::Path path;
        path.move(x0 + dx * at, y0 + dy * at).line(x0 + dx * end, y0 + dy * end);
        kstv_canvas_stroke_path(p.c, path.get(), color, width, 0, 0, 1);  // butt caps keep the gaps
    }
}

// A page outline with its top right corner folded by `ear`.
void page(P p, float l, float t, float r, float b, float ear, uint32_t color) {
    draw::Path path;
    path.polygon({l, t, r - ear, t, r, t + ear, r, b, l, b});
    draw::stroke(p.c, path, color, p.stroke_width());
    draw::Path fold;
    fold.move(r - ear, t).line(r - ear, t + ear).line(r, t + ear);
    draw::stroke(p.c, fold, color, 0.9f * p.s);
}

// A white page with its outline, for pictures that lay something over it.
void filled_page(P p, float l, float t, float r, float b, float ear, uint32_t color) {
    draw::Path path;
    path.polygon({l, t, r - ear, t, r, t + ear, r, b, l, b});
    draw::fill(p.c, path, palette::white);
    page(p, l, t, r, b, ear, color);
}

// A magnifier: lens of radius rad at (cx, cy), filled with `lens` when not 0, handle towards the
// lower right.
void magnifier(P p, float cx, float cy, float rad, uint32_t color, uint32_t lens) {
    if (lens != 0) draw::fill_circle(p.c, cx, cy, rad, lens);
    draw::stroke_circle(p.c, cx, cy, rad, color, p.stroke_width());
    const float d = rad * 0.72f;
    p.line(cx + d, cy + d, cx + d + 0.5f * rad + 1.5f * p.s, cy + d + 0.5f * rad + 1.5f * p.s, color, 2.4f * p.s);
}

// A red cross of half-size `arm` centred at (cx, cy).
void cross(P p, float cx, float cy, float arm, uint32_t color = palette::red) {
    p.line(cx - arm, cy - arm, cx + arm, cy + arm, color, 2 * p.s);
    p.line(cx + arm, cy - arm, cx - arm, cy + arm, color, 2 * p.s);
}

// Text of `size` pixels centred on (cx, cy).
void label(P p, std::string_view text, float cx, float cy, float size, uint32_t color, int32_t style = 0) {
    p.centred_text(text, cx - size, cy - size, 2 * size, 2 * size, size, color, style);
}

// ---- alignment and number formats -----------------------------------------------------------

// Merge cells: two cells joined into one, arrows spreading from the removed border.
void merge_cells(P p) {
    const float top = p.py(0.12f), bottom = p.py(0.88f), mid = p.cy();
    p.rect(p.l, top, p.r, bottom, p.k);
    p.line(p.cx(), top, p.cx(), p.py(0.3f), p.k, 1.2f * p.s);
    p.line(p.cx(), p.py(0.7f), p.cx(), bottom, p.k, 1.2f * p.s);
    p.arrow(p.cx() - 1.2f * p.s, mid, p.px(0.06f), mid, palette::blue, 2.8f * p.s, 1.7f * p.s);
    p.arrow(p.cx() + 1.2f * p.s, mid, p.px(0.94f), mid, palette::blue, 2.8f * p.s, 1.7f * p.s);
}

// Wrap text: a line running to the right edge turns back under itself.
void wrap_text(P p) {
    p.row_bar(p.l, p.r, p.t, p.k);
    const float y1 = p.py(0.45f), y2 = p.py(0.85f), turn = p.px(0.72f), rad = (y2 - y1) / 2;
    draw::Path path;
    path.move(p.l, y1).line(turn, y1);
    path.arc(turn - rad, y1, turn + rad, y2, -90.0f, 180.0f);
    draw::stroke(p.c, path, palette::blue, 1.5f * p.s);
    p.line(turn, y2, p.px(0.5f), y2, palette::blue, 1.5f * p.s);
    p.arrowhead(p.px(0.5f), y2, -1, 0, 2.6f * p.s, palette::blue);
    p.row_bar(p.l, p.px(0.26f), y2 - 0.7f * p.s, p.k);
}

// Currency: a banknote with a coin in front.
void currency(P p) {
    const float top = p.py(0.08f), bottom = p.py(0.7f);
    draw::fill_round_rect(p.c, p.l, top, p.r, bottom, 1.6f * p.s, palette::green);
    draw::stroke_circle(p.c, p.px(0.42f), (top + bottom) / 2, 0.16f * p.w, palette::white, 1.3f * p.s);
    const float cx = p.px(0.8f), cy = p.py(0.76f), rad = 0.24f * p.w;
    draw::fill_circle(p.c, cx, cy, rad + 1.1f * p.s, palette::white);
    draw::fill_circle(p.c, cx, cy, rad, palette::amber);
    draw::stroke_circle(p.c, cx, cy, rad - 1.5f * p.s, palette::folder, 0.9f * p.s);
}

// Thousands separator: a large comma before a group of zeros.
void thousands(P p) {
    const float size = 0.34f * p.f;
    p.centred_text("000", p.px(0.3f), p.py(0.2f), p.r + 0.06f * p.f - p.px(0.3f), p.py(0.8f) - p.py(0.2f), size, p.k,
                   KSTV_TEXT_BOLD);
    p.centred_text(",", p.l - 0.04f * p.f, p.t - 0.02f * p.f, 0.3f * p.f, p.v, 0.9f * p.f, palette::blue, KSTV_TEXT_BOLD);
}

// Decimal places: the upper and lower number with an arrow between them.
void decimals(P p, std::string_view upper, std::string_view lower) {
    const float size = 0.36f * p.f, x0 = p.px(0.3f), x1 = p.r + 0.08f * p.f;
    p.centred_text(upper, x0, p.t - 0.04f * p.f, x1 - x0, 0.42f * p.v, size, p.k, KSTV_TEXT_BOLD);
    p.centred_text(lower, x0, p.py(0.58f) - 0.02f * p.f, x1 - x0, 0.42f * p.v, size, p.k, KSTV_TEXT_BOLD);
    const float ax = p.px(0.08f);
    p.arrow(ax, p.py(0.1f), ax, p.py(0.95f), palette::blue, 2.4f * p.s, 1.5f * p.s);
}
void more_decimals(P p) { decimals(p, ".0", ".00"); }
void fewer_decimals(P p) { decimals(p, ".00", ".0"); }

// ---- tables, data and outlines --------------------------------------------------------------

// Pivot table: a table with shaded field row and column, and a turning arrow in its body.
void pivot_table(P p) {
    const float hx = p.px(0.3f), hy = p.py(0.3f), line = 1.4f * p.s;
    draw::fill_rect(p.c, p.l, p.t, p.r, hy, with_alpha(palette::blue, 0x66));
    draw::fill_rect(p.c, p.l, hy, hx, p.b, with_alpha(palette::blue, 0x66));
    p.rect(p.l, p.t, p.r, p.b, palette::blue, line);
    p.line(p.l, hy, p.r, hy, palette::blue, line);
    p.line(hx, p.t, hx, p.b, palette::blue, line);
    // A quarter turn from the body's top to its left side, with heads at both ends.
    const float rad = 0.46f * p.w, cx = p.r - 0.06f * p.w, cy = p.b - 0.06f * p.v;
    draw::Path path;
    path.arc(cx - rad, cy - rad, cx + rad, cy + rad, 196.0f, 58.0f);
    draw::stroke(p.c, path, p.k, 1.7f * p.s);
    const float a0 = 196.0f * kPi / 180, a1 = 254.0f * kPi / 180;
    p.arrowhead(cx + rad * std::cos(a0), cy + rad * std::sin(a0), std::sin(a0), -std::cos(a0), 2.5f * p.s, p.k);
    p.arrowhead(cx + rad * std::cos(a1), cy + rad * std::sin(a1), -std::sin(a1), std::cos(a1), 2.5f * p.s, p.k);
}

// Two green arrows chasing each other round a circle, each `sweep` degrees long.
void refresh_arrows(P p, float cx, float cy, float rad, float sweep, float width, float head) {
    for (float start : {-160.0f, 20.0f}) {
        draw::Path path;
        path.arc(cx - rad, cy - rad, cx + rad, cy + rad, start, sweep);
        draw::stroke(p.c, path, palette::green, width);
        const float end = (start + sweep) * kPi / 180;
        p.arrowhead(cx + rad * std::cos(end), cy + rad * std::sin(end), -std::sin(end), std::cos(end), head,
                    palette::green);
    }
}

// Refresh: the two arrows round the whole square.
void refresh(P p) { refresh_arrows(p, p.cx(), p.cy(), 0.4f * p.w, 125.0f, 1.9f * p.s, 2.8f * p.s); }

// Delete record: a table whose middle row is struck out.
void delete_record(P p) {
    const float bottom = p.py(0.78f), rows[2] = {p.py(0.26f), p.py(0.52f)}, line = 1.3f * p.s;
    draw::fill_rect(p.c, p.l, rows[0], p.r, rows[1], with_alpha(palette::red, 0x55));
    p.rect(p.l, p.t, p.r, bottom, p.k, line);
    for (float y : rows) p.line(p.l, y, p.r, y, p.k, line);
    p.line(p.px(0.35f), p.t, p.px(0.35f), bottom, p.k, line);
    cross(p, p.px(0.82f), p.py(0.84f), 0.15f * p.w);
}

// Standard filter: a funnel beside the list of its conditions.
void standard_filter(P p) {
    draw::Path funnel;
    funnel.polygon({p.l, p.t, p.px(0.62f), p.t, p.px(0.38f), p.py(0.48f), p.px(0.38f), p.b, p.px(0.24f), p.py(0.86f),
                    p.px(0.24f), p.py(0.48f)});
    draw::stroke(p.c, funnel, palette::blue, 1.5f * p.s);
    for (float row : {0.1f, 0.45f, 0.8f}) p.row_bar(p.px(0.7f), p.r, p.py(row), p.k);
}

// Outline rows and the bracket that groups them.
void outline_rows(P p) {
    for (float row : {0.0f, 0.3f, 0.6f}) p.row_bar(p.px(0.42f), p.r, p.py(row), p.k);
    const float bx = p.px(0.2f), top = p.py(0.0f) + 0.7f * p.s, bottom = p.py(0.6f) + 0.7f * p.s;
    draw::Path bracket;
    bracket.move(p.px(0.32f), top).line(bx, top).line(bx, bottom).line(p.px(0.32f), bottom);
    draw::stroke(p.c, bracket, palette::blue, 1.5f * p.s);
}

// Group: the bracket ends in the box that collapses the group.
void group(P p) {
    outline_rows(p);
    const float bx = p.px(0.2f), half = 0.17f * p.w, cy = p.py(0.86f);
    p.line(bx, p.py(0.6f) + 0.7f * p.s, bx, cy - half, palette::blue, 1.5f * p.s);
    p.rect(bx - half, cy - half, bx + half, cy + half, p.k, 1.2f * p.s);
    p.line(bx - 0.55f * half, cy, bx + 0.55f * half, cy, p.k, 1.4f * p.s);
    p.row_bar(p.px(0.42f), p.r, cy - 0.7f * p.s, p.k);
}

// Ungroup: the bracket is taken away.
void ungroup(P p) {
    outline_rows(p);
    p.row_bar(p.px(0.42f), p.r, p.py(0.9f), p.k);
    cross(p, p.px(0.2f), p.py(0.88f), 0.13f * p.w);
}

// Subtotals: a sum sign beside rows closed by a total under a rule.
void subtotals(P p) {
    label(p, "\xCE\xA3", p.px(0.16f), p.cy(), 0.52f * p.f, palette::blue, KSTV_TEXT_BOLD);
    const float x0 = p.px(0.46f);
    p.row_bar(x0, p.r, p.py(0.04f), p.k);
    p.row_bar(x0, p.r, p.py(0.3f), p.k);
    p.line(x0, p.py(0.58f), p.r, p.py(0.58f), p.k, 1.1f * p.s);
    p.bar(x0, p.py(0.74f), p.r, p.py(0.74f) + 2.2f * p.s, p.k);
}

// ---- text, objects and fields ---------------------------------------------------------------

// Object: a page with an embedded picture of shapes.
void insert_object(P p) {
    page(p, p.l, p.t, p.px(0.78f), p.b, 0.22f * p.w, p.k);
    draw::fill_rect(p.c, p.px(0.36f), p.py(0.48f), p.r + 0.04f * p.f, p.b + 0.04f * p.f, palette::white);
    draw::fill_rect(p.c, p.px(0.42f), p.py(0.54f), p.r, p.b, palette::blue);
    draw::fill_circle(p.c, p.px(0.42f), p.py(0.54f), 0.17f * p.w, palette::orange);
}

// Media: a film frame with a play sign.
void media(P p) {
    const float top = p.py(0.06f), bottom = p.py(0.94f);
    draw::stroke_round_rect(p.c, p.l, top, p.r, bottom, 1.5f * p.s, p.k, p.stroke_width());
    const float hole = 0.1f * p.w;
    for (float share : {0.12f, 0.44f, 0.76f}) {
        draw::fill_rect(p.c, p.px(share), top + 1.8f * p.s, p.px(share) + hole, top + 1.8f * p.s + hole, p.k);
        draw::fill_rect(p.c, p.px(share), bottom - 1.8f * p.s - hole, p.px(share) + hole, bottom - 1.8f * p.s, p.k);
    }
    const float cy = p.cy(), half = 0.2f * p.v;
    p.triangle(p.px(0.36f), cy - half, p.px(0.36f), cy + half, p.px(0.7f), cy, palette::red);
}

// Date: a calendar leaf with rings and a red heading.
void date_field(P p) {
    const float top = p.py(0.12f);
    draw::fill_rect(p.c, p.l, top, p.r, p.py(0.36f), palette::red);
    p.rect(p.l, top, p.r, p.b, p.k, 1.5f * p.s);
    for (float share : {0.28f, 0.72f}) p.line(p.px(share), p.t - 0.02f * p.f, p.px(share), p.py(0.22f), p.k, 1.6f * p.s);
    const float cell = 0.14f * p.w;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            const float x0 = p.px(0.14f + 0.27f * static_cast<float>(col)), y0 = p.py(0.5f + 0.24f * static_cast<float>(row));
            draw::fill_rect(p.c, x0, y0, x0 + cell, y0 + cell, row == 1 && col == 2 ? palette::blue : p.k);
        }
}

// Column break: a column of text that stops at a break and goes on in the next column.
void column_break(P p) {
    const float mid = p.px(0.46f), right = p.px(0.56f);
    for (float row : {0.0f, 0.22f}) p.row_bar(p.l, mid, p.py(row), p.k);
    dashed(p, p.l, p.py(0.5f), mid, p.py(0.5f), palette::blue, 1.5f * p.s, 2.0f * p.s, 1.4f * p.s);
    for (float row : {0.0f, 0.22f, 0.44f, 0.66f, 0.88f}) p.row_bar(right, p.r, p.py(row), p.k);
    p.arrow(p.px(0.26f), p.py(0.62f), p.px(0.26f), p.b, palette::blue, 2.0f * p.s, 1.2f * p.s);
}

// ---- pages and views ------------------------------------------------------------------------

// Print preview: a printed page under a magnifier.
void print_preview(P p) {
    filled_page(p, p.l, p.t, p.px(0.78f), p.b, 0.22f * p.w, p.k);
    for (float row : {0.3f, 0.5f}) p.row_bar(p.px(0.14f), p.px(0.62f), p.py(row), p.k);
    magnifier(p, p.px(0.72f), p.py(0.68f), 0.2f * p.w, palette::blue, palette::pale_blue);
}

// Normal view: the sheet with its heading row and column.
void normal_view(P p) {
    const float hx = p.px(0.22f), hy = p.py(0.22f), thin = 0.9f * p.s;
    draw::fill_rect(p.c, p.l, p.t, p.r, hy, with_alpha(p.k, 0x55));
    draw::fill_rect(p.c, p.l, hy, hx, p.b, with_alpha(p.k, 0x55));
    for (float row : {0.48f, 0.74f}) p.line(hx, p.py(row), p.r, p.py(row), p.k, thin);
    for (float col : {0.48f, 0.74f}) p.line(p.px(col), hy, p.px(col), p.b, p.k, thin);
    p.rect(p.l, p.t, p.r, p.b, p.k, 1.4f * p.s);
}

// Page break view: the sheet cut into numbered pages by blue page borders and a dashed break.
void page_break_view(P p) {
    p.rect(p.l, p.t, p.r, p.b, palette::blue, 1.6f * p.s);
    dashed(p, p.cx(), p.t, p.cx(), p.b, palette::blue, 1.8f * p.s, 3.2f * p.s, 1.6f * p.s);
    const float size = 0.24f * p.f;
    label(p, "1", p.px(0.25f), p.py(0.34f), size, with_alpha(p.k, 0xAA), KSTV_TEXT_BOLD);
    label(p, "2", p.px(0.75f), p.py(0.34f), size, with_alpha(p.k, 0xAA), KSTV_TEXT_BOLD);
    for (float share : {0.14f, 0.64f}) {
        p.row_bar(p.px(share), p.px(share + 0.22f), p.py(0.62f), with_alpha(p.k, 0x88));
        p.row_bar(p.px(share), p.px(share + 0.16f), p.py(0.8f), with_alpha(p.k, 0x88));
    }
}

// Page layout view: a page behind a page, with its header and lines.
void page_layout_view(P p) {
    const float ear = 0.2f * p.w;
    filled_page(p, p.px(0.26f), p.t, p.r, p.py(0.8f), ear, with_alpha(p.k, 0x88));
    filled_page(p, p.l, p.py(0.2f), p.px(0.74f), p.b, ear, p.k);
    draw::fill_rect(p.c, p.px(0.12f), p.py(0.36f), p.px(0.5f), p.py(0.36f) + 2.2f * p.s, palette::blue);
    for (float row : {0.58f, 0.76f}) p.row_bar(p.px(0.12f), p.px(0.62f), p.py(row), p.k);
}

// Gridlines: the sheet's cell lines, dotted as the grid shows on screen.
void grid_visible(P p) {
    const float thin = 1.0f * p.s, dash = 1.3f * p.s, gap = 1.3f * p.s;
    for (float share : {0.0f, 0.333f, 0.667f, 1.0f}) {
        dashed(p, p.l, p.py(share), p.r, p.py(share), p.k, thin, dash, gap);
        dashed(p, p.px(share), p.t, p.px(share), p.b, p.k, thin, dash, gap);
    }
    draw::fill_rect(p.c, p.px(0.333f), p.py(0.333f), p.px(0.667f), p.py(0.667f), with_alpha(palette::blue, 0x55));
    p.rect(p.px(0.333f), p.py(0.333f), p.px(0.667f), p.py(0.667f), palette::blue, 1.3f * p.s);
}

// Zoom: a magnifier with a plus in its lens.
void zoom(P p) {
    const float cx = p.px(0.4f), cy = p.py(0.4f), rad = 0.36f * p.w, arm = 0.5f * rad;
    magnifier(p, cx, cy, rad, palette::blue, palette::pale_blue);
    p.line(cx - arm, cy, cx + arm, cy, p.k, 1.6f * p.s);
    p.line(cx, cy - arm, cx, cy + arm, p.k, 1.6f * p.s);
}

// Split window: a window parted by a split bar that moves both ways.
void split_window(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.r, p.py(0.2f), p.k);
    p.rect(p.l, p.t, p.r, p.b, p.k, 1.4f * p.s);
    const float cx = p.cx(), gap = 1.1f * p.s, top = p.py(0.2f);
    p.line(cx - gap, top, cx - gap, p.b, palette::blue, 1.2f * p.s);
    p.line(cx + gap, top, cx + gap, p.b, palette::blue, 1.2f * p.s);
    const float ay = p.py(0.62f);
    p.arrow(cx - 2.5f * gap, ay, p.px(0.08f), ay, palette::blue, 2.2f * p.s, 1.3f * p.s);
    p.arrow(cx + 2.5f * gap, ay, p.px(0.92f), ay, palette::blue, 2.2f * p.s, 1.3f * p.s);
}

// ---- formula auditing -----------------------------------------------------------------------

// A cell of the formula's sheet, shaded when it is the one the arrows are about.
void cell(P p, float l, float t, float r, float b) {
    draw::fill_rect(p.c, l, t, r, b, palette::white);
    p.rect(l, t, r, b, p.k, 1.4f * p.s);
}

// Trace precedents: arrows from the cells a formula reads into its cell.
void precedents(P p) {
    const float cl = p.px(0.58f), ct = p.py(0.34f), cb = p.py(0.7f);
    cell(p, cl, ct, p.r, cb);
    const float head = 2.4f * p.s, width = 1.4f * p.s, ty = (ct + cb) / 2;
    for (float share : {0.06f, 0.94f}) {
        const float sx = p.px(0.08f), sy = p.py(share);
        draw::fill_circle(p.c, sx, sy, 1.8f * p.s, palette::blue);
        p.arrow(sx, sy, cl - 0.6f * p.s, ty, palette::blue, head, width);
    }
}

// Trace dependents: arrows from a cell out to the formulas that read it.
void dependents(P p) {
    const float cr = p.px(0.42f), ct = p.py(0.34f), cb = p.py(0.7f);
    cell(p, p.l, ct, cr, cb);
    const float head = 2.4f * p.s, width = 1.4f * p.s, sy = (ct + cb) / 2;
    for (float share : {0.06f, 0.94f}) {
        p.arrow(cr + 0.6f * p.s, sy, p.r, p.py(share), palette::blue, head, width);
    }
}

// Remove arrows: a tracer arrow crossed out.
void remove_arrows(P p) {
    const float cl = p.px(0.6f), ct = p.py(0.0f), cb = p.py(0.36f);
    cell(p, cl, ct, p.r, cb);
    const float sx = p.px(0.08f), sy = p.py(0.52f);
    draw::fill_circle(p.c, sx, sy, 1.8f * p.s, palette::blue);
    p.arrow(sx, sy, cl - 0.6f * p.s, (ct + cb) / 2, palette::blue, 2.4f * p.s, 1.4f * p.s);
    cross(p, p.px(0.74f), p.py(0.78f), 0.16f * p.w);
}

// ---- slides, masters and views --------------------------------------------------------------

// A slide: a white landscape frame, with a title bar when `title`.
void slide(P p, float l, float t, float r, float b, uint32_t color, bool title = true) {
    draw::fill_rect(p.c, l, t, r, b, palette::white);
    p.rect(l, t, r, b, color, 1.4f * p.s);
    if (title) p.bar(l + 0.2f * (r - l), t + 0.2f * (b - t), r - 0.2f * (r - l), t + 0.2f * (b - t) + 1.6f * p.s, color);
}

// A plus of half-size `arm` at (cx, cy) on a white disc.
void plus(P p, float cx, float cy, float arm, uint32_t color = palette::green) {
    draw::fill_circle(p.c, cx, cy, 1.25f * arm, palette::white);
    p.line(cx - arm, cy, cx + arm, cy, color, 2.2f * p.s);
    p.line(cx, cy - arm, cx, cy + arm, color, 2.2f * p.s);
}

// A five-pointed star.
void star(P p, float cx, float cy, float outer, uint32_t color) {
    draw::Path path;
    for (int k = 0; k < 10; ++k) {
        const float a = (-90.0f + 36.0f * static_cast<float>(k)) * kPi / 180, rad = k % 2 == 0 ? outer : 0.45f * outer;
        if (k == 0) path.move(cx + rad * std::cos(a), cy + rad * std::sin(a));
        else path.line(cx + rad * std::cos(a), cy + rad * std::sin(a));
    }
    path.close();
    draw::fill(p.c, path, color);
}

// A speech bubble with its tail at the lower left (or right when `right_tail`).
void bubble(P p, float l, float t, float r, float b, uint32_t fill, bool right_tail = false) {
    const float w = r - l, tip_y = b + 0.34f * (b - t);
    const float x0 = right_tail ? r - 0.46f * w : l + 0.16f * w, x1 = right_tail ? r - 0.16f * w : l + 0.46f * w;
    const float tip_x = right_tail ? r - 0.08f * w : l + 0.08f * w;
    draw::fill_round_rect(p.c, l, t, r, b, 2.2f * p.s, fill);
    draw::stroke_round_rect(p.c, l, t, r, b, 2.2f * p.s, p.k, 1.1f * p.s);
    // The tail covers the outline where it joins and keeps the outline on its own sides.
    p.triangle(x0, b - 0.8f * p.s, x1, b - 0.8f * p.s, tip_x, tip_y, fill);
    p.line(x0, b, tip_x, tip_y, p.k, 1.1f * p.s);
    p.line(tip_x, tip_y, x1, b, p.k, 1.1f * p.s);
}

// A play sign pointing right.
void play(P p, float cx, float cy, float half, uint32_t color) {
    p.triangle(cx - 0.8f * half, cy - half, cx - 0.8f * half, cy + half, cx + 1.0f * half, cy, color);
}

// A gear of radius `rad` with eight teeth.
void gear(P p, float cx, float cy, float rad, uint32_t color) {
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * kPi / 4;
        p.line(cx + 0.6f * rad * std::cos(a), cy + 0.6f * rad * std::sin(a), cx + rad * std::cos(a),
               cy + rad * std::sin(a), color, 0.34f * rad);
    }
    draw::fill_circle(p.c, cx, cy, 0.78f * rad, color);
    draw::fill_circle(p.c, cx, cy, 0.32f * rad, palette::white);
}

// A projection screen on its stand.
void screen(P p, float l, float r, uint32_t color) {
    const float top = p.py(0.02f), bottom = p.py(0.72f), mid = (l + r) / 2;
    draw::fill_rect(p.c, l, top + 1.2f * p.s, r, bottom, palette::white);
    p.rect(l + 1.2f * p.s, top + 1.2f * p.s, r - 1.2f * p.s, bottom, color, 1.3f * p.s);
    p.bar(l - 0.6f * p.s, top - 0.6f * p.s, r + 0.6f * p.s, top + 1.8f * p.s, color);
    p.line(mid, bottom, mid, p.b, color, 1.5f * p.s);
    p.line(mid, p.py(0.86f), l + 0.2f * (r - l), p.b, color, 1.5f * p.s);
    p.line(mid, p.py(0.86f), r - 0.2f * (r - l), p.b, color, 1.5f * p.s);
}

// A pencil lying from lower left (its tip) to upper right.
void pencil(P p, float x0, float y0, float x1, float y1) {
    p.line(x0 + 0.25f * (x1 - x0), y0 + 0.25f * (y1 - y0), x1, y1, palette::amber, 3.4f * p.s);
    p.line(x0 + 0.12f * (x1 - x0), y0 + 0.12f * (y1 - y0), x0 + 0.26f * (x1 - x0), y0 + 0.26f * (y1 - y0),
           palette::folder, 2.6f * p.s);
    p.line(x0, y0, x0 + 0.12f * (x1 - x0), y0 + 0.12f * (y1 - y0), p.k, 1.4f * p.s);
}

// New slide layouts: duplicate, delete, reset, insert from a file.
void duplicate_slide(P p) {
    slide(p, p.px(0.3f), p.t, p.r, p.py(0.62f), with_alpha(p.k, 0x99));
    slide(p, p.l, p.py(0.3f), p.px(0.7f), p.py(0.92f), p.k);
    plus(p, p.px(0.82f), p.py(0.82f), 0.15f * p.w);
}

void delete_slide(P p) {
    slide(p, p.l, p.py(0.1f), p.r, p.py(0.76f), p.k);
    cross(p, p.px(0.78f), p.py(0.8f), 0.16f * p.w);
}

void reset_slide(P p) {
    slide(p, p.l, p.py(0.06f), p.px(0.8f), p.py(0.66f), p.k);
    const float cx = p.px(0.72f), cy = p.py(0.74f), rad = 0.22f * p.w;
    draw::fill_circle(p.c, cx, cy, rad + 1.5f * p.s, palette::white);
    draw::Path path;
    path.arc(cx - rad, cy - rad, cx + rad, cy + rad, -60.0f, 280.0f);
    draw::stroke(p.c, path, palette::blue, 1.7f * p.s);
    const float end = 220.0f * kPi / 180;
    p.arrowhead(cx + rad * std::cos(end), cy + rad * std::sin(end), -std::sin(end), std::cos(end), 2.6f * p.s,
                palette::blue);
}

void slides_from_file(P p) {
    draw::fill_round_rect(p.c, p.l, p.py(0.3f), p.px(0.62f), p.b, 1.2f * p.s, palette::folder);
    draw::fill_rect(p.c, p.l, p.py(0.22f), p.px(0.26f), p.py(0.34f), palette::folder);
    slide(p, p.px(0.4f), p.t, p.r, p.py(0.46f), p.k, false);
    p.arrow(p.px(0.7f), p.py(0.5f), p.px(0.7f), p.py(0.98f), palette::blue, 2.6f * p.s, 1.6f * p.s);
}

// Rename: a name field with its text cursor.
void rename_slide(P p) {
    p.rect(p.l, p.py(0.26f), p.r, p.py(0.74f), p.k, 1.4f * p.s);
    label(p, "ab", p.px(0.34f), p.cy(), 0.34f * p.f, p.k, KSTV_TEXT_BOLD);
    p.line(p.px(0.72f), p.py(0.14f), p.px(0.72f), p.py(0.86f), palette::blue, 1.6f * p.s);
    p.line(p.px(0.64f), p.py(0.14f), p.px(0.8f), p.py(0.14f), palette::blue, 1.4f * p.s);
    p.line(p.px(0.64f), p.py(0.86f), p.px(0.8f), p.py(0.86f), palette::blue, 1.4f * p.s);
}

// Expand: outline headings with the box that opens them.
void outline_expand(P p) {
    const float half = 0.15f * p.w, bx = p.l + half, by = p.py(0.12f);
    p.rect(bx - half, by - half, bx + half, by + half, p.k, 1.2f * p.s);
    p.line(bx - 0.6f * half, by, bx + 0.6f * half, by, palette::blue, 1.4f * p.s);
    p.line(bx, by - 0.6f * half, bx, by + 0.6f * half, palette::blue, 1.4f * p.s);
    p.row_bar(p.px(0.42f), p.r, by - 0.7f * p.s, p.k);
    for (float row : {0.42f, 0.64f, 0.86f}) {
        draw::fill_circle(p.c, p.px(0.48f), p.py(row), 1.4f * p.s, palette::blue);
        p.row_bar(p.px(0.6f), p.r, p.py(row) - 0.7f * p.s, p.k);
    }
}

// Placeholder: a slide with a dashed box to fill.
void insert_placeholder(P p) {
    slide(p, p.l, p.py(0.06f), p.r, p.py(0.94f), p.k, false);
    const float l = p.px(0.16f), t = p.py(0.26f), r = p.px(0.84f), b = p.py(0.74f), w = 1.2f * p.s;
    dashed(p, l, t, r, t, palette::blue, w, 2.2f * p.s, 1.4f * p.s);
    dashed(p, l, b, r, b, palette::blue, w, 2.2f * p.s, 1.4f * p.s);
    dashed(p, l, t, l, b, palette::blue, w, 2.2f * p.s, 1.4f * p.s);
    dashed(p, r, t, r, b, palette::blue, w, 2.2f * p.s, 1.4f * p.s);
    plus(p, p.cx(), p.cy(), 0.1f * p.w, palette::blue);
}

// Slide master: the master slide over the small layouts it governs.
void slide_master(P p) {
    slide(p, p.l, p.t, p.r, p.py(0.58f), p.k);
    draw::fill_rect(p.c, p.l, p.t, p.px(0.12f), p.py(0.58f), palette::blue);
    for (float share : {0.0f, 0.36f, 0.72f}) slide(p, p.px(share), p.py(0.72f), p.px(share + 0.28f), p.b, p.k, false);
}

void insert_master(P p) {
    slide(p, p.px(0.2f), p.t, p.r, p.py(0.5f), with_alpha(p.k, 0x99));
    slide(p, p.l, p.py(0.22f), p.px(0.8f), p.py(0.72f), p.k);
    draw::fill_rect(p.c, p.l, p.py(0.22f), p.px(0.1f), p.py(0.72f), palette::blue);
    plus(p, p.px(0.8f), p.py(0.82f), 0.15f * p.w);
}

// Master design: a slide in the theme's colours with its brush.
void master_design(P p) {
    slide(p, p.l, p.py(0.06f), p.r, p.py(0.7f), p.k, false);
    draw::fill_rect(p.c, p.l, p.py(0.06f), p.r, p.py(0.22f), palette::blue);
    draw::fill_rect(p.c, p.l, p.py(0.56f), p.r, p.py(0.7f), palette::orange);
    p.rect(p.l, p.py(0.06f), p.r, p.py(0.7f), p.k, 1.4f * p.s);
    p.line(p.px(0.5f), p.py(0.98f), p.px(0.9f), p.py(0.4f), palette::folder, 2.6f * p.s);
    draw::fill_circle(p.c, p.px(0.5f), p.py(0.96f), 2.0f * p.s, p.k);
}

// Master layouts: a slide parted into its title and two content boxes.
void master_layouts(P p) {
    slide(p, p.l, p.py(0.06f), p.r, p.py(0.94f), p.k, false);
    draw::fill_rect(p.c, p.px(0.1f), p.py(0.16f), p.px(0.9f), p.py(0.34f), palette::blue);
    draw::fill_rect(p.c, p.px(0.1f), p.py(0.44f), p.px(0.46f), p.py(0.84f), with_alpha(palette::blue, 0x77));
    draw::fill_rect(p.c, p.px(0.54f), p.py(0.44f), p.px(0.9f), p.py(0.84f), with_alpha(palette::orange, 0xAA));
}

// Slide size: a slide with the arrow that resizes it.
void slide_setup(P p) {
    slide(p, p.l, p.py(0.14f), p.r, p.py(0.86f), p.k, false);
    p.arrow(p.px(0.5f), p.py(0.5f), p.px(0.08f), p.py(0.22f), palette::blue, 3.0f * p.s, 1.9f * p.s);
    p.arrow(p.px(0.5f), p.py(0.5f), p.px(0.92f), p.py(0.78f), palette::blue, 3.0f * p.s, 1.9f * p.s);
}

// Designer: a slide with a magic wand's sparkle.
void designer(P p) {
    slide(p, p.l, p.py(0.2f), p.px(0.8f), p.py(0.86f), p.k);
    p.line(p.px(0.38f), p.py(0.76f), p.px(0.86f), p.py(0.22f), p.k, 2.0f * p.s);
    star(p, p.px(0.86f), p.py(0.18f), 0.2f * p.w, palette::amber);
}

// Normal view: the thumbnail pane beside the slide being edited.
void normal_view_slides(P p) {
    p.rect(p.l, p.py(0.06f), p.r, p.py(0.94f), p.k, 1.4f * p.s);
    for (float row : {0.16f, 0.42f, 0.68f})
        draw::fill_rect(p.c, p.px(0.06f), p.py(row), p.px(0.26f), p.py(row + 0.16f), with_alpha(p.k, 0x88));
    p.line(p.px(0.32f), p.py(0.06f), p.px(0.32f), p.py(0.94f), p.k, 1.1f * p.s);
    slide(p, p.px(0.4f), p.py(0.24f), p.px(0.92f), p.py(0.76f), palette::blue);
}

// Outline view: numbered headings with their indented points.
void outline_view(P p) {
    label(p, "1", p.px(0.06f), p.py(0.12f), 0.26f * p.f, palette::blue, KSTV_TEXT_BOLD);
    label(p, "2", p.px(0.06f), p.py(0.66f), 0.26f * p.f, palette::blue, KSTV_TEXT_BOLD);
    p.bar(p.px(0.26f), p.py(0.06f), p.r, p.py(0.06f) + 2.2f * p.s, p.k);
    p.row_bar(p.px(0.42f), p.r, p.py(0.32f), p.k);
    p.bar(p.px(0.26f), p.py(0.6f), p.r, p.py(0.6f) + 2.2f * p.s, p.k);
    p.row_bar(p.px(0.42f), p.px(0.86f), p.py(0.86f), p.k);
}

// Slide sorter: the slides as a grid of thumbnails.
void slide_sorter(P p) {
    for (float col : {0.0f, 0.54f})
        for (float row : {0.06f, 0.56f}) slide(p, p.px(col), p.py(row), p.px(col + 0.46f), p.py(row + 0.38f), p.k, false);
    p.rect(p.px(0.52f), p.py(0.54f), p.px(1.02f), p.py(0.96f), palette::blue, 1.3f * p.s);
}

// Notes page: the slide at the top of a page, its notes below.
void notes_page(P p) {
    filled_page(p, p.px(0.08f), p.t, p.px(0.92f), p.b, 0.0f, p.k);
    draw::fill_rect(p.c, p.px(0.2f), p.py(0.1f), p.px(0.8f), p.py(0.44f), with_alpha(palette::blue, 0x88));
    for (float row : {0.58f, 0.72f, 0.86f}) p.row_bar(p.px(0.2f), p.px(0.8f), p.py(row), p.k);
}

// Notes master: the notes page with the master's bar down its side.
void notes_master(P p) {
    filled_page(p, p.l, p.t, p.px(0.76f), p.b, 0.0f, p.k);
    draw::fill_rect(p.c, p.px(0.1f), p.py(0.1f), p.px(0.66f), p.py(0.4f), with_alpha(palette::blue, 0x88));
    for (float row : {0.56f, 0.74f}) p.row_bar(p.px(0.1f), p.px(0.66f), p.py(row), p.k);
    draw::fill_rect(p.c, p.px(0.84f), p.t, p.r, p.b, palette::blue);
}

// Handout: a page of three slides with lines beside them.
void handout(P p) {
    filled_page(p, p.px(0.1f), p.t, p.px(0.9f), p.b, 0.0f, p.k);
    for (float row : {0.08f, 0.4f, 0.72f}) {
        draw::fill_rect(p.c, p.px(0.2f), p.py(row), p.px(0.48f), p.py(row + 0.2f), with_alpha(palette::blue, 0xAA));
        p.row_bar(p.px(0.56f), p.px(0.8f), p.py(row + 0.04f), p.k);
        p.row_bar(p.px(0.56f), p.px(0.8f), p.py(row + 0.14f), p.k);
    }
}

// Hide slide: a dimmed slide struck through.
void hide_slide(P p) {
    slide(p, p.l, p.py(0.14f), p.r, p.py(0.86f), with_alpha(p.k, 0x88));
    p.line(p.px(0.06f), p.py(0.96f), p.px(0.94f), p.py(0.04f), palette::red, 2.2f * p.s);
}

// ---- slide shows and timing -----------------------------------------------------------------

// Slide show settings: the projection screen.
void presentation_screen(P p) {
    screen(p, p.l, p.r, p.k);
    play(p, p.cx(), p.py(0.38f), 0.14f * p.v, palette::blue);
}

// Set up the show: the screen with a gear.
void presentation_dialog(P p) {
    screen(p, p.l, p.px(0.78f), p.k);
    gear(p, p.px(0.8f), p.py(0.72f), 0.24f * p.w, palette::blue);
}

// Custom show: the screen showing a chosen list of slides.
void custom_show(P p) {
    screen(p, p.l, p.r, p.k);
    for (float row : {0.16f, 0.32f, 0.48f}) {
        draw::fill_circle(p.c, p.px(0.26f), p.py(row) + 0.7f * p.s, 1.3f * p.s, palette::blue);
        p.row_bar(p.px(0.36f), p.px(0.76f), p.py(row), palette::blue);
    }
}

// Rehearse timings: a stopwatch.
void stopwatch(P p) {
    const float cx = p.cx(), cy = p.py(0.58f), rad = 0.4f * p.w;
    draw::fill_circle(p.c, cx, cy, rad, palette::white);
    draw::stroke_circle(p.c, cx, cy, rad, p.k, p.stroke_width());
    p.bar(cx - 0.12f * p.w, p.t - 0.04f * p.f, cx + 0.12f * p.w, p.t - 0.04f * p.f + 2.2f * p.s, p.k);
    p.line(cx, p.t, cx, cy - rad, p.k, 1.6f * p.s);
    p.line(cx, cy, cx, cy - 0.7f * rad, palette::red, 1.8f * p.s);
    p.line(cx, cy, cx + 0.5f * rad, cy + 0.2f * rad, p.k, 1.6f * p.s);
}

// Advance on click: the mouse pointer with the rays of its click.
void click_advance(P p) {
    const float x = p.px(0.36f), y = p.py(0.3f), u = p.w;
    draw::Path arrow;
    arrow.polygon({x, y, x, y + 0.62f * u, x + 0.15f * u, y + 0.48f * u, x + 0.27f * u, y + 0.7f * u, x + 0.36f * u,
                   y + 0.65f * u, x + 0.24f * u, y + 0.44f * u, x + 0.44f * u, y + 0.44f * u});
    draw::fill(p.c, arrow, palette::white);
    draw::stroke(p.c, arrow, p.k, 1.3f * p.s);
    for (float a : {-135.0f, -90.0f, 180.0f}) {
        const float r = a * kPi / 180;
        p.line(x + 0.14f * u * std::cos(r), y + 0.14f * u * std::sin(r), x + 0.3f * u * std::cos(r),
               y + 0.3f * u * std::sin(r), palette::blue, 1.6f * p.s);
    }
}

// Emphasis effects: a star with the rays of its pulse.
void animation_effects(P p) {
    star(p, p.cx(), p.cy(), 0.36f * p.w, palette::amber);
    for (int k = 0; k < 4; ++k) {
        const float a = (-45.0f + 90.0f * static_cast<float>(k)) * kPi / 180;
        p.line(p.cx() + 0.42f * p.w * std::cos(a), p.cy() + 0.42f * p.w * std::sin(a), p.cx() + 0.56f * p.w * std::cos(a),
               p.cy() + 0.56f * p.w * std::sin(a), palette::orange, 1.6f * p.s);
    }
}

// Exit effect: a star leaving its frame.
void exit_effect(P p) {
    p.rect(p.l, p.py(0.1f), p.px(0.6f), p.py(0.9f), p.k, 1.4f * p.s);
    star(p, p.px(0.3f), p.cy(), 0.22f * p.w, with_alpha(palette::amber, 0x99));
    p.arrow(p.px(0.46f), p.cy(), p.r + 0.05f * p.f, p.cy(), palette::red, 2.8f * p.s, 1.8f * p.s);
}

// Custom animation: a star over the bars of its timeline.
void custom_animation(P p) {
    star(p, p.px(0.26f), p.py(0.24f), 0.26f * p.w, palette::amber);
    p.bar(p.px(0.48f), p.py(0.14f), p.r, p.py(0.32f), palette::blue);
    p.bar(p.px(0.2f), p.py(0.5f), p.px(0.74f), p.py(0.66f), palette::green);
    p.bar(p.px(0.54f), p.py(0.8f), p.r, p.py(0.96f), palette::orange);
}

// Animation pane: a window with its side pane of effects.
void animation_pane(P p) {
    p.rect(p.l, p.py(0.06f), p.r, p.py(0.94f), p.k, 1.4f * p.s);
    draw::fill_rect(p.c, p.px(0.56f), p.py(0.06f), p.r, p.py(0.94f), with_alpha(palette::blue, 0x44));
    p.line(p.px(0.56f), p.py(0.06f), p.px(0.56f), p.py(0.94f), p.k, 1.2f * p.s);
    for (float row : {0.26f, 0.5f, 0.74f}) {
        star(p, p.px(0.66f), p.py(row), 0.08f * p.w, palette::amber);
        p.row_bar(p.px(0.76f), p.px(0.94f), p.py(row) - 0.7f * p.s, p.k);
    }
}

// ---- drawing objects ------------------------------------------------------------------------

// Two squares, one over the other; `blue_front` puts the blue one in front.
void stacked(P p, bool blue_front) {
    const float a = 0.56f * p.w;
    auto blue = [&] {
        draw::fill_rect(p.c, p.l, p.t, p.l + a, p.t + a, palette::blue);
    };
    auto plain = [&] {
        draw::fill_rect(p.c, p.r - a, p.b - a, p.r, p.b, palette::white);
        p.rect(p.r - a, p.b - a, p.r, p.b, p.k, 1.4f * p.s);
    };
    if (blue_front) {
        plain();
        blue();
    } else {
        blue();
        plain();
    }
}
void bring_to_front(P p) {
    stacked(p, true);
    p.arrow(p.px(0.84f), p.py(0.5f), p.px(0.84f), p.t - 0.06f * p.f, palette::green, 2.6f * p.s, 1.6f * p.s);
}
void send_to_back(P p) {
    stacked(p, false);
    p.arrow(p.px(0.16f), p.py(0.5f), p.px(0.16f), p.b + 0.06f * p.f, palette::red, 2.6f * p.s, 1.6f * p.s);
}

// Rotate left: a shape with the quarter turn that rotates it.
void rotate_left(P p) {
    draw::fill_rect(p.c, p.px(0.34f), p.py(0.34f), p.r, p.b, with_alpha(palette::blue, 0x88));
    p.rect(p.px(0.34f), p.py(0.34f), p.r, p.b, palette::blue, 1.4f * p.s);
    const float rad = 0.5f * p.w, cx = p.px(0.6f), cy = p.py(0.6f);
    draw::Path path;
    path.arc(cx - rad, cy - rad, cx + rad, cy + rad, -20.0f, -120.0f);
    draw::stroke(p.c, path, p.k, 1.7f * p.s);
    const float end = -140.0f * kPi / 180;
    p.arrowhead(cx + rad * std::cos(end), cy + rad * std::sin(end), std::sin(end), -std::cos(end), 2.8f * p.s, p.k);
}

// Flip: a shape and its mirror image about a dashed axis.
void flip_horizontal(P p) {
    dashed(p, p.cx(), p.t, p.cx(), p.b, p.k, 1.2f * p.s, 2.0f * p.s, 1.4f * p.s);
    p.triangle(p.px(0.42f), p.py(0.1f), p.px(0.42f), p.py(0.9f), p.l, p.py(0.9f), palette::blue);
    draw::Path mirror;
    mirror.polygon({p.px(0.58f), p.py(0.1f), p.px(0.58f), p.py(0.9f), p.r, p.py(0.9f)});
    draw::stroke(p.c, mirror, palette::blue, 1.3f * p.s);
}
void flip_vertical(P p) {
    dashed(p, p.l, p.cy(), p.r, p.cy(), p.k, 1.2f * p.s, 2.0f * p.s, 1.4f * p.s);
    p.triangle(p.px(0.1f), p.py(0.42f), p.px(0.9f), p.py(0.42f), p.px(0.9f), p.t, palette::blue);
    draw::Path mirror;
    mirror.polygon({p.px(0.1f), p.py(0.58f), p.px(0.9f), p.py(0.58f), p.px(0.9f), p.b});
    draw::stroke(p.c, mirror, palette::blue, 1.3f * p.s);
}

// Selection handles at the corners of a box.
void handles(P p, float l, float t, float r, float b, uint32_t color) {
    const float h = 1.6f * p.s;
    for (float x : {l, r})
        for (float y : {t, b}) p.bar(x - h, y - h, x + h, y + h, color);
}

// Group objects: two shapes inside one frame with its handles.
void group_objects(P p) {
    draw::fill_circle(p.c, p.px(0.3f), p.py(0.34f), 0.2f * p.w, palette::orange);
    draw::fill_rect(p.c, p.px(0.44f), p.py(0.46f), p.px(0.86f), p.py(0.86f), palette::blue);
    p.rect(p.l, p.t, p.r, p.b, p.k, 1.0f * p.s);
    handles(p, p.l, p.t, p.r, p.b, p.k);
}

// Ungroup objects: the two shapes apart, each with its own frame.
void ungroup_objects(P p) {
    draw::fill_circle(p.c, p.px(0.22f), p.py(0.22f), 0.2f * p.w, palette::orange);
    p.rect(p.l, p.t, p.px(0.44f), p.py(0.44f), p.k, 1.0f * p.s);
    draw::fill_rect(p.c, p.px(0.6f), p.py(0.6f), p.px(0.96f), p.py(0.96f), palette::blue);
    p.rect(p.px(0.56f), p.py(0.56f), p.r, p.b, p.k, 1.0f * p.s);
    p.arrow(p.px(0.5f), p.py(0.5f), p.px(0.12f), p.py(0.88f), palette::red, 2.4f * p.s, 1.4f * p.s);
    p.arrow(p.px(0.5f), p.py(0.5f), p.px(0.88f), p.py(0.12f), palette::red, 2.4f * p.s, 1.4f * p.s);
}

// Position and size: a box with its width and height measured.
void position_size(P p) {
    p.rect(p.px(0.3f), p.t, p.r, p.py(0.7f), p.k, 1.4f * p.s);
    p.arrow(p.px(0.6f), p.py(0.88f), p.px(0.3f), p.py(0.88f), palette::blue, 2.0f * p.s, 1.2f * p.s);
    p.arrow(p.px(0.7f), p.py(0.88f), p.r, p.py(0.88f), palette::blue, 2.0f * p.s, 1.2f * p.s);
    p.arrow(p.px(0.1f), p.py(0.3f), p.px(0.1f), p.t, palette::blue, 2.0f * p.s, 1.2f * p.s);
    p.arrow(p.px(0.1f), p.py(0.4f), p.px(0.1f), p.py(0.7f), palette::blue, 2.0f * p.s, 1.2f * p.s);
}

// Combine: two circles merged into one shape.
void combine_shapes(P p) {
    const float rad = 0.3f * p.w;
    draw::Path path;
    path.oval(p.px(0.04f), p.py(0.2f), p.px(0.04f) + 2 * rad, p.py(0.2f) + 2 * rad);
    path.oval(p.px(0.96f) - 2 * rad, p.py(0.2f), p.px(0.96f), p.py(0.2f) + 2 * rad);
    draw::fill(p.c, path, palette::blue);
    p.row_bar(p.l, p.r, p.py(0.94f), p.k);
}

// Line colour: a pencil over the colour bar.
void line_color(P p) {
    pencil(p, p.px(0.14f), p.py(0.66f), p.px(0.9f), p.py(0.02f));
    p.bar(p.l, p.py(0.82f), p.r, p.b, palette::red);
}

// Line style: a solid, a dashed and a dotted line.
void line_style(P p) {
    p.bar(p.l, p.py(0.06f), p.r, p.py(0.06f) + 2.4f * p.s, p.k);
    dashed(p, p.l, p.py(0.5f), p.r, p.py(0.5f), p.k, 1.8f * p.s, 4.0f * p.s, 2.0f * p.s);
    dashed(p, p.l, p.py(0.9f), p.r, p.py(0.9f), p.k, 1.6f * p.s, 1.4f * p.s, 1.6f * p.s);
}

// Arrow ends: a line with a dot at one end and an arrowhead at the other.
void line_ends(P p) {
    draw::fill_circle(p.c, p.px(0.08f), p.py(0.9f), 2.4f * p.s, p.k);
    p.arrow(p.px(0.08f), p.py(0.9f), p.px(0.96f), p.py(0.1f), p.k, 3.4f * p.s, 1.6f * p.s);
    p.line(p.px(0.5f), p.b, p.r, p.b, palette::blue, 1.4f * p.s);
    p.arrowhead(p.r - 1.0f * p.s, p.b, 1, 0, 2.2f * p.s, palette::blue);
}

// Fill colour: a paint bucket pouring over the colour bar.
void fill_color(P p) {
    draw::Path bucket;
    bucket.polygon({p.px(0.14f), p.py(0.3f), p.px(0.5f), p.py(0.0f), p.px(0.82f), p.py(0.36f), p.px(0.46f), p.py(0.66f)});
    draw::fill(p.c, bucket, palette::white);
    draw::stroke(p.c, bucket, p.k, 1.4f * p.s);
    draw::fill_circle(p.c, p.px(0.9f), p.py(0.56f), 1.8f * p.s, palette::amber);
    p.bar(p.l, p.py(0.8f), p.r, p.b, palette::amber);
}

// Area: a shape filled with a gradient of bands.
void format_area(P p) {
    const uint32_t bands[4] = {0xFFB3D4F5u, 0xFF7DB3EAu, 0xFF4A94DEu, palette::blue};
    for (int k = 0; k < 4; ++k)
        draw::fill_rect(p.c, p.l, p.py(0.25f * static_cast<float>(k)), p.r, p.py(0.25f * static_cast<float>(k + 1)), bands[k]);
    p.box(p.k);
}

// Transparency: a half-clear square over a checkerboard.
void transparency(P p) {
    const float cell = p.w / 4;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if ((row + col) % 2 == 0)
                draw::fill_rect(p.c, p.l + cell * col, p.t + cell * row, p.l + cell * (col + 1), p.t + cell * (row + 1),
                                with_alpha(p.k, 0x66));
    draw::fill_rect(p.c, p.px(0.24f), p.py(0.24f), p.px(0.76f), p.py(0.76f), with_alpha(palette::blue, 0x88));
    p.rect(p.px(0.24f), p.py(0.24f), p.px(0.76f), p.py(0.76f), palette::blue, 1.3f * p.s);
}

// Set as default: a shape with the check that keeps its format.
void set_default(P p) {
    draw::fill_round_rect(p.c, p.l, p.t, p.px(0.72f), p.py(0.64f), 2 * p.s, with_alpha(palette::blue, 0x99));
    draw::stroke_round_rect(p.c, p.l, p.t, p.px(0.72f), p.py(0.64f), 2 * p.s, palette::blue, 1.4f * p.s);
    draw::fill_circle(p.c, p.px(0.74f), p.py(0.74f), 0.26f * p.w, palette::green);
    draw::Path tick;
    tick.move(p.px(0.62f), p.py(0.74f)).line(p.px(0.72f), p.py(0.84f)).line(p.px(0.88f), p.py(0.62f));
    draw::stroke(p.c, tick, palette::white, 1.8f * p.s);
}

// Guides: dashed snap lines crossing, with a shape at their crossing.
void guides(P p) {
    draw::fill_rect(p.c, p.px(0.3f), p.py(0.3f), p.px(0.9f), p.py(0.9f), with_alpha(palette::blue, 0x55));
    p.rect(p.px(0.3f), p.py(0.3f), p.px(0.9f), p.py(0.9f), p.k, 1.5f * p.s);
    dashed(p, p.l - 0.06f * p.f, p.py(0.3f), p.r + 0.06f * p.f, p.py(0.3f), palette::blue, 1.6f * p.s, 2.6f * p.s, 1.6f * p.s);
    dashed(p, p.px(0.3f), p.t - 0.06f * p.f, p.px(0.3f), p.b + 0.06f * p.f, palette::blue, 1.6f * p.s, 2.6f * p.s, 1.6f * p.s);
}

// Format line: a stroke with its handles and its width.
void format_line(P p) {
    p.line(p.px(0.1f), p.py(0.7f), p.px(0.9f), p.py(0.1f), palette::blue, 3.0f * p.s);
    handles(p, p.px(0.1f), p.py(0.7f), p.px(0.1f), p.py(0.7f), p.k);
    handles(p, p.px(0.9f), p.py(0.1f), p.px(0.9f), p.py(0.1f), p.k);
    p.row_bar(p.l, p.r, p.py(0.86f), p.k);
    p.bar(p.l, p.py(0.94f), p.r, p.py(0.94f) + 2.6f * p.s, p.k);
}

// ---- pictures -------------------------------------------------------------------------------

// A landscape picture: sky, sun and hills.
void picture(P p, float l, float t, float r, float b) {
    draw::fill_rect(p.c, l, t, r, b, palette::light_blue);
    draw::fill_circle(p.c, l + 0.72f * (r - l), t + 0.3f * (b - t), 0.12f * (r - l), palette::amber);
    p.triangle(l, b, l + 0.4f * (r - l), t + 0.4f * (b - t), l + 0.8f * (r - l), b, palette::dark_green);
    p.rect(l, t, r, b, p.k, 1.3f * p.s);
}

// Crop: the two crop marks over a picture's corner.
void crop(P p) {
    picture(p, p.px(0.22f), p.py(0.22f), p.px(0.78f), p.py(0.78f));
    p.line(p.px(0.22f), p.t, p.px(0.22f), p.py(0.78f), p.k, 2.0f * p.s);
    p.line(p.px(0.22f), p.py(0.78f), p.r, p.py(0.78f), p.k, 2.0f * p.s);
    p.line(p.l, p.py(0.22f), p.px(0.78f), p.py(0.22f), p.k, 2.0f * p.s);
    p.line(p.px(0.78f), p.py(0.22f), p.px(0.78f), p.b, p.k, 2.0f * p.s);
}

// Picture colour: a picture half in colour, half in grey.
void picture_color(P p) {
    picture(p, p.l, p.py(0.1f), p.r, p.py(0.9f));
    draw::fill_rect(p.c, p.cx(), p.py(0.1f), p.r, p.py(0.9f), with_alpha(0xFF9E9E9Eu, 0xDD));
    p.rect(p.l, p.py(0.1f), p.r, p.py(0.9f), p.k, 1.3f * p.s);
}

// Compress: a picture with arrows pressing in from two corners.
void compress_picture(P p) {
    picture(p, p.px(0.26f), p.py(0.26f), p.px(0.74f), p.py(0.74f));
    p.arrow(p.l, p.t, p.px(0.2f), p.py(0.2f), palette::red, 2.2f * p.s, 1.4f * p.s);
    p.arrow(p.r, p.b, p.px(0.8f), p.py(0.8f), palette::red, 2.2f * p.s, 1.4f * p.s);
    p.arrow(p.r, p.t, p.px(0.8f), p.py(0.2f), palette::red, 2.2f * p.s, 1.4f * p.s);
    p.arrow(p.l, p.b, p.px(0.2f), p.py(0.8f), palette::red, 2.2f * p.s, 1.4f * p.s);
}

// Table design: a table with a coloured heading row and banded rows.
void table_design(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.r, p.py(0.25f), palette::blue);
    draw::fill_rect(p.c, p.l, p.py(0.5f), p.r, p.py(0.75f), with_alpha(palette::blue, 0x55));
    p.box(p.k);
    for (float row : {0.25f, 0.5f, 0.75f}) p.line(p.l, p.py(row), p.r, p.py(row), p.k, 1.0f * p.s);
    p.line(p.cx(), p.t, p.cx(), p.b, p.k, 1.0f * p.s);
}

// Text direction: lines of text with the arrow of their direction.
void text_direction(P p) {
    label(p, "\xC2\xB6", p.px(0.14f), p.py(0.22f), 0.36f * p.f, p.k, KSTV_TEXT_BOLD);
    for (float row : {0.06f, 0.3f}) p.row_bar(p.px(0.36f), p.r, p.py(row), p.k);
    p.arrow(p.l, p.py(0.74f), p.r, p.py(0.74f), palette::blue, 3.0f * p.s, 1.8f * p.s);
}

// ---- review and comments --------------------------------------------------------------------

void insert_comment(P p) {
    bubble(p, p.l, p.t, p.px(0.86f), p.py(0.66f), palette::yellow);
    plus(p, p.px(0.8f), p.py(0.78f), 0.16f * p.w);
}

void show_comments(P p) {
    bubble(p, p.px(0.3f), p.t, p.r, p.py(0.5f), palette::yellow, true);
    bubble(p, p.l, p.py(0.34f), p.px(0.7f), p.py(0.8f), palette::light_blue);
}

void previous_comment(P p) {
    bubble(p, p.px(0.36f), p.py(0.06f), p.r, p.py(0.64f), palette::yellow, true);
    p.arrow(p.px(0.44f), p.py(0.84f), p.l, p.py(0.84f), palette::blue, 2.8f * p.s, 1.8f * p.s);
}

void next_comment(P p) {
    bubble(p, p.l, p.py(0.06f), p.px(0.64f), p.py(0.64f), palette::yellow);
    p.arrow(p.px(0.56f), p.py(0.84f), p.r, p.py(0.84f), palette::blue, 2.8f * p.s, 1.8f * p.s);
}

// Spelling: letters with the check of a correct word.
void spell_check(P p) {
    label(p, "ABC", p.cx(), p.py(0.22f), 0.3f * p.f, p.k, KSTV_TEXT_BOLD);
    draw::Path tick;
    tick.move(p.px(0.2f), p.py(0.7f)).line(p.px(0.42f), p.py(0.94f)).line(p.px(0.86f), p.py(0.48f));
    draw::stroke(p.c, tick, palette::green, 2.4f * p.s);
}

// Automatic spelling: a word with the red wavy line under it.
void spell_online(P p) {
    label(p, "abc", p.cx(), p.py(0.3f), 0.36f * p.f, p.k, KSTV_TEXT_BOLD);
    draw::Path wave;
    const float y = p.py(0.78f), a = 1.6f * p.s, step = p.w / 6;
    wave.move(p.l, y);
    for (int k = 0; k < 6; ++k) wave.line(p.l + step * (static_cast<float>(k) + 0.5f), k % 2 == 0 ? y - a : y + a).line(p.l + step * static_cast<float>(k + 1), y);
    draw::stroke(p.c, wave, palette::red, 1.5f * p.s);
}

// AutoCorrect: a letter with the flash that corrects it.
void auto_correct(P p) {
    label(p, "A", p.px(0.3f), p.py(0.4f), 0.5f * p.f, p.k, KSTV_TEXT_BOLD);
    p.triangle(p.px(0.78f), p.py(0.0f), p.px(0.56f), p.py(0.58f), p.px(0.78f), p.py(0.5f), palette::amber);
    p.triangle(p.px(0.7f), p.py(0.46f), p.px(0.92f), p.py(0.42f), p.px(0.66f), p.b, palette::amber);
}

// Thesaurus: a book with its bookmark.
void thesaurus(P p) {
    draw::fill_round_rect(p.c, p.px(0.1f), p.t, p.px(0.9f), p.b, 1.4f * p.s, palette::blue);
    p.bar(p.px(0.22f), p.t, p.px(0.28f), p.b, with_alpha(palette::white, 0x99));
    p.bar(p.px(0.66f), p.t - 0.02f * p.f, p.px(0.78f), p.py(0.4f), palette::red);
    p.row_bar(p.px(0.38f), p.px(0.8f), p.py(0.56f), palette::white);
    p.row_bar(p.px(0.38f), p.px(0.7f), p.py(0.72f), palette::white);
}

// Hyphenation: a word broken at the line's end.
void hyphenate(P p) {
    p.row_bar(p.l, p.r, p.py(0.08f), p.k);
    label(p, "hy", p.px(0.46f), p.py(0.46f), 0.3f * p.f, p.k, KSTV_TEXT_BOLD);
    p.bar(p.px(0.74f), p.py(0.46f) - 0.4f * p.s, p.r, p.py(0.46f) + 1.6f * p.s, palette::blue);
    p.row_bar(p.l, p.px(0.64f), p.py(0.84f), p.k);
}

// ---- macros, windows and tools --------------------------------------------------------------

// Macros: a script page with its play sign.
void macros(P p) {
    filled_page(p, p.l, p.t, p.px(0.78f), p.b, 0.22f * p.w, p.k);
    for (float row : {0.3f, 0.48f, 0.66f}) p.row_bar(p.px(0.14f), p.px(0.52f), p.py(row), p.k);
    draw::fill_circle(p.c, p.px(0.74f), p.py(0.74f), 0.24f * p.w, palette::green);
    play(p, p.px(0.76f), p.py(0.74f), 0.12f * p.w, palette::white);
}

// Edit macro: the script page with a pencil.
void macro_edit(P p) {
    filled_page(p, p.l, p.t, p.px(0.78f), p.b, 0.22f * p.w, p.k);
    for (float row : {0.3f, 0.48f, 0.66f}) p.row_bar(p.px(0.14f), p.px(0.6f), p.py(row), p.k);
    pencil(p, p.px(0.44f), p.py(0.96f), p.px(0.98f), p.py(0.42f));
}

void macro_play(P p) {
    draw::fill_circle(p.c, p.cx(), p.cy(), 0.48f * p.w, palette::green);
    play(p, p.cx() + 0.04f * p.w, p.cy(), 0.24f * p.w, palette::white);
}

void macro_record(P p) {
    draw::stroke_circle(p.c, p.cx(), p.cy(), 0.46f * p.w, p.k, p.stroke_width());
    draw::fill_circle(p.c, p.cx(), p.cy(), 0.28f * p.w, palette::red);
}

// Options: a gear.
void options(P p) { gear(p, p.cx(), p.cy(), 0.48f * p.w, p.k); }

// New window: a window with a plus.
void new_window(P p) {
    draw::fill_rect(p.c, p.l, p.py(0.06f), p.px(0.86f), p.py(0.26f), p.k);
    p.rect(p.l, p.py(0.06f), p.px(0.86f), p.py(0.76f), p.k, 1.4f * p.s);
    plus(p, p.px(0.8f), p.py(0.78f), 0.16f * p.w);
}

// Navigator: a compass rose.
void navigator(P p) {
    const float cx = p.cx(), cy = p.cy(), rad = 0.48f * p.w;
    draw::stroke_circle(p.c, cx, cy, rad, p.k, 1.4f * p.s);
    p.triangle(cx - 0.24f * rad, cy, cx + 0.24f * rad, cy, cx, cy - 0.86f * rad, palette::red);
    p.triangle(cx - 0.24f * rad, cy, cx + 0.24f * rad, cy, cx, cy + 0.86f * rad, p.k);
}

// Ruler: a bar with its marks.
void ruler(P p) {
    const float top = p.py(0.24f), bottom = p.py(0.76f);
    draw::fill_rect(p.c, p.l, top, p.r, bottom, palette::amber);
    p.rect(p.l, top, p.r, bottom, p.k, 1.3f * p.s);
    for (int k = 1; k < 8; ++k) {
        const float x = p.l + p.w * static_cast<float>(k) / 8;
        p.line(x, top, x, top + (k % 2 == 0 ? 0.28f : 0.16f) * p.v, p.k, 1.1f * p.s);
    }
}

// ---- word processing: shared pieces ---------------------------------------------------------

// `n` text rows from `top` to `bottom` between x0 and x1, the last one shorter when `ragged`.
void rows(P p, float x0, float x1, float top, float bottom, int n, uint32_t color, bool ragged = false) {
    for (int k = 0; k < n; ++k) {
        const float y = n == 1 ? top : top + (bottom - top) * static_cast<float>(k) / static_cast<float>(n - 1);
        p.row_bar(x0, ragged && k == n - 1 ? x0 + 0.6f * (x1 - x0) : x1, y, color);
    }
}

// A tick of half-size `size` at (cx, cy) on a white disc.
void tick(P p, float cx, float cy, float size, uint32_t color = palette::green) {
    draw::fill_circle(p.c, cx, cy, 1.25f * size, palette::white);
    draw::Path path;
    path.move(cx - size, cy).line(cx - 0.3f * size, cy + 0.7f * size).line(cx + size, cy - 0.75f * size);
    draw::stroke(p.c, path, color, 2.2f * p.s);
}

// A white page with three text rows.
void text_page(P p, float l, float t, float r, float b, uint32_t color) {
    filled_page(p, l, t, r, b, 0.26f * (r - l), color);
    rows(p, l + 0.18f * (r - l), r - 0.18f * (r - l), t + 0.34f * (b - t), b - 0.18f * (b - t), 3, color, true);
}

// An envelope with its flap.
void envelope(P p, float l, float t, float r, float b) {
    draw::fill_rect(p.c, l, t, r, b, palette::white);
    p.rect(l, t, r, b, p.k, 1.4f * p.s);
    draw::Path flap;
    flap.move(l, t).line((l + r) / 2, t + 0.56f * (b - t)).line(r, t);
    draw::stroke(p.c, flap, p.k, 1.3f * p.s);
}

// A padlock of half-width `half` with its body's top at cy.
void padlock(P p, float cx, float cy, float half) {
    draw::Path shackle;
    shackle.arc(cx - 0.6f * half, cy - 1.1f * half, cx + 0.6f * half, cy + 0.1f * half, 180.0f, 180.0f);
    draw::stroke(p.c, shackle, p.k, 1.6f * p.s);
    p.line(cx - 0.6f * half, cy - 0.5f * half, cx - 0.6f * half, cy, p.k, 1.6f * p.s);
    p.line(cx + 0.6f * half, cy - 0.5f * half, cx + 0.6f * half, cy, p.k, 1.6f * p.s);
    draw::fill_round_rect(p.c, cx - half, cy, cx + half, cy + 1.3f * half, 1.0f * p.s, palette::amber);
    draw::fill_circle(p.c, cx, cy + 0.6f * half, 0.2f * half, palette::near_black);
}

// A person's head and shoulders, `size` high from `top`.
void person(P p, float cx, float top, float size, uint32_t color) {
    draw::fill_circle(p.c, cx, top + 0.26f * size, 0.24f * size, color);
    draw::Path body;
    body.arc(cx - 0.46f * size, top + 0.58f * size, cx + 0.46f * size, top + 1.42f * size, 180.0f, 180.0f);
    body.close();
    draw::fill(p.c, body, color);
}

// An eye looking out of the picture.
void eye(P p, float cx, float cy, float half, uint32_t color) {
    draw::Path lid;
    lid.move(cx - half, cy)
        .cubic(cx - 0.5f * half, cy - 0.8f * half, cx + 0.5f * half, cy - 0.8f * half, cx + half, cy)
        .cubic(cx + 0.5f * half, cy + 0.8f * half, cx - 0.5f * half, cy + 0.8f * half, cx - half, cy)
        .close();
    draw::fill(p.c, lid, palette::white);
    draw::stroke(p.c, lid, color, 1.3f * p.s);
    draw::fill_circle(p.c, cx, cy, 0.32f * half, palette::blue);
}

// A table of `cols` by `nrows` cells.
void table_grid(P p, float l, float t, float r, float b, int cols, int nrows, uint32_t color) {
    draw::fill_rect(p.c, l, t, r, b, palette::white);
    p.rect(l, t, r, b, color, 1.3f * p.s);
    for (int k = 1; k < cols; ++k) {
        const float x = l + (r - l) * static_cast<float>(k) / static_cast<float>(cols);
        p.line(x, t, x, b, color, 1.0f * p.s);
    }
    for (int k = 1; k < nrows; ++k) {
        const float y = t + (b - t) * static_cast<float>(k) / static_cast<float>(nrows);
        p.line(l, y, r, y, color, 1.0f * p.s);
    }
}

// A printer with a printed sheet coming out.
void printer(P p, float l, float t, float r, float b) {
    const float w = r - l, h = b - t;
    draw::fill_rect(p.c, l + 0.22f * w, t, r - 0.22f * w, t + 0.4f * h, palette::white);
    p.rect(l + 0.22f * w, t, r - 0.22f * w, t + 0.4f * h, p.k, 1.2f * p.s);
    draw::fill_round_rect(p.c, l, t + 0.32f * h, r, t + 0.76f * h, 1.4f * p.s, p.k);
    draw::fill_circle(p.c, r - 0.14f * w, t + 0.46f * h, 0.05f * w, palette::green);
    draw::fill_rect(p.c, l + 0.2f * w, t + 0.62f * h, r - 0.2f * w, b, palette::white);
    p.rect(l + 0.2f * w, t + 0.62f * h, r - 0.2f * w, b, p.k, 1.2f * p.s);
    p.row_bar(l + 0.3f * w, r - 0.3f * w, t + 0.8f * h, palette::blue);
}

// A window with its title bar.
void window_frame(P p, float l, float t, float r, float b, uint32_t color) {
    draw::fill_rect(p.c, l, t, r, b, palette::white);
    draw::fill_rect(p.c, l, t, r, t + 0.2f * (b - t), color);
    p.rect(l, t, r, b, color, 1.3f * p.s);
}

// A clock face showing ten past ten.
void clock(P p, float cx, float cy, float rad) {
    draw::fill_circle(p.c, cx, cy, rad, palette::white);
    draw::stroke_circle(p.c, cx, cy, rad, p.k, 1.6f * p.s);
    p.line(cx, cy, cx - 0.4f * rad, cy - 0.36f * rad, p.k, 1.8f * p.s);
    p.line(cx, cy, cx + 0.5f * rad, cy - 0.56f * rad, palette::blue, 1.4f * p.s);
    draw::fill_circle(p.c, cx, cy, 1.2f * p.s, p.k);
}

// A share node: a filled circle.
void node(P p, float cx, float cy, float rad) { draw::fill_circle(p.c, cx, cy, rad, palette::blue); }

// The red and green marks of tracked changes in text rows.
void change_rows(P p, float x1) {
    p.row_bar(p.l, x1, p.py(0.06f), p.k);
    p.bar(p.l, p.py(0.3f), p.px(0.3f) + 0.1f * (x1 - p.l), p.py(0.3f) + 1.4f * p.s, p.k);
    p.bar(p.px(0.3f) + 0.14f * (x1 - p.l), p.py(0.3f) - 0.2f * p.s, x1, p.py(0.3f) + 1.6f * p.s, palette::red);
    p.line(p.px(0.3f) + 0.14f * (x1 - p.l), p.py(0.3f) + 0.7f * p.s, x1, p.py(0.3f) + 0.7f * p.s, palette::white, 0.5f * p.s);
    p.bar(p.l, p.py(0.54f) - 0.2f * p.s, p.px(0.5f), p.py(0.54f) + 1.6f * p.s, palette::green);
}

// A change bar beside text rows, for the change commands.
void changed_text(P p) {
    p.line(p.l, p.py(0.02f), p.l, p.py(0.6f), palette::red, 1.6f * p.s);
    p.row_bar(p.px(0.16f), p.r, p.py(0.04f), p.k);
    p.bar(p.px(0.16f), p.py(0.28f) - 0.2f * p.s, p.px(0.74f), p.py(0.28f) + 1.6f * p.s, palette::red);
    p.row_bar(p.px(0.16f), p.px(0.6f), p.py(0.52f), p.k);
}

// ---- word processing: text and paragraphs ---------------------------------------------------

// Hanging indent: the first row starts at the margin, the others under the indent marker.
void hanging_indent(P p) {
    p.triangle(p.l, p.t, p.px(0.16f), p.t, p.px(0.08f), p.py(0.14f), palette::blue);
    p.triangle(p.px(0.3f), p.py(0.34f), p.px(0.46f), p.py(0.34f), p.px(0.38f), p.py(0.2f), palette::blue);
    p.row_bar(p.l, p.r, p.py(0.3f), p.k);
    rows(p, p.px(0.3f), p.r, p.py(0.52f), p.py(0.92f), 3, p.k, true);
}

// Paragraph spacing: two paragraphs with arrows that part them or close them up.
void para_space(P p, bool more) {
    const float x = p.px(0.14f), mid = p.cy();
    if (more) {
        rows(p, p.px(0.4f), p.r, p.t, p.py(0.22f), 2, p.k);
        rows(p, p.px(0.4f), p.r, p.py(0.76f), p.py(0.98f), 2, p.k);
        p.arrow(x, mid - 1.5f * p.s, x, p.t, palette::blue, 2.8f * p.s, 1.5f * p.s);
        p.arrow(x, mid + 1.5f * p.s, x, p.b, palette::blue, 2.8f * p.s, 1.5f * p.s);
    } else {
        rows(p, p.px(0.4f), p.r, p.py(0.2f), p.py(0.38f), 2, p.k);
        rows(p, p.px(0.4f), p.r, p.py(0.58f), p.py(0.76f), 2, p.k);
        p.arrow(x, p.t, x, mid - 1.0f * p.s, palette::blue, 2.8f * p.s, 1.5f * p.s);
        p.arrow(x, p.b, x, mid + 1.0f * p.s, palette::blue, 2.8f * p.s, 1.5f * p.s);
    }
}
void para_space_more(P p) { para_space(p, true); }
void para_space_less(P p) { para_space(p, false); }

// Paragraph settings: the pilcrow in a dialog window.
void paragraph_dialog(P p) {
    window_frame(p, p.l, p.t, p.r, p.b, p.k);
    label(p, "\xC2\xB6", p.cx(), p.py(0.6f), 0.42f * p.f, palette::blue, KSTV_TEXT_BOLD);
}

// Fonts: one letter in two typefaces.
void fonts(P p) {
    label(p, "A", p.px(0.3f), p.py(0.46f), 0.56f * p.f, p.k, KSTV_TEXT_BOLD);
    label(p, "A", p.px(0.74f), p.py(0.56f), 0.5f * p.f, palette::blue, KSTV_TEXT_ITALIC);
}

// Text effects: a letter glowing, with a sparkle.
void text_glow(P p) {
    draw::fill_circle(p.c, p.px(0.44f), p.py(0.56f), 0.42f * p.w, with_alpha(palette::blue, 0x55));
    label(p, "A", p.px(0.44f), p.py(0.56f), 0.58f * p.f, p.k, KSTV_TEXT_BOLD);
    star(p, p.px(0.86f), p.py(0.14f), 0.2f * p.w, palette::amber);
}

// Non-breaking space: two words held together by a tied space.
void nbsp(P p) {
    p.bar(p.l, p.py(0.3f), p.px(0.36f), p.py(0.3f) + 2.0f * p.s, p.k);
    p.bar(p.px(0.64f), p.py(0.3f), p.r, p.py(0.3f) + 2.0f * p.s, p.k);
    draw::fill_circle(p.c, p.cx(), p.py(0.3f) + 1.0f * p.s, 1.6f * p.s, palette::blue);
    draw::Path tie;
    tie.move(p.px(0.3f), p.py(0.62f)).line(p.px(0.3f), p.py(0.8f)).line(p.px(0.7f), p.py(0.8f)).line(p.px(0.7f), p.py(0.62f));
    draw::stroke(p.c, tie, palette::blue, 1.6f * p.s);
}

// Line break: a row ending in the return arrow.
void line_break(P p) {
    p.row_bar(p.l, p.px(0.56f), p.py(0.16f), p.k);
    draw::Path bend;
    bend.move(p.px(0.84f), p.t).line(p.px(0.84f), p.py(0.62f)).line(p.px(0.3f), p.py(0.62f));
    draw::stroke(p.c, bend, palette::blue, 1.8f * p.s);
    p.arrowhead(p.px(0.3f), p.py(0.62f), -1, 0, 2.8f * p.s, palette::blue);
    p.row_bar(p.l, p.px(0.4f), p.py(0.92f), p.k);
}

// Horizontal line: a rule between two paragraphs.
void horizontal_line(P p) {
    rows(p, p.l, p.r, p.t, p.py(0.18f), 2, p.k, true);
    p.bar(p.l - 0.04f * p.f, p.py(0.46f), p.r + 0.04f * p.f, p.py(0.46f) + 2.6f * p.s, palette::blue);
    rows(p, p.l, p.r, p.py(0.8f), p.py(0.98f), 2, p.k, true);
}

// AutoText: a short entry growing into whole rows.
void auto_text(P p) {
    label(p, "ab", p.px(0.16f), p.py(0.22f), 0.26f * p.f, palette::blue, KSTV_TEXT_BOLD);
    p.arrow(p.px(0.06f), p.py(0.46f), p.px(0.06f), p.py(0.9f), palette::blue, 2.2f * p.s, 1.4f * p.s);
    rows(p, p.px(0.38f), p.r, p.py(0.14f), p.py(0.9f), 4, p.k, true);
}

// Field: a grey field in braces.
void field(P p) {
    draw::fill_rect(p.c, p.px(0.2f), p.py(0.3f), p.px(0.8f), p.py(0.7f), with_alpha(p.k, 0x44));
    p.row_bar(p.px(0.3f), p.px(0.7f), p.py(0.46f), p.k);
    label(p, "{", p.px(0.06f), p.cy(), 0.5f * p.f, palette::blue, KSTV_TEXT_BOLD);
    label(p, "}", p.px(0.94f), p.cy(), 0.5f * p.f, palette::blue, KSTV_TEXT_BOLD);
}

// Cross-reference: an arrow from a mark in the text to the place it names.
void cross_reference(P p) {
    text_page(p, p.l, p.t, p.px(0.56f), p.py(0.7f), p.k);
    text_page(p, p.px(0.44f), p.py(0.3f), p.r, p.b, p.k);
    draw::Path curve;
    curve.move(p.px(0.2f), p.py(0.82f)).cubic(p.px(0.2f), p.b + 0.04f * p.f, p.px(0.4f), p.b + 0.04f * p.f, p.px(0.5f), p.b);
    draw::stroke(p.c, curve, palette::blue, 1.6f * p.s);
    p.arrowhead(p.px(0.5f), p.b, 1, -0.3f, 2.4f * p.s, palette::blue);
    p.bar(p.px(0.6f), p.py(0.6f), p.px(0.88f), p.py(0.6f) + 2.0f * p.s, palette::blue);
}

// Bookmark: the ribbon of a bookmark over a page.
void bookmark(P p) {
    text_page(p, p.l, p.t, p.px(0.8f), p.b, p.k);
    draw::Path ribbon;
    ribbon.polygon({p.px(0.56f), p.t - 0.04f * p.f, p.px(0.9f), p.t - 0.04f * p.f, p.px(0.9f), p.py(0.7f), p.px(0.73f),
                    p.py(0.54f), p.px(0.56f), p.py(0.7f)});
    draw::fill(p.c, ribbon, palette::blue);
}

// Text box: a frame of rows with its handles.
void text_frame(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.r, p.b, palette::white);
    p.rect(p.l, p.t, p.r, p.b, palette::blue, 1.3f * p.s);
    rows(p, p.px(0.16f), p.px(0.84f), p.py(0.2f), p.py(0.8f), 3, p.k, true);
    handles(p, p.l, p.t, p.r, p.b, p.k);
}

// Time: a clock.
void time_field(P p) { clock(p, p.cx(), p.cy(), 0.48f * p.w); }

// Page count: a stack of pages with the number sign.
void page_count(P p) {
    filled_page(p, p.px(0.3f), p.t, p.r, p.py(0.8f), 0.2f * p.w, with_alpha(p.k, 0x88));
    filled_page(p, p.l, p.py(0.2f), p.px(0.7f), p.b, 0.2f * p.w, p.k);
    label(p, "#", p.px(0.35f), p.py(0.64f), 0.36f * p.f, palette::blue, KSTV_TEXT_BOLD);
}

// Icons: a smiling face.
void smiley(P p) {
    const float cx = p.cx(), cy = p.cy(), rad = 0.48f * p.w;
    draw::fill_circle(p.c, cx, cy, rad, palette::amber);
    draw::stroke_circle(p.c, cx, cy, rad, p.k, 1.2f * p.s);
    draw::fill_circle(p.c, cx - 0.34f * rad, cy - 0.24f * rad, 0.12f * rad, p.k);
    draw::fill_circle(p.c, cx + 0.34f * rad, cy - 0.24f * rad, 0.12f * rad, p.k);
    draw::Path mouth;
    mouth.arc(cx - 0.5f * rad, cy - 0.4f * rad, cx + 0.5f * rad, cy + 0.56f * rad, 30.0f, 120.0f);
    draw::stroke(p.c, mouth, p.k, 1.4f * p.s);
}

// Block arrows: a filled arrow pointing right.
void block_arrow(P p) {
    draw::Path arrow;
    arrow.polygon({p.l, p.py(0.32f), p.px(0.5f), p.py(0.32f), p.px(0.5f), p.py(0.06f), p.r, p.cy(), p.px(0.5f),
                   p.py(0.94f), p.px(0.5f), p.py(0.68f), p.l, p.py(0.68f)});
    draw::fill(p.c, arrow, palette::blue);
    draw::stroke(p.c, arrow, p.k, 1.1f * p.s);
}

// Flowchart: a step and a decision joined by a connector.
void flowchart(P p) {
    draw::fill_rect(p.c, p.px(0.2f), p.t, p.px(0.8f), p.py(0.28f), palette::light_blue);
    p.rect(p.px(0.2f), p.t, p.px(0.8f), p.py(0.28f), p.k, 1.3f * p.s);
    p.arrow(p.cx(), p.py(0.28f), p.cx(), p.py(0.5f), p.k, 2.0f * p.s, 1.2f * p.s);
    draw::Path diamond;
    diamond.polygon({p.cx(), p.py(0.5f), p.r, p.py(0.75f), p.cx(), p.b, p.l, p.py(0.75f)});
    draw::fill(p.c, diamond, palette::amber);
    draw::stroke(p.c, diamond, p.k, 1.3f * p.s);
}

// Drawing: a pencil leaving a curve behind it.
void freehand(P p) {
    draw::Path curve;
    curve.move(p.l, p.py(0.8f)).cubic(p.px(0.2f), p.py(0.3f), p.px(0.4f), p.py(1.1f), p.px(0.56f), p.py(0.62f));
    draw::stroke(p.c, curve, palette::blue, 1.7f * p.s);
    pencil(p, p.px(0.56f), p.py(0.62f), p.r, p.t);
}

// ---- word processing: tables ----------------------------------------------------------------

// Insert rows above: a new shaded row on top of the table.
void rows_above(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.r, p.py(0.33f), with_alpha(palette::green, 0x66));
    table_grid(p, p.l, p.py(0.33f), p.r, p.b, 3, 2, p.k);
    p.rect(p.l, p.t, p.r, p.py(0.33f), palette::green, 1.3f * p.s);
    plus(p, p.cx(), p.py(0.16f), 0.14f * p.w);
}

// Insert columns before: a new shaded column at the left of the table.
void columns_before(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.px(0.33f), p.b, with_alpha(palette::green, 0x66));
    table_grid(p, p.px(0.33f), p.t, p.r, p.b, 2, 3, p.k);
    p.rect(p.l, p.t, p.px(0.33f), p.b, palette::green, 1.3f * p.s);
    plus(p, p.px(0.16f), p.cy(), 0.14f * p.w);
}

// Split cells: a cell cut into two along a dashed line.
void split_cells(P p) {
    const float top = p.py(0.12f), bottom = p.py(0.88f), gap = 0.08f * p.w;
    draw::fill_rect(p.c, p.l, top, p.cx() - gap, bottom, with_alpha(palette::blue, 0x55));
    draw::fill_rect(p.c, p.cx() + gap, top, p.r, bottom, with_alpha(palette::blue, 0x55));
    p.rect(p.l, top, p.cx() - gap, bottom, p.k, 1.4f * p.s);
    p.rect(p.cx() + gap, top, p.r, bottom, p.k, 1.4f * p.s);
    dashed(p, p.cx(), p.t - 0.06f * p.f, p.cx(), p.b + 0.06f * p.f, palette::red, 1.4f * p.s, 2.2f * p.s, 1.4f * p.s);
}

// Split table: a table cut in two across a row.
void split_table(P p) {
    table_grid(p, p.l, p.t, p.r, p.py(0.4f), 3, 2, p.k);
    table_grid(p, p.l, p.py(0.6f), p.r, p.b, 3, 2, p.k);
    dashed(p, p.l - 0.06f * p.f, p.cy(), p.r + 0.06f * p.f, p.cy(), palette::red, 1.4f * p.s, 2.2f * p.s, 1.4f * p.s);
}

// Repeat heading rows: the table's blue heading on each of two pages.
void repeat_heading(P p) {
    for (float x0 : {0.0f, 0.54f}) {
        const float l = p.px(x0), r = p.px(x0 + 0.46f);
        draw::fill_rect(p.c, l, p.py(0.1f), r, p.py(0.34f), palette::blue);
        table_grid(p, l, p.py(0.34f), r, p.py(0.9f), 2, 2, p.k);
        p.rect(l, p.py(0.1f), r, p.py(0.9f), p.k, 1.3f * p.s);
    }
}

// Text to table and back: rows on one side, a table on the other, an arrow between.
void text_table(P p) {
    rows(p, p.l, p.px(0.34f), p.py(0.08f), p.py(0.92f), 4, p.k);
    p.arrow(p.px(0.38f), p.cy(), p.px(0.56f), p.cy(), palette::blue, 2.2f * p.s, 1.4f * p.s);
    table_grid(p, p.px(0.6f), p.t, p.r, p.b, 2, 3, p.k);
}

// ---- word processing: pages and layout ------------------------------------------------------

// Breaks: a page parted by a dashed break between its rows.
void breaks(P p) {
    text_page(p, p.px(0.1f), p.t, p.px(0.9f), p.py(0.4f), p.k);
    dashed(p, p.l - 0.04f * p.f, p.cy(), p.r + 0.04f * p.f, p.cy(), palette::blue, 1.6f * p.s, 2.4f * p.s, 1.6f * p.s);
    filled_page(p, p.px(0.1f), p.py(0.6f), p.px(0.9f), p.b, 0, p.k);
    p.row_bar(p.px(0.24f), p.px(0.76f), p.py(0.78f), p.k);
}

// Page break: the bottom of one page, the top of the next, and the arrow across the gap.
void page_break(P p) {
    p.line(p.px(0.1f), p.t, p.px(0.1f), p.py(0.36f), p.k, 1.4f * p.s);
    p.line(p.px(0.1f), p.py(0.36f), p.px(0.7f), p.py(0.36f), p.k, 1.4f * p.s);
    p.line(p.px(0.7f), p.t, p.px(0.7f), p.py(0.36f), p.k, 1.4f * p.s);
    p.row_bar(p.px(0.2f), p.px(0.5f), p.py(0.1f), p.k);
    p.line(p.px(0.1f), p.b, p.px(0.1f), p.py(0.64f), p.k, 1.4f * p.s);
    p.line(p.px(0.1f), p.py(0.64f), p.px(0.7f), p.py(0.64f), p.k, 1.4f * p.s);
    p.line(p.px(0.7f), p.py(0.64f), p.px(0.7f), p.b, p.k, 1.4f * p.s);
    p.row_bar(p.px(0.2f), p.px(0.6f), p.py(0.8f), p.k);
    draw::Path turn;
    turn.move(p.px(0.84f), p.py(0.2f)).line(p.r, p.py(0.2f)).line(p.r, p.py(0.8f)).line(p.px(0.84f), p.py(0.8f));
    draw::stroke(p.c, turn, palette::blue, 1.5f * p.s);
    p.arrowhead(p.px(0.8f), p.py(0.8f), -1, 0, 2.2f * p.s, palette::blue);
}

// Blank page: an empty page with a plus.
void blank_page(P p) {
    filled_page(p, p.px(0.1f), p.t, p.px(0.82f), p.b, 0.22f * p.w, p.k);
    plus(p, p.px(0.78f), p.py(0.8f), 0.16f * p.w);
}

// Cover page: a page with a large title block and a picture.
void cover_page(P p) {
    filled_page(p, p.px(0.1f), p.t, p.px(0.9f), p.b, 0.2f * p.w, p.k);
    draw::fill_rect(p.c, p.px(0.1f), p.py(0.26f), p.px(0.9f), p.py(0.5f), palette::blue);
    p.row_bar(p.px(0.24f), p.px(0.76f), p.py(0.36f), palette::white);
    picture(p, p.px(0.3f), p.py(0.6f), p.px(0.7f), p.py(0.86f));
}

// Footer: a page with its shaded foot.
void footer(P p) {
    filled_page(p, p.px(0.1f), p.t, p.px(0.9f), p.b, 0, p.k);
    rows(p, p.px(0.22f), p.px(0.78f), p.py(0.14f), p.py(0.44f), 3, with_alpha(p.k, 0x88));
    draw::fill_rect(p.c, p.px(0.1f), p.py(0.74f), p.px(0.9f), p.b, palette::blue);
    p.rect(p.px(0.1f), p.t, p.px(0.9f), p.b, p.k, 1.4f * p.s);
}

// Page setup: a page with the gear of its settings.
void page_setup(P p) {
    filled_page(p, p.l, p.t, p.px(0.7f), p.py(0.9f), 0.2f * p.w, p.k);
    rows(p, p.px(0.14f), p.px(0.56f), p.py(0.3f), p.py(0.6f), 2, p.k);
    gear(p, p.px(0.76f), p.py(0.76f), 0.24f * p.w, palette::blue);
}

// Line numbers: numbered rows.
void line_numbers(P p) {
    const char* numbers[] = {"1", "2", "3"};
    for (int k = 0; k < 3; ++k) {
        const float y = p.py(0.14f + 0.36f * static_cast<float>(k));
        label(p, numbers[k], p.px(0.1f), y, 0.22f * p.f, palette::blue, KSTV_TEXT_BOLD);
        p.row_bar(p.px(0.32f), k == 2 ? p.px(0.7f) : p.r, y - 0.7f * p.s, p.k);
    }
}

// Tabs: a ruler with a tab stop and the row that lines up under it.
void tab_stops(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.r, p.py(0.3f), palette::pale_blue);
    p.rect(p.l, p.t, p.r, p.py(0.3f), p.k, 1.1f * p.s);
    for (int k = 1; k < 6; ++k) p.line(p.px(0.166f * static_cast<float>(k)), p.t, p.px(0.166f * static_cast<float>(k)), p.py(0.12f), p.k, 1.0f * p.s);
    p.line(p.px(0.58f), p.py(0.04f), p.px(0.58f), p.py(0.26f), palette::blue, 2.0f * p.s);
    p.line(p.px(0.58f), p.py(0.26f), p.px(0.76f), p.py(0.26f), palette::blue, 2.0f * p.s);
    p.arrow(p.l, p.py(0.62f), p.px(0.54f), p.py(0.62f), palette::blue, 2.2f * p.s, 1.3f * p.s);
    p.row_bar(p.px(0.58f), p.r, p.py(0.58f), p.k);
    p.row_bar(p.px(0.58f), p.px(0.86f), p.py(0.86f), p.k);
}

// Wrap text round a picture: `centred` puts the picture between two columns of rows.
void wrap_around(P p, bool centred) {
    const float pl = centred ? p.px(0.32f) : p.l, pr = centred ? p.px(0.68f) : p.px(0.44f);
    picture(p, pl, p.py(0.2f), pr, p.py(0.7f));
    for (float row : {0.0f, 0.9f}) p.row_bar(p.l, p.r, p.py(row), p.k);
    for (float row : {0.26f, 0.44f, 0.62f}) {
        if (centred) p.row_bar(p.l, p.px(0.24f), p.py(row), p.k);
        p.row_bar(pr + 0.08f * p.w, p.r, p.py(row), p.k);
    }
}
void wrap_ideal(P p) { wrap_around(p, true); }
void wrap_on(P p) { wrap_around(p, false); }

// Position: a picture placed on the page, with the arrows that move it.
void object_position(P p) {
    filled_page(p, p.l, p.t, p.r, p.b, 0, p.k);
    picture(p, p.px(0.5f), p.py(0.1f), p.px(0.9f), p.py(0.46f));
    const float cx = p.px(0.3f), cy = p.py(0.7f), arm = 0.2f * p.w;
    p.arrow(cx, cy, cx + arm, cy, palette::blue, 2.0f * p.s, 1.3f * p.s);
    p.arrow(cx, cy, cx - arm, cy, palette::blue, 2.0f * p.s, 1.3f * p.s);
    p.arrow(cx, cy, cx, cy - arm, palette::blue, 2.0f * p.s, 1.3f * p.s);
    p.arrow(cx, cy, cx, cy + arm, palette::blue, 2.0f * p.s, 1.3f * p.s);
}

// Forward and backward one step: three shapes, the middle (blue) one moving by one.
void one_step(P p, bool forward) {
    const float a = 0.46f * p.w;
    draw::fill_rect(p.c, p.l, p.t, p.l + a, p.t + a, with_alpha(p.k, 0x55));
    draw::fill_rect(p.c, p.px(0.27f), p.py(0.27f), p.px(0.27f) + a, p.py(0.27f) + a, palette::blue);
    draw::fill_rect(p.c, p.r - a, p.b - a, p.r, p.b, palette::white);
    p.rect(p.r - a, p.b - a, p.r, p.b, p.k, 1.4f * p.s);
    const float x = p.px(0.9f);
    if (forward) p.arrow(x, p.py(0.44f), x, p.t, palette::green, 2.4f * p.s, 1.5f * p.s);
    else p.arrow(p.px(0.1f), p.py(0.56f), p.px(0.1f), p.b, palette::red, 2.4f * p.s, 1.5f * p.s);
}
void forward_one(P p) { one_step(p, true); }
void backward_one(P p) { one_step(p, false); }

// Rotate right: the shape with the quarter turn clockwise.
void rotate_right(P p) {
    draw::fill_rect(p.c, p.l, p.py(0.34f), p.px(0.66f), p.b, with_alpha(palette::blue, 0x88));
    p.rect(p.l, p.py(0.34f), p.px(0.66f), p.b, palette::blue, 1.4f * p.s);
    const float rad = 0.5f * p.w, cx = p.px(0.4f), cy = p.py(0.6f);
    draw::Path path;
    path.arc(cx - rad, cy - rad, cx + rad, cy + rad, -160.0f, 120.0f);
    draw::stroke(p.c, path, p.k, 1.7f * p.s);
    const float end = -40.0f * kPi / 180;
    p.arrowhead(cx + rad * std::cos(end), cy + rad * std::sin(end), -std::sin(end), std::cos(end), 2.8f * p.s, p.k);
}

// Border colour: a box's border over the colour bar.
void border_color(P p) {
    dashed(p, p.l, p.t, p.r, p.t, p.k, 1.2f * p.s, 2.0f * p.s, 1.4f * p.s);
    dashed(p, p.l, p.t, p.l, p.py(0.7f), p.k, 1.2f * p.s, 2.0f * p.s, 1.4f * p.s);
    dashed(p, p.r, p.t, p.r, p.py(0.7f), p.k, 1.2f * p.s, 2.0f * p.s, 1.4f * p.s);
    p.line(p.l, p.py(0.7f), p.r, p.py(0.7f), palette::blue, 2.4f * p.s);
    p.bar(p.l, p.py(0.84f), p.r, p.b + 0.04f * p.f, palette::red);
}

// Border style: solid, dashed and double lines.
void border_style(P p) {
    p.line(p.l, p.py(0.1f), p.r, p.py(0.1f), p.k, 2.2f * p.s);
    dashed(p, p.l, p.py(0.42f), p.r, p.py(0.42f), p.k, 1.8f * p.s, 3.0f * p.s, 1.8f * p.s);
    p.line(p.l, p.py(0.72f), p.r, p.py(0.72f), palette::blue, 1.2f * p.s);
    p.line(p.l, p.py(0.9f), p.r, p.py(0.9f), palette::blue, 1.2f * p.s);
}

// Save as: the disk with a pencil.
void save_as(P p) {
    draw_vector_icon(p.c, 32, p.x - 0.08f * p.f, p.y - 0.08f * p.f, 0.9f * p.f, p.k, p.s);
    pencil(p, p.px(0.5f), p.b + 0.02f * p.f, p.r + 0.04f * p.f, p.py(0.44f));
}

// ---- word processing: references ------------------------------------------------------------

// Table of contents: entries with dotted leaders and page numbers.
void contents(P p) {
    for (int k = 0; k < 4; ++k) {
        const float y = p.py(0.06f + 0.28f * static_cast<float>(k));
        const float start = k % 2 == 0 ? p.l : p.px(0.16f);
        p.row_bar(start, p.px(0.44f), y, k == 0 ? palette::blue : p.k);
        dashed(p, p.px(0.5f), y + 0.7f * p.s, p.px(0.78f), y + 0.7f * p.s, p.k, 0.9f * p.s, 0.9f * p.s, 1.5f * p.s);
        p.row_bar(p.px(0.84f), p.r, y, p.k);
    }
}

// Update fields: a page with the refresh arrows.
void update_fields(P p) {
    text_page(p, p.l, p.t, p.px(0.72f), p.py(0.9f), p.k);
    const float rad = 0.2f * p.w, cx = p.px(0.76f), cy = p.py(0.76f);
    draw::fill_circle(p.c, cx, cy, rad + 1.6f * p.s, palette::white);
    refresh_arrows(p, cx, cy, rad, 120.0f, 1.6f * p.s, 2.0f * p.s);
}

// Add text to the contents: an entry with a plus.
void add_entry(P p) {
    for (int k = 0; k < 3; ++k) {
        const float y = p.py(0.04f + 0.3f * static_cast<float>(k));
        p.row_bar(p.l, p.px(0.5f), y, k == 1 ? palette::blue : p.k);
        p.row_bar(p.px(0.62f), p.px(0.74f), y, p.k);
    }
    plus(p, p.px(0.8f), p.py(0.8f), 0.16f * p.w);
}

// Footnote: a raised number in the text and the note under a short rule.
void footnote(P p) {
    filled_page(p, p.l, p.t, p.r, p.b, 0, p.k);
    p.row_bar(p.px(0.12f), p.px(0.7f), p.py(0.2f), p.k);
    label(p, "1", p.px(0.8f), p.py(0.14f), 0.2f * p.f, palette::blue, KSTV_TEXT_BOLD);
    p.row_bar(p.px(0.12f), p.px(0.88f), p.py(0.4f), p.k);
    p.line(p.px(0.12f), p.py(0.64f), p.px(0.46f), p.py(0.64f), p.k, 1.0f * p.s);
    label(p, "1", p.px(0.18f), p.py(0.82f), 0.18f * p.f, palette::blue, KSTV_TEXT_BOLD);
    p.row_bar(p.px(0.3f), p.px(0.8f), p.py(0.8f), palette::blue);
}

// Endnote: the notes gathered on the last of two pages.
void endnote(P p) {
    filled_page(p, p.px(0.3f), p.t, p.r, p.py(0.7f), 0, with_alpha(p.k, 0x88));
    filled_page(p, p.l, p.py(0.24f), p.px(0.7f), p.b, 0, p.k);
    p.row_bar(p.px(0.1f), p.px(0.6f), p.py(0.4f), p.k);
    p.line(p.px(0.1f), p.py(0.6f), p.px(0.36f), p.py(0.6f), p.k, 1.0f * p.s);
    rows(p, p.px(0.1f), p.px(0.6f), p.py(0.72f), p.py(0.86f), 2, palette::blue);
}

// Footnote settings: the footnote's number and rule with a gear.
void footnote_options(P p) {
    label(p, "1", p.px(0.14f), p.py(0.12f), 0.22f * p.f, palette::blue, KSTV_TEXT_BOLD);
    p.row_bar(p.px(0.3f), p.r, p.py(0.1f), p.k);
    p.line(p.l, p.py(0.42f), p.px(0.4f), p.py(0.42f), p.k, 1.0f * p.s);
    p.row_bar(p.l, p.px(0.5f), p.py(0.6f), p.k);
    gear(p, p.px(0.78f), p.py(0.74f), 0.24f * p.w, p.k);
}

// Citation: quotation marks over the quoted rows.
void citation(P p) {
    label(p, "\xE2\x80\x9C", p.px(0.22f), p.py(0.34f), 0.6f * p.f, palette::blue, KSTV_TEXT_BOLD);
    rows(p, p.px(0.46f), p.r, p.py(0.1f), p.py(0.5f), 2, p.k);
    rows(p, p.l, p.r, p.py(0.72f), p.py(0.96f), 2, p.k, true);
}

// Bibliography: a row of books.
void books(P p) {
    const uint32_t colors[] = {palette::blue, palette::red, palette::green};
    for (int k = 0; k < 3; ++k) {
        const float l = p.px(0.04f + 0.24f * static_cast<float>(k)), top = p.py(k == 1 ? 0.0f : 0.12f);
        draw::fill_rect(p.c, l, top, l + 0.2f * p.w, p.b, colors[k]);
        p.row_bar(l + 0.04f * p.w, l + 0.16f * p.w, top + 0.2f * p.v, palette::white);
    }
    draw::Path leaning;
    leaning.polygon({p.px(0.74f), p.b, p.px(0.9f), p.b, p.r + 0.04f * p.f, p.py(0.12f), p.px(0.98f), p.py(0.06f)});
    draw::fill(p.c, leaning, palette::amber);
}

// Caption: a picture with the caption row under it.
void caption(P p) {
    picture(p, p.l, p.t, p.r, p.py(0.62f));
    p.bar(p.px(0.1f), p.py(0.8f), p.px(0.9f), p.py(0.8f) + 2.0f * p.s, palette::blue);
    p.row_bar(p.px(0.24f), p.px(0.76f), p.b - 0.6f * p.s, p.k);
}

// ---- word processing: mailings --------------------------------------------------------------

// Start mail merge: a letter and its envelope, with a star.
void start_merge(P p) {
    text_page(p, p.l, p.t, p.px(0.56f), p.py(0.76f), p.k);
    envelope(p, p.px(0.34f), p.py(0.46f), p.r, p.b);
    star(p, p.px(0.84f), p.py(0.14f), 0.2f * p.w, palette::amber);
}

// Address book: a book with a person on its cover.
void address_book(P p) {
    draw::fill_round_rect(p.c, p.px(0.12f), p.t, p.px(0.9f), p.b, 1.4f * p.s, palette::blue);
    p.bar(p.px(0.12f), p.t, p.px(0.22f), p.b, with_alpha(p.k, 0x88));
    for (float row : {0.2f, 0.5f, 0.8f}) p.bar(p.px(0.9f), p.py(row) - 1.4f * p.s, p.r, p.py(row) + 1.4f * p.s, palette::amber);
    person(p, p.px(0.56f), p.py(0.2f), 0.5f * p.v, palette::white);
}

// Recipients: the recipient list as a table under a magnifier.
void recipients(P p) {
    table_grid(p, p.l, p.t, p.px(0.8f), p.py(0.8f), 2, 3, p.k);
    magnifier(p, p.px(0.72f), p.py(0.7f), 0.2f * p.w, palette::blue, palette::pale_blue);
}

// Edit the list: list rows with a pencil.
void edit_list(P p) {
    for (float row : {0.04f, 0.32f, 0.6f}) {
        draw::fill_rect(p.c, p.l, p.py(row), p.l + 0.12f * p.w, p.py(row) + 0.12f * p.w, palette::blue);
        p.row_bar(p.px(0.22f), p.px(0.8f), p.py(row) + 0.3f * p.s, p.k);
    }
    pencil(p, p.px(0.46f), p.b + 0.02f * p.f, p.r + 0.02f * p.f, p.py(0.5f));
}

// Greeting line: a merge field in chevrons starting the letter.
void greeting(P p) {
    draw::fill_rect(p.c, p.l, p.py(0.06f), p.px(0.7f), p.py(0.4f), with_alpha(palette::blue, 0x44));
    label(p, "\xC2\xAB\xC2\xBB", p.px(0.35f), p.py(0.22f), 0.3f * p.f, palette::blue, KSTV_TEXT_BOLD);
    rows(p, p.l, p.r, p.py(0.6f), p.py(0.94f), 2, p.k, true);
}

// Choose from a list: one highlighted entry with the pointer on it.
void choose(P p) {
    p.rect(p.l, p.t, p.px(0.86f), p.py(0.86f), p.k, 1.3f * p.s);
    rows(p, p.px(0.12f), p.px(0.72f), p.py(0.12f), p.py(0.7f), 3, p.k);
    draw::fill_rect(p.c, p.l, p.py(0.32f), p.px(0.86f), p.py(0.54f), with_alpha(palette::blue, 0x66));
    draw::Path pointer;
    pointer.polygon({p.px(0.62f), p.py(0.44f), p.px(0.62f), p.b + 0.04f * p.f, p.px(0.74f), p.py(0.86f), p.r + 0.02f * p.f,
                     p.py(0.84f)});
    draw::fill(p.c, pointer, palette::white);
    draw::stroke(p.c, pointer, p.k, 1.2f * p.s);
}

// Find a recipient: a person under a magnifier.
void find_recipient(P p) {
    person(p, p.px(0.34f), p.t, 0.7f * p.v, p.k);
    magnifier(p, p.px(0.7f), p.py(0.6f), 0.22f * p.w, palette::blue, with_alpha(palette::pale_blue, 0xCC));
}

// Exclude a recipient: a person struck off.
void exclude_recipient(P p) {
    person(p, p.px(0.4f), p.t, 0.8f * p.v, p.k);
    cross(p, p.px(0.8f), p.py(0.78f), 0.16f * p.w);
}

// Finish and merge: the merged letters with a tick.
void finish_merge(P p) {
    text_page(p, p.px(0.3f), p.t, p.r, p.py(0.76f), with_alpha(p.k, 0x88));
    text_page(p, p.l, p.py(0.2f), p.px(0.7f), p.b, p.k);
    tick(p, p.px(0.8f), p.py(0.82f), 0.16f * p.w);
}

// Print the merged letters.
void print_documents(P p) { printer(p, p.l, p.t, p.r, p.b); }

// E-mail the merged letters: two envelopes on their way.
void email_documents(P p) {
    envelope(p, p.px(0.3f), p.t, p.r, p.py(0.5f));
    envelope(p, p.l, p.py(0.36f), p.px(0.7f), p.py(0.86f));
    p.arrow(p.px(0.56f), p.b, p.r + 0.04f * p.f, p.b, palette::blue, 2.4f * p.s, 1.5f * p.s);
}

// Save the merged letters: the letters and the disk.
void save_documents(P p) {
    text_page(p, p.l, p.t, p.px(0.6f), p.py(0.8f), p.k);
    draw_vector_icon(p.c, 32, p.x + 0.4f * p.f, p.y + 0.4f * p.f, 0.6f * p.f, p.k, 0.6f * p.s);
}

// Envelope: addressed and stamped.
void addressed_envelope(P p) {
    draw::fill_rect(p.c, p.l, p.py(0.14f), p.r, p.py(0.86f), palette::white);
    p.rect(p.l, p.py(0.14f), p.r, p.py(0.86f), p.k, 1.4f * p.s);
    draw::fill_rect(p.c, p.px(0.74f), p.py(0.24f), p.px(0.92f), p.py(0.44f), palette::red);
    rows(p, p.px(0.3f), p.px(0.7f), p.py(0.56f), p.py(0.74f), 2, p.k);
}

// Send by mail: an envelope with the arrow of sending.
void send_mail(P p) {
    envelope(p, p.l, p.py(0.1f), p.px(0.8f), p.py(0.7f));
    p.arrow(p.px(0.36f), p.py(0.88f), p.r + 0.04f * p.f, p.py(0.88f), palette::blue, 2.6f * p.s, 1.7f * p.s);
}

// Labels: a sheet of rounded labels.
void labels(P p) {
    filled_page(p, p.px(0.06f), p.t, p.px(0.94f), p.b, 0, p.k);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            const float l = p.px(0.14f + 0.4f * static_cast<float>(col)), t = p.py(0.08f + 0.3f * static_cast<float>(row));
            draw::fill_round_rect(p.c, l, t, l + 0.32f * p.w, t + 0.22f * p.v, 1.2f * p.s,
                                  row == 0 && col == 0 ? palette::blue : with_alpha(palette::blue, 0x55));
        }
}

// ---- word processing: review ----------------------------------------------------------------

// Word count: a count over the counted rows.
void word_count(P p) {
    label(p, "123", p.cx(), p.py(0.18f), 0.3f * p.f, palette::blue, KSTV_TEXT_BOLD);
    rows(p, p.l, p.r, p.py(0.52f), p.py(0.96f), 3, p.k, true);
}

// Language: a globe.
void globe(P p) {
    const float cx = p.cx(), cy = p.cy(), rad = 0.48f * p.w;
    draw::fill_circle(p.c, cx, cy, rad, palette::pale_blue);
    draw::stroke_circle(p.c, cx, cy, rad, palette::blue, 1.4f * p.s);
    draw::Path meridian;
    meridian.oval(cx - 0.42f * rad, cy - rad, cx + 0.42f * rad, cy + rad);
    draw::stroke(p.c, meridian, palette::blue, 1.1f * p.s);
    p.line(cx, cy - rad, cx, cy + rad, palette::blue, 1.1f * p.s);
    p.line(cx - rad, cy, cx + rad, cy, palette::blue, 1.1f * p.s);
    p.line(cx - 0.86f * rad, cy - 0.5f * rad, cx + 0.86f * rad, cy - 0.5f * rad, palette::blue, 1.0f * p.s);
    p.line(cx - 0.86f * rad, cy + 0.5f * rad, cx + 0.86f * rad, cy + 0.5f * rad, palette::blue, 1.0f * p.s);
}

// Delete a comment.
void delete_comment(P p) {
    bubble(p, p.l, p.t, p.px(0.86f), p.py(0.66f), palette::yellow);
    cross(p, p.px(0.8f), p.py(0.82f), 0.14f * p.w);
}

// Reply to a comment: a bubble with the arrow turning back.
void reply_comment(P p) {
    bubble(p, p.px(0.2f), p.t, p.r, p.py(0.6f), palette::yellow, true);
    draw::Path back;
    back.move(p.px(0.64f), p.py(0.96f)).cubic(p.px(0.52f), p.py(0.7f), p.px(0.3f), p.py(0.7f), p.px(0.1f), p.py(0.74f));
    draw::stroke(p.c, back, palette::blue, 1.8f * p.s);
    p.arrowhead(p.px(0.1f), p.py(0.74f), -1, 0.15f, 2.6f * p.s, palette::blue);
}

// Resolve a comment: a bubble with a tick.
void resolve_comment(P p) {
    bubble(p, p.l, p.t, p.px(0.86f), p.py(0.66f), palette::yellow);
    tick(p, p.px(0.8f), p.py(0.8f), 0.16f * p.w);
}

// Track changes: marked text rows with a pencil.
void track_changes(P p) {
    change_rows(p, p.px(0.74f));
    pencil(p, p.px(0.5f), p.b + 0.02f * p.f, p.r + 0.04f * p.f, p.py(0.44f));
}

// Show markup: the marked rows under an eye.
void show_changes(P p) {
    change_rows(p, p.r);
    eye(p, p.px(0.7f), p.py(0.84f), 0.28f * p.w, p.k);
}

// Comments on changes: the marked rows with a bubble.
void change_comment(P p) {
    change_rows(p, p.px(0.74f));
    bubble(p, p.px(0.56f), p.py(0.6f), p.r, p.py(0.88f), palette::yellow, true);
}

// Protect tracking: a page with a padlock.
void protect_changes(P p) {
    changed_text(p);
    padlock(p, p.px(0.76f), p.py(0.66f), 0.2f * p.w);
}

void accept_change(P p) {
    changed_text(p);
    tick(p, p.px(0.78f), p.py(0.8f), 0.18f * p.w);
}
void reject_change(P p) {
    changed_text(p);
    cross(p, p.px(0.8f), p.py(0.82f), 0.15f * p.w);
}
void next_change(P p) {
    changed_text(p);
    p.arrow(p.px(0.1f), p.py(0.86f), p.r, p.py(0.86f), palette::blue, 4.2f * p.s, 1.9f * p.s);
}
void previous_change(P p) {
    changed_text(p);
    p.arrow(p.r, p.py(0.86f), p.px(0.1f), p.py(0.86f), palette::blue, 4.2f * p.s, 1.9f * p.s);
}

// Compare: two pages side by side with the arrows between them.
void compare_documents(P p) {
    text_page(p, p.l, p.t, p.px(0.44f), p.py(0.7f), p.k);
    text_page(p, p.px(0.56f), p.t, p.r, p.py(0.7f), p.k);
    p.arrow(p.px(0.34f), p.py(0.86f), p.l, p.py(0.86f), palette::blue, 2.2f * p.s, 1.4f * p.s);
    p.arrow(p.px(0.66f), p.py(0.86f), p.r, p.py(0.86f), palette::blue, 2.2f * p.s, 1.4f * p.s);
}

// Combine: two pages flowing into one.
void merge_documents(P p) {
    text_page(p, p.l, p.t, p.px(0.36f), p.py(0.44f), p.k);
    text_page(p, p.px(0.64f), p.t, p.r, p.py(0.44f), p.k);
    text_page(p, p.px(0.32f), p.py(0.56f), p.px(0.68f), p.b, p.k);
    p.arrow(p.px(0.2f), p.py(0.5f), p.px(0.3f), p.py(0.7f), palette::blue, 2.0f * p.s, 1.3f * p.s);
    p.arrow(p.px(0.8f), p.py(0.5f), p.px(0.7f), p.py(0.7f), palette::blue, 2.0f * p.s, 1.3f * p.s);
}

// ---- word processing: views, help and sharing -----------------------------------------------

// Read mode: an open book.
void open_book(P p) {
    for (int side = 0; side < 2; ++side) {
        const float l = side == 0 ? p.l : p.cx(), r = side == 0 ? p.cx() : p.r;
        draw::Path leaf;
        leaf.polygon({l, p.py(0.12f), r, side == 0 ? p.py(0.2f) : p.py(0.12f), r, p.py(0.9f), l, side == 0 ? p.py(0.82f) : p.py(0.9f)});
        draw::fill(p.c, leaf, palette::white);
        draw::stroke(p.c, leaf, p.k, 1.3f * p.s);
        rows(p, l + 0.1f * p.w, r - 0.1f * p.w, p.py(0.36f), p.py(0.68f), 3, palette::blue);
    }
}

// Web layout: a browser window with its address bar and a page that runs the full width.
void web_layout(P p) {
    window_frame(p, p.l, p.t, p.r, p.b, p.k);
    draw::fill_circle(p.c, p.px(0.12f), p.py(0.1f), 1.0f * p.s, palette::white);
    draw::fill_round_rect(p.c, p.px(0.26f), p.py(0.05f), p.px(0.9f), p.py(0.15f), 1.0f * p.s, palette::white);
    rows(p, p.px(0.08f), p.px(0.92f), p.py(0.36f), p.py(0.66f), 2, p.k);
    p.row_bar(p.px(0.08f), p.px(0.5f), p.py(0.84f), palette::blue);
}

// Sidebar: a window with the panel at its right.
void sidebar(P p) {
    window_frame(p, p.l, p.t, p.r, p.b, p.k);
    draw::fill_rect(p.c, p.px(0.64f), p.py(0.2f), p.r, p.b, palette::blue);
    rows(p, p.px(0.1f), p.px(0.54f), p.py(0.38f), p.py(0.82f), 3, p.k, true);
    rows(p, p.px(0.72f), p.px(0.92f), p.py(0.38f), p.py(0.62f), 2, palette::white);
}

// One page: a single page in the middle.
void single_page(P p) { text_page(p, p.px(0.16f), p.t, p.px(0.84f), p.b, p.k); }

// Multiple pages: four pages side by side.
void multiple_pages(P p) {
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            const float l = p.px(0.04f + 0.5f * static_cast<float>(col)), t = p.py(0.5f * static_cast<float>(row));
            filled_page(p, l, t, l + 0.42f * p.w, t + 0.46f * p.v, 0.12f * p.w, p.k);
            p.row_bar(l + 0.08f * p.w, l + 0.3f * p.w, t + 0.24f * p.v, palette::blue);
        }
}

// Page width: a page with arrows to both its edges.
void page_width(P p) {
    filled_page(p, p.l, p.t, p.r, p.b, 0, p.k);
    p.arrow(p.cx(), p.cy(), p.px(0.06f), p.cy(), palette::blue, 2.4f * p.s, 1.5f * p.s);
    p.arrow(p.cx(), p.cy(), p.px(0.94f), p.cy(), palette::blue, 2.4f * p.s, 1.5f * p.s);
    p.row_bar(p.px(0.14f), p.px(0.86f), p.py(0.16f), p.k);
    p.row_bar(p.px(0.14f), p.px(0.86f), p.py(0.78f), p.k);
}

// 100%: the figure over a full-size bar.
void zoom_100(P p) {
    label(p, "100%", p.cx(), p.py(0.4f), 0.27f * p.f, p.k, KSTV_TEXT_BOLD);
    p.bar(p.l, p.py(0.8f), p.r, p.py(0.8f) + 2.4f * p.s, palette::blue);
}

// Zoom in and out: the lens with the large sign above it.
void zoom_step(P p, bool in) {
    magnifier(p, p.px(0.34f), p.py(0.6f), 0.26f * p.w, p.k, palette::white);
    const uint32_t color = in ? palette::green : palette::red;
    const float cx = p.px(0.8f), cy = p.py(0.16f), arm = 0.2f * p.w;
    p.line(cx - arm, cy, cx + arm, cy, color, 2.6f * p.s);
    if (in) p.line(cx, cy - arm, cx, cy + arm, color, 2.6f * p.s);
}
void zoom_in(P p) { zoom_step(p, true); }
void zoom_out(P p) { zoom_step(p, false); }

// Full screen: arrows out to the four corners.
void full_screen(P p) {
    p.rect(p.px(0.3f), p.py(0.3f), p.px(0.7f), p.py(0.7f), p.k, 1.3f * p.s);
    const float in = 0.26f, out = 0.0f;
    for (float sx : {0.0f, 1.0f})
        for (float sy : {0.0f, 1.0f}) {
            const float x0 = p.px(sx == 0 ? in : 1 - in), y0 = p.py(sy == 0 ? in : 1 - in);
            p.arrow(x0, y0, p.px(sx == 0 ? out : 1 - out), p.py(sy == 0 ? out : 1 - out), palette::blue, 2.4f * p.s,
                    1.5f * p.s);
        }
}

// Arrange all: windows stacked one under the other.
void stack_windows(P p) {
    window_frame(p, p.l, p.t, p.r, p.py(0.44f), p.k);
    window_frame(p, p.l, p.py(0.56f), p.r, p.b, palette::blue);
}

// Help: a question mark in a blue disc.
void help(P p) {
    draw::fill_circle(p.c, p.cx(), p.cy(), 0.48f * p.w, palette::blue);
    label(p, "?", p.cx(), p.cy(), 0.46f * p.f, palette::white, KSTV_TEXT_BOLD);
}

// Export to PDF: a page with the red PDF band.
void export_pdf(P p) {
    filled_page(p, p.px(0.1f), p.t, p.px(0.9f), p.b, 0.22f * p.w, p.k);
    draw::fill_rect(p.c, p.l, p.py(0.46f), p.r, p.py(0.78f), palette::red);
    label(p, "PDF", p.cx(), p.py(0.62f), 0.17f * p.f, palette::white, KSTV_TEXT_BOLD);
}

// Share a link: three joined nodes.
void share(P p) {
    const float rad = 0.13f * p.w;
    p.line(p.px(0.2f), p.cy(), p.px(0.8f), p.py(0.16f), palette::blue, 1.6f * p.s);
    p.line(p.px(0.2f), p.cy(), p.px(0.8f), p.py(0.84f), palette::blue, 1.6f * p.s);
    node(p, p.px(0.2f), p.cy(), rad);
    node(p, p.px(0.8f), p.py(0.16f), rad);
    node(p, p.px(0.8f), p.py(0.84f), rad);
}

// Signature: a signed line with its cross.
void signature(P p) {
    cross(p, p.px(0.1f), p.py(0.66f), 0.08f * p.w, p.k);
    p.line(p.l, p.py(0.86f), p.r, p.py(0.86f), p.k, 1.2f * p.s);
    draw::Path sign;
    sign.move(p.px(0.24f), p.py(0.7f))
        .cubic(p.px(0.3f), p.py(0.1f), p.px(0.42f), p.py(0.1f), p.px(0.44f), p.py(0.6f))
        .cubic(p.px(0.5f), p.py(0.3f), p.px(0.6f), p.py(0.3f), p.px(0.66f), p.py(0.6f))
        .cubic(p.px(0.72f), p.py(0.4f), p.px(0.84f), p.py(0.4f), p.px(0.94f), p.py(0.5f));
    draw::stroke(p.c, sign, palette::blue, 1.6f * p.s);
}

// Media player: a screen with the play sign and a sound wave.
void media_player(P p) {
    draw::fill_round_rect(p.c, p.l, p.py(0.08f), p.r, p.py(0.74f), 1.6f * p.s, p.k);
    play(p, p.cx(), p.py(0.41f), 0.18f * p.w, palette::white);
    p.bar(p.l, p.py(0.86f), p.px(0.5f), p.py(0.86f) + 1.8f * p.s, palette::blue);
    p.bar(p.px(0.5f), p.py(0.86f), p.r, p.py(0.86f) + 1.8f * p.s, with_alpha(p.k, 0x66));
    draw::fill_circle(p.c, p.px(0.5f), p.py(0.86f) + 0.9f * p.s, 1.8f * p.s, palette::blue);
}

// ---- word processing: drawing ---------------------------------------------------------------

// Line width: strokes of growing weight.
void line_width(P p) {
    const float tops[] = {0.02f, 0.22f, 0.46f, 0.74f}, weights[] = {0.04f, 0.08f, 0.13f, 0.2f};
    for (int k = 0; k < 4; ++k) p.bar(p.l, p.py(tops[k]), p.r, p.py(tops[k] + weights[k]), p.k);
}

// Area style: a shape filled with a hatch.
void hatch_fill(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.r, p.b, palette::pale_blue);
    for (float k = -0.8f; k <= 0.8f; k += 0.27f) {
        const float x0 = p.px(std::max(0.0f, k)), y0 = p.py(std::max(0.0f, -k));
        const float x1 = p.px(std::min(1.0f, 1.0f + k)), y1 = p.py(std::min(1.0f, 1.0f - k));
        p.line(x0, y0, x1, y1, palette::blue, 1.2f * p.s);
    }
    p.box(p.k);
}

// Sort the table: a table with the arrow of its sorted column.
void sort_table(P p) {
    table_grid(p, p.l, p.t, p.px(0.66f), p.b, 2, 4, p.k);
    p.arrow(p.px(0.86f), p.t, p.px(0.86f), p.b, palette::blue, 3.0f * p.s, 1.7f * p.s);
}

// Themes: cards of one design in three colourings.
void theme_gallery(P p) {
    const uint32_t colors[] = {palette::green, palette::orange, palette::blue};
    for (int k = 0; k < 3; ++k) {
        const float l = p.px(0.24f * static_cast<float>(k)), t = p.py(0.24f * static_cast<float>(k));
        draw::fill_rect(p.c, l, t, l + 0.52f * p.w, t + 0.52f * p.v, palette::white);
        draw::fill_rect(p.c, l, t, l + 0.52f * p.w, t + 0.18f * p.v, colors[k]);
        p.rect(l, t, l + 0.52f * p.w, t + 0.52f * p.v, p.k, 1.2f * p.s);
    }
    label(p, "Aa", p.px(0.74f), p.py(0.8f), 0.2f * p.f, p.k, KSTV_TEXT_BOLD);
}

// Apply a style: a style box whose look goes to the rows below.
void apply_style(P p) {
    draw::fill_round_rect(p.c, p.l, p.t, p.px(0.62f), p.py(0.42f), 1.4f * p.s, palette::pale_blue);
    draw::stroke_round_rect(p.c, p.l, p.t, p.px(0.62f), p.py(0.42f), 1.4f * p.s, palette::blue, 1.3f * p.s);
    label(p, "Aa", p.px(0.31f), p.py(0.21f), 0.22f * p.f, palette::blue, KSTV_TEXT_BOLD);
    p.arrow(p.px(0.72f), p.py(0.2f), p.px(0.9f), p.py(0.5f), palette::blue, 2.2f * p.s, 1.4f * p.s);
    rows(p, p.px(0.3f), p.r, p.py(0.66f), p.py(0.96f), 2, palette::blue);
}

// Date and time: the calendar with a clock in front.
void date_time(P p) {
    date_field(p);
    clock(p, p.px(0.8f), p.py(0.8f), 0.26f * p.w);
}

// Flip: a shape and its mirror image under the arrow that turns it over.
void flip_menu(P p) {
    dashed(p, p.cx(), p.py(0.34f), p.cx(), p.b, p.k, 1.2f * p.s, 2.0f * p.s, 1.4f * p.s);
    p.triangle(p.px(0.42f), p.py(0.4f), p.px(0.42f), p.b, p.px(0.06f), p.b, palette::blue);
    draw::Path mirror;
    mirror.polygon({p.px(0.58f), p.py(0.4f), p.px(0.58f), p.b, p.px(0.94f), p.b});
    draw::stroke(p.c, mirror, palette::blue, 1.3f * p.s);
    draw::Path turn;
    turn.arc(p.px(0.14f), p.py(0.02f), p.px(0.86f), p.py(0.5f), 200.0f, 140.0f);
    draw::stroke(p.c, turn, p.k, 1.6f * p.s);
    const float end = 340.0f * kPi / 180, rx = 0.36f * p.w, ry = 0.24f * p.v;
    p.arrowhead(p.cx() + rx * std::cos(end), p.py(0.26f) + ry * std::sin(end), -std::sin(end) * rx, std::cos(end) * ry,
                2.8f * p.s, p.k);
}

// Video: a camera with its lens.
void video_camera(P p) {
    draw::fill_round_rect(p.c, p.l, p.py(0.24f), p.px(0.66f), p.py(0.8f), 1.6f * p.s, p.k);
    p.triangle(p.px(0.7f), p.py(0.52f), p.r, p.py(0.26f), p.r, p.py(0.78f), p.k);
    draw::fill_circle(p.c, p.px(0.2f), p.py(0.38f), 0.07f * p.w, palette::red);
}

// Run a macro: the script rows started by the play sign.
void run_macro(P p) {
    p.triangle(p.l, p.t, p.l, p.py(0.6f), p.px(0.4f), p.py(0.3f), palette::green);
    rows(p, p.px(0.52f), p.r, p.py(0.06f), p.py(0.5f), 3, p.k);
    rows(p, p.l, p.r, p.py(0.76f), p.py(0.96f), 2, p.k, true);
}

// Merge cells: a table whose top row has become one cell.
void merged_row(P p) {
    draw::fill_rect(p.c, p.l, p.t, p.r, p.py(0.34f), with_alpha(palette::blue, 0x88));
    p.rect(p.l, p.t, p.r, p.b, p.k, 1.4f * p.s);
    p.line(p.l, p.py(0.34f), p.r, p.py(0.34f), p.k, 1.1f * p.s);
    p.line(p.l, p.py(0.67f), p.r, p.py(0.67f), p.k, 1.1f * p.s);
    p.line(p.cx(), p.py(0.34f), p.cx(), p.b, p.k, 1.1f * p.s);
    p.arrow(p.cx(), p.py(0.17f), p.px(0.1f), p.py(0.17f), palette::white, 2.0f * p.s, 1.2f * p.s);
    p.arrow(p.cx(), p.py(0.17f), p.px(0.9f), p.py(0.17f), palette::white, 2.0f * p.s, 1.2f * p.s);
}

// Rotate: a picture with the turn all round it.
void rotate_picture(P p) {
    picture(p, p.px(0.26f), p.py(0.3f), p.px(0.74f), p.py(0.7f));
    const float rad = 0.48f * p.w, cx = p.cx(), cy = p.cy();
    draw::Path path;
    path.arc(cx - rad, cy - rad, cx + rad, cy + rad, -60.0f, -250.0f);
    draw::stroke(p.c, path, p.k, 1.6f * p.s);
    const float end = -310.0f * kPi / 180;
    p.arrowhead(cx + rad * std::cos(end), cy + rad * std::sin(end), std::sin(end), -std::cos(end), 2.8f * p.s, p.k);
}

// Show comments: a bubble under an eye.
void watch_comments(P p) {
    bubble(p, p.l, p.t, p.px(0.86f), p.py(0.6f), palette::yellow);
    eye(p, p.px(0.68f), p.py(0.8f), 0.3f * p.w, p.k);
}

// Spelling and grammar: a word with its wavy line and the tick of a checked text.
void spelling_grammar(P p) {
    label(p, "ab", p.px(0.3f), p.py(0.2f), 0.34f * p.f, p.k, KSTV_TEXT_BOLD);
    draw::Path wave;
    const float y = p.py(0.5f), a = 1.4f * p.s, step = 0.1f * p.w;
    wave.move(p.l, y);
    for (int k = 0; k < 6; ++k)
        wave.line(p.l + step * (static_cast<float>(k) + 0.5f), k % 2 == 0 ? y - a : y + a).line(p.l + step * static_cast<float>(k + 1), y);
    draw::stroke(p.c, wave, palette::red, 1.4f * p.s);
    tick(p, p.px(0.72f), p.py(0.72f), 0.24f * p.w);
}

// Sorted by name for the binary search below.
const std::vector<NamedIconArt> kArt = [] {
    std::vector<NamedIconArt> art = {
        {"datadatapilotrun", pivot_table, 0},
        {"datafilterstandardfilter", standard_filter, 0},
        {"datasubtotals", subtotals, 0},
        {"defineprintarea", nullptr, 65},
        {"deleterecord", delete_record, 0},
        {"fontworkgalleryfloater", nullptr, 15},
        {"gridvisible", grid_visible, 0},
        {"group", group, 0},
        {"insertavmedia", media, 0},
        {"insertcolumnbreak", column_break, 0},
        {"insertfixeddatefield", date_field, 0},
        {"insertheader", nullptr, 42},
        {"insertmath", nullptr, 46},
        {"insertobject", insert_object, 0},
        {"normalviewmode", normal_view, 0},
        {"numberformatcurrency", currency, 0},
        {"numberformatdecdecimals", fewer_decimals, 0},
        {"numberformatincdecimals", more_decimals, 0},
        {"numberformatpercent", nullptr, 55},
        {"numberformatthousands", thousands, 0},
        {"pagebreakmode", page_break_view, 0},
        {"printlayout", page_layout_view, 0},
        {"printpreview", print_preview, 0},
        {"redo", nullptr, 34},
        {"removeprecedent", remove_arrows, 0},
        {"showdependents", dependents, 0},
        {"showprecedents", precedents, 0},
        {"splitwindow", split_window, 0},
        {"text", nullptr, 44},
        {"togglemergecells", merge_cells, 0},
        {"undo", nullptr, 33},
        {"ungroup", ungroup, 0},
        {"updatecurindex", refresh, 0},
        {"wraptext", wrap_text, 0},
        {"zoom", zoom, 0},
        // Kestova-Slides.
        {"animationeffects", animation_effects, 0},
        {"autocorrect", auto_correct, 0},
        {"backgroundcolor", nullptr, 28},
        {"borderdialog", nullptr, 29},
        {"bringtofront", bring_to_front, 0},
        {"clicksorder", click_advance, 0},
        {"color", nullptr, 13},
        {"colorsettings", nullptr, 47},
        {"combine", combine_shapes, 0},
        {"compressgraphic", compress_picture, 0},
        {"configuredialog", options, 0},
        {"crop", crop, 0},
        {"customanimation", custom_animation, 0},
        {"deletepage", delete_slide, 0},
        {"designer", designer, 0},
        {"diamode", slide_sorter, 0},
        {"dockinganimation", animation_pane, 0},
        {"duplicateslide", duplicate_slide, 0},
        {"exportto", exit_effect, 0},
        {"fillcolor", fill_color, 0},
        {"formatarea", format_area, 0},
        {"formatgroup", group_objects, 0},
        {"formatline", format_line, 0},
        {"formatungroup", ungroup_objects, 0},
        {"grafmode", picture_color, 0},
        {"handoutmode", handout, 0},
        {"helplinesvisible", guides, 0},
        {"hideslide", hide_slide, 0},
        {"hyphenate", hyphenate, 0},
        {"insertcomment", insert_comment, 0},
        {"insertdraw", nullptr, 39},
        {"inserthyperlink", nullptr, 41},
        {"insertmasterpage", insert_master, 0},
        {"insertslide", insert_placeholder, 0},
        {"insertslidesfromfile", slides_from_file, 0},
        {"inserttable", nullptr, 38},
        {"lineendstyle", line_ends, 0},
        {"macro", macros, 0},
        {"macrodialog", macro_edit, 0},
        {"macroplay", macro_play, 0},
        {"macrorecord", macro_record, 0},
        {"masterlayouts", master_layouts, 0},
        {"masterslide", master_design, 0},
        {"name", rename_slide, 0},
        {"navigator", navigator, 0},
        {"newwindow", new_window, 0},
        {"nextannotation", next_comment, 0},
        {"normalmultipanegui", normal_view_slides, 0},
        {"notesmasterpage", notes_master, 0},
        {"notesmode", notes_page, 0},
        {"objectalignleft", flip_horizontal, 0},
        {"objectaligntop", flip_vertical, 0},
        {"outlineexpand", outline_expand, 0},
        {"outlinemode", outline_view, 0},
        {"presentation", presentation_screen, 0},
        {"presentationcurrentslide", custom_show, 0},
        {"presentationdialog", presentation_dialog, 0},
        {"previousannotation", previous_comment, 0},
        {"rehearsetimings", stopwatch, 0},
        {"resetattributes", reset_slide, 0},
        {"rotateleft90", rotate_left, 0},
        {"ruler", ruler, 0},
        {"sendtoback", send_to_back, 0},
        {"setdefault", set_default, 0},
        {"showcomments", show_comments, 0},
        {"slidemasterpage", slide_master, 0},
        {"slidesetup", slide_setup, 0},
        {"spelldialog", spell_check, 0},
        {"spellonline", spell_online, 0},
        {"tabledesign", table_design, 0},
        {"textdirectionlefttoright", text_direction, 0},
        {"thesaurus", thesaurus, 0},
        {"transformdialog", position_size, 0},
        {"transparency", transparency, 0},
        {"xlinecolor", line_color, 0},
        {"xlinestyle", line_style, 0},
        // Kestova-Writer.
        {"accepttrackedchange", accept_change, 0},
        {"addressbooksource", address_book, 0},
        {"alignleft", nullptr, 23},
        {"alignright", nullptr, 25},
        {"arrowshapes", block_arrow, 0},
        {"attributepagesize", nullptr, 50},
        {"autotextdialog", auto_text, 0},
        {"avmediaplayer", media_player, 0},
        {"bibliographycomponent", books, 0},
        {"browseview", web_layout, 0},
        {"changedatabasefield", greeting, 0},
        {"charfontname", fonts, 0},
        {"choosemacro", choose, 0},
        {"commentchangetracking", change_comment, 0},
        {"comparedocuments", compare_documents, 0},
        {"controlcodes", nullptr, 22},
        {"datafilterautofilter", nullptr, 59},
        {"datasort", sort_table, 0},
        {"datefield", date_time, 0},
        {"decrementindent", nullptr, 19},
        {"deleteannotation", delete_comment, 0},
        {"drawchart", nullptr, 40},
        {"dsbinsertcontent", edit_list, 0},
        {"editannotation", nullptr, 60},
        {"exportdirecttopdf", export_pdf, 0},
        {"fillstyle", hatch_fill, 0},
        {"fliphorizontal", flip_menu, 0},
        {"flowchartshapes", flowchart, 0},
        {"footnotedialog", footnote_options, 0},
        {"formatcelldialog", nullptr, 57},
        {"formatcolumns", nullptr, 51},
        {"formatspace", nbsp, 0},
        {"framelinecolor", border_color, 0},
        {"fullscreen", full_screen, 0},
        {"gallery", theme_gallery, 0},
        {"hangingindent", hanging_indent, 0},
        {"headingrowsrepeat", repeat_heading, 0},
        {"helpindex", help, 0},
        {"hfixedline", horizontal_line, 0},
        {"incrementindent", nullptr, 20},
        {"insertauthoritiesentry", citation, 0},
        {"insertbookmark", bookmark, 0},
        {"insertbreak", breaks, 0},
        {"insertcaptiondialog", caption, 0},
        {"insertcolumnsbefore", columns_before, 0},
        {"insertendnote", endnote, 0},
        {"insertenvelope", addressed_envelope, 0},
        {"insertfieldctrl", field, 0},
        {"insertfooter", footer, 0},
        {"insertfootnote", footnote, 0},
        {"insertframe", text_frame, 0},
        {"insertgraphic", nullptr, 37},
        {"insertindexesentry", add_entry, 0},
        {"insertlinebreak", line_break, 0},
        {"insertmultiindex", contents, 0},
        {"insertpage", blank_page, 0},
        {"insertpagebreak", page_break, 0},
        {"insertpagecountfield", page_count, 0},
        {"insertpagenumberfield", nullptr, 43},
        {"insertreferencefield", cross_reference, 0},
        {"insertrowsbefore", rows_above, 0},
        {"insertsymbol", nullptr, 45},
        {"insertvideo", video_camera, 0},
        {"label", labels, 0},
        {"linenumberingdialog", line_numbers, 0},
        {"linetoolbox", freehand, 0},
        {"linewidth", line_width, 0},
        {"mailmergecreatedocuments", finish_merge, 0},
        {"mailmergeemaildocuments", email_documents, 0},
        {"mailmergeexcludeentry", exclude_recipient, 0},
        {"mailmergeprintdocuments", print_documents, 0},
        {"mailmergesavedocuments", save_documents, 0},
        {"mailmergewizard", start_merge, 0},
        {"managelanguage", globe, 0},
        {"mergecells", merged_row, 0},
        {"mergedocuments", merge_documents, 0},
        {"nexttrackedchange", next_change, 0},
        {"objectbackone", backward_one, 0},
        {"objectforwardone", forward_one, 0},
        {"objectposition", object_position, 0},
        {"openreadonly", open_book, 0},
        {"orientation", nullptr, 49},
        {"outlinefont", text_glow, 0},
        {"pagedialog", page_setup, 0},
        {"pagemargin", nullptr, 48},
        {"paragraphdialog", paragraph_dialog, 0},
        {"paraspacedecrease", para_space_less, 0},
        {"paraspaceincrease", para_space_more, 0},
        {"previoustrackedchange", previous_change, 0},
        {"protecttracechangemode", protect_changes, 0},
        {"recsearch", find_recipient, 0},
        {"rejecttrackedchange", reject_change, 0},
        {"replycomment", reply_comment, 0},
        {"resolvecomment", resolve_comment, 0},
        {"rotateleft", rotate_picture, 0},
        {"rotateright", rotate_right, 0},
        {"runmacro", run_macro, 0},
        {"saveas", save_as, 0},
        {"searchdialog", nullptr, 30},
        {"sendmail", send_mail, 0},
        {"setborderstyle", border_style, 0},
        {"sharedocument", share, 0},
        {"showannotations", watch_comments, 0},
        {"showmultiplepages", multiple_pages, 0},
        {"showsinglepage", single_page, 0},
        {"showtrackedchanges", show_changes, 0},
        {"sidebar", sidebar, 0},
        {"signature", signature, 0},
        {"spacepara15", nullptr, 27},
        {"spelling", spelling_grammar, 0},
        {"splitcell", split_cells, 0},
        {"splittable", split_table, 0},
        {"stackwindow", stack_windows, 0},
        {"styleapply", apply_style, 0},
        {"symbolshapes", smiley, 0},
        {"tabdialog", tab_stops, 0},
        {"texttocolumns", text_table, 0},
        {"timefield", time_field, 0},
        {"titlepagedialog", cover_page, 0},
        {"trackchanges", track_changes, 0},
        {"updateallindexes", update_fields, 0},
        {"viewdatasourcebrowser", recipients, 0},
        {"watermark", nullptr, 52},
        {"wordcountdialog", word_count, 0},
        {"wrapideal", wrap_ideal, 0},
        {"wrapon", wrap_on, 0},
        {"zoom100percent", zoom_100, 0},
        {"zoomin", zoom_in, 0},
        {"zoomout", zoom_out, 0},
        {"zoompagewidth", page_width, 0},
    };
    std::sort(art.begin(), art.end(),
              [](const NamedIconArt& a, const NamedIconArt& b) { return std::string_view(a.name) < b.name; });
    return art;
}();

}  // namespace

const std::vector<NamedIconArt>& named_icon_art() { return kArt; }

const NamedIconArt* find_named_icon_art(std::string_view name) {
    const auto it = std::lower_bound(kArt.begin(), kArt.end(), name,
                                     [](const NamedIconArt& a, std::string_view n) { return std::string_view(a.name) < n; });
    return it != kArt.end() && std::string_view(it->name) == name ? &*it : nullptr;
}

bool draw_named_icon_art(kstv_canvas* c, std::string_view name, float x, float y, float f, uint32_t color,
                         float scale) {
    const NamedIconArt* art = find_named_icon_art(name);
    if (art == nullptr || !(f > 0.0f)) return false;
    if (art->draw == nullptr) {
        draw_vector_icon(c, art->same_as, x, y, f, color, scale);
        return true;
    }
    art->draw(IconPen(c, x, y, f, color, scale));
    return true;
}

std::vector<uint32_t> render_named_icon(std::string_view name) {
    if (find_named_icon_art(name) == nullptr) return {};
    constexpr int32_t side = kNamedIconSide;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    kstv_canvas canvas{cr, 0, -1};
    draw_named_icon_art(&canvas, name, 0, 0, static_cast<float>(side), kNamedIconInk, kNamedIconPenScale);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(side) * side, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (data != nullptr)
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
                const uint32_t a = p >> 24;
                if (a == 0) continue;
                // Cairo keeps premultiplied colour; the file wants it straight.
                auto straight = [a](uint32_t ch) { return std::min<uint32_t>(255, (ch * 255 + a / 2) / a); };
                pixels[static_cast<std::size_t>(y) * side + x] = (a << 24) | (straight((p >> 16) & 0xFF) << 16) |
                                                                 (straight((p >> 8) & 0xFF) << 8) | straight(p & 0xFF);
            }
    cairo_surface_destroy(surface);
    return pixels;
}

}  // namespace kestova::ui::internal
