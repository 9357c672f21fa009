// The assistant side panel: closed, a strip that opens it; open, a title bar with its close
// button, the ask and attach buttons, the attachments, the text-operation buttons, the latest
// answer word-wrapped into its box and, for answers that rewrite slide text, the apply button.
// Each button is recorded in `assist_hits`.
#include <algorithm>
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"
#include "ui_language.hpp"
#include "panel_wrap.hpp"

namespace kestova::slides {

namespace {

// `id` is also the hit id of the operation's button. These ids are positive, so they cannot
// collide with the panel's own controls, which record negative ones.
struct Operation {
    int32_t id;
    const char* label_key;
};

// Array order is the order of the buttons from top to bottom. Each further row pushes the answer
// box down by 32 * s.
constexpr Operation kOperations[] = {
    {1, "panel.op.summarize"},  {13, "panel.op.outline"},    {11, "panel.op.bullets"},
    {12, "panel.op.keywords"},  {5, "panel.op.title_case"},  {10, "panel.op.sentence_case"},
    {2, "panel.op.word_count"}, {8, "panel.op.char_count"},  {6, "panel.op.clear"}};

// The numbers are ids from kOperations: title case, sentence case, bullets and outline get the
// apply button, a summary or a word count does not.
bool applicable(int32_t op) { return op == 5 || op == 10 || op == 11 || op == 13; }

}  // namespace

void MainWindow::paint_assistant_panel(kstv_canvas* c, float x, float y, float w, float h, float s) {
    // Cleared before the early return, so a panel without area leaves no old targets behind. The
    // negated size test also turns away NaN.
    assist_hits.clear();
    if (!(w > 0) || !(h > 0)) return;
    if (!assist_panel_open) {
        kstv_canvas_fill_rect(c, x, y, w, h, 0xFF0E4A8C);
        kstv_canvas_draw_text(c, "<", 1, x + 7 * s, y + 26 * s, points_px(14, s), 0xFFFFFFFF);
        // The panel's short name, one letter under the other.
        const std::string name = ui_text(spanish, "panel.short_name");
        for (size_t i = 0; i < name.size() && i < 4; ++i)
            kstv_canvas_draw_text(c, name.c_str() + i, 1, x + 9 * s, y + (52 + 16 * static_cast<float>(i)) * s,
                                  points_px(11, s), 0xFFEBEBEB);
        // The whole strip is one target and shares id -1 with the title bar's button, so both
        // states report the same toggle.
        assist_hits.push_back({x, y, x + w, y + h, -1});
        return;
    }
    const float p = 14 * s, L = x + p, R = x + w - p;
    kstv_canvas_fill_rect(c, x, y, w, h, 0xFF2A2A2E);
    kstv_canvas_fill_rect(c, x, y, s, h, 0xFF1B1B1D);
    kstv_canvas_fill_rect(c, x, y, w, 40 * s, 0xFF0E4A8C);
    kstv_canvas_draw_text(c, ">", 1, x + w - 26 * s, y + (40 * s + 0.35f * points_px(15, s)) / 2, points_px(15, s),
                          0xFFFFFFFF);
    assist_hits.push_back({x + w - 32 * s, y, x + w, y + 40 * s, -1});
    const float title_size = points_px(14, s);
    const FontMetrics tm = font_metrics(c, title_size);
    // Centres the text by its metrics: in a bar 40 high, ascent 14 and descent 4 put the baseline
    // at 25, leaving 11 free above and below.
    kstv_canvas_draw_text(c, tr("kestova_assistant"), -1, L, y + (40 * s + tm.ascent - tm.descent) / 2, title_size,
                          0xFFFFFFFF);

    const float button_size = points_px(11.5f, s);
    const FontMetrics bm = font_metrics(c, button_size);
    // Fills a rectangle and records the same one as target, so picture and target stay in step. It
    // leaves `t` alone; the caller must advance past the button and its gap.
    const auto button = [&](float top, float height, uint32_t fill, const std::string& label, uint32_t colour,
                            int32_t id) {
        kstv_canvas_fill_rect(c, L, top, R - L, height, fill);
        kstv_canvas_draw_text(c, label.c_str(), static_cast<int32_t>(label.size()), L + 12 * s,
                              top + (height + bm.ascent - bm.descent) / 2, button_size, colour);
        assist_hits.push_back({L, top, R, top + height, id});
    };
    float t = y + 40 * s + p;
    button(t, 27 * s, 0xFF0E76FF, tr("ask_ai"), 0xFFFFFFFF, -3);
    t += 27 * s + 5 * s;
    button(t, 22 * s, 0xFF3A3A40, tr("attach_file_button"), 0xFFEBEBEB, -4);
    t += 22 * s + 5 * s;

    const float file_size = points_px(10.5f, s);
    const FontMetrics fm = font_metrics(c, file_size);
    for (size_t i = 0; i < assist_attachments.size(); ++i) {
        const AssistAttachment& a = assist_attachments[i];
        kstv_canvas_fill_rect(c, L, t, R - L, 20 * s, 0xFF1E1E22);
        kstv_canvas_fill_rect(c, L, t, 3 * s, 20 * s, a.is_image ? 0xFF0E76FF : 0xFF0E4A8C);
        const float baseline = t + (20 * s + fm.ascent - fm.descent) / 2;
        kstv_canvas_draw_text(c, a.name.c_str(), static_cast<int32_t>(a.name.size()), L + 9 * s, baseline, file_size,
                              0xFFEBEBEB);
        kstv_canvas_draw_text(c, "x", 1, R - 16 * s + 4 * s, baseline, file_size, 0xFF9090A0);
        // Attachment ids count down from -100 (index 2 gives -102), clear of the fixed ids -1 to
        // -4. Only the area around the "x" is a target, not the whole row.
        assist_hits.push_back({R - 16 * s, t, R, t + 20 * s, -100 - static_cast<int32_t>(i)});
        t += 20 * s + 0.6f * 5 * s;
    }

    for (const Operation& op : kOperations) {
        button(t, 27 * s, 0xFF3A3A40, tr(op.label_key), 0xFFEBEBEB, op.id);
        // Drawn after the button, whose fill would otherwise cover the stripe.
        kstv_canvas_fill_rect(c, L, t, 3 * s, 27 * s, 0xFF0E76FF);
        t += 27 * s + 5 * s;
    }

    const bool apply = !assist_result.empty() && applicable(assist_op);
    const float reserve = apply ? 32 * s : 0;
    const float a = t + 0.5f * p;
    // With s = 1 and no attachments the operations end at t = y + 401, so a = y + 408. A panel 600
    // high then leaves 178 for the box, or 146 when the apply button reserves its 32.
    const float box_h = (y + h) - a - p - reserve;
    if (box_h > 20 * s) {
        kstv_canvas_fill_rect(c, L, a, R - L, box_h, 0xFF1E1E22);
        const bool hint = assist_result.empty();
        const std::string& text = hint ? ui_text(spanish, "panel.hint") : assist_result;
        const float size = points_px(11, s);
        const FontMetrics m = font_metrics(c, size);
        // Text starts 2 * p inside the panel, and wrapping at w - 4 * p keeps the same margin on
        // the right. `wrap.y` is the baseline of the line being filled, not its top.
        PanelWrap wrap{c, size, w - 4 * p, x, p, a + 0.6f * p + m.ascent, hint ? 0xFF9090A0 : 0xFFEBEBEB,
                       1.35f * (m.ascent + m.descent)};
        const float box_bottom = a + box_h;
        std::string line, word;
        // Going byte by byte keeps UTF-8 characters whole, since no byte of a multi-byte character
        // equals a space or a newline.
        for (const char ch : text) {
            if (wrap.y > box_bottom - wrap.line_height) break;
            if (ch == ' ' || ch == '\n') {
                draw_wrapped_text(line, word, wrap);
                // A newline ends the line even if it is short. With nothing collected `wrap.y`
                // stays put, so blank lines in the answer take up no height.
                if (ch == '\n' && !line.empty()) {
                    wrap.draw_line(line);
                    line.clear();
                    wrap.y += wrap.line_height;
                }
            } else {
                word.push_back(ch);
            }
        }
        // The last word has no separator after it and is still pending. Adding it may wrap and
        // move `wrap.y` below the box, hence the test before the final line is drawn.
        draw_wrapped_text(line, word, wrap);
        if (!line.empty() && !(wrap.y > box_bottom)) wrap.draw_line(line);
    }
    if (apply)
        button(y + h - 0.5f * p - 27 * s, 27 * s, 0xFF0E76FF, tr("apply_to_slide"),
               0xFFFFFFFF, -2);
}

}  // namespace kestova::slides
