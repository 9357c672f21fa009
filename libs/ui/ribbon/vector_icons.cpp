// The vector drawings of the 65 indexed icons, inside an inset box of the icon square, in the
// icon colour and a small accent palette. Letters use the UI typeface.
#include <cmath>
#include <string_view>

#include "ribbon/draw.hpp"
#include "ribbon/icon_pen.hpp"
#include "ribbon/icons.hpp"

namespace kestova::ui::internal {

namespace {

using Icon = IconPen;

// The mark for a number without a drawing: a single bar from l to r. Its top edge, not its middle,
// lies at half of f, and it is 1.4 s thick.
void fallback(const Icon& i) { i.bar(i.l, i.y + i.f / 2, i.r, i.y + i.f / 2 + 1.4f * i.s, i.k); }

// ---- letters --------------------------------------------------------------------------------

void letters(const Icon& i, int32_t n) {
    // Positions and letter sizes are mostly fractions of f, while bar thicknesses and small gaps
    // are multiples of s. The two need not change together, so a new drawing should keep to the
    // same split.
    const float f = i.f, s = i.s;
    switch (n) {
    case 5: i.glyph("B", i.x, i.y, f, i.k, KSTV_TEXT_BOLD); break;
    case 6: i.glyph("I", i.x, i.y, f, i.k, KSTV_TEXT_ITALIC); break;
    case 7: {
        // The letter is moved up by 0.06 f to make room for the underline drawn below it.
        i.glyph_centred("U", 0.92f, 0, -0.06f * f, i.k);
        const float top = i.y + f - 0.6f * i.h;
        i.bar(i.l, top, i.r, top + 1.7f * s, i.k);
        break;
    }
    case 8: {
        i.glyph_centred("S", 0.92f, 0, 0, i.k);
        const float mid = i.cy() - 0.8f * s;
        // The bar runs from l - s to l + w + s, one s beyond the box on both sides, and is 1.7 s
        // thick around mid. It is drawn after the letter so that it crosses over it.
        i.bar(i.l - s, mid - 0.85f * s, i.l - s + i.w + 2 * s, mid + 0.85f * s, i.k);
        break;
    }
    case 9:
    case 10: {
        // Both numbers share the x and differ only in the sign of dy, which lowers the digit for 9
        // and raises it for 10. With f = 20 the digit has size 10 and starts 9.8 right of x, and
        // 8.6 below y for 9 or 1.4 below y for 10.
        i.glyph_centred("x", 0.74f, -0.13f * f, 0, i.k);
        const float q = 0.5f * f;
        const float dy = n == 9 ? 0.18f * f : -0.18f * f;
        i.glyph("2", i.x + 0.24f * f + (f - q) / 2, i.y + (f - q) / 2 + dy, q, i.k);
        break;
    }
    case 11:
        i.glyph_centred("A", 0.78f, -0.14f * f, 0, i.k);
        i.glyph_centred("a", 0.5f, 0.24f * f, 0.1f * f, i.k);
        break;
    case 12:
        i.glyph_centred("A", 0.72f, -0.1f * f, -0.04f * f, i.k);
        // The two diagonals of one square, from 0.56 f to 0.86 f across and 0.6 f to 0.9 f down,
        // form a cross at the lower right of the letter.
        i.line(i.x + 0.56f * f, i.y + 0.6f * f, i.x + 0.86f * f, i.y + 0.9f * f, i.k);
        i.line(i.x + 0.86f * f, i.y + 0.6f * f, i.x + 0.56f * f, i.y + 0.9f * f, i.k);
        break;
    case 13:
        // The letter sits 0.07 f higher to clear the colour bar, which is 3 s thick and ends 0.5 s
        // above y + f. The bar is a fixed red and does not follow a chosen text colour.
        i.glyph_centred("A", 0.78f, 0, -0.07f * f, i.k, KSTV_TEXT_BOLD);
        i.bar(i.l, i.y + f - 3.5f * s, i.r, i.y + f - 0.5f * s, palette::red);
        break;
    case 14:
        // The highlight goes first so that the letter lies on top of it.
        i.bar(i.l, i.y + 0.46f * f, i.r, i.y + 0.82f * f, palette::highlight);
        i.glyph_centred("a", 0.7f, 0, 0, i.k);
        break;
    case 15:
        i.glyph_centred("A", 0.86f, -0.06f * f, 0, i.k, KSTV_TEXT_BOLD);
        // Two triangles 4 s wide and 3.5 s high, one pointing up and one down, with a gap of 1 s
        // between their bases.
        i.triangle(i.r - 3 * s, i.t + 2 * s, i.r + 1 * s, i.t + 2 * s, i.r - 1 * s, i.t - 1.5f * s, palette::amber);
        i.triangle(i.r - 3 * s, i.t + 3 * s, i.r + 1 * s, i.t + 3 * s, i.r - 1 * s, i.t + 6.5f * s, palette::amber);
        break;
    case 21: {
        const float q = 0.5f * f;
        i.glyph("A", i.x + 0.06f * f, i.y, q, i.k);
        i.glyph("Z", i.x + 0.06f * f, i.y + q, q, i.k);
        const float ax = i.x + 0.72f * f;
        // The shaft ends at b - 3 s while the head starts at b - 3.5 s; the overlap of half an s
        // keeps a gap from showing between them.
        i.bar(ax - 0.7f * s, i.t, ax + 0.7f * s, i.b - 3 * s, i.k);
        i.triangle(ax - 2.6f * s, i.b - 3.5f * s, ax + 2.6f * s, i.b - 3.5f * s, ax, i.b + 0.5f * s, i.k);
        break;
    }
    case 22: i.glyph_centred("\xC2\xB6", 1.0f, 0, 0, i.k, KSTV_TEXT_BOLD); break;
    case 35:
    case 36: {
        // Number 35 has a larger, bold letter and an upward triangle, number 36 a smaller, lowered
        // letter and a downward one. The bar between them is shared: it lies from 3.2 s to 4.4 s
        // below top, and either triangle keeps a distance of 0.8 s from it.
        const bool grow = n == 35;
        i.glyph_centred("A", grow ? 0.92f : 0.66f, -0.12f * f, grow ? 0 : 0.08f * f, i.k, grow ? KSTV_TEXT_BOLD : 0);
        const float ax = i.r + 0.5f * s, top = i.t;
        i.bar(ax - 3 * s, top + 3.2f * s, ax + 0.5f * s, top + 4.4f * s, i.k);
        if (grow) i.triangle(ax - 3 * s, top + 2.4f * s, ax + 0.5f * s, top + 2.4f * s, ax - 1.25f * s, top, i.k);
        else i.triangle(ax - 3 * s, top + 5.2f * s, ax + 0.5f * s, top + 5.2f * s, ax - 1.25f * s, top + 7.6f * s, i.k);
        break;
    }
    case 45: i.glyph_centred("\xCE\xA9", 0.86f, 0, 0, i.k); break;
    case 46: i.fixed_text("fx", i.x, i.y, f, f, i.k, KSTV_TEXT_ITALIC); break;
    case 52:
        i.box(i.k);
        // The letter is drawn at alpha 0x66, 40 percent, so it stays fainter than the frame around
        // it.
        i.glyph_centred("A", 0.6f, 0, 0, with_alpha(i.k, 0x66), KSTV_TEXT_ITALIC);
        break;
    case 55:
        // Synthetic bold: the bold face drawn twice, a fraction of a pixel apart.
        i.glyph_centred("%", 0.95f, 0, 0, palette::orange, KSTV_TEXT_BOLD);
        i.glyph_centred("%", 0.95f, 0.4f * s, 0, palette::orange, KSTV_TEXT_BOLD);
        break;
    // All numbers that family_of assigns to this group have a case above. The default catches one
    // that is added there without a drawing here.
    default: fallback(i); break;
    }
}

// ---- lists and alignment --------------------------------------------------------------------

void line_lists(const Icon& i, int32_t n) {
    const float s = i.s, f = i.f;
    const float rows[3] = {i.y + 0.24f * f, i.y + 0.52f * f, i.y + 0.8f * f};  // row centres, 0.28 f apart
    // Dots are placed by the row's centre but bars by their top edge, so the bar starts 0.7 s
    // higher. Without this the bars would hang below their dots.
    auto row_top = [&](int k) { return rows[k] - 0.7f * s; };
    switch (n) {
    case 16:
        for (int k = 0; k < 3; ++k) {
            // The dot covers l + 0.1 s to l + 3.1 s, which leaves 1.9 s free before the bar begins
            // at l + 5 s.
            draw::fill_circle(i.c, i.l + 1.6f * s, rows[k], 1.5f * s, i.k);
            i.row_bar(i.l + 5 * s, i.r, row_top(k), i.k);
        }
        break;
    case 17:
        for (int k = 0; k < 3; ++k) i.row_bar(i.l + 6 * s, i.r, row_top(k), i.k);
        // Only the first row carries a numeral. Its box is 8 s high and starts 4 s above the row's
        // centre, so it is centred on the row.
        i.fixed_text("1", i.l - 1.5f * s, rows[0] - 4 * s, 7 * s, 8 * s, i.k);
        break;
    case 18: {
        // The middle row starts 4 s further right to show a second level. Each dot is placed
        // relative to its own bar, 2.6 s to the left of the start, and so moves with the indent.
        const float starts[3] = {i.l + 4 * s, i.l + 8 * s, i.l + 4 * s};
        for (int k = 0; k < 3; ++k) {
            draw::fill_circle(i.c, starts[k] - 2.6f * s, rows[k], 1.2f * s, i.k);
            i.row_bar(starts[k], i.r, row_top(k), i.k);
        }
        break;
    }
    case 19:
    case 20: {
        for (int k = 0; k < 3; ++k) i.row_bar(i.l + 5 * s, i.r, row_top(k), i.k);
        // The bars begin at l + 5 s, leaving the arrow the space up to l + 3.5 s. The arrow's tip
        // is at x0 for 19, pointing left, and at x1 for 20, pointing right.
        const float my = rows[1], x0 = i.l, x1 = i.l + 3.5f * s;
        if (n == 19) i.triangle(x1, my - 2.2f * s, x1, my + 2.2f * s, x0, my, i.k);
        else i.triangle(x0, my - 2.2f * s, x0, my + 2.2f * s, x1, my, i.k);
        break;
    }
    case 23:
    case 24:
    case 25:
    case 26: {
        const float tops[4] = {i.t, i.y + 0.4f * f, i.y + 0.58f * f, i.y + 0.76f * f};
        for (int k = 0; k < 4; ++k) {
            float x0 = i.l, x1 = i.r;
            // Only the second and fourth bars are shortened, to 0.6 of the width. With l = 0, w =
            // 10 and r = 10 they run from 0 to 6 for 23, from 2 to 8 for 24 and from 4 to 10 for
            // 25. Number 26 matches none of the tests, so all four bars keep the full width.
            if (k % 2 == 1) {
                if (n == 23) x1 = i.l + 0.6f * i.w;
                if (n == 24) { x0 = i.l + 0.2f * i.w; x1 = i.r - 0.2f * i.w; }
                if (n == 25) x0 = i.l + 0.4f * i.w;
            }
            i.row_bar(x0, x1, tops[k], i.k);
        }
        break;
    }
    case 27:
        // The offsets put the first bar's top at t, centre the second on cy() and let the third,
        // 1.4 s thick, end at b.
        i.row_bar(i.l, i.r, i.t, i.k);
        i.row_bar(i.l, i.r, i.cy() - 0.7f * s, i.k);
        i.row_bar(i.l, i.r, i.b - 1.4f * s, i.k);
        break;
    default: fallback(i); break;
    }
}

// ---- clipboard and editing ------------------------------------------------------------------

void editing(const Icon& i, int32_t n) {
    const float s = i.s;
    switch (n) {
    case 1: {
        // The board begins 2 s below t, and the filled clip reaches from t to t + 3.5 s, so it
        // straddles the board's upper edge. It is 0.4 w wide, half of that on each side of the
        // centre.
        draw::stroke_round_rect(i.c, i.l, i.t + 2 * s, i.r, i.b, 1.5f * s, i.k, i.stroke_width());
        const float half = 0.2f * i.w;
        draw::fill_round_rect(i.c, i.cx() - half, i.t, i.cx() + half, i.t + 3.5f * s, 1 * s, i.k);
        break;
    }
    case 2: {
        // The ring centres are inset by the radius so that the rings touch l, r and b without
        // passing them.
        const float rad = 2 * s, ly = i.b - rad, lx = i.l + rad, rx = i.r - rad;
        draw::stroke_circle(i.c, lx, ly, rad, i.k, i.stroke_width());
        draw::stroke_circle(i.c, rx, ly, rad, i.k, i.stroke_width());
        // Each blade starts above its own ring and ends at the opposite upper side, which makes
        // the two lines cross.
        i.line(lx + 1.2f * s, ly - 1.6f * s, i.r - 0.5f * s, i.t, i.k);
        i.line(rx - 1.2f * s, ly - 1.6f * s, i.l + 0.5f * s, i.t, i.k);
        break;
    }
    case 3:
        // Both sheets measure 0.66 w by 0.82 v; the second is moved by 0.32 w and 0.2 v, and so
        // ends slightly lower, at t + 1.02 v.
        i.rect(i.l, i.t, i.l + 0.66f * i.w, i.t + 0.82f * i.v, i.k);
        i.rect(i.l + 0.32f * i.w, i.t + 0.2f * i.v, i.l + 0.98f * i.w, i.t + 1.02f * i.v, i.k);
        break;
    case 4: {
        draw::fill_round_rect(i.c, i.l, i.t, i.r, i.t + 0.3f * i.v, 1.2f * s, i.k);
        i.triangle(i.l + 0.25f * i.w, i.t + 0.3f * i.v, i.r - 0.25f * i.w, i.t + 0.3f * i.v, i.cx(), i.t + 0.5f * i.v,
                   i.k);
        // The handle starts at 0.45 v, above the tip of the triangle at 0.5 v, so the two parts
        // join without a break.
        i.line(i.cx(), i.t + 0.45f * i.v, i.cx(), i.b, i.k, 2.2f * s);
        break;
    }
    case 30: {
        const float rad = 0.3f * i.w, ccx = i.l + 0.4f * i.w, ccy = i.t + 0.4f * i.v;
        draw::stroke_circle(i.c, ccx, ccy, rad, i.k, i.stroke_width());
        // The handle leaves the lens diagonally. A point 0.72 rad along both axes is about 1.02
        // rad from the centre, so the line starts at the rim and does not enter the lens.
        i.line(ccx + rad * 0.72f, ccy + rad * 0.72f, i.r, i.b, i.k, 2.2f * s);
        break;
    }
    case 33: i.arc_with_arrow(30.0f, 210.0f); break;
    case 34: i.arc_with_arrow(-60.0f, -210.0f); break;
    default: fallback(i); break;
    }
}

// ---- documents and inserts ------------------------------------------------------------------

void documents(const Icon& i, int32_t n) {
    const float s = i.s, f = i.f;
    switch (n) {
    case 28:
        // The 80 is decimal, about 31 percent opacity, unlike the hexadecimal alphas elsewhere in
        // these drawings. The frame follows so that its line stays at full strength.
        draw::fill_rect(i.c, i.l, i.t, i.r, i.b, with_alpha(i.k, 80));
        i.box(i.k);
        break;
    case 31: {
        draw::Path p;
        // The numbers are x and y in turn. The tab occupies the left 0.38 w at 0.1 v, then slopes
        // down to the body's edge at 0.24 v, reached at half the width.
        p.polygon({i.l, i.t + 0.1f * i.v, i.l + 0.38f * i.w, i.t + 0.1f * i.v, i.l + 0.5f * i.w, i.t + 0.24f * i.v,
                   i.r, i.t + 0.24f * i.v, i.r, i.b, i.l, i.b});
        draw::fill(i.c, p, palette::folder);
        break;
    }
    case 32:
        // The order matters: the blue body is laid down first and the two white areas are painted
        // on top of it.
        draw::fill_round_rect(i.c, i.l, i.t, i.r, i.b, 1.6f * s, palette::blue);
        draw::fill_rect(i.c, i.l + 0.22f * i.w, i.t, i.r - 0.22f * i.w, i.t + 0.3f * i.v, palette::white);
        draw::fill_rect(i.c, i.l + 0.16f * i.w, i.t + 0.58f * i.v, i.r - 0.16f * i.w, i.b - 1.2f * s, palette::white);
        break;
    case 37: {
        i.box(i.k);
        draw::fill_circle(i.c, i.l + 0.3f * i.w, i.t + 0.3f * i.v, 2 * s, palette::yellow);
        draw::Path p;
        // The outline rises to a peak at 0.38 w, drops to a valley at 0.6 w and climbs to a lower
        // peak at 0.76 w before closing along b.
        p.polygon({i.l, i.b, i.l + 0.38f * i.w, i.t + 0.45f * i.v, i.l + 0.6f * i.w, i.t + 0.72f * i.v,
                   i.l + 0.76f * i.w, i.t + 0.56f * i.v, i.r, i.b});
        draw::fill(i.c, p, palette::green);
        break;
    }
    case 38:
        i.rect(i.l, i.t, i.r, i.b, palette::blue, 1.6f * s);
        i.line(i.l, i.t + 0.4f * i.v, i.r, i.t + 0.4f * i.v, palette::blue, 1.6f * s);
        i.line(i.l + 0.5f * i.w, i.t, i.l + 0.5f * i.w, i.b, palette::blue, 1.6f * s);
        break;
    case 39:
        draw::stroke_circle(i.c, i.l + 0.3f * i.w, i.t + 0.3f * i.v, 0.3f * i.w, i.k, i.stroke_width());
        i.rect(i.l + 0.42f * i.w, i.t + 0.42f * i.v, i.r, i.b, i.k);
        break;
    case 40: {
        // The space left by three bars of 0.26 w is split over the two gaps, 0.11 w each. The bars
        // then start at 0, 0.37 w and 0.74 w, and the last ends at the full width. They grow
        // upwards from b, to 0.4, 0.7 and 1 of v.
        const float bw = 0.26f * i.w, gap = (i.w - 3 * bw) / 2;
        const uint32_t colours[3] = {palette::blue, palette::green, palette::orange};
        const float heights[3] = {0.4f, 0.7f, 1.0f};
        for (int k = 0; k < 3; ++k) {
            const float x0 = i.l + k * (bw + gap);
            draw::fill_rect(i.c, x0, i.b - heights[k] * i.v, x0 + bw, i.b, colours[k]);
        }
        break;
    }
    case 41: {
        const float rad = 0.22f * i.w, y0 = i.cy();
        const float x0 = i.l + rad, x1 = i.r - rad;
        draw::stroke_circle(i.c, x0, y0, rad, palette::blue, i.stroke_width());
        draw::stroke_circle(i.c, x1, y0, rad, palette::blue, i.stroke_width());
        // The line joins the inner rims, not the centres, so nothing is drawn inside the rings. It
        // covers 0.44 w to 0.56 w.
        i.line(x0 + rad, y0, x1 - rad, y0, palette::blue);
        break;
    }
    case 42:
        draw::fill_rect(i.c, i.l, i.t, i.r, i.t + 0.26f * i.v, with_alpha(i.k, 0xAA));
        i.box(i.k);
        break;
    case 43:
        i.box(i.k);
        i.glyph_centred("1", 0.5f, 0, 0, i.k);
        break;
    case 44:
        i.box(i.k);
        i.glyph_centred("A", 0.56f, 0, 0, i.k);
        break;
    case 47: {
        const float third = i.w / 3;
        draw::fill_rect(i.c, i.l, i.t, i.l + third, i.b, palette::bright_blue);
        draw::fill_rect(i.c, i.l + third, i.t, i.l + 2 * third, i.b, palette::red);
        // The last band ends at r itself, not at a third multiple of the width, so rounding cannot
        // leave it short of the edge.
        draw::fill_rect(i.c, i.l + 2 * third, i.t, i.r, i.b, palette::dark_green);
        break;
    }
    case 48:
        i.box(i.k);
        i.rect(i.l + 0.22f * i.w, i.t + 0.22f * i.v, i.r - 0.22f * i.w, i.b - 0.22f * i.v, i.k, 0.8f * s);
        break;
    case 49: i.rect(i.l + 0.2f * i.w, i.t, i.r - 0.2f * i.w, i.b, i.k); break;
    case 50: {
        // A page with a folded corner, so that it never passes for the text box's framed "A".
        const float fold = 0.3f * i.w;
        // Five lines go round the page from the upper left, cutting the upper right corner with a
        // diagonal. The last two lines add the fold's inner edges.
        i.line(i.l, i.t, i.r - fold, i.t, i.k);
        i.line(i.r - fold, i.t, i.r, i.t + fold, i.k);
        i.line(i.r, i.t + fold, i.r, i.b, i.k);
        i.line(i.r, i.b, i.l, i.b, i.k);
        i.line(i.l, i.b, i.l, i.t, i.k);
        i.line(i.r - fold, i.t, i.r - fold, i.t + fold, i.k);
        i.line(i.r - fold, i.t + fold, i.r, i.t + fold, i.k);
        i.fixed_text("A", i.l, i.t, i.w, i.v, i.k);
        break;
    }
    case 51:
        // Two columns of 0.42 w leave 0.16 w free between them.
        i.rect(i.l, i.t, i.l + 0.42f * i.w, i.b, i.k);
        i.rect(i.r - 0.42f * i.w, i.t, i.r, i.b, i.k);
        break;
    case 53:
        draw::fill_rect(i.c, i.l, i.t, i.r, i.b, palette::light_blue);
        i.box(i.k);
        break;
    default: (void)f; fallback(i); break;
    }
}

// ---- spreadsheet ----------------------------------------------------------------------------

void spreadsheet(const Icon& i, int32_t n) {
    const float s = i.s;
    switch (n) {
    case 56: {
        const float third = i.v / 3;
        draw::fill_rect(i.c, i.l, i.t, i.r, i.t + third, palette::red);
        draw::fill_rect(i.c, i.l, i.t + third, i.r, i.t + 2 * third, palette::amber);
        draw::fill_rect(i.c, i.l, i.t + 2 * third, i.r, i.b, palette::green);
        // The outline comes after the three bands, which would otherwise cover its inner half.
        i.rect(i.l, i.t, i.r, i.b, palette::near_black, 0.9f * s);
        break;
    }
    case 57: {
        draw::fill_rect(i.c, i.l, i.t, i.r - 0.25f * i.w, i.b - 0.25f * i.v, with_alpha(palette::blue, 0x55));
        i.rect(i.l, i.t, i.r - 0.25f * i.w, i.b - 0.25f * i.v, palette::blue, 1.2f * s);
        // The grid fills three quarters of the box in both directions, so its middle lines are at
        // 0.375, half of that.
        const float mx = i.l + 0.375f * i.w, my = i.t + 0.375f * i.v;
        i.line(mx, i.t, mx, i.b - 0.25f * i.v, palette::blue, 0.9f * s);
        i.line(i.l, my, i.r - 0.25f * i.w, my, palette::blue, 0.9f * s);
        // The arm equals the distance of px from r, so the plus sign's right end meets r exactly.
        // Its left end, at 0.64 w, overlaps the corner of the grid, which ends at 0.75 w; being
        // drawn later, it stays on top.
        const float px = i.r - 0.18f * i.w, py = i.b - 0.18f * i.v, arm = 0.18f * i.w;
        i.line(px - arm, py, px + arm, py, palette::green, 2 * s);
        i.line(px, py - arm, px, py + arm, palette::green, 2 * s);
        break;
    }
    case 58: {
        // The side is taken from w for both directions, which keeps the three swatches square.
        const float side = 0.42f * i.w;
        draw::fill_round_rect(i.c, i.l, i.t, i.l + side, i.t + side, 1.5f * s, palette::light_green);
        draw::fill_round_rect(i.c, i.r - side, i.t, i.r, i.t + side, 1.5f * s, palette::amber);
        draw::fill_round_rect(i.c, i.cx() - side / 2, i.b - side, i.cx() + side / 2, i.b, 1.5f * s, palette::red);
        break;
    }
    case 59: {
        draw::Path p;
        // The funnel narrows to a stem between 0.4 w and 0.6 w at half the height. The stem's left
        // side ends 0.15 v higher than its right side, which gives it a slanted end.
        p.polygon({i.l, i.t, i.r, i.t, i.l + 0.6f * i.w, i.t + 0.5f * i.v, i.l + 0.6f * i.w, i.b,
                   i.l + 0.4f * i.w, i.b - 0.15f * i.v, i.l + 0.4f * i.w, i.t + 0.5f * i.v});
        draw::fill(i.c, p, palette::blue);
        break;
    }
    case 60: {
        draw::fill_round_rect(i.c, i.l, i.t, i.r, i.b - 0.25f * i.v, 2 * s, palette::yellow);
        // The tail starts at b - 0.26 v, slightly inside the bubble that ends at b - 0.25 v, so no
        // seam shows.
        i.triangle(i.l + 0.2f * i.w, i.b - 0.26f * i.v, i.l + 0.45f * i.w, i.b - 0.26f * i.v, i.l + 0.18f * i.w, i.b,
                   palette::yellow);
        for (int k = 0; k < 3; ++k) {
            // The three text lines start at 0.16, 0.34 and 0.52 of v; the last is 0.25 w shorter,
            // like the end of a paragraph.
            const float top = i.t + (0.16f + 0.18f * k) * i.v;
            draw::fill_rect(i.c, i.l + 0.16f * i.w, top, i.r - 0.16f * i.w - (k == 2 ? 0.25f * i.w : 0),
                            top + 1.1f * s, palette::white);
        }
        break;
    }
    case 61: {
        draw::fill_round_rect(i.c, i.l + 0.08f * i.w, i.t, i.r - 0.08f * i.w, i.b, 1.8f * s, palette::blue);
        draw::fill_rect(i.c, i.l + 0.2f * i.w, i.t + 0.12f * i.v, i.r - 0.2f * i.w, i.t + 0.34f * i.v, palette::pale_blue);
        const float key = 0.2f * i.w;
        for (int k = 0; k < 4; ++k) {
            // The remainder of k picks the column and its half the row, so k = 2 is the lower left
            // key. Keys cover 0.24 w to 0.44 w in the left column, and the right one mirrors it.
            const float kx = (k % 2 == 0) ? i.l + 0.24f * i.w : i.r - 0.24f * i.w - key;
            const float ky = (k < 2) ? i.t + 0.48f * i.v : i.t + 0.74f * i.v;
            draw::fill_rect(i.c, kx, ky, kx + key, ky + 0.16f * i.v, palette::white);
        }
        break;
    }
    case 62: {
        i.rect(i.l, i.t, i.r - 0.2f * i.w, i.b, i.k);
        const float rad = 0.22f * i.w, ccx = i.r - 0.3f * i.w, ccy = i.b - 0.35f * i.v;
        draw::stroke_circle(i.c, ccx, ccy, rad, palette::blue, i.stroke_width());
        i.line(ccx + 0.7f * rad, ccy + 0.7f * rad, i.r + 0.5f * s, i.b + 0.5f * s, palette::blue, 2 * s);
        break;
    }
    case 63: {
        draw::Path p;
        // Two opposite corners are cut, the upper left and the lower right, each by 0.3 of w and
        // v. The dark hole is painted afterwards, near the upper right.
        p.polygon({i.l, i.t + 0.3f * i.v, i.l + 0.3f * i.w, i.t, i.r, i.t, i.r, i.b - 0.3f * i.v, i.r - 0.3f * i.w, i.b,
                   i.l, i.b});
        draw::fill(i.c, p, palette::orange);
        draw::fill_circle(i.c, i.l + 0.7f * i.w, i.t + 0.3f * i.v, 1.6f * s, palette::near_black);
        break;
    }
    case 64: {
        const float ccx = i.cx(), ccy = i.cy(), rad = 0.5f * i.w;
        for (int k = 0; k < 4; ++k) {
            // The angles are 0, 45, 90 and 135 degrees. Each line is a full diameter, so four of
            // them give eight rays, and a fifth at 180 degrees would only repeat the first.
            const float a = static_cast<float>(k) * 3.14159265f / 4;
            i.line(ccx - rad * std::cos(a), ccy - rad * std::sin(a), ccx + rad * std::cos(a), ccy + rad * std::sin(a),
                   palette::blue, 1.6f * s);
        }
        break;
    }
    case 65: {
        i.box(i.k);
        draw::fill_rect(i.c, i.l + 0.2f * i.w, i.t + 0.2f * i.v, i.r - 0.2f * i.w, i.b - 0.2f * i.v,
                        palette::translucent_green);
        const float m = 0.2f * i.w, arm = 0.18f * i.w;
        const float x0 = i.l + m, x1 = i.r - m, y0 = i.t + m, y1 = i.b - m;
        // Two strokes each mark the upper left and the lower right corner of the selected area.
        // They are drawn after the translucent fill so that it does not tint them.
        i.line(x0, y0, x0 + arm, y0, palette::green, 1.4f * s);
        i.line(x0, y0, x0, y0 + arm, palette::green, 1.4f * s);
        i.line(x1, y1, x1 - arm, y1, palette::green, 1.4f * s);
        i.line(x1, y1, x1, y1 - arm, palette::green, 1.4f * s);
        break;
    }
    default: fallback(i); break;
    }
}

// One value per drawing function, plus plain_box for numbers whose whole drawing is a frame.
enum class Family { letters, lines, editing, documents, spreadsheet, plain_box };

// Assigns a number to the function that has its case. A new drawing needs both: the case alone is
// not reached if the number falls to another family here, and the function's default then draws
// the fallback bar.
Family family_of(int32_t n) {
    switch (n) {
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
    case 21: case 22: case 35: case 36: case 45: case 46: case 52: case 55:
        return Family::letters;
    case 16: case 17: case 18: case 19: case 20: case 23: case 24: case 25: case 26: case 27:
        return Family::lines;
    case 1: case 2: case 3: case 4: case 30: case 33: case 34:
        return Family::editing;
    case 29: case 54:
        return Family::plain_box;
    default:
        // Numbers not listed above are split at 56: 28 goes to documents and 60 to spreadsheet.
        // The split has no bounds of its own and relies on the caller's range check.
        return n >= 56 ? Family::spreadsheet : Family::documents;
    }
}

}  // namespace

void draw_vector_icon(kstv_canvas* c, int32_t n, float x, float y, float f, uint32_t color, float scale) {
    // Written as a negated comparison so that a NaN size is turned away too, along with zero and
    // negative ones; f <= 0 would let NaN through.
    if (!(f > 0.0f)) return;  // squeezed to nothing
    const Icon icon(c, x, y, f, color, scale);
    // Out-of-range numbers are stopped before family_of, which would otherwise put 0 under
    // documents. They still leave a visible mark, not an empty square.
    if (n < 1 || n > kIconCount) {
        fallback(icon);
        return;
    }
    switch (family_of(n)) {
    case Family::letters: letters(icon, n); break;
    case Family::lines: line_lists(icon, n); break;
    case Family::editing: editing(icon, n); break;
    case Family::documents: documents(icon, n); break;
    case Family::spreadsheet: spreadsheet(icon, n); break;
    case Family::plain_box: icon.box(icon.k); break;
    }
}

}  // namespace kestova::ui::internal
