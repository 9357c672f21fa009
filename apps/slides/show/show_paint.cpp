// The show's frame in the main window: the slide fitted into the window on black, the slide area
// while a transition (fade, push, wipe) or a step plays, blank screens, and after each frame the
// clock checks that end transitions and steps and fire the automatic advance. Anything in motion
// asks for the next repaint; nothing else moves the show.
#include <algorithm>
#include <cmath>

#include "animation.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

float aspect_of(int32_t kind) { return kind == 1 ? 4.0f / 3.0f : kind == 2 ? 16.0f / 10.0f : 16.0f / 9.0f; }

// The opaque colour `under` with `over` drawn on it at `opacity` (as the canvas blends a fill).
uint32_t mixed_over(uint32_t under, uint32_t over, float opacity) {
    const float a = std::round(static_cast<float>(over >> 24) * std::clamp(opacity, 0.0f, 1.0f)) / 255.0f;
    uint32_t out = 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const float u = static_cast<float>((under >> shift) & 0xFFu), o = static_cast<float>((over >> shift) & 0xFFu);
        out |= static_cast<uint32_t>(std::lround(o * a + u * (1 - a))) << shift;
    }
    return out;
}

}  // namespace

void MainWindow::fit_show_slide(float x, float y, float w, float h) {
    const float aspect = aspect_of(slide_size_kind);
    float sw = w, sh = w / aspect;
    if (sh > h) {
        sh = h;
        sw = h * aspect;
    }
    slide_w = sw;
    slide_h = sh;
    slide_x = x + (w - sw) / 2;
    slide_y = y + (h - sh) / 2;
}

void MainWindow::paint_show_slide_area(kstv_canvas* c, float s) {
    const float t = transition_progress();
    const float e = smoothstep(t);
    const uint64_t n = current_slide, o = transition_from_slide;
    const Slide* next = deck.slide(n);
    const Slide* old = deck.slide(o);
    if (next == nullptr) return;
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, slide_x, slide_y, slide_w, slide_h);
    if (transition_playing && t < 1 && transition_kind != 0 && old != nullptr) {
        const float sw = slide_w, sh = slide_h;
        if (transition_kind == 2) {
            float odx = 0, ody = 0, ndx = 0, ndy = 0;
            switch (next->transition_direction) {
            case 1: odx = e * sw, ndx = (e - 1) * sw; break;
            case 2: ody = -e * sh, ndy = (1 - e) * sh; break;
            case 3: ody = e * sh, ndy = (e - 1) * sh; break;
            default: odx = -e * sw, ndx = (1 - e) * sw; break;
            }
            kstv_canvas_fill_rect(c, slide_x + odx, slide_y + ody, sw, sh, slide_background_color(*old));
            paint_slide_shifted(c, o, s, 1, odx, ody, 0, false);
            kstv_canvas_fill_rect(c, slide_x + ndx, slide_y + ndy, sw, sh, slide_background_color(*next));
            paint_slide_shifted(c, n, s, 1, ndx, ndy, 0, true);
        } else if (transition_kind == 3) {
            kstv_canvas_fill_rect(c, slide_x, slide_y, sw, sh, slide_background_color(*old));
            paint_slide_shifted(c, o, s, 1, 0, 0, 0, false);
            kstv_canvas_fill_rect(c, slide_x, slide_y, e * sw, sh, slide_background_color(*next));
            paint_slide_shifted(c, n, s, 1, 0, 0, e * sw, true);
        } else {
            const uint32_t to = slide_background_color(*next), from = slide_background_color(*old);
            // Two opaque backgrounds: the old one faded over the new one is one fill of their mix,
            // not a fill and a blended full-slide pass.
            const bool mixed = (to >> 24) == 0xFF && (from >> 24) == 0xFF;
            kstv_canvas_fill_rect(c, slide_x, slide_y, sw, sh, mixed ? mixed_over(to, from, 1 - e) : to);
            show_background_painted = mixed;
            paint_slide_shifted(c, o, s, 1 - e, 0, 0, 0, false);
            show_background_painted = false;
            paint_slide_shifted(c, n, s, e, 0, 0, 0, true);
        }
    } else {
        kstv_canvas_fill_rect(c, slide_x, slide_y, slide_w, slide_h, slide_background_color(*next));
        paint_slide_at_progress(c, n, s, step_progress());
    }
    kstv_canvas_restore(c);
}

void MainWindow::paint_show(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float s) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (show_blank != 0) {
        kstv_canvas_fill_rect(c, fx, fy, fw, fh, show_blank == 2 ? 0xFFFFFFFF : 0xFF000000);
    } else {
        fit_show_slide(fx, fy, fw, fh);
        // Black shows only around a slide that leaves bars, or behind a push, whose two slides
        // meet at a moving edge; elsewhere the slide's opaque background covers the window.
        const bool covers = slide_x <= fx && slide_y <= fy && slide_x + slide_w >= fx + fw && slide_y + slide_h >= fy + fh;
        const bool pushing = transition_playing && transition_kind == 2;
        const Slide* shown = deck.slide(current_slide);
        const Slide* from = transition_playing ? deck.slide(transition_from_slide) : nullptr;
        const bool opaque = shown != nullptr && (slide_background_color(*shown) >> 24) == 0xFF &&
                            (from == nullptr || (slide_background_color(*from) >> 24) == 0xFF);
        if (!covers || pushing || !opaque) kstv_canvas_fill_rect(c, fx, fy, fw, fh, 0xFF000000);
        paint_show_slide_area(c, s);
    }
    show_bookkeeping();
}

void MainWindow::show_bookkeeping() {
    if (!show_running) return;
    bool moving = false;
    if (transition_playing) {
        if (transition_progress() >= 1) transition_playing = false;
        else moving = true;
    }
    if (anim_step_playing) {
        if (step_progress() >= 1) anim_step_playing = false;
        else moving = true;
    }
    if (auto_advance_armed && show_blank == 0 && !transition_playing && !anim_step_playing) {
        if (now_ms() >= auto_advance_at_ms) {
            auto_advance_armed = false;
            play_next(false);
        }
        moving = true;
    }
    // Rehearsal and presenter clocks tick with the frames.
    if (rehearsing || presenter_open) moving = true;
    if (moving) request_repaint();
}

}  // namespace kestova::slides
