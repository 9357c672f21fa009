// A plain editor frame until the full painters come: the slide pane with one thumbnail per
// slide, the current slide fitted to the rest at the deck's aspect, and each element's
// rectangle. It records what the hit tests read: the slide rectangle and the thumbnails.
#include <algorithm>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

constexpr uint32_t kPaneColor = 0xFFF3F3F3;
constexpr uint32_t kWorkColor = 0xFFE6E6E6;
constexpr uint32_t kFrameColor = 0xFFB0B0B0;
constexpr uint32_t kAccent = 0xFFD0843C;

// Kinds follow slide_size_kind_of: 1 is 4:3, 2 is 16:10, and 0 or any other value falls through to
// 16:9.
float aspect_of(int32_t kind) { return kind == 1 ? 4.0f / 3.0f : kind == 2 ? 16.0f / 10.0f : 16.0f / 9.0f; }

uint32_t slide_background(const Presentation& deck, const Slide& s) {
    return s.has_background ? s.background : deck.theme.background;
}

void outline(kstv_canvas* c, float x, float y, float w, float h, uint32_t color, float width) {
    kstv_canvas_draw_line(c, x, y, x + w, y, color, width, 1);
    kstv_canvas_draw_line(c, x + w, y, x + w, y + h, color, width, 1);
    kstv_canvas_draw_line(c, x + w, y + h, x, y + h, color, width, 1);
    kstv_canvas_draw_line(c, x, y + h, x, y, color, width, 1);
}

}  // namespace

void MainWindow::paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float scale) {
    // Comes before the show branch so that it runs on every paint, in a running show as well as in
    // the editor.
    finish_saves(false);
    ui_scale = scale > 0 ? scale : 1.0f;
    // A running show returns before the pane and slide rectangles are set, so the hit test fields
    // keep the values of the last editor frame.
    if (show_running) {
        paint_show(canvas, x, y, w, h, ui_scale);
        return;
    }
    paint_x = static_cast<float>(x);
    paint_y = static_cast<float>(y);
    const float s = ui_scale;
    const float aspect = aspect_of(slide_size_kind);
    kstv_canvas_fill_rect(canvas, paint_x, paint_y, static_cast<float>(w), static_cast<float>(h), kWorkColor);

    // The pane takes at most a third of the window: at scale 1 a width of 1200 gives 200, a width
    // of 450 gives 150.
    thumb_pane_width = std::min(200.0f * s, static_cast<float>(w) / 3);
    kstv_canvas_fill_rect(canvas, paint_x, paint_y, thumb_pane_width, static_cast<float>(h), kPaneColor);
    thumb_rects.clear();
    const float thumb_w = thumb_pane_width - 24 * s;
    const float thumb_h = thumb_w / aspect;
    float ty = paint_y + 12 * s;
    for (size_t i = 0; i < deck.slides.size(); ++i) {
        const HitRect r{paint_x + 12 * s, ty, thumb_w, thumb_h};
        // Recorded even for thumbnails below the window's bottom edge, which are not drawn, so
        // that entry i of thumb_rects is always slide i.
        thumb_rects.push_back(r);
        if (ty < paint_y + static_cast<float>(h)) {
            kstv_canvas_fill_rect(canvas, r.x, r.y, r.w, r.h, slide_background(deck, deck.slides[i]));
            outline(canvas, r.x, r.y, r.w, r.h, i == current_slide ? kAccent : kFrameColor, i == current_slide ? 2 * s : s);
        }
        ty += thumb_h + 12 * s;
    }

    const float area_x = paint_x + thumb_pane_width + 16 * s, area_y = paint_y + 16 * s;
    const float area_w = std::max(1.0f, static_cast<float>(w) - thumb_pane_width - 32 * s);
    const float area_h = std::max(1.0f, static_cast<float>(h) - 32 * s);
    // Fits by width first, then by height if that is too tall. At scale and zoom 1 with 16:9, a
    // 1200 x 800 window leaves 968 x 768 and the slide is 968 x 544.5; at 1200 x 500 the height
    // limit of 468 wins and the width becomes 832.
    float sw = area_w * zoom, sh = sw / aspect;
    if (sh > area_h * zoom) {
        sh = area_h * zoom;
        sw = sh * aspect;
    }
    slide_w = sw;
    slide_h = sh;
    // Centred in the area; with a zoom above 1 the offset can turn negative, and the slide then
    // overhangs both sides equally.
    slide_x = area_x + (area_w - sw) / 2;
    slide_y = area_y + (area_h - sh) / 2;
    const Slide* slide = current();
    // The slide rectangle is already stored by now, so it is current even when there is no slide
    // to draw.
    if (slide == nullptr) return;
    kstv_canvas_fill_rect(canvas, slide_x, slide_y, slide_w, slide_h, slide_background(deck, *slide));
    outline(canvas, slide_x, slide_y, slide_w, slide_h, kFrameColor, s);
    // Each shape is drawn as its plain bounding rectangle, whatever its kind or rotation, and a
    // fill of alpha 0 is skipped. Shapes go before boxes, so text stays on top; Slide::order is
    // not consulted here.
    for (const Shape& shape : slide->shapes)
        if ((shape.fill >> 24) != 0)
            kstv_canvas_fill_rect(canvas, slide_x + shape.x * sw, slide_y + shape.y * sh, shape.w * sw, shape.h * sh,
                                  shape.fill);
    for (size_t i = 0; i < slide->boxes.size(); ++i) {
        const TextBox& b = slide->boxes[i];
        const float bx = slide_x + b.x * sw, by = slide_y + b.y * sh;
        const bool selected = static_cast<int32_t>(i) == selected_box;
        outline(canvas, bx, by, b.w * sw, b.h * sh, selected ? kAccent : kFrameColor, s);
        const std::string& text = b.text.empty() ? b.prompt : b.text;
        const float points = b.font_size > 0 ? b.font_size : (b.is_title ? 34.0f : 20.0f);
        // Points become pixels at 96 per inch, then shrink or grow with the slide, taking 1280
        // pixels as its full width: 20 points is about 26.7 at a slide width of 1280 and 13.3 at
        // 640.
        const float px = points * 96 / 72 * sw / 1280;
        // Without a line feed find gives npos, and substr then takes the whole text.
        const std::string first_line = text.substr(0, text.find('\n'));
        kstv_canvas_draw_text(canvas, first_line.c_str(), static_cast<int32_t>(first_line.size()), bx + 4 * s,
                              by + px * 1.2f, px, b.has_color ? b.color : deck.theme.text_color);
    }
}

}  // namespace kestova::slides
