// The show's frame in the main window: the slide fitted into the window on black, the slide area
// while a transition (fade, push, wipe) or a step plays, blank screens, and after each frame the
// clock checks that end transitions and steps and fire the automatic advance. Anything in motion
// asks for the next repaint; nothing else moves the show.
#include <algorithm>

#include "animation.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

float aspect_of(int32_t kind) { return kind == 1 ? 4.0f / 3.0f : kind == 2 ? 16.0f / 10.0f : 16.0f / 9.0f; }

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
            kstv_canvas_fill_rect(c, slide_x, slide_y, sw, sh, slide_background_color(*next));
            paint_slide_shifted(c, o, s, 1 - e, 0, 0, 0, false);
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
        kstv_canvas_fill_rect(c, fx, fy, fw, fh, 0xFF000000);
        fit_show_slide(fx, fy, fw, fh);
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
