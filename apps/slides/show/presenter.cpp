// The presenter split: the main window becomes the audience window on monitor 1, and a second
// top-level window, created once and then hidden and shown again, holds the console on the
// primary monitor (0). Its keys follow the show's table; its wheel scrolls the notes.
#include <algorithm>

#include "animation.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

MainWindow* self(void* user) { return static_cast<MainWindow*>(user); }

void presenter_paint_cb(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float scale, void* user) {
    self(user)->paint_presenter(c, x, y, w, h, scale);
}
void presenter_key_cb(int32_t vk, int32_t, int32_t, void* user) { self(user)->on_presenter_key(vk); }
void presenter_scroll_cb(int32_t dx, int32_t dy, int32_t x, int32_t y, void* user) {
    self(user)->on_presenter_scroll(dx, dy, x, y);
}
void presenter_close_cb(void* user) { self(user)->on_presenter_close(); }

}  // namespace

void hide_window_by_title(const MainWindow& w) {
    if (w.presenter_title.empty()) return;
    if (kstv_ui_window* found = kstv_ui_find_window(w.presenter_title.c_str())) kstv_ui_hide_window(found);
}

bool MainWindow::open_presenter_split() {
    if (window == nullptr) return false;
    if (kstv_ui_window_place(window, 1, 1) != KSTV_OK) {
        slides_log().warn("slides: presenter split refused — audience placement on monitor 1 failed");
        return false;
    }
    if (presenter_window == nullptr) {
        presenter_title = tr("Vista del moderador — Kestova Slides", "Presenter View — Kestova Slides");
        kstv_ui_window_options options{presenter_title.c_str(), 1100, 700, 1, 0};
        kstv_error err{};
        kstv_ui_window* made = nullptr;
        const kstv_result r = kstv_ui_create_window(&options, &made, &err);
        if (r != KSTV_OK || made == nullptr) {
            slides_log().error("slides: presenter window create failed: {} ({})", static_cast<int>(r), err.message);
            return false;
        }
        presenter_window = made;
        kstv_ui_set_paint_callback(made, &presenter_paint_cb, this);
        kstv_ui_set_key_callback(made, &presenter_key_cb, this);
        kstv_ui_set_scroll_callback(made, &presenter_scroll_cb, this);
        if (kstv_ui_abi_version() > 8) kstv_ui_set_close_callback(made, &presenter_close_cb, this);
        kstv_ui_set_chrome_visible(made, 0);
    }
    kstv_ui_show_window(presenter_window);
    if (kstv_ui_window_place(presenter_window, 0, 1) != KSTV_OK)
        slides_log().warn("slides: presenter window placement on the primary monitor failed (console stays windowed)");
    presenter_notes_scroll = presenter_notes_scroll_max = 0;
    presenter_seen_slide = ~uint64_t{0};
    presenter_open = true;
    presenter_view = true;
    slides_log().info("slides: presenter view split active (audience on monitor 1, console on the primary)");
    request_repaint();
    return true;
}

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
    presenter_notes_scroll = std::clamp(presenter_notes_scroll - presenter_scale * 48 * static_cast<float>(dy), 0.0f,
                                        presenter_notes_scroll_max);
    if (presenter_window != nullptr) kstv_ui_request_repaint(presenter_window);
}

void MainWindow::on_presenter_close() {
    if (!presenter_open) return;
    close_presenter_window();
    presenter_view = false;
    slides_log().info("slides: presenter console closed by the user — split ended, show continues on the audience window");
    if (window != nullptr) kstv_ui_request_repaint(window);
}

// A plain console until the full presenter painter comes: the current slide, the next one, the
// elapsed time and the notes, scrolled by the wheel.
void MainWindow::paint_presenter(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float scale) {
    const float s = scale > 0 ? scale : 1.0f;
    presenter_scale = s;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
                fh = static_cast<float>(h);
    kstv_canvas_fill_rect(c, fx, fy, fw, fh, 0xFF1E1E1E);
    if (!show_running) return;
    const float keep_x = slide_x, keep_y = slide_y, keep_w = slide_w, keep_h = slide_h;
    fit_show_slide(fx + 16 * s, fy + 16 * s, fw * 0.6f, fh * 0.6f);
    if (const Slide* shown = current())
        kstv_canvas_fill_rect(c, slide_x, slide_y, slide_w, slide_h, slide_background_color(*shown));
    paint_slide_at_progress(c, current_slide, s, step_progress());
    const uint64_t elapsed = (now_ms() - show_started_ms) / 1000;
    const std::string clock = std::to_string(elapsed / 60) + ":" + (elapsed % 60 < 10 ? "0" : "") +
                              std::to_string(elapsed % 60) + "   " + std::to_string(current_slide + 1) + " / " +
                              std::to_string(deck.slides.size());
    kstv_canvas_draw_text(c, clock.c_str(), static_cast<int32_t>(clock.size()), fx + 16 * s, fy + fh * 0.6f + 48 * s,
                          20 * s, 0xFFFFFFFF);
    if (current_slide != presenter_seen_slide) {
        presenter_seen_slide = current_slide;
        presenter_notes_scroll = 0;
    }
    const Slide* slide = current();
    if (slide != nullptr) {
        float top = fy + fh * 0.6f + 80 * s - presenter_notes_scroll;
        const float line = 22 * s;
        size_t start = 0, lines = 0;
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, fx, fy + fh * 0.6f + 60 * s, fw, fh);
        while (start <= slide->notes.size()) {
            const size_t nl = slide->notes.find('\n', start);
            const std::string text =
                slide->notes.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            kstv_canvas_draw_text(c, text.c_str(), static_cast<int32_t>(text.size()), fx + 16 * s, top, 16 * s,
                                  0xFFE0E0E0);
            top += line;
            ++lines;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        kstv_canvas_restore(c);
        const float room = fh * 0.4f - 80 * s;
        presenter_notes_scroll_max = std::max(0.0f, static_cast<float>(lines) * line - room);
    }
    slide_x = keep_x, slide_y = keep_y, slide_w = keep_w, slide_h = keep_h;
}

}  // namespace kestova::slides
