/*
 * Paints the folder sidebar and the card grid onto a canvas, with the text, glyph and scroll
 * helpers they need. A paint call measures its fonts, lays out its ScrollRange for the space left
 * over, draws the rows or cards that fall into view under a clip and records their rectangles.
 * hit, folder_at and item_at read those rectangles, so they answer for the last painted frame.
 * Scrolling between frames changes only the offset; it shows at the next paint, whose layout
 * clamps it to the content again.
 */
#include "views.hpp"

#include <algorithm>
#include <cmath>

#include "documents.hpp"
#include "office_texts.hpp"

namespace kestova::shell {

// Each colour channel moves by `factor` of its distance to 255, so 0 keeps the colour and 1 gives
// white. A channel of 64 at factor 0.5 gives 64 + 191 * 0.5 = 159.5, cut to 159. The factor has to
// stay within 0 to 1, or a result can leave its 8 bits.
uint32_t tint(uint32_t argb, float factor) {
    auto channel = [&](int shift) {
        const float c = static_cast<float>((argb >> shift) & 0xff);
        return static_cast<uint32_t>(c + (255.0f - c) * factor) << shift;
    };
    return (argb & 0xff000000u) | channel(16) | channel(8) | channel(0);
}

void stroke_rect(kstv_canvas* c, float x, float y, float w, float h, float t, uint32_t argb) {
    if (w <= 0 || h <= 0) return;
    kstv_canvas_fill_rect(c, x, y, w, t, argb);
    kstv_canvas_fill_rect(c, x, y + h - t, w, t, argb);
    kstv_canvas_fill_rect(c, x, y, t, h, argb);
    kstv_canvas_fill_rect(c, x + w - t, y, t, h, argb);
}

// The estimates are written first so that the caller still has usable numbers if the canvas call
// leaves them as they are; size 20 starts with 16 and 5.
void font_metrics(kstv_canvas* c, float size, float& ascent, float& descent) {
    ascent = 0.8f * size;
    descent = 0.25f * size;
    kstv_canvas_font_metrics(c, size, &ascent, &descent);
}

std::string ellipsize(kstv_canvas* c, const std::string& text, float max_width, float size) {
    auto width = [&](const std::string& t) { return kstv_canvas_measure_text(c, t.c_str(), -1, size); };
    if (text.empty() || width(text) <= max_width) return text;
    std::string t = text;
    for (;;) {
        // Ends the loop: once one byte or none is left, it goes out with its dots even when they
        // are wider than max_width, as at a width of 0.
        if (t.size() < 2) return t + "...";
        if (width(t + "...") <= max_width) return t + "...";
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so that the cut falls at the start
        // of a character: for the bytes 6E C3 A9 it moves from index 2 to 1 and leaves just 6E.
        std::size_t cut = t.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        t.resize(cut);
    }
}

// Fills a line greedily, word by word, and starts the next one when the joined text gets too wide.
// With room for five equally wide characters, "aa bb cc" becomes "aa bb" and "cc".
std::vector<std::string> wrap_lines(kstv_canvas* c, const std::string& text, float max_width, float size) {
    std::vector<std::string> lines;
    auto width = [&](const std::string& t) { return kstv_canvas_measure_text(c, t.c_str(), -1, size); };
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            std::size_t space = paragraph.find(' ', at);
            if (space == std::string::npos) space = paragraph.size();
            const std::string word = paragraph.substr(at, space - at);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (!line.empty() && width(joined) > max_width) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
            at = space + 1;
        }
        // Reached for every paragraph, an empty one too, so "a\n\nb" gives three lines and an
        // empty text gives one empty line.
        lines.push_back(width(line) > max_width ? ellipsize(c, line, max_width, size) : line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The tab is drawn first and the body over its lower part: at p = 20 the tab runs from 0.44 to
// 4.84 and the body from 3.17 down to 20. The last fill is a light edge along the body's top.
void draw_folder_glyph(kstv_canvas* c, float x, float y, float p, float s) {
    const float q = 0.22f * p;
    kstv_canvas_fill_rect(c, x, y + 0.1f * q, 0.42f * p, q, 0xffe6cb96);
    kstv_canvas_fill_rect(c, x, y + 0.72f * q, p, p - 0.72f * q, 0xffd9b775);
    kstv_canvas_fill_rect(c, x, y + 0.72f * q, p, std::max(s, 1.0f), 0xffe6cb96);
}

// Three strokes on one diagonal: in each point the x and y fractions of p add up to 1, so the
// parts stay in line at any size.
void draw_pencil_glyph(kstv_canvas* c, float x, float y, float p, uint32_t colour, float s) {
    const float u = std::max(1.4f * s, 1.0f);
    kstv_canvas_draw_line(c, x + 0.18f * p, y + 0.82f * p, x + 0.74f * p, y + 0.26f * p, colour, u, 1);
    kstv_canvas_draw_line(c, x + 0.74f * p, y + 0.26f * p, x + 0.86f * p, y + 0.14f * p, colour, 1.6f * u, 1);
    kstv_canvas_draw_line(c, x + 0.18f * p, y + 0.82f * p, x + 0.1f * p, y + 0.9f * p, colour, 1.4f * u, 1);
}

namespace {

// `body` is the width of the lock's box as a share of k, left_at and right_at place the shackle's
// legs as shares of that width, and `top` is the height of its bar as a share of k. With k = 100
// and body = 0.72 the box is 72 wide, starts at x + 14 and y + 48 and ends at y + 100.
void lock_shape(kstv_canvas* c, float x, float y, float k, uint32_t colour, float body, float left_at, float right_at,
                float top, float v) {
    const float bw = body * k;
    const float bl = x + (k - bw) / 2, bt = y + k - 0.52f * k;
    kstv_canvas_fill_rect(c, bl, bt, bw, 0.52f * k, colour);
    const float st = y + top * k + v;
    kstv_canvas_draw_line(c, bl + left_at * bw, bt, bl + left_at * bw, st, colour, v, 1);
    kstv_canvas_draw_line(c, bl + right_at * bw, bt, bl + right_at * bw, st, colour, v, 1);
    kstv_canvas_draw_line(c, bl + left_at * bw, st, bl + right_at * bw, st, colour, v, 1);
}

void draw_card_padlock(kstv_canvas* c, float x, float y, float b, uint32_t colour, float s) {
    lock_shape(c, x, y, b, colour, 0.72f, 0.2f, 0.8f, 0.05f, std::max(1.6f * s, 1.0f));
}

}  // namespace

void draw_lock_glyph(kstv_canvas* c, float x, float y, float k, uint32_t colour, float s) {
    lock_shape(c, x, y, k, colour, 0.74f, 0.18f, 0.82f, 0.06f, std::max(1.2f * s, 1.0f));
}

void draw_page_glyph(kstv_canvas* c, uint32_t k, float x, float y, float w, float h, float s) {
    kstv_canvas_fill_rect(c, x, y, w, 0.16f * h, k);
    const float m = 0.12f * w, inner = w - 2 * m, u = std::max(1.4f * s, 1.0f);
    kstv_canvas_fill_rect(c, x + m, y + 0.3f * h, 0.62f * inner, 1.6f * u, tint(k, 0.3f));
    const float widths[3] = {1.0f, 0.92f, 0.58f};
    for (int j = 0; j < 3; ++j)
        kstv_canvas_fill_rect(c, x + m, y + 0.46f * h + j * 0.135f * h, inner * widths[j], u, 0xffc4c8d0);
}

// Uses the proportions of draw_lock_glyph, so that the two look alike in neighbouring rows; a
// change to one belongs in the other.
void draw_partial_lock_glyph(kstv_canvas* c, float x, float y, float k, float s) {
    const float bw = 0.74f * k, bl = x + (k - bw) / 2, bt = y + k - 0.52f * k, v = std::max(1.2f * s, 1.0f);
    kstv_canvas_fill_rect(c, bl, bt, bw / 2, 0.52f * k, 0xffe0b341);
    kstv_canvas_fill_rect(c, bl + bw / 2, bt, bw / 2, 0.52f * k, 0xff8a8a92);
    // The shackle stands open: its right leg stops short of the body.
    const float st = y + 0.06f * k + v, left = bl + 0.18f * bw, right = bl + 0.82f * bw;
    kstv_canvas_draw_line(c, left, bt, left, st, 0xffe0b341, v, 1);
    kstv_canvas_draw_line(c, left, st, right, st, 0xffe0b341, v, 1);
    kstv_canvas_draw_line(c, right, st, right, st + 0.18f * k, 0xffe0b341, v, 1);
}

// ---- Scrolling ---------------------------------------------------------------------------------

void ScrollRange::layout(float content_height, float view_height, float wheel_step) {
    content = std::max(content_height, 0.0f);
    view = std::max(view_height, 0.0f);
    step = wheel_step;
    max_offset = std::max(0.0f, content - view);
    // The offset outlives the frame, so it is pulled back here when the content shrinks or the
    // view grows: 500 with a new max_offset of 300 becomes 300.
    offset = std::clamp(offset, 0.0f, max_offset);
}

// max_offset comes from the last layout; before the first one it is 0, so any request ends at 0.
void ScrollRange::scroll_to(float to) { offset = std::clamp(to, 0.0f, max_offset); }

// True for the four keys even when the offset is already at its end. A page is the view less one
// step, but at least one step: a view of 500 with a step of 44 moves by 456.
bool ScrollRange::key(int32_t virtual_key) {
    switch (virtual_key) {
        case 0x21: page(-1); return true;  // PageUp
        case 0x22: page(1); return true;   // PageDown
        case 0x23: scroll_to(max_offset); return true;  // End
        case 0x24: scroll_to(0); return true;           // Home
        default: return false;
    }
}

// The inverse of the placement in paint, using the rectangles it left. With a track of 200, a
// thumb of 40 and a max_offset of 800, a thumb top 80 below the track's top gives 80 / 160 * 800 =
// 400. After a paint with nothing to scroll both rectangles are empty, room is 0 and the division
// is not reached.
void ScrollRange::drag_thumb_to(float thumb_top) {
    const float room = (track.bottom - track.top) - (thumb.bottom - thumb.top);
    if (room <= 0) return;
    scroll_to((thumb_top - track.top) / room * max_offset);
}

void ScrollRange::paint(kstv_canvas* c, float x, float top, float w, float s) {
    track = thumb = {};
    // Past this line content is larger than view and both are above 0, so neither division below
    // meets a zero.
    if (max_offset <= 0 || view <= 0) return;
    const float bw = bar_width(s), left = x + w - bw;
    track = {left, top, left + bw, top + view};
    kstv_canvas_fill_rect(c, left + 2 * s, top, bw - 4 * s, view, 0xff2a2a2e);
    // The thumb takes the share of the track that the view takes of the content, but at least 24 *
    // s so that it can still be grabbed: a view of 200 on a content of 1000 gives 40.
    const float length = std::max(24 * s, view * view / content);
    const float thumb_top = top + (view - length) * (offset / max_offset);
    thumb = {left, thumb_top, left + bw, thumb_top + length};
    kstv_canvas_fill_rect(c, left + 2 * s, thumb_top, bw - 4 * s, length, 0xff5a5a64);
}

namespace {

// Rectangles that do not overlap give the all-zero one, which contains no point because its right
// edge is not above its left.
HitRect clipped(const HitRect& r, const HitRect& to) {
    HitRect out{std::max(r.left, to.left), std::max(r.top, to.top), std::min(r.right, to.right),
                std::min(r.bottom, to.bottom)};
    if (out.right <= out.left || out.bottom <= out.top) return {};
    return out;
}

}  // namespace

void SidebarView::paint(kstv_canvas* c, float x, float y, float w, float h, const SidebarItem* items, int32_t count,
                        int32_t selected, bool spanish, float s, float mx, float my) {
    rows.clear();
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff252528);
    const float p = 10 * s;
    const float L = x + p, T = y + p, W = w - 2 * p;
    float R = L + W;

    new_document_rect = {L, T, R, T + 44 * s};
    kstv_canvas_fill_rect(c, L, T, W, 44 * s, new_document_rect.contains(mx, my) ? 0xff3a3a40 : 0xff2d2d30);
    const float il = L + 12 * s, it = T + 13 * s, t = std::max(2.4f * s, 2.0f);
    kstv_canvas_fill_rect(c, il, it + (18 * s - t) / 2, 18 * s, t, 0xffe8e8f0);
    kstv_canvas_fill_rect(c, il + (18 * s - t) / 2, it, t, 18 * s, 0xffe8e8f0);
    float a = 0, d = 0;
    const float f13 = points(13, s);
    font_metrics(c, f13, a, d);
    // The baseline centres ascent plus descent in the box: with a height of 44, an ascent of 16
    // and a descent of 4 it lands at 28, leaving 12 above and below the text. The row names and
    // the new-folder label use the same sum.
    kstv_canvas_draw_text(c, ui_text_c(spanish, "new_document"), -1, il + 30 * s,
                          T + (a + 44 * s) / 2 - d / 2, f13, 0xffffffff);

    const float f105 = points(10.5f, s);
    font_metrics(c, f105, a, d);
    kstv_canvas_draw_text(c, ui_text_c(spanish, "folders_heading"), -1, L, T + 44 * s + 16 * s + a, f105, 0xffb0b0b8);
    const float y0 = T + 44 * s + 16 * s + a + d + 8 * s;

    const float nt = y + h - p - 36 * s;
    const float f12 = points(12, s);
    font_metrics(c, f12, a, d);
    // The rows scroll between the heading and the new-folder entry.
    const int32_t n = items != nullptr ? std::max(count, 0) : 0;
    rows_rect = {L, y0, x + w, std::max(y0, nt - 8 * s)};
    // Rows are 40 * s high on a pitch of 44 * s and the gap after the last is taken off, so ten
    // rows at s = 1 need 436. One wheel notch moves one row.
    scroll.layout(n > 0 ? static_cast<float>(n) * 44 * s - 4 * s : 0, rows_rect.bottom - rows_rect.top, 44 * s);
    // The rows give up width only when a bar will be drawn; R is set back to the full width for
    // the button below them.
    if (scroll.max_offset > 0) R = x + w - ScrollRange::bar_width(s) - 2 * s;
    const float width = R - L;
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, x, rows_rect.top, w, rows_rect.bottom - rows_rect.top);
    // Starts at the first row the offset can show: 100 at s = 1 gives row 2, which begins 12 above
    // the top edge. An offset of 86 gives row 1, of which only the gap beneath is in view; its
    // clipped rectangle is empty and the loop passes over it.
    const int32_t first = static_cast<int32_t>(scroll.offset / (44 * s));
    for (int32_t i = std::max(first, 0); i < n; ++i) {
        const float rt = y0 + static_cast<float>(i) * 44 * s - scroll.offset;
        if (rt >= rows_rect.bottom) break;
        SidebarRow row;
        row.rect = clipped({L, rt, R, rt + 40 * s}, rows_rect);
        if (row.rect.bottom <= row.rect.top) continue;
        row.folder_index = i;
        const bool hovered = row.rect.contains(mx, my), is_selected = i == selected;
        if (hovered || is_selected) {
            kstv_canvas_fill_rect(c, L, rt, width, 40 * s, 0xff3a3a40);
            if (is_selected) kstv_canvas_fill_rect(c, L, rt, 3 * s, 40 * s, 0xff4a6fb0);
        }
        draw_folder_glyph(c, L + 12 * s, rt + 10 * s, 20 * s, s);
        float rl = R - 8 * s;
        if (hovered || is_selected) {
            const float pl = rl - 18 * s, pt = rt + 11 * s;
            row.rename_rect = clipped({pl, pt, pl + 18 * s, pt + 18 * s}, rows_rect);
            draw_pencil_glyph(c, pl, pt, 18 * s, hovered ? 0xffe8e8f0 : 0xffb0b0b8, s);
            rl = pl - 6 * s;
        }
        row.actions_visible = hovered || is_selected;
        float tx = L + 44 * s;
        // `partial` is asked first, so it decides the glyph whatever the other flags say. Of the
        // rest, an encrypted folder gets the gold lock and one that is only permanent the grey
        // lock.
        if (items[i].partial) {
            draw_partial_lock_glyph(c, tx, rt + (40 * s - 11 * s) / 2, 11 * s, s);
            tx += 11 * s + 6 * s;
        } else if (items[i].encrypted || items[i].permanent) {
            draw_lock_glyph(c, tx, rt + (40 * s - 11 * s) / 2, 11 * s, items[i].encrypted ? 0xffe0b341 : 0xff8a8a92, s);
            tx += 11 * s + 6 * s;
        }
        const std::string name = ellipsize(c, items[i].name ? items[i].name : "", std::max(0.0f, rl - tx), f12);
        kstv_canvas_draw_text(c, name.c_str(), -1, tx, rt + (a + 40 * s) / 2 - d / 2, f12, 0xffffffff);
        rows.push_back(row);
    }
    kstv_canvas_restore(c);
    scroll.paint(c, x, rows_rect.top, w, s);

    R = L + W;
    new_folder_rect = {L, nt, R, nt + 36 * s};
    kstv_canvas_fill_rect(c, L, nt, W, 36 * s, new_folder_rect.contains(mx, my) ? 0xff4a6fb0 : 0xff3a3a42);
    const char* label = ui_text_c(spanish, "new_folder_button");
    const float lw = kstv_canvas_measure_text(c, label, -1, f12);
    kstv_canvas_draw_text(c, label, -1, L + (W - lw) / 2, nt + (a + 36 * s) / 2 - d / 2, f12, 0xffe8e8f0);
}

// The pencil lies inside its row's rectangle, so the pencils are asked first; the other way round,
// a click on one would open the folder. A point on nothing gives kind none and folder -1.
SidebarAction SidebarView::hit(float x, float y) const {
    for (const auto& row : rows)
        if (row.actions_visible && row.rename_rect.contains(x, y)) return {SidebarAction::rename_folder, row.folder_index};
    for (const auto& row : rows)
        if (row.rect.contains(x, y)) return {SidebarAction::open_folder, row.folder_index};
    if (new_document_rect.contains(x, y)) return {SidebarAction::new_document, -1};
    if (new_folder_rect.contains(x, y)) return {SidebarAction::new_folder, -1};
    return {};
}

int32_t SidebarView::folder_at(float x, float y) const {
    for (const auto& row : rows)
        if (row.rect.contains(x, y)) return row.folder_index;
    return -1;
}

// n cards with n - 1 gaps need n * (150 + 18) - 18 at s = 1, so adding one gap to the width leaves
// a plain division: 800 gives 818 / 168, cut to 4. The lower limit of 1 keeps paint from dividing
// by 0 in a narrow window.
int FolderView::columns_for(float w, float s) {
    const float g = 18 * s;
    return std::max(1, static_cast<int>((w + g) / (150 * s + g)));
}

namespace {

void paint_empty_state(kstv_canvas* c, float x, float y, float w, float h, const char* line1, const char* line2,
                       float s) {
    const float e = std::min(0.3f * w, 96 * s);
    const float el = x + (w - e) / 2, et = y + 0.3f * h, eh = 1.22f * e, f = 0.32f * e;
    // Without a path the page shape is left out, and the lines and texts are still drawn.
    if (kstv_path* path = kstv_path_create()) {
        kstv_path_move_to(path, el, et);
        kstv_path_line_to(path, el + e - f, et);
        kstv_path_line_to(path, el + e, et + f);
        kstv_path_line_to(path, el + e, et + eh);
        kstv_path_line_to(path, el, et + eh);
        kstv_path_close(path);
        kstv_canvas_fill_path(c, path, 0xff3a3a42, 1);
        kstv_path_destroy(path);
    }
    for (int j = 0; j < 3; ++j)
        kstv_canvas_fill_rect(c, el + 0.16f * e, et + eh * (0.42f + 0.16f * j), e * (j < 2 ? 0.66f : 0.4f),
                              std::max(2 * s, 1.0f), 0xff1e1e20);
    float a1 = 0, d1 = 0, a2 = 0, d2 = 0;
    const float f14 = points(14, s), f115 = points(11.5f, s);
    font_metrics(c, f14, a1, d1);
    font_metrics(c, f115, a2, d2);
    const float b1 = et + eh + a1 + 18 * s;
    kstv_canvas_draw_text(c, line1, -1, x + (w - kstv_canvas_measure_text(c, line1, -1, f14)) / 2, b1, f14, 0xffb0b0b8);
    kstv_canvas_draw_text(c, line2, -1, x + (w - kstv_canvas_measure_text(c, line2, -1, f115)) / 2,
                          b1 + d1 + a2 + 8 * s, f115, 0xffb0b0b8);
}

// Sizes shared by the cards of one frame, worked out once in FolderView::paint: cw and ch for the
// card, q for the margin at each side of the paper, tw and th for the paper, an and dn for the
// name's ascent and descent, al and dl for the label's, f125 and f11 for the two font sizes.
struct CardGeometry {
    float cw = 0, q = 0, tw = 0, th = 0, ch = 0;
    float an = 0, dn = 0, al = 0, dl = 0;
    float f125 = 0, f11 = 0;
};

void paint_card(kstv_canvas* c, const FolderViewItem& item, float cx, float cy, bool hovered, const CardGeometry& g,
                float s) {
    const uint32_t k = kind_colour(item.kind);
    if (hovered) kstv_canvas_fill_rect(c, cx - 6 * s, cy - 6 * s, g.cw + 12 * s, g.ch + 12 * s, 0xff3a3a40);
    const float tx = cx + g.q;
    if (item.folder) {
        // A folder card: the folder glyph on the card's own ground.
        kstv_canvas_fill_rect(c, tx, cy, g.tw, g.th, 0xff2a2a30);
        const float size = 0.62f * g.tw;
        draw_folder_glyph(c, tx + (g.tw - size) / 2, cy + (g.th - size) / 2, size, s);
        if (hovered) stroke_rect(c, tx - s, cy - s, g.tw + 2 * s, g.th + 2 * s, 2 * s, 0xff4a6fb0);
    } else {
        kstv_canvas_fill_rect(c, tx + 4 * s, cy + 4 * s, g.tw, g.th, 0xff191919);
        kstv_canvas_fill_rect(c, tx + 2 * s, cy + 2 * s, g.tw, g.th, 0xff121214);
        kstv_canvas_fill_rect(c, tx, cy, g.tw, g.th, 0xfff4f4f6);
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, tx, cy, g.tw, g.th);
        draw_page_glyph(c, k, tx, cy, g.tw, g.th, s);
        kstv_canvas_restore(c);
        if (hovered) stroke_rect(c, tx - s, cy - s, g.tw + 2 * s, g.th + 2 * s, 2 * s, 0xff4a6fb0);
        else stroke_rect(c, tx, cy, g.tw, g.th, s, 0xffd9dbe1);
    }
    if (item.encrypted || item.partial) {
        const float b = 15 * s, bx = tx + g.tw - b - 6 * s, by = cy + 6 * s;
        kstv_canvas_fill_rect(c, bx - 3 * s, by - 3 * s, b + 6 * s, b + 6 * s, 0xff2a2a30);
        if (item.partial) draw_partial_lock_glyph(c, bx, by, b, s);
        else draw_card_padlock(c, bx, by, b, 0xffe0b341, s);
    }
    const std::string name = ellipsize(c, item.name ? item.name : "", g.cw - 8 * s, g.f125);
    kstv_canvas_draw_text(c, name.c_str(), -1, cx + 4 * s, cy + g.th + 8 * s + g.an, g.f125, 0xffffffff);
    if (item.label != nullptr && *item.label != 0) {
        const std::string label = ellipsize(c, item.label, g.cw - 8 * s, g.f11);
        kstv_canvas_draw_text(c, label.c_str(), -1, cx + 4 * s, cy + g.th + 8 * s + g.an + g.dn + 4 * s + g.al, g.f11,
                              0xffb0b0b8);
    }
}

}  // namespace

void FolderView::paint(kstv_canvas* c, float x, float y, float w, float h, const char* title,
                       const FolderViewItem* items, int32_t count, int32_t hovered, bool spanish, float s) {
    item_rects.clear();
    first_item = 0;
    grid_rect = {};
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff1e1e20);
    float at = 0, dt = 0;
    const float f18 = points(18, s);
    font_metrics(c, f18, at, dt);
    if (title != nullptr && *title != 0) {
        const std::string t = ellipsize(c, title, std::max(w, 0.0f), f18);
        kstv_canvas_draw_text(c, t.c_str(), -1, x, y + at, f18, 0xffffffff);
    }
    const float y1 = y + at + dt;
    float ac = 0, dc = 0;
    const float f12 = points(12, s);
    font_metrics(c, f12, ac, dc);
    const int32_t n_items = items == nullptr ? 0 : std::max(count, 0);
    // The way up is no item of the folder.
    int32_t shown = n_items;
    for (int32_t i = 0; i < n_items; ++i)
        if (items[i].up) --shown;
    const std::string count_line =
        fill_ui_text(ui_text(spanish, shown == 1 ? "items_one" : "items_many"), {{"count", std::to_string(shown)}});
    // A folder that could not be read has no count to show.
    if (shown > 0 || empty_title.empty())
        kstv_canvas_draw_text(c, count_line.c_str(), -1, x, y1 + ac + 4 * s, f12, 0xffb0b0b8);

    const float g = 18 * s;
    const float gt = y1 + ac + dc + 4 * s + g;
    if (shown == 0) {
        scroll.layout(0, 0, 0);
        const char* line1 = !empty_title.empty() ? empty_title.c_str() : empty_folder_title.c_str();
        const char* line2 = !empty_title.empty() ? empty_detail.c_str() : empty_folder_detail.c_str();
        paint_empty_state(c, x, y, w, h, line1, line2, s);
        // A folder that holds only the way up shows the message and still goes on to paint that
        // card; with no items at all there is nothing to lay out, and the row count below can rely
        // on at least one.
        if (n_items == 0) return;
    }

    CardGeometry geo;
    geo.f125 = points(12.5f, s);
    geo.f11 = points(11, s);
    font_metrics(c, geo.f125, geo.an, geo.dn);
    font_metrics(c, geo.f11, geo.al, geo.dl);
    const float view_h = std::max(0.0f, y + h - gt);
    // Columns for the whole width, or, when the rows do not fit, for the width beside the bar.
    float grid_w = w;
    int n = 1;
    float content_h = 0;
    // The first pass takes the full width. If its rows are taller than the view, the second takes
    // off 16 * s for the bar and a gap, and its result stands. At w = 800 and s = 1 that is 4
    // cards of 186.5, then 4 of 182.5.
    for (int attempt = 0; attempt < 2; ++attempt) {
        n = columns_for(grid_w, s);
        geo.cw = (grid_w - static_cast<float>(n - 1) * g) / static_cast<float>(n);
        geo.q = 0.08f * geo.cw;
        geo.tw = geo.cw - 2 * geo.q;
        geo.th = 1.2f * geo.tw;
        geo.ch = geo.th + 42 * s;
        const int32_t rows = (n_items + n - 1) / n;
        content_h = static_cast<float>(rows) * (geo.ch + g) - g + 6 * s;
        if (content_h <= view_h || grid_w < w) break;
        grid_w = w - ScrollRange::bar_width(s) - 6 * s;
    }
    scroll.layout(content_h, view_h, geo.ch + g);
    grid_rect = {x - 6 * s, gt - 6 * s, x + w, gt + view_h};
    const HitRect visible = {x, gt, x + grid_w, gt + view_h};
    const float pitch = geo.ch + g;
    // With a pitch of 248 and an offset of 300, row 1 is the first in view; in 4 columns that
    // makes item 4 the first one painted, 52 above the grid's top.
    const int32_t first_row = std::max(0, static_cast<int32_t>(scroll.offset / pitch));
    first_item = std::min(n_items, first_row * n);
    kstv_canvas_save(c);
    // Wider than the cards by 6 * s at the left, top and right, so that the ground behind a
    // hovered card is not cut off there.
    kstv_canvas_clip_rect(c, x - 6 * s, gt - 6 * s, grid_w + 12 * s, view_h + 6 * s);
    for (int32_t i = first_item; i < n_items; ++i) {
        const float cx = x + static_cast<float>(i % n) * (geo.cw + g);
        const float cy = gt + static_cast<float>(i / n) * pitch - scroll.offset;
        if (cy >= gt + view_h) break;
        paint_card(c, items[i], cx, cy, i == hovered, geo, s);
        // Pushed for each painted card even when the clipped rectangle is empty: item_at adds the
        // position in this list to first_item, so a skipped entry would shift those after it.
        item_rects.push_back(clipped({cx, cy, cx + geo.cw, cy + geo.ch}, visible));
    }
    kstv_canvas_restore(c);
    scroll.paint(c, x, gt, w, s);
}

int32_t FolderView::item_at(float x, float y) const {
    for (std::size_t i = 0; i < item_rects.size(); ++i)
        if (item_rects[i].contains(x, y)) return first_item + static_cast<int32_t>(i);
    return -1;
}

}  // namespace kestova::shell
