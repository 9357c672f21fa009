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

// Refresh: two arrows chasing each other round a circle.
void refresh(P p) {
    const float rad = 0.4f * p.w, cx = p.cx(), cy = p.cy();
    for (float start : {-160.0f, 20.0f}) {
        draw::Path path;
        path.arc(cx - rad, cy - rad, cx + rad, cy + rad, start, 125.0f);
        draw::stroke(p.c, path, palette::green, 1.9f * p.s);
        const float end = (start + 125.0f) * kPi / 180;
        p.arrowhead(cx + rad * std::cos(end), cy + rad * std::sin(end), -std::sin(end), std::cos(end), 2.8f * p.s,
                    palette::green);
    }
}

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
