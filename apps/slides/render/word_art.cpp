// Decorative text: each character drawn twice (outline offset, then fill), straight, along an
// arch (raised and turned) or along a wave; shrunk to its box but never below 8s.
#include <algorithm>
#include <cmath>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// The cap keeps a multi-byte character that is cut short at the end of the text from reaching past
// it. at must be inside the text.
size_t char_end(const std::string& text, size_t at) {
    return std::min(text.size(), at + utf8_lead_length(static_cast<unsigned char>(text[at])));
}

}  // namespace

// A negative `only` paints every item; otherwise it is the index of the single item to paint.
void MainWindow::paint_word_art(kstv_canvas* c, const Slide& slide, float s, float opacity, int64_t only) {
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    for (size_t item = 0; item < slide.word_arts.size(); ++item) {
        const WordArt& art = slide.word_arts[item];
        if ((only >= 0 && static_cast<size_t>(only) != item) || art.text.empty()) continue;
        const float x = slide_x + slide_w * art.x, y = slide_y + slide_h * art.y;
        const float w = slide_w * art.w, h = slide_h * art.h;
        const int32_t style = art.bold ? 1 : 0;
        const char* font = art.font.c_str();
        const auto length = static_cast<int32_t>(std::min<size_t>(art.text.size(), INT32_MAX));
        float z = points_px(art.font_size, s);
        const float full = kstv_canvas_measure_text_font(c, art.text.c_str(), length, z, style, font);
        // Text is shrunk in proportion and never enlarged: a width of 400 in a box of 200 halves
        // the size. The floor on the next line can leave it wider than the box.
        if (w < full && full > 1) z *= w / full;
        z = std::max(8 * s, z);
        if (!drawable_text_size(z)) continue;
        // Measured again because the size may have changed. Text still too wide starts at the
        // box's left edge instead of being centred.
        const float tw = kstv_canvas_measure_text_font(c, art.text.c_str(), length, z, style, font);
        float pen = x + std::max((w - tw) / 2, 0.0f);
        const float yb = y + 0.62f * h;
        // The characters are counted beforehand because each one's position along the curve
        // depends on the total.
        size_t count = 0;
        for (size_t i = 0; i < art.text.size(); i = char_end(art.text, i)) ++count;
        const uint32_t fill = scale_alpha(art.fill, opacity), outline = scale_alpha(art.outline, opacity);
        size_t k = 0;
        for (size_t i = 0; i < art.text.size(); ++k) {
            const size_t next = char_end(art.text, i);
            const char* ch = art.text.c_str() + i;
            const auto n = static_cast<int32_t>(next - i);
            const float advance = kstv_canvas_measure_text_font(c, ch, n, z, style, font);
            // t runs from 0 at the first character to 1 at the last. A lone character takes the
            // middle, which also avoids dividing by zero.
            const float t = count < 2 ? 0.5f : static_cast<float>(k) / static_cast<float>(count - 1);
            float offset = 0;
            // y grows downwards, so the arch lifts its middle by 0.34 of the height and leaves its
            // ends on the baseline. The wave dips in its first half and rises in its second.
            if (art.style == 1) offset = -0.34f * h * std::sin(kPi * t);
            else if (art.style == 2) offset = 0.34f * h * 0.7f * std::sin(2 * kPi * t);
            // Five characters get -17, -8.5, 0, 8.5 and 17; the middle one takes the unrotated
            // branch.
            const float angle = (t - 0.5f) * 34;
            if (art.style == 1 && angle != 0) {
                kstv_canvas_draw_text_rotated(c, ch, n, pen + 1.2f * s, yb + offset + 1.2f * s, z, outline, style, angle);
                kstv_canvas_draw_text_rotated(c, ch, n, pen, yb + offset, z, fill, style, angle);
            } else {
                kstv_canvas_draw_text_font(c, ch, n, pen + 1.2f * s, yb + offset + 1.2f * s, z, outline, style, font);
                kstv_canvas_draw_text_font(c, ch, n, pen, yb + offset, z, fill, style, font);
            }
            // The pen moves by the plain advance, so the curve changes height and angle but not
            // horizontal spacing.
            pen += advance;
            i = next;
        }
    }
}

}  // namespace kestova::slides
