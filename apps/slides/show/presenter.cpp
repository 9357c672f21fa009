// The presenter split: the main window becomes the audience window on monitor 1, and a second
// top-level window, created once and then hidden and shown again, holds the console on the
// primary monitor (0). Its keys follow the show's table; its wheel scrolls the notes.
#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "animation.hpp"
#include "console_text.hpp"
#include "draw_helpers.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// The user pointer is the `this` registered in open_presenter_split, so the MainWindow must
// outlive the callbacks.
MainWindow* window_from_user(void* user) { return static_cast<MainWindow*>(user); }



void presenter_paint_cb(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float scale, void* user) {
    window_from_user(user)->paint_presenter(c, x, y, w, h, scale);
}
void presenter_key_cb(int32_t vk, int32_t, int32_t, void* user) { window_from_user(user)->on_presenter_key(vk); }
void presenter_scroll_cb(int32_t dx, int32_t dy, int32_t x, int32_t y, void* user) {
    window_from_user(user)->on_presenter_scroll(dx, dy, x, y);
}
void presenter_close_cb(void* user) { window_from_user(user)->on_presenter_close(); }

}  // namespace

// Finds the window by the title it was created with, so presenter_title must not change while that
// window exists.
void hide_window_by_title(const MainWindow& w) {
    if (w.presenter_title.empty()) return;
    if (kstv_ui_window* found = kstv_ui_find_window(w.presenter_title.c_str())) kstv_ui_hide_window(found);
}

bool MainWindow::open_presenter_split() {
    if (window == nullptr) return false;
    // The audience window is placed first. If that fails, the split is refused before a console is
    // created or any presenter state changes.
    if (kstv_ui_window_place(window, 1, 1) != KSTV_OK) {
        slides_log().warn("slides: presenter split refused — audience placement on monitor 1 failed");
        return false;
    }
    if (presenter_window == nullptr) {
        // The title is kept in a member because the options point into it and hide_window_by_title
        // needs it later.
        presenter_title = tr("presenter_view_title");
        kstv_ui_window_options options{presenter_title.c_str(), 1100, 700, 1, 0};
        kstv_error err{};
        kstv_ui_window* made = nullptr;
        const kstv_result r = kstv_ui_create_window(&options, &made, &err);
        if (r != KSTV_OK || made == nullptr) {
            slides_log().error("slides: presenter window create failed: {} ({})", static_cast<int>(r), err.message);
            return false;
        }
        // Stored only after creation succeeded, so a failed attempt leaves it null and the next
        // call tries again. The callbacks are set once, on this first creation.
        presenter_window = made;
        kstv_ui_set_paint_callback(made, &presenter_paint_cb, this);
        kstv_ui_set_key_callback(made, &presenter_key_cb, this);
        kstv_ui_set_scroll_callback(made, &presenter_scroll_cb, this);
        // The close callback is registered only when the UI library reports an ABI version above
        // 8; with older ones on_presenter_close is not hooked up here.
        if (kstv_ui_abi_version() > 8) kstv_ui_set_close_callback(made, &presenter_close_cb, this);
        kstv_ui_set_chrome_visible(made, 0);
    }
    kstv_ui_show_window(presenter_window);
    // Unlike the audience placement, a failure here is only logged, and the split goes on with a
    // windowed console.
    if (kstv_ui_window_place(presenter_window, 0, 1) != KSTV_OK)
        slides_log().warn("slides: presenter window placement on the primary monitor failed (console stays windowed)");
    presenter_notes_scroll = presenter_notes_scroll_max = 0;
    // The largest 64-bit value matches no slide index, so the first paint sees a new slide and
    // starts its notes at the top.
    presenter_seen_slide = ~uint64_t{0};
    presenter_open = true;
    presenter_view = true;
    slides_log().info("slides: presenter view split active (audience on monitor 1, console on the primary)");
    request_repaint();
    return true;
}

// The flag is cleared first, so a close callback arriving afterwards returns at once. The window
// is hidden and its handle kept, which lets the next open reuse it.
void MainWindow::close_presenter_window() {
    presenter_open = false;
    if (presenter_window == nullptr) return;
    kstv_ui_set_fullscreen(presenter_window, 0);
    hide_window_by_title(*this);
    if (window != nullptr) kstv_ui_show_window(window);
    slides_log().info("slides: presenter window hidden");
}

void MainWindow::on_presenter_key(int32_t vk) {
    if (show_running) show_key(vk);
}

void MainWindow::on_presenter_scroll(int32_t, int32_t dy, int32_t, int32_t) {
    if (!show_running || dy == 0) return;
    // A positive dy scrolls back towards the top, 48 pixels per unit at scale 1. Both the scale
    // and the upper limit come from the last paint, which measured the notes.
    presenter_notes_scroll = std::clamp(presenter_notes_scroll - presenter_scale * 48 * static_cast<float>(dy), 0.0f,
                                        presenter_notes_scroll_max);
    if (presenter_window != nullptr) kstv_ui_request_repaint(presenter_window);
}

// Ends the split but leaves show_running alone, so the show continues. The flag test makes a
// second close do nothing.
void MainWindow::on_presenter_close() {
    if (!presenter_open) return;
    close_presenter_window();
    presenter_view = false;
    slides_log().info("slides: presenter console closed by the user — split ended, show continues on the audience window");
    if (window != nullptr) kstv_ui_request_repaint(window);
}

void MainWindow::paint_slide_box(kstv_canvas* c, const Slide* slide, float x, float y, float w, float h, float d) {
    paint_framed_slide(c, slide, x, y, w, h, d, 0xFF3A3F46, presenter_scale);
}

// The console: clocks and position, the current and the next slide, the blank banner while the
// audience screen is blanked, and the notes with their scroll bar.
void MainWindow::paint_presenter(kstv_canvas* c, int32_t ix, int32_t iy, int32_t iw, int32_t ih, float scale) {
    const float s = scale > 0 ? scale : 1.0f;
    // Kept for the wheel handler and for paint_slide_box, which both run without a scale of their
    // own.
    presenter_scale = s;
    const float x = static_cast<float>(ix), y = static_cast<float>(iy), w = static_cast<float>(iw),
                h = static_cast<float>(ih);
    kstv_canvas_fill_rect(c, x, y, w, h, 0xFF16181C);
    if (!show_running || deck.slides.empty()) {
        kstv_canvas_draw_text(c, tr("no_presentation_running"), -1,
                              x + w / 2 - 80 * s, y + h / 2, points_px(13, s), 0xFF777777);
        return;
    }
    // Another slide brings other notes, so the scroll position of the old ones is dropped.
    if (current_slide != presenter_seen_slide) {
        presenter_seen_slide = current_slide;
        presenter_notes_scroll = 0;
    }
    const float m = 18 * s;
    const float head_size = points_px(16, s);
    const FontMetrics hm = font_metrics(c, head_size);
    // Centres the text in the 46 unit header band. With ascent 15 and descent 5 at scale 1 the
    // baseline is at 28, so the glyphs span 13 to 33, evenly around 23.
    const float head_baseline = y + (46 * s + hm.ascent - hm.descent) / 2;
    const uint64_t now = now_ms();
    const std::string elapsed =
        std::string(tr("elapsed")) + "  " + format_mm_ss(now > show_started_ms ? now - show_started_ms : 0);
    draw_ui_text(c, elapsed, x + m, head_baseline, head_size, 0xFFFFB300);
    const std::time_t wall = std::time(nullptr);
    std::tm local{};
    localtime_r(&wall, &local);
    char clock[16];
    std::strftime(clock, sizeof(clock), "%H:%M", &local);
    draw_ui_text(c, clock, x + m + measure_ui_text(c, elapsed, head_size) + 1.5f * m, head_baseline, head_size, 0xFF8A8F98);
    // Slide indexes start at 0, the displayed number at 1.
    const std::string position = tr_fill("slide_number", {{"number", std::to_string(current_slide + 1)}}) + " / " +
                                 std::to_string(deck.slides.size());
    draw_ui_text(c, position, x + w - m - measure_ui_text(c, position, head_size), head_baseline, head_size, 0xFFEDEDED);
    const float help_size = points_px(10, s);
    const std::string help = tr("presenter_help");
    draw_ui_text(c, help, x + (w - measure_ui_text(c, help, help_size)) / 2, y + h - 0.55f * m, help_size, 0xFF8A8F98);
    kstv_canvas_fill_rect(c, x, y + 46 * s, w, std::max(1.5f * s, 1.0f), 0xFF2A2E35);

    // H is the height left for the columns after the header, two margins and the help line: 700 -
    // 46 - 36 - 16 = 602 at scale 1. In a window too low for any of it, only the header and help
    // are drawn.
    const float t0 = y + 46 * s + m, H = h - 46 * s - 2 * m - 16 * s;
    if (!(H > 0)) return;
    const float label_size = points_px(11, s), k = label_size, gap = 6 * s;
    const float aspect = slide_aspect(slide_size_kind);
    // Three margins are taken off the width, then the left column gets 60 percent. At width 1100
    // and scale 1 that is 0.6 * 1046 = 627.6, which leaves 418.4 for the right column.
    const float left_w = 0.6f * (w - 3 * m), right_x = x + m + left_w + m, right_w = x + w - m - right_x;
    // The aspect is height over width. The slide fills the column's width first; if it is then too
    // high, the height is fixed and the width derived from it, so its proportions hold.
    float cw = left_w, ch = cw * aspect;
    if (ch > H - k - gap) {
        ch = H - k - gap;
        cw = ch / aspect;
    }
    draw_ui_text(c, tr("current_slide"), x + m, t0 + 0.8f * k, label_size, 0xFFBDBDBD);
    draw_ui_text(c, tr("next_slide_heading"), right_x, t0 + 0.8f * k, label_size, 0xFFBDBDBD);
    const float box_top = t0 + k + gap;
    paint_slide_box(c, current(), x + m, box_top, cw, ch, s);
    // Drawn over the slide, which stays visible here so the presenter can still see it while the
    // audience screen is blank.
    if (show_blank == 1 || show_blank == 2) {
        const std::string banner = show_blank == 1 ? tr("screen_blacked_out")
                                                   : tr("screen_whited_out");
        const float size = points_px(12, s);
        const float bw = measure_ui_text(c, banner, size) + 20 * s, bh = points_px(24, s);
        const float bx = x + m + (cw - bw) / 2, by = box_top + (ch - bh) / 2;
        kstv_canvas_fill_rect(c, bx, by, bw, bh, 0xCC000000);
        draw_ui_text(c, banner, bx + 10 * s, by + 1.35f * size, size, 0xFFFFB300);
    }
    float nw = right_w, nh = nw * aspect;
    // The next slide may take at most 40 percent of the column height, which leaves the rest for
    // the notes.
    if (nh > 0.4f * H) {
        nh = 0.4f * H;
        nw = nh / aspect;
    }
    uint64_t next = 0;
    // When no slide follows, a plain panel of the same size with the end text takes its place, so
    // the notes below do not move.
    if (next_show_slide(next)) {
        paint_slide_box(c, deck.slide(next), right_x, box_top, nw, nh, s);
    } else if (nw > 0 && nh > 0) {
        kstv_canvas_fill_rect(c, right_x, box_top, nw, nh, 0xFF20242A);
        const std::string end = tr("end_slide_show");
        const float size = points_px(12, s);
        draw_ui_text(c, end, right_x + (nw - measure_ui_text(c, end, size)) / 2, box_top + nh / 2, size, 0xFF888888);
    }

    const float next_bottom = box_top + nh;
    draw_ui_text(c, tr("speaker_notes"), right_x, next_bottom + m + 0.8f * k, label_size, 0xFFBDBDBD);
    // The notes get whatever remains under the preview, down to the bottom of the columns; the
    // section is skipped when that is not higher than the text size.
    const float area_top = next_bottom + m + k + gap, area_h = t0 + H - area_top;
    const float size = points_px(12, s), pitch = 1.4f * size;
    if (area_h > size) {
        const Slide* shown = current();
        // The conditional yields a temporary string, a copy of the notes or an empty one, and the
        // reference keeps it alive to the end of this block. The line ranges index into it.
        const std::string& notes = shown != nullptr ? shown->notes : std::string();
        // The lines first, so that a scroll past their end is pulled back before drawing.
        std::vector<std::pair<size_t, size_t>> lines;
        if (!notes.empty())
            console_wrap(c, notes, size, right_w - 8 * s, [&](size_t from, size_t to) {
                // Answering true throughout collects every line, since the scroll limit needs the
                // full count.
                lines.emplace_back(from, to);
                return true;
            });
        const float total = static_cast<float>(lines.size()) * pitch;
        // With size 10, pitch 14, 20 lines and an area of 200, the limit is 5 + 280 - 200 = 85.
        // Notes that fit give 0, which also hides the scroll bar.
        presenter_notes_scroll_max = std::max(0.5f * size + total - area_h, 0.0f);
        presenter_notes_scroll = std::clamp(presenter_notes_scroll, 0.0f, presenter_notes_scroll_max);
        // The clip cuts off lines that are partly scrolled out; the matching restore below lifts
        // it before the scroll bar is drawn.
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, right_x, area_top, right_w, area_h);
        if (notes.empty()) draw_ui_text(c, tr("no_notes"), right_x, area_top + size, size, 0xFF777777);
        float baseline = area_top + size - presenter_notes_scroll;
        for (const auto& [from, to] : lines) {
            // Lines more than a pitch outside the area are not drawn, and empty ones have nothing
            // to draw, but both still move the baseline down.
            if (to > from && baseline > area_top - pitch && baseline < area_top + area_h + pitch)
                kstv_canvas_draw_text(c, notes.data() + from, static_cast<int32_t>(to - from), right_x, baseline, size,
                                      0xFFEDEDED);
            baseline += pitch;
        }
        kstv_canvas_restore(c);
        if (presenter_notes_scroll_max > 0) {
            const float track_x = right_x + right_w - 4 * s;
            kstv_canvas_fill_rect(c, track_x, area_top, 3 * s, area_h, 0xFF262A30);
            // The thumb's share of the track is the visible share of the content: 200 * 200 / 285
            // is about 140. It stays at least 16 units high so that long notes leave it visible.
            const float thumb = std::max(16 * s, area_h * area_h / (presenter_notes_scroll_max + area_h));
            // At the largest scroll the thumb's lower edge meets the end of the track.
            const float thumb_y = area_top + presenter_notes_scroll / presenter_notes_scroll_max * (area_h - thumb);
            kstv_canvas_fill_rect(c, track_x, thumb_y, 3 * s, thumb, 0xFF5A6068);
        }
    }
    // Each full paint asks for the next one, which keeps the clocks running. The early returns
    // above do not, so the loop stops when the show has ended.
    if (presenter_window != nullptr) kstv_ui_request_repaint(presenter_window);
}

}  // namespace kestova::slides
