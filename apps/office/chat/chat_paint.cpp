// The chat view: sidebar, message column and composer, with the hit rectangles the input reads.
#include <algorithm>
#include <cmath>

#include "assistant/text_metrics.hpp"
#include "chat_text.hpp"
#include "chat_window.hpp"

namespace kestova::shell {

namespace {

constexpr uint32_t background = 0xff1b1b1f, sidebar_fill = 0xff161619, box_fill = 0xff26262c,
                   sidebar_ink = 0xffd2d2da, heading_ink = 0xff5e5e6a, no_conversations_ink = 0xff7c7c88,
                   question_ink = 0xff6e6e7a, accent = 0xff2f6fe0, user_ink = 0xffffffff, reply_ink = 0xffe8e8ee,
                   outline = 0xff3a3a44, chip_fill = 0xff303038, chip_icon = 0xffcdcdd6, bright_ink = 0xfff2f2f6,
                   dim_ink = 0xff7a7a86, caret_ink = 0xffbfd4ff;

using assistant::TextMetrics;

float font(float pt, float s) { return assistant::points(pt, s); }
TextMetrics metrics(kstv_canvas* c, float size) { return assistant::text_metrics(c, size); }

void line(kstv_canvas* c, float x0, float y0, float x1, float y1, uint32_t ink, float width) {
    kstv_canvas_draw_line(c, x0, y0, x1, y1, ink, width, 1);
}

HitRect rect(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

// Draws one button 38 units high, with its label only while the sidebar is expanded. The baseline
// centres the text by its metrics: with ascent 12 and descent 4 at scale 1 it lies 23 below the
// top, which leaves 11 above and 11 below the text.
void draw_sidebar_button(kstv_canvas* c, const char* glyph, const char* label, float x, float y, float w, bool expanded,
                         float s) {
    fill_round_rect(c, x, y, w, 38 * s, 9 * s, box_fill);
    const float size = font(13, s);
    const TextMetrics m = metrics(c, size);
    const float base = y + (38 * s + m.ascent - m.descent) / 2;
    text_at(c, glyph, x + 11 * s, base, size, sidebar_ink);
    if (expanded) text_at(c, label, x + 34 * s, base, size, sidebar_ink);
}

// Everything hangs on the point (cx, cy): the square of 54 units ends 18 above it and the name
// starts at it, so the caller places the whole logo with one point.
void draw_logo(kstv_canvas* c, float cx, float cy, float s) {
    const float side = 54 * s, left = cx - 27 * s, top = cy - 72 * s;
    fill_round_rect(c, left, top, side, side, 12 * s, accent);
    const float bar_h = 0.11f * side, bar_w = 0.52f * side, bar_left = cx - bar_w / 2;
    const float rows[3] = {0.28f, 0.49f, 0.70f};
    // The three bars share one left edge and the middle one is cut to 78 percent. At scale 1 the
    // full width is 0.52 * 54, about 28.
    for (int i = 0; i < 3; ++i)
        fill_round_rect(c, bar_left, top + rows[i] * side, i == 1 ? bar_w * 0.78f : bar_w, bar_h, bar_h / 2, user_ink);
    const float size = font(30, s);
    const TextMetrics m = metrics(c, size);
    const std::string name = "Kestova";
    text_at(c, name, cx - measure(c, name, size) / 2, cy + m.ascent, size, bright_ink);
}

// The side of 30 units is repeated by paint when it stores the hit rectangles; change both
// together. The icon is measured from the button's centre, with 0.26 of the side (7.8 units) as
// half its extent.
void draw_attach_button(kstv_canvas* c, float x, float y, bool image, float s) {
    const float side = 30 * s;
    fill_round_rect(c, x, y, side, side, 9 * s, chip_fill);
    const float icon = 0.26f * side, cx = x + side / 2, cy = y + side / 2, stroke = 1.5f * s;
    if (image) {
        stroke_round_rect(c, cx - icon, cy - icon * 0.75f, icon * 2, icon * 1.5f, 2 * s, chip_icon, stroke);
        kstv_canvas_draw_ellipse(c, cx - icon * 0.55f, cy - icon * 0.45f, icon * 0.4f, icon * 0.4f, chip_icon, 0, 0, 1);
        const float pts[6] = {cx - icon, cy + icon * 0.6f, cx - icon * 0.1f, cy - icon * 0.1f, cx + icon, cy + icon * 0.6f};
        kstv_canvas_draw_polygon(c, pts, 3, 0, 0, chip_icon, stroke, 1);
    } else {
        stroke_round_rect(c, cx - icon * 0.75f, cy - icon, icon * 1.5f, icon * 2, 2 * s, chip_icon, stroke);
        line(c, cx - icon * 0.4f, cy - icon * 0.2f, cx + icon * 0.4f, cy - icon * 0.2f, chip_icon, stroke);
        line(c, cx - icon * 0.4f, cy + icon * 0.3f, cx + icon * 0.4f, cy + icon * 0.3f, chip_icon, stroke);
    }
}

}  // namespace

// Draws the view and also lays it out: the hit rectangles, row edges, view and content heights and
// the limited scroll stored here are what on_mouse and on_scroll work with until the next paint.
// All fixed lengths are multiplied by the scale s.
void ChatWindow::paint(kstv_canvas* c, float x, float y, float w, float h, float s) {
    kstv_canvas_fill_rect(c, x, y, w, h, background);
    // Expanded, the sidebar takes 32 percent of the width up to 240 units: at scale 1 a width of
    // 600 gives 192 and a width of 1000 gives 240.
    const float sw = sidebar_expanded ? std::min(0.32f * w, 240 * s) : 52 * s;
    kstv_canvas_fill_rect(c, x, y, sw, h, sidebar_fill);

    // Toggle with two chevrons.
    const float t = 28 * s, tx = x + 12 * s, ty = y + 12 * s;
    fill_round_rect(c, tx, ty, t, t, 7 * s, box_fill);
    toggle_rect = rect(tx, ty, t, t);
    const float half = 0.16f * t, cy = ty + t / 2, arm = half * 0.8f;
    for (int k = 0; k < 2; ++k) {
        const float cx = tx + t / 2 + (k == 0 ? -0.12f : 0.12f) * t;
        // The tips point left while expanded and right while collapsed, the way the sidebar will
        // move.
        const float tip = sidebar_expanded ? cx - arm / 2 : cx + arm / 2;
        const float back = sidebar_expanded ? cx + arm / 2 : cx - arm / 2;
        line(c, back, cy - half, tip, cy, sidebar_ink, 1.8f * s);
        line(c, tip, cy, back, cy + half, sidebar_ink, 1.8f * s);
    }

    // Sidebar buttons.
    const float bw = sidebar_expanded ? sw - 24 * s : 38 * s, bx = x + 12 * s;
    float by = y + 54 * s;
    const char* glyphs[3] = {"\xE2\x9C\x8E", "\xE2\x9A\x99", "\xE2\x86\x90"};
    const char* labels[3] = {text("new_chat"), text("settings"), text("home")};
    // In the order of the glyphs and labels above, since one index serves all three arrays. Each
    // button takes 46 units with its gap, so at scale 1 they start 54, 100 and 146 below the top.
    HitRect* rects[3] = {&new_chat_rect, &settings_rect, &home_rect};
    for (int k = 0; k < 3; ++k) {
        draw_sidebar_button(c, glyphs[k], labels[k], bx, by, bw, sidebar_expanded, s);
        *rects[k] = rect(bx, by, bw, 38 * s);
        by += 38 * s + 8 * s;
    }
    by += 6 * s - 8 * s;

    // Reset before drawing, so a row that is not drawn this time, because the sidebar is collapsed
    // or the list is too long, cannot be clicked at its former place.
    for (Conversation& conv : conversations) conv.row_top = conv.row_bottom = 0;
    if (sidebar_expanded) {
        const float hs = font(10.5f, s);
        const TextMetrics hm = metrics(c, hs);
        text_at(c, text("conversations"), bx, by + hm.ascent, hs, heading_ink);
        float row = by + hm.ascent + hm.descent + 10 * s;
        const float ts = font(13, s);
        const TextMetrics tm = metrics(c, ts);
        if (conversations.empty()) {
            text_at(c, text("no_conversations"), bx, row + tm.ascent, ts, no_conversations_ink);
        } else {
            for (Conversation& conv : conversations) {
                // Stops at the first row that would come closer than 12 units to the bottom edge.
                // Later conversations keep the zero edges.
                if (row + 32 * s > y + h - 12 * s) break;
                const std::string title = fit_text(c, conv.title, ts, bw - 14 * s);
                text_at(c, title, x + 16 * s, row + (32 * s + tm.ascent - tm.descent) / 2, ts, sidebar_ink);
                conv.row_top = row;
                conv.row_bottom = row + 32 * s;
                row += 34 * s;
            }
        }
    }

    // Main area.
    const float L = x + sw, P = x + w - L;
    // The message column is at most 720 wide and centred. At scale 1, 900 units of main area give
    // 720 with 90 free on each side; 600 give 560 with 20 free.
    const float R = std::min(P - 40 * s, 720 * s), col_left = L + (P - R) / 2;
    const float C = std::min(P - 44 * s, 720 * s), comp_left = L + (P - C) / 2;
    // The composer begins 100 units above the bottom edge and is 78 high, which leaves 22 below
    // it.
    const float T = y + h - 100 * s;
    const float list_top = y + 20 * s, list_bottom = T - 14 * s;
    // In a very low window the bottom would lie above the top; the height then stays at 0 instead
    // of turning negative.
    view_height = std::max(0.0f, list_bottom - list_top);
    list_rect = {L, list_top, L + P, list_top + view_height};

    if (messages.empty()) {
        const float cx = L + P / 2, point_y = list_top + 0.4f * view_height;
        draw_logo(c, cx, point_y, s);
        const float qs = font(15, s);
        const TextMetrics qm = metrics(c, qs);
        const std::string q = text("how_can_i_help");
        text_at(c, q, cx - measure(c, q, qs) / 2, point_y + 64 * s + qm.ascent, qs, question_ink);
    } else {
        const float ms = font(14, s);
        const TextMetrics mm = metrics(c, ms);
        const float step = mm.ascent + mm.descent + 5 * s;
        struct Laid {
            // Points into wrapped_, which must not be resized again before the drawing loop has
            // finished.
            const std::vector<std::string>* lines;
            float width, height;
        };
        std::vector<Laid> laid(messages.size());
        wrapped_.resize(messages.size());
        // Starts with the gap above the first message, and each message adds its height and a gap
        // of 14: at scale 1, heights of 50 and 30 give 14 + 64 + 44 = 122.
        float total = 14 * s;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const Message& m = messages[i];
            // A reply that has no text yet is drawn as a placeholder character, so it still takes
            // up a line.
            const std::string& shown = !m.from_user && m.text.empty() ? std::string("\xE2\x80\xA6") : m.text;
            // A user bubble may fill 78 percent of the column, less 11 units of padding on either
            // side: a column of 720 wraps at 539.6 at scale 1. Replies use the full column.
            const float wrap_width = m.from_user ? 0.78f * R - 22 * s : R;
            WrappedMessage& cached = wrapped_[i];
            // Wrapping measures text and is repeated only when the width, the font size or the
            // text changes. While one message grows, the others keep their lines.
            if (cached.width != wrap_width || cached.size != ms || cached.text != shown) {
                wrap_chat_text(c, shown, ms, wrap_width, cached.lines);
                cached.widest = 0;
                // Only a user bubble shrinks to its widest line, so replies skip this measuring.
                if (m.from_user)
                    for (const std::string& ln : cached.lines) cached.widest = std::max(cached.widest, measure(c, ln, ms));
                cached.text = shown;
                cached.width = wrap_width;
                cached.size = ms;
            }
            Laid& l = laid[i];
            l.lines = &cached.lines;
            const auto count = static_cast<float>(cached.lines.size());
            if (m.from_user) {
                l.width = std::min(22 * s + cached.widest, 0.78f * R);
                // The 22 units are the padding of 11 above and below; the first baseline in the
                // drawing loop starts from the same 11. Replies use 2 and 2 in the same way.
                l.height = count * step + 22 * s;
            } else {
                l.width = R;
                l.height = count * step + 4 * s;
            }
            total += l.height + 14 * s;
        }
        content_height = total;
        // The content may have become shorter or the view higher since the last wheel step, so the
        // limit is applied again before the positions are computed.
        scroll = std::min(scroll, std::max(0.0f, content_height - view_height));
        // The clip must end with the matching restore below, or the composer and its chips would
        // be cut off at the list's edge.
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, L, list_top, P, view_height);
        // The content hangs from the bottom edge. At scale 1, a view of 400 and a content of 1000
        // put the first message 586 above the list's top at scroll 0 and 14 below it at scroll
        // 600. A content shorter than the view rests at the bottom.
        float top = list_top + view_height - content_height + scroll + 14 * s;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const Laid& l = laid[i];
            // Messages wholly outside the view are not drawn, but top still moves on below, so the
            // later ones keep their places.
            if (top < list_top + view_height && top + l.height > list_top) {
                if (messages[i].from_user) {
                    const float left = col_left + R - l.width;
                    fill_round_rect(c, left, top, l.width, l.height, 14 * s, accent);
                    float base = top + 11 * s + mm.ascent;
                    for (const std::string& ln : *l.lines) {
                        text_at(c, ln, left + 11 * s, base, ms, user_ink);
                        base += step;
                    }
                } else {
                    float base = top + 2 * s + mm.ascent;
                    for (const std::string& ln : *l.lines) {
                        // A long reply is cut by lines as well: those above the view are skipped
                        // and the loop ends at the first one below it.
                        if (base - mm.ascent > list_top + view_height) break;
                        if (base + mm.descent >= list_top) text_at(c, ln, col_left, base, ms, reply_ink);
                        base += step;
                    }
                }
            }
            top += l.height + 14 * s;
        }
        kstv_canvas_restore(c);
    }

    // Composer.
    fill_round_rect(c, comp_left, T, C, 78 * s, 16 * s, box_fill);
    composer_rect = rect(comp_left, T, C, 78 * s);
    if (focused) stroke_round_rect(c, comp_left, T, C, 78 * s, 16 * s, outline, 1.3f * s);

    // Attachment chips.
    chip_close_rects.clear();
    {
        const float cs = font(11.5f, s);
        const TextMetrics cm = metrics(c, cs);
        float chip_x = comp_left;
        // The chips reach from 36 to 8 units above the composer, while the list ends 14 above it.
        // They overlap the end of the list and are therefore drawn after it.
        const float chip_top = T - 36 * s, chip_h = 28 * s;
        for (const Attachment& a : attachments) {
            const std::string name = fit_text(c, a.name, cs, 170 * s);
            // Left margin, icon, gap, name, gap, close box and right margin: a name 100 wide makes
            // a chip of 165 at scale 1. The name is drawn at 33, the sum of the first three.
            const float chip_w = 12 * s + 14 * s + 7 * s + measure(c, name, cs) + 8 * s + 16 * s + 8 * s;
            // An attachment that does not fit gets neither a chip nor a close box. Because the
            // loop stops here, the close boxes still match the attachments by index.
            if (chip_x + chip_w > comp_left + C) break;
            fill_round_rect(c, chip_x, chip_top, chip_w, chip_h, 9 * s, chip_fill);
            const float ix = chip_x + 12 * s, icy = chip_top + chip_h / 2;
            if (a.is_image) {
                stroke_round_rect(c, ix, icy - 4.9f * s, 14 * s, 9.8f * s, 2 * s, chip_icon, 1.4f * s);
                kstv_canvas_draw_ellipse(c, ix + 3 * s, icy - 2.5f * s, 3 * s, 3 * s, chip_icon, 0, 0, 1);
            } else {
                stroke_round_rect(c, ix + 1.68f * s, icy - 7 * s, 10.64f * s, 14 * s, 2 * s, chip_icon, 1.4f * s);
            }
            text_at(c, name, chip_x + 33 * s, icy + (cm.ascent - cm.descent) / 2, cs, bright_ink);
            const float box = 16 * s, bx0 = chip_x + chip_w - 8 * s - box, by0 = icy - box / 2;
            const float arm_len = 0.3f * box, bcx = bx0 + box / 2, bcy = by0 + box / 2;
            line(c, bcx - arm_len, bcy - arm_len, bcx + arm_len, bcy + arm_len, dim_ink, 1.6f * s);
            line(c, bcx - arm_len, bcy + arm_len, bcx + arm_len, bcy - arm_len, dim_ink, 1.6f * s);
            chip_close_rects.push_back(rect(bx0, by0, box, box));
            chip_x += chip_w + 8 * s;
        }
    }

    // Composer text or placeholder.
    {
        const float size = font(14, s);
        const TextMetrics m = metrics(c, size);
        const float left = comp_left + 18 * s, step = m.ascent + m.descent + 3 * s;
        const float first = T + 14 * s + m.ascent;
        if (!input.empty() || focused) {
            std::vector<std::string> lines;
            // A focused empty input is wrapped as one space, to give the caret a line to stand on.
            // Of the 80 units taken off the width, 18 lie to the left of the text and 62 to the
            // right, enough for the send disc and its margin (52).
            wrap_chat_text(c, input.empty() ? std::string(" ") : input, size, C - 80 * s, lines);
            // The composer has room for two lines and shows the last two, where typing goes on: of
            // five lines, those at index 3 and 4.
            const std::size_t from = lines.size() > 2 ? lines.size() - 2 : 0;
            float base = first;
            for (std::size_t i = from; i < lines.size(); ++i) {
                text_at(c, lines[i], left, base, size, bright_ink);
                base += step;
            }
            if (focused && !busy) {
                // The loop has already moved base one step past the last line.
                const float last_base = base - step;
                const float end = left + measure(c, lines.back(), size);
                const float cx = end + 1.5f * s;
                line(c, cx, last_base - m.ascent, cx, last_base + m.descent, caret_ink, 1.6f * s);
            }
        } else {
            const std::string placeholder =
                busy ? text("generating_reply")
                     : text("message_placeholder");
            text_at(c, placeholder, left, first, size, dim_ink);
        }
    }

    // Attach buttons.
    draw_attach_button(c, comp_left + 14 * s, T + 39 * s, false, s);
    // Must match the position drawn above and the 30-unit side in draw_attach_button. The two
    // buttons span 14 to 44 and 52 to 82, and the model chip follows at 90, so the gaps are 8
    // each.
    attach_doc_rect = rect(comp_left + 14 * s, T + 39 * s, 30 * s, 30 * s);
    draw_attach_button(c, comp_left + 52 * s, T + 39 * s, true, s);
    attach_image_rect = rect(comp_left + 52 * s, T + 39 * s, 30 * s, 30 * s);

    // Model chip.
    {
        const float size = font(11.5f, s);
        const TextMetrics m = metrics(c, size);
        // The label is cut to 38 percent of the composer. At a width of 720 and scale 1 the chip
        // ends at 383.6 at most, well to the left of the send disc at 668.
        const std::string label = fit_text(c, model_label(current_model()) + "  \xE2\x96\xBE", size, 0.38f * C);
        const float cw = measure(c, label, size) + 20 * s, cx = comp_left + 90 * s, ctop = T + 42 * s;
        fill_round_rect(c, cx, ctop, cw, 24 * s, 12 * s, chip_fill);
        text_at(c, label, cx + 10 * s, ctop + (24 * s + m.ascent - m.descent) / 2, size, chip_icon);
        model_chip_rect = rect(cx, ctop, cw, 24 * s);
    }

    // Send disc with an upward arrow.
    {
        const float d = 40 * s, sx = comp_left + C - 12 * s - d, sy = T + 78 * s - 12 * s - d;
        // Changes only the colour of the disc. The hit rectangle is stored in either state, so a
        // click on a grey disc still calls send.
        const bool enabled = !input.empty() && !busy;
        kstv_canvas_draw_ellipse(c, sx, sy, d, d, enabled ? accent : outline, 0, 0, 1);
        send_rect = rect(sx, sy, d, d);
        // Half the length of the arrow's shaft, 8.8 units for the disc of 40. The two head strokes
        // start at its upper end and are measured in the same unit.
        const float cx = sx + d / 2, cy2 = sy + d / 2, hl = 0.22f * d;
        line(c, cx, cy2 - hl, cx, cy2 + hl, user_ink, 2.2f * s);
        line(c, cx, cy2 - hl, cx - 0.7f * hl, cy2 - 0.25f * hl, user_ink, 2.2f * s);
        line(c, cx, cy2 - hl, cx + 0.7f * hl, cy2 - 0.25f * hl, user_ink, 2.2f * s);
    }
}

}  // namespace kestova::shell
