// A plain drawing of one slide for the show and the presenter console until the full slide
// renderer comes: background, pictures, shapes (rectangles, ellipses, lines) and the first line
// of each text box, each element through its animation state while the show draws with effects.
// The renderer replaces this file; the show calls only paint_slide_simple.
#include <algorithm>

#include "animation.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Scales only the alpha byte and leaves the colour alone: 0x80FF0000 at 0.5 gives 128 * 0.5 = 64,
// so 0x40FF0000. The clamp keeps the scaled alpha within its byte before the shift.
uint32_t with_opacity(uint32_t argb, float opacity) {
    const uint32_t a = argb >> 24;
    const uint32_t scaled = static_cast<uint32_t>(static_cast<float>(a) * std::clamp(opacity, 0.0f, 1.0f) + 0.5f);
    return (scaled << 24) | (argb & 0xFFFFFFu);
}

}  // namespace

uint32_t MainWindow::slide_background_color(const Slide& s) const {
    return s.has_background ? s.background : deck.theme.background;
}

// Paints in a fixed order, pictures, then shapes, then text boxes, so later kinds cover earlier
// ones. Element positions and sizes are fractions of the slide rectangle that fit_show_slide sets.
void MainWindow::paint_slide_simple(kstv_canvas* c, uint64_t index, float s, float opacity) {
    const Slide* slide = deck.slide(index);
    if (slide == nullptr || opacity <= 0) return;
    const float sx = slide_x, sy = slide_y, sw = slide_w, sh = slide_h;
    // The show fills the background before an opaque slide; a fading one blends its own unless
    // the show has already mixed it into the frame.
    if (opacity < 1 && !show_background_painted) kstv_canvas_fill_rect(c, sx, sy, sw, sh, with_opacity(slide_background_color(*slide), opacity));
    for (const Picture& p : slide->pictures) {
        // The pixel count must match the stated size, or the canvas could read past the buffer.
        // The product is taken in size_t so large dimensions do not overflow an int.
        if (p.px_width <= 0 || p.px_height <= 0 ||
            p.pixels.size() != static_cast<size_t>(p.px_width) * static_cast<size_t>(p.px_height))
            continue;
        kstv_canvas_draw_image(c, p.pixels.data(), p.px_width, p.px_height, 0, sx + p.x * sw, sy + p.y * sh, p.w * sw,
                               p.h * sh);
    }
    for (size_t i = 0; i < slide->shapes.size(); ++i) {
        const Shape& e = slide->shapes[i];
        // The first argument separates shapes (0) from text boxes (1), and i is the position in
        // that list, so reordering a list changes which element an animation state applies to.
        const AnimState st = animation_state(0, i);
        if (!st.visible) continue;
        const float op = opacity * st.opacity;
        // Half of the size lost to scaling is added back to the position, so an element grows and
        // shrinks about its centre. A shape 200 wide at scale 0.5 is 100 wide and starts 50
        // further right.
        const float w = e.w * sw * st.scale, h = e.h * sh * st.scale;
        const float x = sx + (e.x + st.dx) * sw + (e.w * sw - w) / 2, y = sy + (e.y + st.dy) * sh + (e.h * sh - h) / 2;
        const float lw = (e.line_width > 0 ? e.line_width : 1) * s;
        kstv_canvas_save(c);
        const float rot = e.rotation + st.rotation;
        // The turn is about the centre of the moved and scaled shape, and the save and restore
        // around it keep it from reaching the next shape.
        if (rot != 0) kstv_canvas_rotate(c, rot, x + w / 2, y + h / 2);
        if (e.kind == 2 || e.kind == 3) kstv_canvas_draw_line(c, x, y, x + w, y + h, with_opacity(e.line, op), lw, 1);
        else if (e.kind == 1)
            kstv_canvas_draw_ellipse(c, x, y, w, h, with_opacity(e.fill, op), with_opacity(e.line, op), lw, 1);
        else {
            const float pts[] = {x, y, x + w, y, x + w, y + h, x, y + h};
            kstv_canvas_draw_polygon(c, pts, 4, 1, with_opacity(e.fill, op), with_opacity(e.line, op), lw, 1);
        }
        kstv_canvas_restore(c);
    }
    for (size_t i = 0; i < slide->boxes.size(); ++i) {
        const TextBox& b = slide->boxes[i];
        const AnimState st = animation_state(1, i);
        if (!st.visible || b.text.empty()) continue;
        // Without a size of its own, a title takes 34 points and other text 20.
        const float points = b.font_size > 0 ? b.font_size : (b.is_title ? 34.0f : 20.0f);
        // Text scales with the slide's width against a reference width of 1280. At 20 points on a
        // slide 1920 wide: 20 * 96 / 72 = 26.67, times 1.5 gives 40 pixels.
        const float px = points * 96 / 72 * sw / 1280;
        const uint32_t color = with_opacity(b.has_color ? b.color : deck.theme.text_color, opacity * st.opacity);
        float top = sy + (b.y + st.dy) * sh;
        size_t start = 0;
        // Draws one line per newline, without wrapping, while the line's top is above the box's
        // bottom. With 40 pixel text the pitch is 50, so a box 120 high shows lines at 0, 50 and
        // 100. Allowing start to equal the size lets text that ends in a newline finish on an
        // empty line.
        while (start <= b.text.size() && top < sy + (b.y + b.h + st.dy) * sh) {
            const size_t nl = b.text.find('\n', start);
            const std::string line = b.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            kstv_canvas_draw_text(c, line.c_str(), static_cast<int32_t>(line.size()), sx + (b.x + st.dx) * sw + 4 * s,
                                  top + px, px, color);
            top += px * 1.25f;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
}

void MainWindow::paint_slide_shifted(kstv_canvas* c, uint64_t index, float s, float opacity, float dx, float dy,
                                     float clip_width, bool effects) {
    if (opacity <= 0) return;
    kstv_canvas_save(c);
    // Set ahead of the translation, hence the added dx.
    if (clip_width > 0) kstv_canvas_clip_rect(c, slide_x + dx, slide_y, clip_width, slide_h);
    if (dx != 0 || dy != 0) kstv_canvas_translate(c, dx, dy);
    // Remembers the caller's effects flag, since animation drawing state is shared between slides.
    const bool was = anim_drawing;
    anim_drawing = effects;
    anim_progress = 1;
    paint_slide_simple(c, index, s, opacity);
    anim_drawing = was;
    kstv_canvas_restore(c);
}

// The progress and the flag are set before painting and reset after it, so they hold for this one
// slide only.
void MainWindow::paint_slide_at_progress(kstv_canvas* c, uint64_t index, float s, float progress) {
    anim_progress = progress;
    anim_drawing = true;
    paint_slide_simple(c, index, s, 1);
    anim_drawing = false;
    anim_progress = 1;
}

}  // namespace kestova::slides
