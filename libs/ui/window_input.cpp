// SdlWindow's event handler: window events, keys, text, mouse, wheel and dropped files, with the
// ribbon band taking its share of the mouse. Calling a program callback is the handler's last use
// of the window (a callback may destroy it); the registry keeps the object alive until then.
#include <algorithm>
#include <cmath>

#include "double_click.hpp"
#include "input_keys.hpp"
#include "ribbon/ribbon_input.hpp"
#include "sdl_window.hpp"
#include "ui_scale.hpp"
#include "x11_window.hpp"

namespace kestova::ui::internal {

namespace {

// Queued events enter through handle_event, which updates the window's state and passes the rest
// on to the program's callbacks. The ribbon band at the top is served first: a left press goes to
// the ribbon and reaches the mouse callback only if the ribbon did not take it. Remembered state
// links separate events, namely the last press for double clicks and the files of a drop in
// progress. Since a callback may destroy the window, native_ is tested again before a second
// callback for the same event.
constexpr uint32_t kFlagLeft = 1, kFlagRight = 2, kFlagShift = 4, kFlagControl = 8, kFlagMiddle = 16;
constexpr uint32_t kFlagX1 = 32, kFlagX2 = 64;
// Wheel movement is scaled by this and later divided by it, so one full notch reaches the program
// as 1.
constexpr int32_t kWheelDelta = 120;
constexpr float kZoomStep = 1.1f;

uint32_t key_flags(uint32_t sdl_buttons, uint16_t mods) {
    // Each button or modifier has its own bit, so they combine: left button with Ctrl gives 1 | 8
    // = 9.
    uint32_t f = 0;
    if (sdl_buttons & SDL_BUTTON_LMASK) f |= kFlagLeft;
    if (sdl_buttons & SDL_BUTTON_RMASK) f |= kFlagRight;
    if (sdl_buttons & SDL_BUTTON_MMASK) f |= kFlagMiddle;
    if (sdl_buttons & SDL_BUTTON_X1MASK) f |= kFlagX1;
    if (sdl_buttons & SDL_BUTTON_X2MASK) f |= kFlagX2;
    if (mods & KMOD_SHIFT) f |= kFlagShift;
    if (mods & KMOD_CTRL) f |= kFlagControl;
    return f;
}

// The buttons held during a button event: SDL's state with the event's own button set (press) or
// cleared (release), so injected events read the same as real ones.
uint32_t buttons_of(const SDL_MouseButtonEvent& b) {
    uint32_t held = SDL_GetMouseState(nullptr, nullptr);
    const uint32_t mask = SDL_BUTTON(b.button);
    return b.state == SDL_PRESSED ? (held | mask) : (held & ~mask);
}

}  // namespace

void SdlWindow::handle_event(const InputEvent& ev) {
    switch (ev.kind) {
    case InputEvent::Kind::drop: deliver_drop(ev.paths, ev.x, ev.y); return;
    case InputEvent::Kind::dpi:
        // A value of zero or less keeps the current dpi, though the repaint is still requested.
        if (ev.value > 0) dpi_ = ev.value;
        invalidate();
        return;
    case InputEvent::Kind::resize:
        if (ev.x > 0 && ev.y > 0 && native_ != nullptr) SDL_SetWindowSize(native_, ev.x, ev.y);
        on_size(ev.x, ev.y);
        return;
    case InputEvent::Kind::sdl: break;
    }
    const SDL_Event& e = ev.sdl;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: on_size(e.window.data1, e.window.data2); break;
        case SDL_WINDOWEVENT_EXPOSED: invalidate(); break;
        case SDL_WINDOWEVENT_CLOSE: on_close(); break;
        case SDL_WINDOWEVENT_LEAVE: on_mouse_leave(); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            dpi_ = query_dpi();
            invalidate();
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: on_key_down(e.key, ev.mods); break;
    case SDL_TEXTINPUT: on_text(e.text.text, ev.mods); break;
    case SDL_MOUSEMOTION: on_mouse_move(e.motion.x, e.motion.y, key_flags(e.motion.state, ev.mods)); break;
    case SDL_MOUSEBUTTONDOWN:
        // Only the left button acts on the press. The right one acts on its release, where it
        // opens the context callback below the ribbon.
        if (e.button.button == SDL_BUTTON_LEFT)
            on_left_press(e.button.x, e.button.y, key_flags(buttons_of(e.button), ev.mods) | kFlagLeft, ev.time_ms);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
            // Ends the capture taken by the press, and does so before the callback, which may
            // destroy the window.
            SDL_CaptureMouse(SDL_FALSE);
            // There is no test against the ribbon here, so a drag that started in the content and
            // ends over the band still gets its release.
            if (mouse_cb_.fn != nullptr)
                mouse_cb_.fn(KSTV_MOUSE_RELEASE, e.button.x, e.button.y, key_flags(buttons_of(e.button), ev.mods),
                             mouse_cb_.user);
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            if (context_cb_.fn != nullptr && e.button.y >= ribbon_height())
                context_cb_.fn(e.button.x, e.button.y, context_cb_.user);
        }
        break;
    case SDL_MOUSEWHEEL: {
        const SDL_MouseWheelEvent& w = e.wheel;
        const float sign = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // A precise value of 1.0 gives 120 and -1.5 gives -180; a flipped wheel direction reverses
        // the sign.
        const auto delta = [&](float precise) { return static_cast<int32_t>(std::lround(precise * sign * kWheelDelta)); };
        const int32_t dy = delta(w.preciseY), dx = delta(w.preciseX);
        if (dy != 0) on_wheel(dy, true, w.mouseX, w.mouseY, ev.mods);
        // The vertical callback may have destroyed the window, so the horizontal part goes out
        // only if the native window still exists.
        if (dx != 0 && native_ != nullptr) on_wheel(dx, false, w.mouseX, w.mouseY, ev.mods);
        break;
    }
    case SDL_DROPBEGIN: pending_drop_.clear(); break;
    case SDL_DROPFILE:
        // SDL reports a drop of several files as one event per file, so the paths are gathered
        // until the drop completes.
        pending_drop_.insert(pending_drop_.end(), ev.paths.begin(), ev.paths.end());
        break;
    case SDL_DROPCOMPLETE: {
        int gx = 0, gy = 0;
        int32_t wx = 0, wy = 0;
        // The drop position is worked out from the pointer: at screen position 500, 300 with the
        // client area starting at 420, 260 the files land at 80, 40.
        SDL_GetGlobalMouseState(&gx, &gy);
        client_screen_origin(native_, wx, wy);
        // Moved into a local so that the callback works on a list that later drop events can't
        // change.
        const std::vector<std::string> paths = std::move(pending_drop_);
        pending_drop_.clear();
        deliver_drop(paths, gx - wx, gy - wy);
        break;
    }
    default: break;
    }
}

void SdlWindow::on_mouse_move(int32_t x, int32_t y, uint32_t flags) {
    // The ribbon is told about moves below its band too, while the program gets only those at or
    // below the band's lower edge.
    if (chrome_visible_ && ribbon_mouse_move(ribbon_, x, y, client_width_, scale())) invalidate();
    if (mouse_cb_.fn != nullptr && y >= ribbon_height()) mouse_cb_.fn(KSTV_MOUSE_MOVE, x, y, flags, mouse_cb_.user);
}

void SdlWindow::on_mouse_leave() {
    if (ribbon_mouse_leave(ribbon_)) invalidate();
}

void SdlWindow::on_left_press(int32_t x, int32_t y, uint32_t flags, uint32_t time_ms) {
    // The double click clears the remembered press, so a third quick press counts as a new single
    // one: press, double click, press.
    if (last_press_valid_ && is_double_click(last_press_time_, last_press_x_, last_press_y_, time_ms, x, y)) {
        // The double click: no ribbon handling, no focus or capture change.
        last_press_valid_ = false;
        if (mouse_cb_.fn != nullptr && y >= ribbon_height())
            mouse_cb_.fn(KSTV_MOUSE_DOUBLE_CLICK, x, y, flags, mouse_cb_.user);
        return;
    }
    last_press_valid_ = true;
    last_press_time_ = time_ms;
    last_press_x_ = x;
    last_press_y_ = y;
    // Focus and capture are set before dispatching, because the dispatch may end in a callback
    // that destroys the window. The capture keeps motion coming while a drag is outside the
    // window.
    set_focus(native_id_);
    SDL_CaptureMouse(SDL_TRUE);
    press_dispatch(x, y, flags);
}

void SdlWindow::press_dispatch(int32_t x, int32_t y, uint32_t flags) {
    if (chrome_visible_) {
        const RibbonPress press = ribbon_press(ribbon_, x, y, client_width_, scale(), command_cb_.fn != nullptr);
        if (press.repaint) invalidate();
        switch (press.outcome) {
        case RibbonPress::Outcome::not_handled: break;
        case RibbonPress::Outcome::handled: return;
        case RibbonPress::Outcome::command: {
            // A menu the command opens hangs below the pressed item; a nested press sets its own.
            const bool was_anchored = menu_anchored_;
            const RibbonRect was_anchor = menu_anchor_;
            menu_anchored_ = press.has_anchor;
            menu_anchor_ = press.anchor;
            command_cb_.fn(press.command.c_str(), command_cb_.user);
            menu_anchored_ = was_anchored;
            menu_anchor_ = was_anchor;
            return;
        }
        case RibbonPress::Outcome::menu: {
            std::vector<kstv_ui_menu_item> items;
            items.reserve(press.menu.size());
            // Ids start at 1 because 0 means nothing chosen. Separators use up a position as well,
            // so Open, separator, Close get 1, none and 3. The labels point into `press`, which
            // outlives the menu.
            for (std::size_t i = 0; i < press.menu.size(); ++i)
                items.push_back(press.menu[i].separator
                                    ? kstv_ui_menu_item{nullptr, 0, KSTV_MENU_SEPARATOR}
                                    : kstv_ui_menu_item{press.menu[i].label.c_str(), static_cast<int32_t>(i + 1), 0});
            menu_anchored_ = press.has_anchor;
            menu_anchor_ = press.anchor;
            const int32_t id = show_context_menu(items.data(), static_cast<int32_t>(items.size()), press.menu_x,
                                                 press.menu_y);
            // Turns the chosen id back into its command; an empty string means there is nothing to
            // run.
            const std::string command = menu_command(press, id);
            if (!command.empty() && command_cb_.fn != nullptr) command_cb_.fn(command.c_str(), command_cb_.user);
            menu_anchored_ = false;
            return;
        }
        }
    }
    // Reached when the ribbon is hidden or did not handle the press.
    if (mouse_cb_.fn != nullptr && y >= ribbon_height()) mouse_cb_.fn(KSTV_MOUSE_PRESS, x, y, flags | kFlagLeft, mouse_cb_.user);
}

void SdlWindow::on_wheel(int32_t delta, bool vertical, int32_t x, int32_t y, uint16_t mods) {
    if (scroll_cb_.fn == nullptr) return;
    const int32_t n = delta / kWheelDelta;  // truncated toward zero
    // Over the ribbon the wheel does not scroll the program: Ctrl with the vertical wheel changes
    // the interface scale, and other wheel movement there is dropped.
    if (y < ribbon_height()) {
        if (!vertical || (mods & KMOD_CTRL) == 0) return;
        float s = ui_scale_;
        // Each notch multiplies, so steps feel equal at every size: from 1.0 two notches up give
        // 1.21, and two down from there return to about 1.0.
        for (int32_t i = 0; i < n; ++i) s *= kZoomStep;
        for (int32_t i = 0; i > n; --i) s /= kZoomStep;
        s = std::clamp(s, kMinUiScale, kMaxUiScale);
        // At either limit the clamped value no longer changes, which avoids a needless save and
        // repaint.
        if (s != ui_scale_) {
            ui_scale_ = s;
            save_ui_scale(s);
            invalidate();
        }
        return;
    }
    if (vertical) scroll_cb_.fn(0, n, x, y, scroll_cb_.user);
    else scroll_cb_.fn(n, 0, x, y, scroll_cb_.user);
}

void SdlWindow::on_key_down(const SDL_KeyboardEvent& key, uint16_t mods) {
    const int32_t vk = virtual_key(key.keysym.sym, key.keysym.scancode);
    // Alt combinations, Alt itself and F10 are system keys: they never reach the program.
    if (vk == 0 || plain_alt(mods) || vk == kVkAlt || vk == kVkF10) return;
    const uint32_t ch = translated_char(vk, mods);
    if (key_cb_.fn != nullptr)
        key_cb_.fn(vk, (mods & KMOD_CTRL) != 0 ? 1 : 0, (mods & KMOD_SHIFT) != 0 ? 1 : 0, key_cb_.user);
    // Only keys that translate to a character get here with a nonzero `ch`. The key callback may
    // have destroyed the window, hence the second test.
    if (ch != 0 && native_ != nullptr) send_char(ch);
}

void SdlWindow::on_text(const char* utf8, uint16_t mods) {
    if (!typed_text_allowed(mods)) return;
    // The program receives UTF-16 units, so a character above U+FFFF arrives as two calls.
    for (const char16_t unit : to_utf16(utf8)) {
        // Tested before each unit, because the callback for the previous one may have destroyed
        // the window.
        if (native_ == nullptr) return;
        send_char(unit);
    }
}

void SdlWindow::send_char(uint32_t unit) {
    if (char_cb_.fn != nullptr) char_cb_.fn(unit, char_cb_.user);
}

void SdlWindow::deliver_drop(const std::vector<std::string>& paths, int32_t x, int32_t y) {
    if (drop_cb_.fn == nullptr) return;
    // Paths are handed over whole, however long.
    std::vector<const char*> array;
    array.reserve(paths.size());
    // The array borrows the strings of `paths`, so the pointers hold only as long as that list
    // does.
    for (const std::string& p : paths) array.push_back(p.c_str());
    // An empty drop is passed as a null array with a count of 0.
    drop_cb_.fn(array.empty() ? nullptr : array.data(), static_cast<int32_t>(array.size()), x, y, drop_cb_.user);
}

}  // namespace kestova::ui::internal
