// DialogWindow: the frame (title bar, close box, border), widget focus, input routing and paint.
#include "dialog_window.hpp"

#include <algorithm>
#include <cmath>

#include "../double_click.hpp"
#include "../input_keys.hpp"
#include "../monitors.hpp"
#include "../window_registry.hpp"
#include "../x11_window.hpp"
#include "dialog_text.hpp"
#include "draw_text.hpp"

namespace kestova::ui::internal {

namespace {

// Creates the borderless window behind a dialog, routes its input and paints it. open() fixes the
// sizes and makes a hidden window, which show() then displays and paints at once. handle_event()
// subtracts the title bar height from mouse positions, so widgets and the content hooks work in
// content coordinates, while keys and text go to the focused widget. Later changes go through
// invalidate(), which raises a flag and posts a repaint, and paint() lowers the flag again.
constexpr float kTitleBar = 28;

// The title bar drags the window where the window system allows it; the close box does not.
SDL_HitTestResult hit_test(SDL_Window*, const SDL_Point* p, void* data) {
    const auto* d = static_cast<const DialogWindow*>(data);
    // The square left out at the right end is the one in_close_box() tests. With a width of 640
    // and a title bar of 28, x below 612 drags and 612 to 639 belongs to the close box.
    if (p->y < d->title_height() && p->x < d->content_width() - d->title_height()) return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
}

}  // namespace

KeyInput key_input(const SDL_KeyboardEvent& key, uint16_t mods) {
    return {key.keysym.sym, (mods & KMOD_SHIFT) != 0, (mods & KMOD_CTRL) != 0};
}

OwnerInfo resolve_owner(const kstv_ui_window* window) {
    OwnerInfo o;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.windows.find(handle_value(window));
    // A window without a native id counts as unknown, so the caller falls back to the system DPI
    // and the primary work area.
    if (it == r.windows.end() || it->second->native_id() == 0) return o;
    const WindowBackend& w = *it->second;
    o.known = true;
    o.handle = it->first;
    o.native_id = w.native_id();
    o.native = static_cast<SDL_Window*>(w.native_handle());
    o.dpi = w.window_dpi();
    o.dark = w.is_dark();
    return o;
}

float dialog_scale(const OwnerInfo& owner) {
    const int32_t dpi = owner.known ? owner.dpi : system_dpi();
    // A DPI of 144 gives 1.5; zero or a negative value is taken as 96 and gives 1.0.
    return static_cast<float>(dpi > 0 ? dpi : 96) / 96.0f;
}

DialogWindow::DialogWindow(std::string class_name, std::string title, const Style& style)
    : style_(style), class_name_(std::move(class_name)), title_(std::move(title)) {}

DialogWindow::~DialogWindow() { destroy_native(); }

bool DialogWindow::open(const OwnerInfo& owner, int32_t width, int32_t height) {
    if (!ensure_video()) return false;
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // Set before the window exists, because hit_test() reads the title height and content width
    // through the pointer registered below.
    title_h_ = style_.px(kTitleBar);
    const int32_t w = width_, h = height_ + title_h_;
    ScreenRect around;
    bool placed = false;
    if (owner.known && owner.native != nullptr) {
        SDL_GetWindowPosition(owner.native, &around.x, &around.y);
        SDL_GetWindowSize(owner.native, &around.width, &around.height);
        // An owner that reports no size cannot be centred on, so the work area is used instead.
        placed = around.width > 0 && around.height > 0;
    }
    if (!placed) around = primary_work_area();
    // An owner at x 100 and 800 wide puts a 640 wide dialog at 100 + 80 = 180. A dialog wider than
    // its owner gets a negative offset and sticks out equally on both sides.
    const int32_t x = around.x + (around.width - w) / 2;
    const int32_t y = around.y + (around.height - h) / 2;
    native_ = SDL_CreateWindow(title_.c_str(), x, y, w, h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (native_ == nullptr) return false;
    native_id_ = SDL_GetWindowID(native_);
    alive_.store(true);
    if (owner.known && owner.native != nullptr) SDL_SetWindowModalFor(native_, owner.native);
    SDL_SetWindowHitTest(native_, hit_test, this);
    if (!buffer_.size(native_, w, h)) {
        destroy_native();
        return false;
    }
    return true;
}

std::u32string DialogWindow::label_texts() const {
    std::u32string out;
    for (const auto& w : widgets_)
        if (const auto* label = dynamic_cast<const Label*>(w.get()); label != nullptr) {
            // The separator is added only once there is text, so empty labels at the start leave
            // no blank lines.
            if (!out.empty()) out += U'\n';
            out += label->text();
        }
    return out;
}

void DialogWindow::show() {
    if (native_ == nullptr) return;
    SDL_ShowWindow(native_);
    give_keyboard(native_);
    set_focus(native_id_);
    // Restarts the caret in its visible phase and posts a repaint; the direct paint() after it
    // lowers the flag, so that posted request finds nothing left to do unless something changes in
    // between.
    invalidate_content(true);
    paint();
}

void DialogWindow::destroy_native() {
    if (native_ == nullptr) return;
    // From here native_id() answers 0 and invalidate() does nothing. The focus test below
    // therefore compares the stored native_id_, which keeps its value. A second call returns
    // early, so the destructor may follow an explicit destroy.
    alive_.store(false);
    if (focus() == native_id_) set_focus(0);
    SDL_DestroyWindow(native_);
    native_ = nullptr;
}

void DialogWindow::invalidate() {
    if (!alive_.load()) return;
    // Only the call that turns the flag from false to true posts a request; further calls before
    // the next paint() are merged into it.
    if (!invalid_.exchange(true)) post_repaint(handle_);
}

void DialogWindow::invalidate_content(bool caret_reset) {
    if (caret_reset) {
        caret_on_ = true;
        // Pushes the next blink a full period away, so the caret stays visible while the user
        // types or moves it.
        next_blink_ = SDL_GetTicks64() + kCaretBlinkMs;
    }
    invalidate();
}

void DialogWindow::repaint_if_invalid() {
    if (invalid_.load()) paint();
}

bool DialogWindow::blinking() const {
    const Widget* w = focused();
    return w != nullptr && w->has_caret();
}

void DialogWindow::blink() {
    caret_on_ = !caret_on_;
    invalidate();
}

void DialogWindow::set_focus_widget(const Widget* w) {
    for (std::size_t i = 0; i < widgets_.size(); ++i)
        if (widgets_[i].get() == w) {
            // Choosing the widget that already has the focus changes nothing and does not restart
            // the caret. A widget that is not in the list is ignored.
            if (focus_ != i) {
                focus_ = i;
                invalidate_content(true);
            }
            return;
        }
}

void DialogWindow::focus_step(bool back) {
    const std::size_t n = widgets_.size();
    if (n == 0) return;
    // Without a valid focus the start is chosen so that the first step lands on an end: with 4
    // widgets, forward starts at 3 and steps to 0, backward starts at 0 and steps to 3.
    std::size_t i = focus_ < n ? focus_ : (back ? 0 : n - 1);
    // At most n steps, so the search ends even when no widget is a tab stop; the last step returns
    // to the starting widget.
    for (std::size_t k = 0; k < n; ++k) {
        i = back ? (i + n - 1) % n : (i + 1) % n;
        if (widgets_[i]->tab_stop) {
            set_focus_widget(widgets_[i].get());
            return;
        }
    }
}

bool DialogWindow::prefilter(const KeyInput& k) {
    // Enter becomes command 1 here, before key_down(), whichever widget has the focus. A dialog
    // that wants it to depend on the focus must do so in on_command().
    if (k.key == SDLK_RETURN || k.key == SDLK_KP_ENTER) {
        command(1);
        return true;
    }
    if (k.key == SDLK_ESCAPE) {
        command(2);
        return true;
    }
    return false;
}

void DialogWindow::command(int32_t id) { on_command(id); }

void DialogWindow::on_command(int32_t id) {
    if (id == 1) finish(true);
    else if (id == 2) finish(false);
}

void DialogWindow::key_down(const KeyInput& k) {
    // Tab with Ctrl held is not a focus step and goes on to the widget.
    if (k.key == SDLK_TAB && !k.ctrl) {
        focus_step(k.shift);
        return;
    }
    if (Widget* w = focused()) w->key(k);
}

void DialogWindow::text_input(std::u32string_view text) {
    if (Widget* w = focused()) w->text(text);
}

bool DialogWindow::in_close_box(int32_t x, int32_t y) const {
    return y >= 0 && y < title_h_ && x >= width_ - title_h_ && x < width_;
}

void DialogWindow::on_press(int32_t x, int32_t y, uint16_t mods, uint32_t time_ms) {
    int32_t clicks = 1;
    if (last_press_valid_ && is_double_click(last_press_time_, last_press_x_, last_press_y_, time_ms, x, y)) {
        clicks = 2;
        // Forgetting the press after a double click makes a third quick press count as 1 again,
        // not as another double.
        last_press_valid_ = false;
    } else {
        last_press_valid_ = true;
        last_press_time_ = time_ms;
        last_press_x_ = x;
        last_press_y_ = y;
    }
    set_focus(native_id_);
    if (y < title_h_) {
        close_pressed_ = in_close_box(x, y);
        return;
    }
    const int32_t cy = y - title_h_;
    for (const auto& w : widgets_) {
        if (!w->rect.contains(x, cy)) continue;
        if (w->tab_stop) set_focus_widget(w.get());
        // The pressed widget receives all motion until the left button is released, even when the
        // pointer leaves its rectangle. Where rectangles overlap, the widget created first gets
        // the press.
        captured_ = w.get();
        w->press(x, cy, (mods & KMOD_SHIFT) != 0, clicks);
        return;
    }
    content_press(x, cy, clicks);
}

void DialogWindow::handle_event(const InputEvent& ev) {
    if (ev.kind != InputEvent::Kind::sdl) return;
    const SDL_Event& e = ev.sdl;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) invalidate();
        else if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested();
        break;
    case SDL_KEYDOWN: key_down(key_input(e.key, ev.mods)); break;
    case SDL_TEXTINPUT:
        if (typed_text_allowed(ev.mods))
            text_input(to_chars(std::string_view(e.text.text)));
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) on_press(e.button.x, e.button.y, ev.mods, ev.time_ms);
        break;
    case SDL_MOUSEMOTION:
        if (captured_ != nullptr) captured_->drag(e.motion.x, e.motion.y - title_h_);
        else content_move(e.motion.x, e.motion.y - title_h_);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        if (close_pressed_) {
            close_pressed_ = false;
            // The close box acts on release and only if the pointer is still inside, so sliding
            // off it before letting go cancels the click.
            if (in_close_box(e.button.x, e.button.y)) close_requested();
        } else if (Widget* w = captured_) {
            // Cleared before the call, so whatever release() sets off already sees no captured
            // widget.
            captured_ = nullptr;
            w->release(e.button.x, e.button.y - title_h_);
        }
        break;
    case SDL_MOUSEWHEEL: {
        const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // Rounding to 120ths before the integer division keeps 0.9999 a full notch (120 / 120 =
        // 1), while 0.5 becomes 60 / 120 = 0 and is dropped, not carried over to the next event.
        const int32_t notches = static_cast<int32_t>(std::lround(e.wheel.preciseY * sign * 120)) / 120;
        if (notches == 0) break;
        const int32_t x = e.wheel.mouseX, y = e.wheel.mouseY - title_h_;
        for (const auto& w : widgets_)
            if (w->rect.contains(x, y)) {
                w->wheel(notches);
                break;
            }
        break;
    }
    default: break;
    }
}

void DialogWindow::paint() {
    // Lowered before drawing, so a change reported while painting raises the flag again and posts
    // another repaint.
    invalid_.store(false);
    if (native_ == nullptr) return;
    cairo_t* cr = buffer_.canvas(native_);
    if (cr == nullptr) return;
    ++paint_count_;
    kstv_canvas canvas{cr, 0, -1};
    kstv_canvas* c = &canvas;
    const Palette& p = style_.palette;
    const float w = static_cast<float>(width_), th = static_cast<float>(title_h_);
    const float h = static_cast<float>(height_) + th;
    cairo_save(cr);
    kstv_canvas_fill_rect(c, 0, 0, w, h, p.background);
    kstv_canvas_fill_rect(c, 0, 0, w, th, p.title_bar);
    // The title, cut by the close box.
    const std::u32string title = to_chars(title_);
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, 0, 0, w - th, th);
    draw_chars(c, title, static_cast<float>(style_.px(10)), centred_baseline(0, th, style_.font), style_.font, p.text);
    kstv_canvas_restore(c);
    // A 640 wide window with a title bar of 28 puts the cross at (626, 14) with arms of
    // floor(4.67) = 4.
    const float cx = w - th / 2, cy = th / 2, arm = std::floor(th / 6);
    const float stroke = std::max(1.0f, style_.scale);
    kstv_canvas_draw_line(c, cx - arm, cy - arm, cx + arm, cy + arm, p.text, stroke, 1);
    kstv_canvas_draw_line(c, cx - arm, cy + arm, cx + arm, cy - arm, p.text, stroke, 1);

    kstv_canvas_save(c);
    // Moves the origin below the title bar, the counterpart of the title_h_ that the mouse
    // handling subtracts. The clip keeps content and widgets inside the content area.
    kstv_canvas_translate(c, 0, th);
    kstv_canvas_clip_rect(c, 0, 0, w, static_cast<float>(height_));
    paint_content(c);
    for (std::size_t i = 0; i < widgets_.size(); ++i) widgets_[i]->paint(c, i == focus_, caret_on_);
    kstv_canvas_restore(c);
    restore_open_saves(c);
    // The border comes last and in window coordinates, so neither the title bar nor the content
    // can cover it.
    const float e = 1;
    kstv_canvas_fill_rect(c, 0, 0, w, e, p.border);
    kstv_canvas_fill_rect(c, 0, h - e, w, e, p.border);
    kstv_canvas_fill_rect(c, 0, 0, e, h, p.border);
    kstv_canvas_fill_rect(c, w - e, 0, e, h, p.border);
    cairo_restore(cr);
    if (buffer_.present(native_)) presented_ = true;
}

}  // namespace kestova::ui::internal
