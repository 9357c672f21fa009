// The assistant panel along the right edge: header with its close button, the conversation as
// bubbles (with a button that inserts the last answer), attachment chips, quick-action chips and
// the composer with its mode, model, voice and attach buttons. One hit area per clickable
// element goes to ai_hit_areas for the mouse handler.
#include <algorithm>

#include "paint_helpers.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The id is what a click on the chip reports through its hit area. It must stay positive, because
// the panel's other elements use negative ids.
struct QuickAction {
    int32_t id;
    const char* caption;
};

// Shown in this order, with the same captions in both languages.
constexpr QuickAction kQuickActions[] = {
    {1, "Resumir"},  {12, "Claves"}, {13, "Esquema"}, {2, "Palabras"}, {7, "Parrafos"},
    {8, "Caracteres"}, {9, "Lectura"}, {3, "MAYUS"},   {4, "minus"},    {5, "Titulo"},
    {10, "Oracion"}, {11, "Vinetas"}, {6, "Limpiar"},
};

// Lengths passed to the canvas are in bytes, not characters.
float text_w(kstv_canvas* canvas, const std::string& text, float size) {
    return kstv_canvas_measure_text(canvas, text.data(), static_cast<int32_t>(text.size()), size);
}

void text_at(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size, uint32_t color) {
    kstv_canvas_draw_text(canvas, text.data(), static_cast<int32_t>(text.size()), x, baseline, size, color);
}

// Chips flowing left to right from `left`, wrapping before `right` (a chip that starts a row
// never wraps): the position of each and the number of rows.
struct Flow {
    std::vector<std::pair<float, float>> at;  // x, row top offset
    int32_t rows = 0;
};
// With widths 40, 50 and 30, left 0, right 100, chip height 19 and gap 5, the first two land at x
// 0 and 45. The third would end at 130, so it goes to x 0, offset 24, and `rows` is 2.
Flow flow_chips(const std::vector<float>& widths, float left, float right, float chip_h, float gap) {
    Flow f;
    float x = left, row_y = 0;
    bool row_empty = true;
    for (const float w : widths) {
        // The row_empty test places a chip wider than the whole row anyway, instead of leaving a
        // blank row before it.
        if (!row_empty && x + w > right) {
            x = left;
            row_y += chip_h + gap;
            row_empty = true;
        }
        if (row_empty) ++f.rows;
        f.at.push_back({x, row_y});
        x += w + gap;
        row_empty = false;
    }
    return f;
}

}  // namespace

// Lays out from both ends: the header from the top, then the composer, quick actions and
// attachments upwards from the bottom, and the conversation gets what is left. Besides drawing, it
// appends to ai_hit_areas without clearing it, and updates the panel's left edge, the menu anchors
// and the scroll position.
void TextEditor::paint_assistant_panel(kstv_canvas* canvas, float pl, float y, float panel_w, float panel_h, float s) {
    // Point sizes turned into pixels at 96 dpi: at scale 1, 14 points are about 18.7 pixels.
    const float tf = 14 * s * 96 / 72, bf = 11.5f * s * 96 / 72;
    // These estimates stand if the metrics call leaves them unchanged.
    float t_asc = 0.8f * tf, t_desc = 0.25f * tf, ascent = 0.8f * bf, descent = 0.25f * bf;
    kstv_canvas_font_metrics(canvas, tf, &t_asc, &t_desc);
    kstv_canvas_font_metrics(canvas, bf, &ascent, &descent);
    const float lh = 1.35f * (ascent + descent);
    const float cl = pl + 14 * s, cr = pl + panel_w - 14 * s;
    const auto hit = [&](float l, float t, float r, float b, int32_t id) { ai_hit_areas.push_back({l, t, r, b, id}); };

    // 1-2. Panel and header.
    ai_panel_left = pl;
    kstv_canvas_fill_rect(canvas, pl, y, panel_w, panel_h, 0xff2a2a2e);
    kstv_canvas_fill_rect(canvas, pl, y, 1, panel_h, 0xff1b1b1d);
    kstv_canvas_fill_rect(canvas, pl, y, panel_w, 40 * s, 0xff0e4a8c);
    // Centres the text in the bar. With ascent 16, descent 4 and height 40 the baseline is 26
    // down, so the text spans 10 to 30. The button row and the chips use the same formula.
    const float header_base = y + (t_asc + 40 * s - t_desc) / 2;
    text_at(canvas, "Asistente Kestova", cl, header_base, tf, 0xffffffff);
    text_at(canvas, ">", pl + panel_w - 22 * s, header_base, tf, 0xffffffff);
    hit(pl + panel_w - 32 * s, y, pl + panel_w, y + 40 * s, -1);

    // 3. Composer box.
    const float ch = 2 * lh + 27 * s + 16 * s;
    const float ct = y + panel_h - ch - 14 * s;
    kstv_canvas_fill_rect(canvas, cl, ct, cr - cl, ch, composer_focused ? 0xff0e76ff : 0xff3c3c44);
    // Inset by one pixel, so the rectangle beneath remains visible as a border that shows the
    // focus.
    kstv_canvas_fill_rect(canvas, cl + 1, ct + 1, cr - cl - 2, ch - 2, 0xff1e1e22);
    const float tl = cl + 9 * s, tb = ct + 9 * s + ascent;
    if (!composer_text.empty()) {
        const float aw = cr - 9 * s - tl;
        const float tw = text_w(canvas, composer_text, bf);
        kstv_canvas_save(canvas);
        kstv_canvas_clip_rect(canvas, tl, ct + 2 * s, aw, ch - 27 * s - 4 * s);
        // The text stays on one line. If it is 300 wide and there is room for 200, it is drawn 100
        // further left, so the end being typed stays in view and the clip hides the start.
        text_at(canvas, composer_text, tl - std::max(tw - aw, 0.0f), tb, bf, 0xffebebeb);
        kstv_canvas_restore(canvas);
        // Drawn after the clip is lifted: for a full line the caret sits one pixel beyond the
        // clipped area and would vanish.
        if (composer_focused)
            kstv_canvas_fill_rect(canvas, tl + std::min(aw, tw) + 1, ct + 7 * s, std::max(1.5f * s, 1.0f), lh, 0xff0e76ff);
    } else {
        text_at(canvas, "Pidele algo a la IA...", tl, tb, bf, 0xff7e7e88);
    }
    // Ends where the button row begins, so the two do not compete for clicks.
    hit(cl, ct, cr, ct + ch - 27 * s, -5);

    // 4. The composer's button row.
    const float rt = ct + ch - 27 * s, rb = rt + (27 * s + ascent - descent) / 2;
    const float bx = cl + 9 * s;
    const std::string mode = ai_mode + " v";
    const float bw = text_w(canvas, mode, bf) + 14 * s;
    kstv_canvas_fill_rect(canvas, bx, rt + 4 * s, bw, 19 * s, 0xff3a3a40);
    text_at(canvas, mode, bx + 7 * s, rb, bf, 0xffebebeb);
    hit(bx, rt, bx + bw, rt + 27 * s, -3);
    // The anchors are pairs of x and bottom edge: entries 0 and 1 belong to the mode button, 2 and
    // 3 to the model button.
    ai_menu_anchors[0] = bx;
    ai_menu_anchors[1] = rt + 27 * s;
    const float mx = bx + bw + 8 * s;
    const std::string model = ai_model_choice + " v";
    text_at(canvas, model, mx, rb, bf, 0xffbfd4ee);
    hit(mx, rt, mx + text_w(canvas, model, bf) + 6 * s, rt + 27 * s, -2);
    ai_menu_anchors[2] = mx;
    ai_menu_anchors[3] = rt + 27 * s;
    const std::string voice = ai_busy ? "..." : "Voz";
    const float voice_w = text_w(canvas, voice, bf);
    // This side is placed from the right edge inwards, so the attach button shifts when the voice
    // caption changes to "...".
    const float vx = cr - voice_w - 9 * s;
    text_at(canvas, voice, vx, rb, bf, ai_busy ? 0xff8a8a93 : 0xffbfd4ee);
    // While the assistant is busy the caption is dimmed and gets no hit area, so it cannot be
    // clicked.
    if (!ai_busy) hit(cr - voice_w - 13 * s, rt, cr, rt + 27 * s, -4);
    const float sq = 19 * s, sx = vx - 10 * s - sq;
    kstv_canvas_fill_rect(canvas, sx, rt + 4 * s, sq, sq, 0xff3a3a40);
    const float pcx = sx + sq / 2, pcy = rt + 13.5f * s, arm = 0.26f * sq;
    kstv_canvas_draw_line(canvas, pcx - arm, pcy, pcx + arm, pcy, 0xffebebeb, 1.6f * s, 1);
    kstv_canvas_draw_line(canvas, pcx, pcy - arm, pcx, pcy + arm, 0xffebebeb, 1.6f * s, 1);
    // Same left edge as the drawn square: 10 of gap plus 19 of square make the 29.
    hit(vx - 29 * s, rt, vx - 10 * s, rt + 27 * s, -6);

    // 5. Quick actions above the composer, at most three rows.
    const float chip_h = 19 * s, gap = 5 * s;
    std::vector<float> widths;
    for (const QuickAction& q : kQuickActions) widths.push_back(text_w(canvas, q.caption, bf) + 16 * s);
    Flow qf = flow_chips(widths, cl, cr, chip_h, gap);
    const int32_t rows = std::min(qf.rows, 3);
    // Stacks the rows upwards from 8 units above the composer. Three rows at scale 1 take 3 * 19 +
    // 2 * 5 = 67, so they start 75 above it.
    const float qt = ct - 8 * s - static_cast<float>(rows) * chip_h - static_cast<float>(std::max(rows - 1, 0)) * gap;
    for (size_t i = 0; i < widths.size(); ++i) {
        const float cx = qf.at[i].first, cy = qt + qf.at[i].second;
        // A fourth row would cross the lower limit and ends the loop, so its chips are neither
        // drawn nor clickable. The extra 1 keeps rounding from rejecting the third row, which ends
        // exactly on the limit.
        if (cy + chip_h > ct - 8 * s + 1) break;
        kstv_canvas_fill_rect(canvas, cx, cy, widths[i], chip_h, 0xff3a3a40);
        text_at(canvas, kQuickActions[i].caption, cx + 8 * s, cy + (chip_h + ascent - descent) / 2, bf, 0xffcfcfd6);
        hit(cx, cy, cx + widths[i], cy + chip_h, kQuickActions[i].id);
    }

    // 6. Attachment chips above the quick actions.
    float conversation_bottom = qt - 6 * s;
    if (!attachments.empty()) {
        const float att_h = 20 * s;
        std::vector<float> aw;
        // The name takes at most half the panel; the added 30 covers the left padding and the 20
        // kept free for the "x".
        for (const Attachment& a : attachments) aw.push_back(std::min(0.5f * panel_w, text_w(canvas, a.name, bf)) + 30 * s);
        const Flow af = flow_chips(aw, cl, cr, att_h, gap);
        // Unlike the quick actions, these rows have no limit and take their height from the
        // conversation.
        const float at = qt - 6 * s - static_cast<float>(af.rows) * att_h - static_cast<float>(std::max(af.rows - 1, 0)) * gap;
        for (size_t k = 0; k < attachments.size(); ++k) {
            const float ax = af.at[k].first, ay = at + af.at[k].second, w = aw[k];
            kstv_canvas_fill_rect(canvas, ax, ay, w, att_h, attachments[k].is_image ? 0xff2e3a46 : 0xff3a3a40);
            kstv_canvas_save(canvas);
            kstv_canvas_clip_rect(canvas, ax, ay, w - 20 * s, att_h);
            text_at(canvas, attachments[k].name, ax + 8 * s, ay + (att_h + ascent - descent) / 2, bf, 0xffcfcfd6);
            kstv_canvas_restore(canvas);
            text_at(canvas, "x", ax + w - 16 * s + 3 * s, ay + (att_h + ascent - descent) / 2, bf, 0xff9aa0a6);
            // Just the "x" is clickable. The id carries the index, so the third attachment is
            // -102, well clear of the fixed ids -1 to -7.
            hit(ax + w - 16 * s, ay, ax + w, ay + att_h, -100 - static_cast<int32_t>(k));
        }
        conversation_bottom = at;
    }

    // 7. The conversation.
    const float mt = y + 40 * s + 14 * s, mb = conversation_bottom - 8 * s;
    // Zero when the chips leave no room, so that the clip height and the scroll range never use a
    // negative height.
    const float vh = std::max(mb - mt, 0.0f);
    const float bubble_w = 0.8f * panel_w;
    if (ai_messages.empty()) {
        text_at(canvas, "Escribe abajo o usa una accion rapida.", cl, mt + ascent, bf, 0xff8a8a93);
        ai_scroll_max = 0;
        ai_scroll = 0;
        return;
    }
    // Wrapping comes first because the scroll range needs the total height. The lines are kept, so
    // the drawing pass uses exactly what was measured.
    std::vector<std::vector<std::string>> wrapped;
    float total = 0;
    for (const ChatMessage& m : ai_messages) {
        std::vector<std::string> lines = paint::split_lines(canvas, m.text, bubble_w - 16 * s, bf);
        // Drops one empty line at the end, which would otherwise add a blank row to the bubble.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        // Must agree with the bubble height and gap used in the drawing loop, or scrolling would
        // stop short of the end or run past it.
        total += static_cast<float>(lines.size()) * lh + 16 * s + 6 * s;
        wrapped.push_back(std::move(lines));
    }
    const ChatMessage& last = ai_messages.back();
    // Offered just for a non-empty answer that ends the conversation, and not while another is
    // being produced.
    const bool insert_button = !last.from_user && !last.text.empty() && !ai_busy;
    if (insert_button) total += 10 * s + lh;
    ai_scroll_max = std::max(total - vh, 0.0f);
    // Following pins the view to the newest text at each paint. Otherwise the old position is kept
    // but clamped: with a total of 500 and a view of 300, a scroll of 250 becomes 200.
    if (ai_follow) ai_scroll = ai_scroll_max;
    ai_scroll = std::clamp(ai_scroll, 0.0f, ai_scroll_max);
    kstv_canvas_save(canvas);
    kstv_canvas_clip_rect(canvas, cl, mt, cr - cl, vh);
    float y0 = mt - ai_scroll;
    for (size_t i = 0; i < ai_messages.size(); ++i) {
        const float h = static_cast<float>(wrapped[i].size()) * lh + 16 * s;
        // Bubbles wholly outside the view are skipped, but y0 still advances past them so the
        // later ones land in the right place.
        if (mt <= y0 + h && y0 <= mb) {
            const bool mine = ai_messages[i].from_user;
            const float x0 = mine ? cr - bubble_w : cl;
            kstv_canvas_fill_rect(canvas, x0, y0, bubble_w, h, mine ? 0xff0e76ff : 0xff3a3a40);
            float baseline = y0 + 8 * s + ascent;
            for (const std::string& line : wrapped[i]) {
                text_at(canvas, line, x0 + 8 * s, baseline, bf, 0xffebebeb);
                baseline += lh;
            }
        }
        y0 += h + 6 * s;
    }
    float insert_w = 0;
    if (insert_button) {
        const std::string caption = tr("insert_into_document");
        insert_w = text_w(canvas, caption, bf) + 22 * s;
        kstv_canvas_fill_rect(canvas, cl, y0, insert_w, lh + 6 * s, 0xff2a6fb0);
        text_at(canvas, caption, cl + 11 * s, y0 + ascent + 3 * s, bf, 0xffffffff);
    }
    kstv_canvas_restore(canvas);
    // The clip limits drawing, not hit areas, so the button's position is tested here; scrolled
    // out of view, it must not take clicks.
    if (insert_button && y0 >= mt - lh && y0 <= mb) hit(cl, y0, cl + insert_w, y0 + lh + 6 * s, -7);
}

}  // namespace kestova::writer
