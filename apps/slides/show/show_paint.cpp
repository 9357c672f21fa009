// The show's frame in the main window: the slide letterboxed on black, the slide area while a
// transition (fade, push, wipe) or a step plays, the slide counter, the rehearsal clock, the
// presenter console band when the console has no window of its own, blank screens, and after
// each frame the clock checks that end transitions and steps and fire the automatic advance.
// Anything in motion asks for the next repaint; nothing else moves the show.
#include <algorithm>
#include <cmath>
#include <string>

#include "animation.hpp"
#include "console_text.hpp"
#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Opaque amber, shared by the console band's top rule and its elapsed time, so both change
// together.
constexpr uint32_t kAmber = 0xFFFFB300;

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

// Looks ahead without moving the show, for the console band's preview. `next` is written only when
// the result is true, so callers must test the result first.
bool MainWindow::next_show_slide(uint64_t& next) const {
    if (!show_order.empty()) {
        const auto at = std::find(show_order.begin(), show_order.end(), current_slide);
        // A current slide that is not part of the custom order falls through to plain deck order
        // below.
        if (at != show_order.end()) {
            if (at + 1 == show_order.end()) return false;
            next = *(at + 1);
            return true;
        }
    }
    // Adding one to the index, rather than taking one from the size, keeps the test right for an
    // empty deck, where size() - 1 would wrap around.
    if (current_slide + 1 >= deck.slides.size()) return false;
    next = current_slide + 1;
    return true;
}

// Sets the slide rectangle that the painters, and the click handling in show_click, measure
// against. The aspect is height over width. At 0.5625, a 1600 by 1200 area holds a 1600 by 900
// slide with bars of 150 above and below; a 1600 by 600 area is too low for 900, so the slide
// becomes about 1067 by 600 with bars of about 267 at the sides.
void MainWindow::fit_show_slide(float x, float y, float w, float h) {
    const float aspect = slide_aspect(slide_size_kind);
    float sw = std::max(w, 0.0f), sh = std::max(aspect * w, 0.0f);
    if (sh > h) {
        sh = std::max(h, 0.0f);
        sw = std::max(sh / aspect, 0.0f);
    }
    slide_w = sw;
    slide_h = sh;
    slide_x = x + (w - sw) / 2;
    slide_y = y + (h - sh) / 2;
}

// Draws one slide of a transition, moved by dx and dy, with its steps at full progress. The caller
// fills the background first. A clip_width of zero or less means no extra clip.
void MainWindow::paint_slide_shifted(kstv_canvas* c, uint64_t index, float s, float opacity, float dx, float dy,
                                     float clip_width, bool effects) {
    const Slide* slide = deck.slide(index);
    // Written as a negated comparison so that a NaN opacity is turned away too.
    if (slide == nullptr || !(opacity > 0)) return;
    kstv_canvas_save(c);
    // The clip is set before the translation, so it has to add dx itself to travel with the slide.
    if (clip_width > 0) kstv_canvas_clip_rect(c, slide_x + dx, slide_y, clip_width, slide_h);
    if (dx != 0 || dy != 0) kstv_canvas_translate(c, dx, dy);
    // The effects flag is shared drawing state, so the caller's value is put back afterwards;
    // otherwise the next slide drawn would inherit this one's choice.
    const bool was = anim_drawing;
    anim_drawing = effects;
    anim_progress = 1;
    paint_slide(c, *slide, s, opacity, false);
    anim_drawing = was;
    kstv_canvas_restore(c);
}

// Draws a settled slide with effects on and the current step at `progress`. Both shared values go
// back to their resting state, so later drawing outside the show does not pick up a half-played
// step.
void MainWindow::paint_slide_at_progress(kstv_canvas* c, uint64_t index, float s, float progress) {
    const Slide* slide = deck.slide(index);
    if (slide == nullptr) return;
    anim_progress = progress;
    anim_drawing = true;
    paint_slide(c, *slide, s, 1, false);
    anim_drawing = false;
    anim_progress = 1;
}

void MainWindow::paint_show_slide_area(kstv_canvas* c, float s) {
    // The raw progress t decides whether the transition is still running; the eased e places and
    // blends the slides.
    const float t = transition_progress();
    const float e = smoothstep(t);
    const uint64_t n = current_slide, o = transition_from_slide;
    const Slide* next = deck.slide(n);
    const Slide* old = deck.slide(o);
    if (next == nullptr) return;
    kstv_canvas_save(c);
    // Keeps a pushed slide from sliding across the black bars beside the slide area.
    kstv_canvas_clip_rect(c, slide_x, slide_y, slide_w, slide_h);
    // The transition is drawn only while its flag is set, time is left and the old slide still
    // exists. Otherwise the new slide is drawn settled.
    if (transition_playing && t < 1 && transition_kind != 0 && old != nullptr) {
        const float sw = slide_w, sh = slide_h;
        if (transition_kind == 2) {
            // The two offsets stay exactly one slide width or height apart, so the edges meet with
            // no gap. In the default direction with e = 0.25 and a width of 800, the old slide
            // sits at -200 and ends at 600, where the new one begins.
            float odx = 0, ody = 0, ndx = 0, ndy = 0;
            switch (next->transition_direction) {
            case 1: odx = e * sw, ndx = (e - 1) * sw; break;
            case 2: ody = -e * sh, ndy = (1 - e) * sh; break;
            case 3: ody = e * sh, ndy = (e - 1) * sh; break;
            default: odx = -e * sw, ndx = (1 - e) * sw; break;
            }
            kstv_canvas_fill_rect(c, slide_x + odx, slide_y + ody, sw, sh, slide_background_color(old));
            paint_slide_shifted(c, o, s, 1, odx, ody, 0, false);
            kstv_canvas_fill_rect(c, slide_x + ndx, slide_y + ndy, sw, sh, slide_background_color(next));
            paint_slide_shifted(c, n, s, 1, ndx, ndy, 0, true);
        } else if (transition_kind == 3) {
            kstv_canvas_fill_rect(c, slide_x, slide_y, sw, sh, slide_background_color(old));
            paint_slide_shifted(c, o, s, 1, 0, 0, 0, false);
            // The new background grows from the left edge to e * sw, and the new content is
            // clipped to the same width, so the old slide stays visible to the right of that line.
            kstv_canvas_fill_rect(c, slide_x, slide_y, e * sw, sh, slide_background_color(next));
            paint_slide_shifted(c, n, s, 1, 0, 0, e * sw, true);
        } else {
            // The old slide's background fades out with its content: over the new background,
            // as one fill of the two colours mixed.
            const uint32_t to = slide_background_color(next), from = slide_background_color(old);
            kstv_canvas_fill_rect(c, slide_x, slide_y, sw, sh, mixed_over(to, from, 1 - e));
            paint_slide_shifted(c, o, s, 1 - e, 0, 0, 0, false);
            paint_slide_shifted(c, n, s, e, 0, 0, 0, true);
        }
    } else {
        kstv_canvas_fill_rect(c, slide_x, slide_y, slide_w, slide_h, slide_background_color(next));
        paint_slide_at_progress(c, n, s, step_progress());
    }
    kstv_canvas_restore(c);
}

void MainWindow::paint_show(kstv_canvas* c, int32_t ix, int32_t iy, int32_t iw, int32_t ih, float s) {
    const float x = static_cast<float>(ix), y = static_cast<float>(iy);
    const float w = static_cast<float>(iw), h = static_cast<float>(ih);
    // The fit runs on each frame, before anything reads the slide rectangle, so a resized window
    // is picked up at once.
    fit_show_slide(x, y, w, h);
    if (show_blank != 0) {
        // The blank screen covers everything the frame would hold.
        kstv_canvas_fill_rect(c, x, y, w, h, show_blank == 2 ? 0xFFFFFFFF : 0xFF000000);
        // A blank frame still runs the clock checks, so a transition or step that was playing can
        // finish behind it.
        show_bookkeeping();
        return;
    }
    // Black shows only around a slide that leaves bars, or behind a push, whose two slides meet at
    // a moving edge; elsewhere the slide's opaque background covers the window.
    const bool covers = slide_x <= x && slide_y <= y && slide_x + slide_w >= x + w && slide_y + slide_h >= y + h;
    const bool pushing = transition_playing && transition_kind == 2;
    if (!covers || pushing || deck.slide(current_slide) == nullptr) kstv_canvas_fill_rect(c, x, y, w, h, 0xFF000000);
    if (slide_w > 0 && slide_h > 0) paint_show_slide_area(c, s);

    if (!deck.slides.empty()) {
        const float size = points_px(11, s);
        const FontMetrics m = font_metrics(c, size);
        const std::string counter = std::to_string(current_slide + 1) + " / " + std::to_string(deck.slides.size());
        // The box is the measured text plus 10 units of padding at each side and 5 above and
        // below, which is why the text starts at bx + 10 * s. Anchoring it by its right edge lets
        // a longer number grow to the left.
        const float bw = measure_ui_text(c, counter, size) + 20 * s, bh = m.ascent + m.descent + 10 * s;
        const float bx = x + w - 14 * s - bw, by = y + h - 14 * s - bh;
        kstv_canvas_fill_rect(c, bx, by, bw, bh, 0x66000000);
        draw_ui_text(c, counter, bx + 10 * s, by + 5 * s + m.ascent, size, 0xFFFFFFFF);
    }
    if (rehearsing) {
        const uint64_t now = now_ms();
        const std::string text =
            tr_fill("rehearsal_clock", {{"slide", format_mm_ss(now > rehearse_slide_ms ? now - rehearse_slide_ms : 0)},
                                        {"total", format_mm_ss(now > rehearse_start_ms ? now - rehearse_start_ms : 0)}});
        const float size = points_px(12, s);
        const FontMetrics m = font_metrics(c, size);
        kstv_canvas_fill_rect(c, x + 14 * s, y + 14 * s, measure_ui_text(c, text, size) + 24 * s, m.ascent + m.descent + 12 * s,
                              0x66000000);
        draw_ui_text(c, text, x + 26 * s, y + 20 * s + m.ascent, size, 0xFFFFFFFF);
    }
    // The band stands in for the presenter window, so it is left out while that window is open.
    if (presenter_view && !presenter_open && !deck.slides.empty()) paint_console_band(c, x, y, w, h, s);
    // Comes last, so the clocks are judged after the frame is drawn; a state change made here
    // shows in the next frame.
    show_bookkeeping();
}

void MainWindow::paint_console_band(kstv_canvas* c, float x, float y, float w, float h, float s) {
    // The band is the lowest 30 percent of the frame. At 1920 by 1080 with s = 1 and an aspect of
    // 0.5625 it is 324 high, and the preview is 499.2 by 280.8, which fits below the 16 unit
    // margin.
    const float band_h = 0.3f * h, top = y + h - band_h, m = 16 * s;
    kstv_canvas_fill_rect(c, x, top, w, band_h, 0xE0141414);
    kstv_canvas_fill_rect(c, x, top, w, std::max(2 * s, 1.0f), kAmber);
    const float aspect = slide_aspect(slide_size_kind);
    const float bw = 0.26f * w, bh = bw * aspect, bx = x + w - m - bw, by = top + m;
    const float label = points_px(11, s);
    draw_ui_text(c, tr("next_slide_heading"), bx, by - 4 * s, label, 0xFFBDBDBD);
    kstv_canvas_fill_rect(c, bx, by, bw, bh, 0xFF2A2A2A);
    uint64_t next = 0;
    // With no next slide the grey box stays and carries the end label.
    if (next_show_slide(next)) {
        if (const Slide* slide = deck.slide(next)) {
            kstv_canvas_fill_rect(c, bx, by, bw, bh, slide_background_color(slide));
            draw_text_bars(c, *slide, bx, by, bw, bh, s);
        }
    } else {
        draw_ui_text(c, tr("end"), bx + bw / 2 - 12 * s, by + bh / 2, points_px(12, s), 0xFF888888);
    }
    draw_ui_text(c, tr("speaker_notes"), x + m, top + 12 * s, label, 0xFFBDBDBD);
    // The notes get what the preview leaves: w minus three margins minus bw, or 1372.8 in the 1920
    // wide case. The first baseline lies one text size below the top margin, clear of the heading
    // above it.
    const float clip_x = x + m, clip_y = top + m, clip_w = bx - m - (x + m), clip_h = band_h - 2 * m;
    const float size = points_px(14, s), first = top + m + size, pitch = 1.35f * size;
    const Slide* shown = current();
    if (shown == nullptr || shown->notes.empty()) {
        draw_ui_text(c, tr("no_notes"), clip_x, first, size, 0xFF777777);
    } else if (clip_w > 0 && clip_h > 0) {
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, clip_x, clip_y, clip_w, clip_h);
        float baseline = first;
        const std::string& notes = shown->notes;
        // The callback gets byte offsets into the notes for each wrapped line and draws straight
        // from that string, so the notes must not change while wrapping runs.
        console_wrap(c, notes, size, clip_w, [&](size_t from, size_t to) {
            // The baseline minus the text size is roughly the top of the line; once that is below
            // the clip, no later line could show.
            if (baseline - size > clip_y + clip_h) return false;
            // An empty line draws nothing but still moves the baseline, so blank lines in the
            // notes keep their height.
            if (to > from)
                kstv_canvas_draw_text(c, notes.data() + from, static_cast<int32_t>(to - from), clip_x, baseline, size,
                                      0xFFEDEDED);
            baseline += pitch;
            return true;
        });
        kstv_canvas_restore(c);
    }
    const uint64_t now = now_ms();
    draw_ui_text(c, std::string(tr("elapsed")) + " " + format_mm_ss(now > show_started_ms ? now - show_started_ms : 0),
              bx, top + 9.6f * s + points_px(15, s), points_px(15, s), kAmber);
    // Keeps the elapsed time ticking on a still slide, where show_bookkeeping may ask for no
    // further frame.
    request_repaint();
}

// Ends what has run out, then fires the automatic advance, then decides whether another frame is
// needed. The order matters: the advance waits until transition and step flags are both clear.
void MainWindow::show_bookkeeping() {
    if (!show_running) return;
    bool animating = false;
    if (transition_playing) {
        if (transition_progress() >= 1) transition_playing = false;
        else animating = true;
    }
    if (anim_step_playing) {
        if (step_progress() >= 1) anim_step_playing = false;
        else animating = true;
    }
    // A blank screen holds the advance back but does not move its deadline. If the time passes
    // while the screen is blank, the show advances after the first frame once the blank is lifted.
    if (auto_advance_armed && show_blank == 0 && !transition_playing && !anim_step_playing) {
        if (now_ms() >= auto_advance_at_ms) {
            // Disarmed before the call, because play_next may reach go_to_slide, which arms the
            // clock for the new slide; clearing it afterwards would lose that.
            auto_advance_armed = false;
            play_next(false);
            if (!rehearsing && !animating) return;
        }
    } else if (!rehearsing && !animating) {
        return;
    }
    // Reached while something moves, a rehearsal clock runs or an advance is still pending. With
    // no timer, the repaint is what brings the next check.
    request_repaint();
}

}  // namespace kestova::slides
