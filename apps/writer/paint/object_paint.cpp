// Images and charts in the page flow. An image anchored to the paragraph just laid out takes its
// place by its wrap mode: it pushes the text below it down (top and bottom), lies under the text
// (behind), is drawn after every paragraph (in front), or makes the lines below it flow beside it
// (square). A chart is a block of fixed height with its own simple bar layout.
#include <algorithm>
#include <cmath>

#include "paint_state.hpp"

namespace kestova::writer {

void TextEditor::layout_images(PaintState& ps, int32_t paragraph, int32_t first, int32_t last) {
    const float zs = ps.zs;
    int32_t rank = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(images.size()); ++i) {
        const ImageObject& image = images[static_cast<size_t>(i)];
        if (image.anchor_para != paragraph) continue;
        if (++rank < first) continue;
        if (rank >= last) break;
        if (image.pixels == nullptr || image.px_width <= 0 || image.px_height <= 0) continue;
        // Never wider than the text: an 8-inch picture on a Letter page shows 6.5 inches wide.
        const float w = std::min(ps.text_w, zs * 96 * image.width_in);
        const float h = w * static_cast<float>(image.px_height) / static_cast<float>(image.px_width);
        float x = ps.text_left;
        if (image.h_align == 1) x = ps.text_left + (ps.text_w - w) / 2;
        else if (image.h_align == 2) x = ps.text_left + ps.text_w - w;
        // A picture in the flow that would cross the bottom margin (or reach into the page's
        // footnotes) starts the next column or page, unless it stands at the top of one already
        // or is taller than a page's text.
        if (!ps.continuous && (image.wrap == 0 || image.wrap == 3) && ps.y > ps.body_top() &&
            ps.y + 6 * zs + h > ps.body_bottom() && h + 6 * zs < ps.page_h - 2 * ps.top_margin)
            ps.next_column();
        const float top = ps.y + 6 * zs;
        image_rects.push_back({x, top, w, h, i});
        if (image.wrap == 2) {
            ps.deferred_images.push_back({i, x, top, w, h, ps.page_top});
            continue;
        }
        draw_image(ps, i, x, top, w, h, ps.page_top);
        if (image.wrap == 1) continue;
        if (image.wrap == 3) {
            ps.floats.push_back({x - 6 * zs, x + w + 6 * zs, top, top + h + 6 * zs});
            ps.lowest_float = std::max(ps.lowest_float, top + h + 6 * zs);
            continue;
        }
        ps.y = top + h + 6 * zs;
    }
}

void TextEditor::draw_image(PaintState& ps, int32_t index, float x, float y, float w, float h, float page_top) {
    if (!ps.visible(y, h, page_top)) return;
    ps.grey_before(std::max(y, y + h) + 2);
    const ImageObject& image = images[static_cast<size_t>(index)];
    kstv_canvas_draw_image(ps.canvas, image.pixels, image.px_width, image.px_height, 0, x, y, w, h);
    if (index != selected_image) return;
    const float zs = ps.zs;
    const uint32_t blue = 0xff0078d7;
    const float lw = std::max(1.5f * zs, 1.5f);
    kstv_canvas_draw_line(ps.canvas, x, y, x + w, y, blue, lw, 1);
    kstv_canvas_draw_line(ps.canvas, x, y + h, x + w, y + h, blue, lw, 1);
    kstv_canvas_draw_line(ps.canvas, x, y, x, y + h, blue, lw, 1);
    kstv_canvas_draw_line(ps.canvas, x + w, y, x + w, y + h, blue, lw, 1);
    const float side = 6 * zs;
    for (const float cx : {x, x + w})
        for (const float cy : {y, y + h}) kstv_canvas_fill_rect(ps.canvas, cx - side / 2, cy - side / 2, side, side, blue);
}

void TextEditor::paint_chart(kstv_canvas* canvas, int32_t index, float x, float width, float page_top, float page_h,
                             float& y, float zs) {
    if (index < 0 || index >= static_cast<int32_t>(charts.size())) return;
    const ChartObject& chart = charts[static_cast<size_t>(index)];
    if (chart.values.empty()) return;
    const float top = y + 8 * zs, h = 150 * zs;
    if (page_top < top + h && top < page_top + page_h) {
        kstv_canvas_fill_rect(canvas, x, top, width, h, 0xfffafafa);
        const float size = 11 * zs * 96 / 72;
        float ascent = 0.8f * size, descent = 0.25f * size;
        kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
        if (!chart.title.empty())
            kstv_canvas_draw_text(canvas, chart.title.c_str(), static_cast<int32_t>(chart.title.size()), x + 8 * zs,
                                  top + ascent + 4 * zs, size, 0xff1a1a1a);
        const float ph = h - 12 * zs - ascent - 12 * zs;
        const float axis_y = top + 12 * zs + ascent + ph;
        const float px = x + 10 * zs, pw = width - 20 * zs;
        kstv_canvas_draw_line(canvas, px, axis_y, px + pw, axis_y, 0xff9aa0a6, std::max(zs, 1.0f), 1);
        float max = 0;
        for (const float v : chart.values) max = std::max(max, v);
        if (!(max > 0)) max = 1;
        const float slot = pw / static_cast<float>(chart.values.size());
        for (size_t i = 0; i < chart.values.size(); ++i) {
            // A negative value hangs below the axis.
            const float bar = chart.values[i] / max * ph;
            kstv_canvas_fill_rect(canvas, px + static_cast<float>(i) * slot + 0.2f * slot, std::min(axis_y - bar, axis_y),
                                  0.6f * slot, std::abs(bar), 0xff1565c0);
        }
    }
    y = top + h + 8 * zs;
}

}  // namespace kestova::writer
