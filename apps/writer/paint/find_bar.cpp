// The find and replace bar: a floating panel at the top right of the document area. Its buttons,
// toggles and fields are recorded in find_bar_rects for the mouse.
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

// Draws the bar and rebuilds find_bar_rects in the same pass, so the recorded areas match what is
// on screen. Each row is laid out from its right edge leftwards: a helper draws a control, records
// it under its id and returns its left edge for the next one, and the text field takes the width
// that remains. The result is the y of the bar's bottom edge.
float TextEditor::paint_find_bar(kstv_canvas* canvas, float x, float y, float width, float s) {
    const float fs = 11 * s * 96 / 72;
    float ascent = 0.8f * fs, descent = 0.25f * fs;
    kstv_canvas_font_metrics(canvas, fs, &ascent, &descent);
    const float rh = 28 * s;
    // In a narrow area the bar shrinks to leave 8 * s on both sides: width 300 at s = 1 gives 284
    // instead of 420.
    const float bar_w = std::min(width - 16 * s, 420 * s);
    const float bar_x = x + width - bar_w - 8 * s;
    const float bar_y = y + 6 * s;
    // 78 is 8 + 28 + 6 + 28 + 8: margin, row, gap, row, margin. A status text adds 16 for its own
    // line.
    const float bar_h = 78 * s + (find_status.empty() ? 0 : 16 * s);
    find_bar_rects.clear();
    kstv_canvas_fill_rect(canvas, bar_x, bar_y, bar_w, bar_h, 0xff2d2d30);
    kstv_canvas_fill_rect(canvas, bar_x, bar_y, bar_w, 2 * s, 0xff0e76ff);
    // Centres the text's ascent and descent in the row: 12 and 4 in a row of 28 give 18, leaving 6
    // above and 6 below.
    const float text_baseline = (ascent + rh - descent) / 2;

    const auto control = [&](float right, float top, float w, const char* caption, int32_t id, bool lit) {
        kstv_canvas_fill_rect(canvas, right - w, top, w, rh, lit ? 0xff0e5aa8 : 0xff3f3f46);
        const float cw = kstv_canvas_measure_text(canvas, caption, -1, fs);
        kstv_canvas_draw_text(canvas, caption, -1, right - w + (w - cw) / 2, top + text_baseline, fs, 0xfff2f2f2);
        // Stored as left, top, right and bottom edges, not as a width and height.
        find_bar_rects.push_back({right - w, top, right, top + rh, id});
        return right - w;
    };
    const auto button = [&](float right, float top, const char* caption, int32_t id, bool lit) {
        return control(right, top, 70 * s, caption, id, lit);
    };
    const auto toggle = [&](float right, float top, const char* caption, int32_t id, bool lit) {
        return control(right, top, 36 * s, caption, id, lit);
    };
    const auto field = [&](float fx, float top, float w, const char* label, const std::string& value, bool focused,
                           int32_t id) {
        kstv_canvas_fill_rect(canvas, fx, top, w, rh, 0xff1e1e1e);
        if (focused) kstv_canvas_fill_rect(canvas, fx, top + rh - 2 * s, w, 2 * s, 0xff0e76ff);
        const std::string text = std::string(label) + (value.empty() ? "\xE2\x80\xA6" : value);
        kstv_canvas_draw_text(canvas, text.c_str(), static_cast<int32_t>(text.size()), fx + 8 * s, top + text_baseline,
                              fs, value.empty() ? 0xff9090a0 : 0xffebebeb);
        if (focused) {
            // Measured over label and value together, so the caret stands after the last
            // character, or after the ellipsis when the value is empty.
            const float tw = kstv_canvas_measure_text(canvas, text.c_str(), static_cast<int32_t>(text.size()), fs);
            kstv_canvas_fill_rect(canvas, fx + 8 * s + tw + s, top + 5 * s, 1.5f * s, rh - 10 * s, 0xffebebeb);
        }
        find_bar_rects.push_back({fx, top, fx + w, top + rh, id});
    };

    const float left = bar_x + 8 * s;
    const float r1 = bar_y + 8 * s;
    float r = bar_x + bar_w - 8 * s;
    r = button(r, r1, "Buscar", 2, true) - 6 * s;
    r = button(r, r1, tr("find_bar_highlight"), 7, highlight_all) - 6 * s;
    r = toggle(r, r1, "Aa", 5, match_case) - 6 * s;
    r = toggle(r, r1, "ab", 8, whole_word) - 6 * s;
    // At the full width of 420 and s = 1 the two buttons and two toggles leave this field 168; the
    // replace row, with two buttons, leaves 252.
    field(left, r1, r - left, "Buscar: ", find_text, find_focus == 0, 0);

    const float r2 = r1 + rh + 6 * s;
    r = bar_x + bar_w - 8 * s;
    r = button(r, r2, "Reemplazar", 3, false) - 6 * s;
    r = button(r, r2, "Todos", 4, false) - 6 * s;
    field(left, r2, r - left, "Por: ", replace_text, find_focus == 1, 1);

    if (!find_status.empty())
        kstv_canvas_draw_text(canvas, find_status.c_str(), static_cast<int32_t>(find_status.size()), left,
                              r2 + rh + 12 * s, 0.92f * fs, 0xffb8c7d8);
    return bar_y + bar_h;
}

}  // namespace kestova::writer
