// The choice drop-down: its model, window, painting and loop.
#include "choice_list.hpp"

#include <algorithm>
#include <cmath>

#include "../double_click.hpp"
#include "../popup_surface.hpp"
#include "../sdl_window.hpp"
#include "draw_text.hpp"

namespace kestova::ui::internal {

namespace {

// Longer lists scroll within this many rows.
constexpr int32_t kMaxRows = 12;
constexpr uint32_t kBackground = 0xFF1E1E1E, kHighlight = 0xFF16447A, kHover = 0xFF333337;
constexpr uint32_t kChoiceText = 0xFFEBEBEB, kFrame = 0xFF5A5A5F;

// Ties the scrolling model to a popup surface: handle() changes the model or the hovered item and
// repaints the whole list. The items are held by reference, so the vector must outlive the window.
// handle() writes `result` only when it returns true.
class ChoiceWindow {
public:
    ChoiceWindow(const std::vector<std::u32string>& items, int32_t current, const Style& style)
        : items_(items), model_(static_cast<int32_t>(items.size()), current), style_(style) {
        row_h_ = style_.px(24);
        inset_ = style_.px(6);
    }

    bool open(const ScreenRect& anchor) {
        width_ = std::max(anchor.width, 1);
        // With 24-pixel rows and a 6-pixel inset, three items give 3 * 24 + 12 = 84.
        height_ = model_.visible * row_h_ + 2 * inset_;
        if (!surface_.open(anchor.x, anchor.y + anchor.height, width_, height_)) return false;
        paint();
        return true;
    }
    uint32_t id() const { return surface_.id(); }

    // One event for the list; true when it closes.
    bool handle(const InputEvent& ev, int32_t& result) {
        const SDL_Event& e = ev.sdl;
        switch (e.type) {
        case SDL_KEYDOWN: {
            const bool closes = model_.key(e.key.keysym.sym, result);
            paint();
            return closes;
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            const int32_t item = item_at(e.button.y);
            if (item < 0) return false;
            // Compares item indexes, not rows, so if the list scrolls between two presses and
            // another item lands under the pointer, they do not count as a double click. A single
            // press only moves the highlight.
            const bool dbl = last_valid_ && ev.time_ms - last_time_ <= kDoubleClickMs && item == last_item_;
            last_valid_ = !dbl;
            last_time_ = ev.time_ms;
            last_item_ = item;
            model_.current = item;
            paint();
            if (dbl) {
                result = item;
                return true;
            }
            return false;
        }
        case SDL_MOUSEMOTION: {
            const int32_t item = item_at(e.motion.y);
            // Motion within one row changes nothing visible, so it costs no repaint.
            if (item != hover_) {
                hover_ = item;
                paint();
            }
            return false;
        }
        case SDL_MOUSEWHEEL:
            // Rounding before the division keeps 0.9999 of a notch as 1 (119.988 becomes 120). The
            // integer division then drops a part notch: 0.5 gives 60 / 120 = 0.
            model_.wheel(static_cast<int32_t>(std::lround(e.wheel.preciseY * 120)) / 120);
            paint();
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                result = -1;
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_LEAVE && hover_ != -1) {
                hover_ = -1;
                paint();
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) paint();
            return false;
        default: return false;
        }
    }

private:
    int32_t item_at(int32_t y) const {
        // Needed because integer division truncates toward zero: y = 0 with an inset of 6 would
        // otherwise land in row 0.
        if (y < inset_) return -1;
        const int32_t row = (y - inset_) / row_h_;
        if (row >= model_.visible) return -1;
        const int32_t item = model_.first + row;
        // An empty list still shows one row, and this keeps that row from naming an item.
        return item < model_.count ? item : -1;
    }

    void paint() {
        kstv_canvas canvas = surface_.canvas();
        kstv_canvas* c = &canvas;
        const float w = static_cast<float>(width_), h = static_cast<float>(height_);
        kstv_canvas_fill_rect(c, 0, 0, w, h, kBackground);
        const float size = style_.large_font;
        for (int32_t i = 0; i < model_.visible && model_.first + i < model_.count; ++i) {
            const int32_t item = model_.first + i;
            const float top = static_cast<float>(inset_ + i * row_h_);
            const float left = static_cast<float>(inset_), right = w - static_cast<float>(inset_);
            // The current item's colour wins when the pointer is over it too.
            const bool lit = item == model_.current;
            if (lit) kstv_canvas_fill_rect(c, left, top, right - left, static_cast<float>(row_h_), kHighlight);
            else if (item == hover_) kstv_canvas_fill_rect(c, left, top, right - left, static_cast<float>(row_h_), kHover);
            kstv_canvas_save(c);
            // Cuts a long item off at the row's edge; the save and restore around it keep the clip
            // from reaching later rows and the frame.
            kstv_canvas_clip_rect(c, left, top, right - left, static_cast<float>(row_h_));
            draw_chars(c, items_[static_cast<std::size_t>(item)], left + static_cast<float>(style_.px(6)),
                       centred_baseline(top, static_cast<float>(row_h_), size), size, lit ? 0xFFFFFFFF : kChoiceText);
            kstv_canvas_restore(c);
        }
        // Whole pixels, at least one: a scale of 1.5 gives 1 and a scale of 2 gives 2.
        const float t = std::max(1.0f, std::floor(style_.scale));
        kstv_canvas_fill_rect(c, 0, 0, w, t, kFrame);
        kstv_canvas_fill_rect(c, 0, h - t, w, t, kFrame);
        kstv_canvas_fill_rect(c, 0, 0, t, h, kFrame);
        kstv_canvas_fill_rect(c, w - t, 0, t, h, kFrame);
        surface_.present();
    }

    const std::vector<std::u32string>& items_;
    ChoiceListModel model_;
    Style style_;
    int32_t row_h_ = 24, inset_ = 6;
    int32_t width_ = 0, height_ = 0;
    int32_t hover_ = -1;
    bool last_valid_ = false;
    uint32_t last_time_ = 0;
    int32_t last_item_ = -1;
    PopupSurface surface_;
};

bool is_press(const InputEvent& ev) {
    return ev.kind == InputEvent::Kind::sdl && ev.sdl.type == SDL_MOUSEBUTTONDOWN &&
           (ev.sdl.button.button == SDL_BUTTON_LEFT || ev.sdl.button.button == SDL_BUTTON_RIGHT);
}

bool is_keyboard(const InputEvent& ev) {
    return ev.kind == InputEvent::Kind::sdl &&
           (ev.sdl.type == SDL_KEYDOWN || ev.sdl.type == SDL_KEYUP || ev.sdl.type == SDL_TEXTINPUT);
}

}  // namespace

// An out-of-range start falls back to item 0, so 9 in a list of 5 gives 0. An empty list has
// current -1 but visible 1, which keeps the window's height above zero.
ChoiceListModel::ChoiceListModel(int32_t n, int32_t given) : count(n) {
    visible = std::clamp(n, 1, kMaxRows);
    current = n == 0 ? -1 : (given >= 0 && given < n ? given : 0);
    first = 0;  // opens at the top even when the current item lies below
}

// Scrolls just far enough to show the current item. With 12 visible rows and first at 0, moving to
// item 15 sets first to 4, so rows 4 to 15 show.
void ChoiceListModel::reveal() {
    if (current >= 0) {
        if (current < first) first = current;
        else if (current >= first + visible) first = current - visible + 1;
    }
    first = std::clamp(first, 0, std::max(0, count - visible));
}

bool ChoiceListModel::key(SDL_Keycode key, int32_t& picked) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // The upper bound matters for an empty list, where Page Up or End leaves current at 0.
        if (current >= 0 && current < count) {
            picked = current;
            return true;
        }
        return false;
    case SDLK_ESCAPE: picked = -1; return true;
    case SDLK_UP: if (current > 0) --current; break;
    case SDLK_DOWN: if (current < count - 1) ++current; break;
    case SDLK_PAGEUP: current = std::max(0, current - visible); break;
    case SDLK_PAGEDOWN: current = std::min(count - 1, current + visible); break;
    case SDLK_HOME:
        current = count > 0 ? 0 : -1;
        first = 0;
        break;
    case SDLK_END: current = count > 0 ? count - 1 : 0; break;
    // Returns before reveal(), so an unrelated key does not undo scrolling done with the wheel.
    default: return false;
    }
    reveal();
    return false;
}

// Moves the view three rows a notch and leaves current alone, so the highlight can scroll out of
// sight until a movement key brings it back. With 30 items and 12 rows, first stays within 0 to
// 18.
void ChoiceListModel::wheel(int32_t notches) {
    first -= notches * 3;
    first = std::clamp(first, 0, std::max(0, count - visible));
}

int32_t run_choice_list(const DialogWindow& form, const std::vector<std::u32string>& items, int32_t current,
                        const ScreenRect& anchor) {
    ChoiceWindow list(items, current, form.style());
    if (!list.open(anchor)) return -1;
    const uint32_t form_id = form.native_id();
    set_focus(list.id());
    int32_t result = -1;
    bool quit = false;
    int32_t code = 0;
    SDL_Event raw;
    for (;;) {
        // Checked on every pass, because an event handed on below may close the form.
        if (form.native_id() == 0) break;
        // The timeout brings the loop back to the form check even when no events arrive.
        if (SDL_WaitEventTimeout(&raw, static_cast<int>(kCaretBlinkMs)) == 0) continue;
        if (raw.type == quit_event_type()) {
            // Only noted here; it is posted again after the list has given the focus back, so that
            // the loop outside receives it with the same code.
            quit = true;
            code = raw.user.code;
            break;
        }
        if (raw.type == repaint_event_type()) {
            dispatch(raw);
            continue;
        }
        InputEvent ev;
        if (!translate_event(raw, ev)) continue;
        if (is_press(ev) && ev.window_id != list.id()) {
            // Closes the list, then acts where it landed (a press on Cancel cancels the form).
            result = -1;
            // A press on a disabled window still closes the list but goes no further.
            if (!window_disabled(ev.window_id)) dispatch_input(ev);
            break;
        }
        // Keys go to the list whichever window they were sent to, so typing cannot reach the
        // form's fields while the list is open.
        if (ev.window_id == list.id() || is_keyboard(ev)) {
            if (ev.kind == InputEvent::Kind::sdl && list.handle(ev, result)) break;
            continue;
        }
        // Disabled windows lose only their input; their other events still go through.
        if (window_disabled(ev.window_id) && is_input_event(ev)) continue;
        dispatch_input(ev);
    }
    // Tested again because the press that closed the list may have closed the form as well.
    if (form.native_id() != 0) set_focus(form_id);
    if (quit) post_quit(code);
    return result;
}

}  // namespace kestova::ui::internal
