// The miniature page of each template card: bars stand for text, in the template's accent, its
// tints and a fixed set of greys, so the drawings look alike in both languages. The caller draws
// the paper and clips to it.
#include <algorithm>

#include "home_screen.hpp"
#include "views.hpp"

namespace kestova::shell {

namespace {

// Colours are 0xAARRGGBB, all of them opaque.
constexpr uint32_t kInk = 0xff2c2f36, kMid = 0xff9aa0ac, kLine = 0xffc4c8d0, kLight = 0xffdde0e6,
                   kBand = 0xffedeff3, kPanel = 0xffe7e9ef, kFrame = 0xffd9dbe1, kWhite = 0xffffffff,
                   kPaper = 0xfff7f8fa;

// A with each of R, G and B scaled by 0.82 (truncated), alpha kept.
uint32_t darken82(uint32_t a) {
    // Truncation keeps a part within its own eight bits: 0x80 (128) becomes 104.96, stored as 104
    // (0x68), and 255 becomes 209.
    auto part = [&](int shift) { return static_cast<uint32_t>(((a >> shift) & 0xff) * 0.82f) << shift; };
    return (a & 0xff000000u) | part(16) | part(8) | part(0);
}

// The page rectangle, scale and accent that a drawing works from, with the measures derived from
// them. The derived members are initialised in declaration order from the ones above them, so
// moving one ahead of what it reads would use an unset value.
struct Pen {
    kstv_canvas* c;
    float x, y, w, h, s;
    uint32_t a;
    // Side margins are 8.5% of the width. With x = 0 and w = 200: m = 17, l = 17, iw = 166, rr =
    // 183 and cx = 100, so l + iw is again rr.
    float m = 0.085f * w, l = x + m, iw = w - 2 * m, rr = x + w - m, cx = x + 0.5f * w;
    // Two stroke thicknesses that never fall below 1: at s = 0.5 both are 1 instead of 0.9 and
    // 0.55, so the lines do not fade out on small cards.
    float lw = std::max(1.0f, 1.8f * s), lt = std::max(1.0f, 1.1f * s);
    // Slides are 16:9 and take their height from the width: iw = 160 gives sh = 90. Their top u
    // depends on the page height instead.
    float sh = iw * 9 / 16, u = y + 0.07f * h;

    float at(float f) const { return y + f * h; }
    uint32_t t(float f) const { return tint(a, f); }
    void bar(float bx, float by, float bw, float bh, uint32_t colour) const {
        // Empty or negative sizes, as a very small page can give, draw nothing.
        if (bw > 0 && bh > 0) kstv_canvas_fill_rect(c, bx, by, bw, bh, colour);
    }
    void disc(float ex, float ey, float d, uint32_t colour) const {  // top-left and diameter
        kstv_canvas_draw_ellipse(c, ex, ey, d, d, colour, 0, 0, 1);
    }
    void centred_disc(float ccx, float ccy, float d, uint32_t colour) const { disc(ccx - d / 2, ccy - d / 2, d, colour); }
    void outline(float ox, float oy, float ow, float oh, uint32_t colour) const { stroke_rect(c, ox, oy, ow, oh, lt, colour); }
    void triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour) const {
        const float pts[6] = {x0, y0, x1, y1, x2, y2};
        kstv_canvas_draw_polygon(c, pts, 3, 1, colour, 0, 0, 1);
    }
    void slide_frame(float top) const {
        // The fill goes first, or it would cover the inner part of the frame.
        bar(l, top, iw, sh, kWhite);
        outline(l, top, iw, sh, kFrame);
    }
    // Bars standing on `base`: `count` of them separated and edged by `gap` within `width` from `left`.
    void chart(float left, float width, float base, float gap, const float* heights, int count, float unit,
               const uint32_t* colours) const {
        // There is one gap more than there are bars. For width 100, gap 4 and 5 bars, bw = (100 -
        // 24) / 5 = 15.2; the last bar ends at 96, leaving the same gap of 4 at the right. count
        // must not be 0, and both arrays need count entries.
        const float bw = (width - (count + 1) * gap) / count;
        for (int i = 0; i < count; ++i) {
            const float bh = heights[i] * unit;
            // y grows downwards, so a bar starts at its top, base - bh, and reaches down to the
            // base.
            bar(left + gap + i * (bw + gap), base - bh, bw, bh, colours[i]);
        }
    }
};

void blank(const Pen& p) {
    // The arms of the plus sign follow the shorter side, so it fits pages of either orientation:
    // 200 by 280 gives r = 32, arms 64 long.
    const float t = std::max(2.0f, 3 * p.s), r = 0.16f * std::min(p.w, p.h);
    p.bar(p.cx - r, p.y + 0.5f * p.h - t / 2, 2 * r, t, p.t(0.74f));
    p.bar(p.cx - t / 2, p.y + 0.5f * p.h - r, t, 2 * r, p.t(0.74f));
}

void letter(const Pen& p) {
    p.bar(p.x, p.y, p.w, 0.018f * p.h, p.a);
    p.bar(p.l, p.at(0.1f), 0.3f * p.iw, p.lw, kInk);
    p.bar(p.l, p.at(0.155f), 0.22f * p.iw, p.lt, kLine);
    p.bar(p.rr - 0.24f * p.iw, p.at(0.1f), 0.24f * p.iw, p.lt, kMid);
    p.bar(p.l, p.at(0.27f), 0.4f * p.iw, p.lt, kMid);
    p.bar(p.l, p.at(0.32f), 0.3f * p.iw, p.lt, kMid);
    // Seven lines from 0.45 to 0.78 of the height; the short last one makes them read as a
    // paragraph.
    for (int i = 0; i < 7; ++i) p.bar(p.l, p.at(0.45f) + i * 0.055f * p.h, (i == 6 ? 0.52f : 1.0f) * p.iw, p.lt, kLine);
    p.bar(p.l, p.at(0.9f), 0.32f * p.iw, p.lt, kLight);
    p.bar(p.l, p.at(0.945f), 0.22f * p.iw, p.lw, kMid);
}

void report(const Pen& p) {
    p.bar(p.x, p.y, p.w, 0.2f * p.h, p.a);
    p.bar(p.l, p.at(0.06f), 0.62f * p.iw, 0.044f * p.h, kWhite);
    p.bar(p.l, p.at(0.124f), 0.4f * p.iw, 0.026f * p.h, p.t(0.55f));
    p.bar(p.l, p.at(0.28f), p.iw, 0.28f * p.h, p.t(0.86f));
    p.bar(p.l, p.at(0.56f), p.iw, p.lt, kLight);
    const float heights[5] = {0.45f, 0.7f, 0.55f, 0.9f, 0.65f};
    const uint32_t colours[5] = {p.a, p.t(0.74f), p.a, p.t(0.74f), p.a};
    // The bars stand on the lower edge of the tinted panel (0.28 + 0.28 = 0.56). The unit is 84%
    // of the panel height, so the tallest bar, 0.9, fills about 76% of it and stays inside.
    p.chart(p.l, p.iw, p.at(0.56f), 0.04f * p.iw, heights, 5, 0.84f * 0.28f * p.h, colours);
    const float col = 0.46f * p.iw;
    for (int i = 0; i < 5; ++i) {
        const float top = p.at(0.62f) + i * 0.068f * p.h;
        p.bar(p.l, top, (i == 4 ? 0.7f : 1.0f) * col, p.lt, kLine);
        // The second column starts at 0.54 and is 0.46 wide, so its full lines end at the right
        // margin.
        p.bar(p.l + 0.54f * p.iw, top, (i == 4 ? 0.5f : 1.0f) * col, p.lt, kLine);
    }
}

void resume(const Pen& p) {
    const float x = p.x, w = p.w, h = p.h;
    // The sidebar starts at the page edge, not at the margin, so what lies in it is placed by
    // fractions of the full width w.
    p.bar(x, p.y, 0.32f * w, h, p.a);
    p.centred_disc(x + 0.16f * w, p.at(0.14f), 2 * 0.096f * w, p.t(0.55f));
    for (int i = 0; i < 5; ++i) p.bar(x + 0.0512f * w, p.at(0.34f) + i * 0.055f * h, 0.2176f * w, p.lt, p.t(0.5f));
    for (int i = 0; i < 4; ++i) {
        const float top = p.at(0.655f) + i * 0.052f * h;
        p.bar(x + 0.0512f * w, top, p.lw, p.lw, p.t(0.62f));
        p.bar(x + 0.096f * w, top, 0.16f * w, p.lt, p.t(0.5f));
    }
    // The main column begins 6% of iw after the sidebar and takes what is left up to the right
    // margin. With x = 0 and w = 200: mx = 73.96 and mw = 109.04, which ends at 183, the same as
    // rr.
    const float mx = x + 0.32f * w + 0.06f * p.iw, mw = w - (mx - x) - p.m;
    p.bar(mx, p.at(0.08f), 0.8f * mw, 0.045f * h, kInk);
    p.bar(mx, p.at(0.145f), 0.52f * mw, p.lt, kMid);
    for (float section : {0.24f, 0.475f, 0.71f}) {
        const float top = p.at(section);
        p.bar(mx, top, 0.42f * mw, p.lw, kInk);
        p.bar(mx, top + 0.028f * h, 0.32f * mw, p.lt, p.a);
        for (int k = 0; k < 3; ++k) {
            // The third entry lies 0.167 of the height below its heading, and headings are 0.235
            // apart, so the sections do not run into each other.
            const float entry = top + 0.075f * h + k * 0.046f * h;
            p.bar(mx, entry + 0.006f * h, p.lw, p.lw, p.a);
            p.bar(mx + 0.08f * mw, entry, (0.86f - 0.1f * k) * mw, p.lt, kLine);
        }
    }
}

void newsletter(const Pen& p) {
    p.bar(p.x, p.y, p.w, 0.16f * p.h, p.a);
    p.bar(p.cx - 0.3f * p.iw, p.at(0.048f), 0.6f * p.iw, 0.0544f * p.h, kWhite);
    p.bar(p.l, p.at(0.172f), p.iw, p.lt, p.t(0.74f));
    p.bar(p.l, p.at(0.205f), 0.65f * p.iw, 0.24f * p.h, p.t(0.74f));
    // Drawn over the lower 38% of the block above; both end at 0.445 of the height.
    p.bar(p.l, p.at(0.3538f), 0.65f * p.iw, 0.0912f * p.h, p.t(0.55f));
    for (int i = 0; i < 5; ++i) p.bar(p.l, p.at(0.475f) + i * 0.052f * p.h, 0.65f * p.iw, p.lt, kLine);
    // The side column starts level with the picture block and ends at the right margin (0.7 +
    // 0.3). Its twelfth line is cut to 0.165.
    for (int i = 0; i < 12; ++i)
        p.bar(p.l + 0.7f * p.iw, p.at(0.205f) + i * 0.052f * p.h, (i == 11 ? 0.165f : 0.3f) * p.iw, p.lt, kLine);
}

void memo(const Pen& p) {
    p.bar(p.x, p.y, p.w, 0.12f * p.h, p.a);
    // Centred in the band: 0.0384 above, 0.0432 of bar and 0.0384 below make 0.12.
    p.bar(p.l, p.at(0.0384f), 0.3f * p.iw, 0.0432f * p.h, kWhite);
    for (int i = 0; i < 3; ++i) {
        const float top = p.at(0.2f) + i * 0.06f * p.h;
        p.bar(p.l, top, 0.14f * p.iw, p.lw, kInk);
        p.bar(p.l + 0.2f * p.iw, top + p.lt, 0.56f * p.iw, p.lt, kMid);
    }
    p.bar(p.l, p.at(0.4f), p.iw, p.lt, p.a);
    for (int i = 0; i < 8; ++i) p.bar(p.l, p.at(0.46f) + i * 0.058f * p.h, (i == 7 ? 0.45f : 1.0f) * p.iw, p.lt, kLine);
}

void flyer(const Pen& p) {
    p.bar(p.x, p.y, p.w, 0.46f * p.h, p.a);
    p.centred_disc(p.cx, p.at(0.2116f), 0.2392f * p.h, p.t(0.55f));
    // Half the diameter of the disc below it and on the same centre, which leaves a ring. It has
    // to be drawn second.
    p.centred_disc(p.cx, p.at(0.2116f), 0.1196f * p.h, kWhite);
    p.bar(p.l, p.at(0.51f), 0.8f * p.iw, 0.075f * p.h, kInk);
    p.bar(p.l, p.at(0.62f), 0.55f * p.iw, p.lw, p.a);
    for (int i = 0; i < 3; ++i) {
        // Widths of 0.85, 0.71 and 0.57, each centred on the page.
        const float width = (0.85f - 0.14f * i) * p.iw;
        p.bar(p.cx - width / 2, p.at(0.73f) + i * 0.052f * p.h, width, p.lt, kLine);
    }
    p.bar(p.cx - 0.18f * p.iw, p.at(0.9f), 0.36f * p.iw, 0.06f * p.h, p.a);
}

void agenda(const Pen& p) {
    p.bar(p.l, p.at(0.08f), 0.5f * p.iw, 0.045f * p.h, kInk);
    p.bar(p.l, p.at(0.145f), p.iw, p.lt, p.a);
    p.bar(p.rr - 0.22f * p.iw, p.at(0.085f), 0.22f * p.iw, p.lt, kMid);
    const float box = 0.045f * p.h;
    for (int i = 0; i < 7; ++i) {
        const float top = p.at(0.22f) + i * 0.105f * p.h;
        // The box colour alternates by row, while the line length below repeats every three rows
        // (0.8, 0.77, 0.74), so the two patterns do not move in step.
        p.bar(p.l, top, box, box, i % 2 == 0 ? p.a : p.t(0.74f));
        p.bar(p.l + box + 0.05f * p.iw, top + 0.01575f * p.h, (0.8f - 0.03f * (i % 3)) * p.iw, p.lt, kLine);
    }
}

void budget(const Pen& p) {
    p.bar(p.l, p.at(0.07f), 0.4f * p.iw, 0.045f * p.h, kInk);
    // A header and five rows share 46% of the height, in four columns of a quarter each. The table
    // ends at 0.63.
    const float top = p.y + 0.17f * p.h, rh = 0.46f * p.h / 6, cw = 0.25f * p.iw;
    p.bar(p.l, top, p.iw, rh, p.a);
    // Shading comes before the grid, since the row and column lines would otherwise be hidden
    // under it.
    for (int i : {2, 4}) p.bar(p.l, top + i * rh, p.iw, rh, kBand);
    for (int i = 0; i <= 6; ++i) p.bar(p.l, top + i * rh, p.iw, p.lt, kLight);
    for (int i = 0; i <= 4; ++i) p.bar(p.l + i * cw, top, p.lt, 0.46f * p.h, kLight);
    for (int i = 0; i < 4; ++i) p.bar(p.l + i * cw + 0.18f * cw, top + 0.42f * rh, 0.52f * cw, p.lt, kWhite);
    // Row 0 is the header, so the body starts at 1. The fourth column is darker, setting it off
    // from the other three.
    for (int r = 1; r <= 5; ++r)
        for (int col = 0; col < 4; ++col)
            p.bar(p.l + col * cw + 0.18f * cw, top + r * rh + 0.42f * rh, 0.58f * cw, p.lt, col == 3 ? kInk : kLine);
    const float base = p.y + 0.92f * p.h;
    p.bar(p.l, base, p.iw, p.lt, kLight);
    const float heights[6] = {0.4f, 0.62f, 0.5f, 0.85f, 0.7f, 0.95f};
    const uint32_t colours[6] = {p.a, p.t(0.74f), p.a, p.t(0.74f), p.a, p.t(0.74f)};
    // The tallest bar is 0.95 * 0.24 = 0.228 of the height, so it tops out at about 0.692, below
    // the end of the table at 0.63.
    p.chart(p.l, p.iw, base, 0.03f * p.iw, heights, 6, 0.24f * p.h, colours);
}

void calendar(const Pen& p) {
    p.bar(p.l, p.at(0.07f), 0.42f * p.iw, 0.05f * p.h, kInk);
    p.bar(p.rr - 0.16f * p.iw, p.at(0.085f), 0.16f * p.iw, p.lt, p.a);
    // Seven columns, and six rows of which the first is the header.
    const float top = p.y + 0.18f * p.h, e = 0.74f * p.h / 6, d = p.iw / 7;
    p.bar(p.l, top, p.iw, e, p.a);
    for (int i = 0; i <= 6; ++i) p.bar(p.l + i * d + 0.28f * d, top + 0.4f * e, 0.44f * d, p.lt, kWhite);
    for (int i = 0; i <= 6; ++i) p.bar(p.l, top + i * e, p.iw, p.lt, kLight);
    for (int i = 0; i <= 7; ++i) p.bar(p.l + i * d, top, p.lt, 0.74f * p.h, kLight);
    for (int r = 1; r <= 5; ++r)
        for (int c = 0; c <= 6; ++c) p.bar(p.l + c * d + 0.16f * d, top + r * e + 0.2f * e, 0.26f * d, p.lt, kLine);
    // An event bar across columns 1 and 2, counted from 0: it runs from 1.1 to 2.88 in row 2.
    // Starting 0.32 down the cell keeps it below the day mark, which sits at 0.2. The next bar
    // covers columns 3 to 5 of row 4 in the same way.
    p.bar(p.l + 1.1f * d, top + 2.32f * e, 1.78f * d, 0.3f * e, p.a);
    p.bar(p.l + 3.1f * d, top + 4.32f * e, 2.78f * d, 0.3f * e, p.t(0.74f));
}

void invoice(const Pen& p) {
    p.bar(p.rr - 0.38f * p.iw, p.at(0.08f), 0.38f * p.iw, 0.075f * p.h, p.a);
    p.bar(p.l, p.at(0.085f), 0.32f * p.iw, p.lw, kInk);
    p.bar(p.l, p.at(0.14f), 0.22f * p.iw, p.lt, kLine);
    p.bar(p.l, p.at(0.24f), 0.18f * p.iw, p.lt, p.a);
    p.bar(p.l, p.at(0.29f), 0.34f * p.iw, p.lt, kLine);
    // The header and four items end at 0.37 + 5 * 0.068 = 0.71, which leaves a gap above the box
    // that starts at 0.78.
    const float top = p.y + 0.37f * p.h, rh = 0.068f * p.h;
    p.bar(p.l, top, p.iw, rh, p.a);
    for (int i : {2, 4}) p.bar(p.l, top + i * rh, p.iw, rh, kBand);
    for (int i = 0; i <= 5; ++i) p.bar(p.l, top + i * rh, p.iw, p.lt, kLight);
    p.bar(p.l + 0.05f * p.iw, top + 0.42f * rh, 0.4f * p.iw, p.lt, kWhite);
    p.bar(p.l + 0.8f * p.iw, top + 0.42f * rh, 0.14f * p.iw, p.lt, kWhite);
    for (int r = 1; r <= 4; ++r) {
        // The marks use the same 0.42 of the row height as the header's, so they line up within
        // their rows.
        const float mark = top + r * rh + 0.42f * rh;
        p.bar(p.l + 0.05f * p.iw, mark, 0.5f * p.iw, p.lt, kLine);
        p.bar(p.l + 0.8f * p.iw, mark, 0.14f * p.iw, p.lt, kInk);
    }
    const float box = 0.46f * p.iw;
    p.bar(p.rr - box, p.at(0.78f), box, 0.13f * p.h, p.a);
    // Both marks are placed as fractions of the box, so they stay inside it if its width changes:
    // the second ends at 0.6 + 0.3 = 0.9 of it.
    p.bar(p.rr - box + 0.08f * box, p.at(0.832f), 0.34f * box, p.lt, kWhite);
    p.bar(p.rr - box + 0.6f * box, p.at(0.8294f), 0.3f * box, p.lw, kWhite);
}

void todo(const Pen& p) {
    p.bar(p.l, p.at(0.07f), 0.44f * p.iw, 0.05f * p.h, kInk);
    p.bar(p.l, p.at(0.145f), p.iw, p.lt, p.a);
    const float box = 0.05f * p.h;
    for (int i = 0; i < 7; ++i) {
        const float top = p.at(0.2f) + i * 0.105f * p.h;
        const bool ticked = i < 3;
        p.outline(p.l, top, box, box, ticked ? p.a : kLight);
        // The filled square is inset evenly: 0.009 + 0.032 + 0.009 is the box size of 0.05. With h
        // = 200 that is a 6.4 square in a box of 10.
        if (ticked) p.bar(p.l + 0.009f * p.h, top + 0.009f * p.h, 0.032f * p.h, 0.032f * p.h, p.a);
        // Ticked rows get the paler grey, so finished items recede behind open ones. Lengths
        // shrink from 0.78 to 0.51.
        p.bar(p.l + box + 0.05f * p.iw, top + 0.019f * p.h, (0.78f - 0.045f * i) * p.iw, p.lt, ticked ? kLine : kMid);
    }
}

void expenses(const Pen& p) {
    p.bar(p.l, p.at(0.07f), 0.46f * p.iw, 0.05f * p.h, kInk);
    const uint32_t swatches[5] = {p.a, p.t(0.74f), p.t(0.40f), darken82(p.a), p.t(0.86f)};
    for (int i = 0; i < 5; ++i) {
        const float top = p.at(0.2f) + i * 0.09f * p.h;
        p.bar(p.l, top, 0.04f * p.h, 0.04f * p.h, swatches[i]);
        p.bar(p.l + 0.09f * p.iw, top + 0.012f * p.h, 0.3f * p.iw, p.lt, kLine);
        p.bar(p.l + 0.42f * p.iw, top + 0.012f * p.h, 0.1f * p.iw, p.lt, kInk);
    }
    // The left edge of the large disc is 0.39 of iw from the right margin, at 0.61, clear of the
    // list, which ends at 0.52.
    const float r = 0.19f * p.iw, ox = p.rr - 0.2f * p.iw, oy = p.at(0.4f);
    p.centred_disc(ox, oy, 2 * r, p.a);
    p.disc(ox - r, oy - r, r, p.t(0.74f));
    p.disc(ox - r, oy - 0.2f * r, 0.7f * r, p.t(0.40f));
    // The hole is painted in kPaper rather than left clear, and must come after the three discs
    // because it covers the middle of all of them.
    p.centred_disc(ox, oy, 1.04f * r, kPaper);
    p.bar(ox - 0.6f * r, oy + 1.25f * r, 1.2f * r, p.lw, kInk);
}

void dashboard(const Pen& p) {
    for (int k = 0; k < 3; ++k) {
        // Three cards of 0.3 with gaps of 0.05: they start at 0, 0.35 and 0.7, and the last ends
        // at the right margin.
        const float left = p.l + k * 0.35f * p.iw;
        p.bar(left, p.at(0.08f), 0.3f * p.iw, 0.2f * p.h, kPanel);
        p.bar(left, p.at(0.08f), 0.3f * p.iw, p.lw, k == 1 ? p.t(0.74f) : p.a);
        p.bar(left + 0.048f * p.iw, p.at(0.148f), 0.15f * p.iw, p.lt, kLine);
        p.bar(left + 0.048f * p.iw, p.at(0.2f), 0.186f * p.iw, p.lw, kInk);
    }
    const float cw = 0.6f * p.iw, top = p.at(0.34f), ch = 0.34f * p.h;
    p.bar(p.l, top, cw, ch, kPanel);
    // Raised by its own thickness so that it lies within the panel, which ends at 0.68.
    p.bar(p.l, p.at(0.68f) - p.lt, cw, p.lt, kLight);
    float pts[12];
    for (int k = 0; k <= 5; ++k) {
        pts[2 * k] = p.l + (0.04f + 0.92f * k / 5) * cw;
        // Odd points are pushed down by 0.14, which makes the rising line zigzag: the heights are
        // 0.72, 0.76, 0.52, 0.56, 0.32 and 0.36 of the panel, measured from its top.
        pts[2 * k + 1] = top + (0.72f - 0.5f * k / 5 + (k % 2 == 1 ? 0.14f : 0.0f)) * ch;
    }
    kstv_canvas_draw_polygon(p.c, pts, 6, 0, 0, p.a, p.lw, 1);
    // The limit of 0.15 of iw keeps the ring between 0.7 and the right margin, clear of the chart
    // panel, which ends at 0.6. Its centre, 0.51, is the middle of that panel's height.
    const float q = std::min(0.1428f * p.h, 0.15f * p.iw), ox = p.l + 0.85f * p.iw, oy = p.at(0.51f);
    p.centred_disc(ox, oy, 2 * q, p.a);
    p.disc(ox - q, oy - q, 1.1f * q, p.t(0.74f));
    p.centred_disc(ox, oy, q, kPaper);
    p.bar(p.l, p.at(0.74f), p.iw, 0.05f * p.h, p.t(0.86f));
    p.bar(p.l, p.at(0.79f), p.iw, p.lt, kLight);
    p.bar(p.l, p.at(0.84f), p.iw, p.lt, kLight);
}

void pitch_deck(const Pen& p) {
    const float S = p.sh, U = p.u;
    p.slide_frame(U);
    // Covers the left part of the frame just drawn, so it has to follow it.
    p.bar(p.l, U, 0.42f * p.iw, S, p.a);
    p.bar(p.l + 0.07f * p.iw, U + 0.24f * S, 0.28f * p.iw, 0.13f * S, kWhite);
    p.bar(p.l + 0.07f * p.iw, U + 0.44f * S, 0.2f * p.iw, 0.07f * S, p.t(0.5f));
    for (int k = 0; k < 3; ++k) {
        const float top = U + 0.28f * S + k * 0.18f * S + 0.02f * S;
        p.bar(p.l + 0.5f * p.iw, top, p.lw, p.lw, p.a);
        p.bar(p.l + 0.55f * p.iw, top, (0.4f - 0.05f * k) * p.iw, p.lt, kMid);
    }
    // The cards hang from the slide's lower edge, which depends on the page width; their gap and
    // height follow the page height.
    const float top = U + S + 0.05f * p.h, mw = 0.3f * p.iw, mh = 0.16f * p.h;
    for (int k = 0; k < 3; ++k) {
        const float left = p.l + k * 0.35f * p.iw;
        p.bar(left, top, mw, mh, kWhite);
        p.outline(left, top, mw, mh, kFrame);
        p.bar(left, top, 0.102f * p.iw, mh, k == 0 ? p.a : p.t(0.74f));
        p.bar(left + 0.126f * p.iw, top + 0.0544f * p.h, 0.138f * p.iw, p.lt, kLine);
        p.bar(left + 0.126f * p.iw, top + 0.0928f * p.h, 0.102f * p.iw, p.lt, kLine);
    }
}

void title_slide(const Pen& p) {
    // Centres the slide on the page: with w = 200 and h = 280, S is about 93.4 and ts lies about
    // 93.3 below the top.
    const float S = p.sh, ts = p.y + (p.h - S) / 2;
    p.bar(p.l, ts, p.iw, S, p.a);
    p.bar(p.l, ts + 0.36f * S, p.iw, 0.28f * S, darken82(p.a));
    // Lies in the middle of the darker band: 0.44 to 0.56 within 0.36 to 0.64.
    p.bar(p.l + 0.18f * p.iw, ts + 0.44f * S, 0.64f * p.iw, 0.12f * S, kWhite);
    p.bar(p.l + 0.32f * p.iw, ts + 0.7f * S, 0.36f * p.iw, 0.06f * S, p.t(0.6f));
    p.bar(p.l + 0.06f * p.iw, ts + 0.1f * S, 0.14f * p.iw, 0.05f * S, p.t(0.6f));
}

void project_report(const Pen& p) {
    const float S = p.sh, U = p.u;
    p.slide_frame(U);
    p.bar(p.l, U, p.iw, 0.16f * S, p.a);
    p.bar(p.l + 0.05f * p.iw, U + 0.045f * S, 0.46f * p.iw, 0.07f * S, kWhite);
    // base is also the lower edge of the panel, 0.28 + 0.56 = 0.84 of the slide, so the bars stand
    // on it.
    const float left = p.l + 0.06f * p.iw, width = 0.42f * p.iw, base = U + 0.84f * S;
    p.bar(left, U + 0.28f * S, width, 0.56f * S, p.t(0.86f));
    p.bar(left, base, width, p.lt, kLight);
    const float heights[4] = {0.45f, 0.75f, 0.58f, 0.92f};
    const uint32_t colours[4] = {p.a, p.t(0.74f), p.a, p.t(0.74f)};
    p.chart(left, width, base, 0.06f * width, heights, 4, 0.56f * S, colours);
    for (int j = 0; j < 4; ++j) {
        const float top = U + 0.3f * S + j * 0.14f * S + 0.02f * S;
        p.bar(p.l + 0.56f * p.iw, top, p.lw, p.lw, p.a);
        p.bar(p.l + 0.61f * p.iw, top, (0.34f - 0.03f * j) * p.iw, p.lt, kLine);
    }
    const float top = U + S + 0.05f * p.h, mw = 0.3f * p.iw, mh = 0.14f * p.h;
    for (int k = 0; k < 3; ++k) {
        const float card = p.l + k * 0.35f * p.iw;
        p.bar(card, top, mw, mh, kWhite);
        p.outline(card, top, mw, mh, kFrame);
        // Drawn after the outline, so the coloured strip covers the frame along the top of the
        // card.
        p.bar(card, top, mw, 0.042f * p.h, k == 1 ? p.t(0.74f) : p.a);
    }
}

void photo_gallery(const Pen& p) {
    // Two gaps are taken off before dividing by three, so the tiles fill the space exactly. With w
    // = 200: g = 7, cw = 152 / 3 = 50.67, and three tiles and two gaps make 166 again. Downwards
    // they span 0.1 to 0.9 of the page.
    const float g = 0.035f * p.w, cw = (p.iw - 2 * g) / 3, ch = (0.8f * p.h - 2 * g) / 3;
    const uint32_t fills[3] = {p.t(0.74f), p.t(0.86f), p.t(0.40f)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const float left = p.l + c * (cw + g), top = p.at(0.1f) + r * (ch + g);
            p.bar(left, top, cw, ch, fills[c]);
            // A peak at 0.4 of the tile's height on a base at 0.72, all in fractions of the tile,
            // so it stays within it.
            p.triangle(left + 0.2f * cw, top + 0.72f * ch, left + 0.45f * cw, top + 0.4f * ch, left + 0.7f * cw,
                       top + 0.72f * ch, p.t(0.30f));
        }
}

}  // namespace

// Builds the pen for one card and calls the drawing for its kind.
void draw_template_thumbnail(kstv_canvas* c, int32_t kind, float x, float y, float w, float h, uint32_t accent, float s) {
    // The position in this table is the kind number, so reordering it changes which drawing a card
    // gets. A new entry also needs the array size and the range test below raised.
    static void (*const kinds[18])(const Pen&) = {blank,  letter,   report,    resume,   newsletter, memo,
                                                  flyer,  agenda,   budget,    calendar, invoice,    todo,
                                                  expenses, dashboard, pitch_deck, title_slide, project_report,
                                                  photo_gallery};
    // Pen takes the scale before the accent, the reverse of the parameters above.
    const Pen pen{c, x, y, w, h, s, accent};
    // A kind outside 0 to 17 falls back to entry 0, the plus sign, instead of reading past the
    // table.
    kinds[kind >= 0 && kind < 18 ? kind : 0](pen);
}

}  // namespace kestova::shell
