// The popup menu: a borderless always-on-top window beside its owner, drawn with the canvas in
// the toolkit's dark menu style, with a loop of its own that keeps the other windows painting.
#include <algorithm>
#include <mutex>
#include <string_view>

#include "canvas.hpp"
#include "monitors.hpp"
#include "popup_surface.hpp"
#include "sdl_window.hpp"
#include "window_registry.hpp"
#include "x11_window.hpp"

namespace kestova::ui::internal {

namespace {

// Counted in UTF-16 units, not bytes; show_context_menu turns it into a byte length before cutting
// the label.
constexpr std::size_t kMaxLabelUnits = 127;
constexpr uint32_t kSelectedFill = 0xFF0E76FF;
constexpr uint32_t kFill = 0xFF2B2B2B;
constexpr uint32_t kSeparatorLine = 0xFF3F3F46;
constexpr uint32_t kText = 0xFFEBEBEB;
constexpr uint32_t kDisabledText = 0xFF808080;
// The menu font: 9 points, 12 pixels at 96 DPI.
constexpr float kFontSize = 12.0f;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

bool separator(const KeptMenuEntry& e) { return (e.flags & KSTV_MENU_SEPARATOR) != 0; }
bool disabled(const KeptMenuEntry& e) { return (e.flags & KSTV_MENU_DISABLED) != 0; }

// Ampersand prefix marks are hidden: "&File" shows "File", "&&" shows "&".
std::string without_prefix_marks(std::string_view label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        // Steps onto the character after the mark, which is then appended even if it is an
        // ampersand itself. A lone mark at the very end has nothing to follow it and is dropped.
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        else if (label[i] == '&') continue;
        out += label[i];
    }
    return out;
}

// The label cut to whole characters with a trailing ellipsis when it is wider than `available`.
std::string fitted(const std::string& text, float available, float size) {
    if (kstv_canvas_measure_text(nullptr, text.c_str(), static_cast<int32_t>(text.size()), size) <= available)
        return text;
    std::string cut = text;
    while (!cut.empty()) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so stepping back over them finds
        // its first byte and the cut never splits a character.
        std::size_t end = cut.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut.resize(end);
        const std::string candidate = cut + kEllipsis;
        if (kstv_canvas_measure_text(nullptr, candidate.c_str(), static_cast<int32_t>(candidate.size()), size) <=
            available)
            return candidate;
    }
    // Reached when not even the bare ellipsis fits; it is returned anyway, so the result may be
    // wider than the room.
    return kEllipsis;
}

// Lays out, shows and paints one menu. The constructor fixes all sizes, open places the window,
// and handle then changes the selection or ends the menu. The entries are held by reference, so
// the list must outlive this object and stay unchanged.
class PopupMenu {
public:
    PopupMenu(const std::vector<KeptMenuEntry>& entries, float scale) : entries_(entries), s_(scale) {
        font_ = kFontSize * s_;
        float ascent = 0, descent = 0;
        kstv_canvas_font_metrics(nullptr, font_, &ascent, &descent);
        ascent_ = ascent;
        text_height_ = static_cast<int32_t>(std::ceil(ascent + descent));
        int32_t y = 0;
        for (const KeptMenuEntry& e : entries_) {
            int32_t w, h;
            if (separator(e)) {
                w = static_cast<int32_t>(8 * s_);
                h = static_cast<int32_t>(7 * s_);
            } else {
                const std::string text = without_prefix_marks(e.label);
                const float extent = text.empty() ? 0.0f
                                                  : kstv_canvas_measure_text(nullptr, text.c_str(),
                                                                             static_cast<int32_t>(text.size()), font_);
                // 28 scaled units on the left hold the tick and 24 are left over beside the text.
                // At scale 1 a label measuring 50.6 gives 50 + 24 + 28 = 102 pixels; draw_entry
                // relies on the same 28.
                w = static_cast<int32_t>(extent) + static_cast<int32_t>(24 * s_) + static_cast<int32_t>(28 * s_);
                h = std::max(static_cast<int32_t>(24 * s_), text_height_ + static_cast<int32_t>(8 * s_));
            }
            // Tops are running sums of the heights, so entries touch without gaps: heights of 24,
            // 7 and 24 give tops 0, 24 and 31.
            tops_.push_back(y);
            heights_.push_back(h);
            y += h;
            width_ = std::max(width_, w);
        }
        // Keeps the window size at one pixel or more in each direction.
        height_ = std::max(y, 1);
        width_ = std::max(width_, 1);
    }

    // Opens at the screen point, or below the anchor (above it when the monitor's work area has
    // no room below), kept inside the work area of the monitor it lies on.
    bool open(int32_t x, int32_t y, const ScreenRect* anchor) {
        const ScreenRect probe = anchor != nullptr ? *anchor : ScreenRect{x, y, 1, 1};
        if (anchor != nullptr) {
            x = anchor->x;
            y = anchor->y + anchor->height;
        }
        MonitorRecord m;
        if (nearest_monitor(probe, m)) {
            const int32_t bottom = m.work.y + m.work.height;
            // The menu flips above only if it also fits there. With a work area from 0 to 1000, an
            // anchor at 900 of height 30 and a menu 200 high, 930 + 200 passes the bottom, so y
            // becomes 700.
            if (anchor != nullptr && y + height_ > bottom && anchor->y - height_ >= m.work.y) y = anchor->y - height_;
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires. A menu larger than the work area is thus aligned to its left or
            // top edge.
            x = std::clamp(x, m.work.x, std::max(m.work.x, m.work.x + m.work.width - width_));
            y = std::clamp(y, m.work.y, std::max(m.work.y, bottom - height_));
        }
        // Stored before the window is made, so placed() tells the intended rectangle even when
        // opening fails.
        placed_ = {x, y, width_, height_};
        if (!surface_.open(x, y, width_, height_)) return false;
        paint();
        return true;
    }

    uint32_t id() const { return surface_.id(); }
    const ScreenRect& placed() const { return placed_; }

    // Handles one event of the menu; answers true when the menu ends, with `result` set.
    bool handle(const InputEvent& ev, int32_t& result) {
        const SDL_Event& e = ev.sdl;
        if (ev.kind != InputEvent::Kind::sdl) return false;
        switch (e.type) {
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
            case SDLK_ESCAPE: result = 0; return true;
            case SDLK_DOWN: select(step(+1)); return false;
            case SDLK_UP: select(step(-1)); return false;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                // Arrow keys and the mouse can select a disabled entry, so Enter has to check
                // again; on such an entry the menu stays open.
                if (selected_ >= 0 && !disabled(entries_[selected_])) {
                    result = entries_[selected_].id;
                    return true;
                }
                return false;
            default: return false;
            }
        case SDL_MOUSEMOTION:
            // Over a separator or outside the entries item_at gives -1, which clears the
            // selection.
            if (ev.window_id == surface_.id()) select(item_at(e.motion.x, e.motion.y));
            return false;
        case SDL_MOUSEBUTTONUP:
            if (ev.window_id == surface_.id()) {
                // The entry is chosen by where the button is released, whatever was pressed or
                // selected before. A release over a separator or disabled entry leaves the menu
                // open.
                const int32_t i = item_at(e.button.x, e.button.y);
                if (i >= 0 && !disabled(entries_[i])) {
                    result = entries_[i].id;
                    return true;
                }
            }
            return false;
        case SDL_MOUSEBUTTONDOWN:
            // A press outside the menu dismisses it.
            if (ev.window_id != surface_.id()) {
                result = 0;
                return true;
            }
            return false;
        case SDL_WINDOWEVENT:
            if (ev.window_id == surface_.id() && e.window.event == SDL_WINDOWEVENT_CLOSE) {
                result = 0;
                return true;
            }
            if (ev.window_id == surface_.id() && e.window.event == SDL_WINDOWEVENT_EXPOSED) paint();
            return false;
        default: return false;
        }
    }

private:
    // Each entry owns the rows from its top up to, but not including, the top of the next.
    // Separators answer -1, as do points outside, so callers need no separator check of their own.
    int32_t item_at(int32_t x, int32_t y) const {
        if (x < 0 || x >= width_) return -1;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (y >= tops_[i] && y < tops_[i] + heights_[i]) return separator(entries_[i]) ? -1 : static_cast<int32_t>(i);
        return -1;
    }

    // The next entry that is not a separator, moving by `dir` from the selection and wrapping.
    int32_t step(int32_t dir) const {
        const int32_t n = static_cast<int32_t>(entries_.size());
        int32_t i = selected_;
        // At most n tries, so a menu of nothing but separators ends the loop and keeps the
        // selection.
        for (int32_t k = 0; k < n; ++k) {
            // Without a selection, down starts at the first entry and up at the last. Adding n
            // keeps the remainder from going negative: with 3 entries, up from 0 gives (0 - 1 + 3)
            // % 3 = 2.
            i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
            if (!separator(entries_[i])) return i;
        }
        return selected_;
    }

    void select(int32_t i) {
        // Mouse motion arrives far more often than the entry under it changes, so an unchanged
        // selection skips the repaint.
        if (i == selected_) return;
        selected_ = i;
        paint();
    }

    void paint() {
        kstv_canvas canvas = surface_.canvas();
        for (std::size_t i = 0; i < entries_.size(); ++i) draw_entry(&canvas, i);
        surface_.present();
    }

    void draw_entry(kstv_canvas* c, std::size_t i) {
        const KeptMenuEntry& e = entries_[i];
        const float top = static_cast<float>(tops_[i]), h = static_cast<float>(heights_[i]);
        const float w = static_cast<float>(width_);
        const bool off = disabled(e);
        // The full-width fill comes first and wipes what the entry showed before. A disabled entry
        // keeps the plain fill even while selected.
        kstv_canvas_fill_rect(c, 0, top, w, h, static_cast<int32_t>(i) == selected_ && !off ? kSelectedFill : kFill);
        const float mid = std::floor(top + h / 2);
        if (separator(e)) {
            const float inset = static_cast<float>(static_cast<int32_t>(6 * s_));
            kstv_canvas_fill_rect(c, inset, mid, w - 2 * inset, 1, kSeparatorLine);
            return;
        }
        const uint32_t color = off ? kDisabledText : kText;
        if (e.flags & KSTV_MENU_CHECKED) {
            const float x0 = static_cast<float>(static_cast<int32_t>(10 * s_));
            const float d = static_cast<float>(static_cast<int32_t>(3 * s_));
            const float k = static_cast<float>(static_cast<int32_t>(6 * s_));
            // Three points: start, a short stroke down to the right, a longer one up. At scale 1
            // with mid at 12 they are (10, 12), (13, 15) and (19, 6).
            const float tick[] = {x0, mid, x0 + d, mid + d, x0 + d + k, mid - k};
            kstv_canvas_draw_polygon(c, tick, 3, 0, 0, color, s_ >= 1.5f ? 2.0f : 1.0f, 1);
        }
        const std::string text = without_prefix_marks(e.label);
        if (text.empty()) return;
        const float left = static_cast<float>(static_cast<int32_t>(28 * s_));
        const std::string shown = fitted(text, w - left, font_);
        // Text is placed by its baseline, so the line height is centred in the entry and the
        // ascent added to get down from its top.
        const float baseline = top + (h - static_cast<float>(text_height_)) / 2 + ascent_;
        kstv_canvas_draw_text(c, shown.c_str(), static_cast<int32_t>(shown.size()), left, baseline, font_, color);
    }

    const std::vector<KeptMenuEntry>& entries_;
    float s_;
    float font_ = kFontSize;
    float ascent_ = 0;
    int32_t text_height_ = 0;
    std::vector<int32_t> tops_, heights_;
    int32_t width_ = 0, height_ = 0;
    ScreenRect placed_;
    PopupSurface surface_;
    int32_t selected_ = -1;
};

bool is_menu_keyboard_event(uint32_t type) { return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT; }

// Guards the record below, which show_context_menu writes and last_menu_placement copies out under
// the lock.
std::mutex placement_lock;
MenuPlacement placement;

}  // namespace

MenuPlacement last_menu_placement() {
    std::lock_guard guard(placement_lock);
    return placement;
}

int32_t SdlWindow::show_context_menu(const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) {
    // Refusing a second menu while one is open also protects menu_items_, which the open menu
    // reads by reference and the next line would empty.
    if (native_ == nullptr || items == nullptr || count <= 0 || menu_open_) return 0;
    menu_items_.clear();
    for (int32_t i = 0; i < count; ++i) {
        KeptMenuEntry e{{}, items[i].id, items[i].flags};
        // Separators and entries with a null label keep an empty label; the entry itself is still
        // added, so order and ids match the caller's list.
        if (!(e.flags & KSTV_MENU_SEPARATOR) && items[i].label != nullptr) {
            const std::string label = sanitize_utf8(items[i].label);
            e.label = label.substr(0, utf16_prefix_bytes(label, kMaxLabelUnits));
        }
        menu_items_.push_back(std::move(e));
    }
    // The given point and the anchor are relative to the client area, while the menu is placed in
    // screen coordinates, so the window's origin is added to both.
    int32_t wx = 0, wy = 0;
    client_screen_origin(native_, wx, wy);
    const ScreenRect anchor{wx + menu_anchor_.left, wy + menu_anchor_.top, menu_anchor_.right - menu_anchor_.left,
                            menu_anchor_.bottom - menu_anchor_.top};
    int32_t result = 0;
    {
        // The inner scope destroys the menu, and with it its window, before focus goes back to the
        // owner and before the entries it refers to are cleared.
        PopupMenu menu(menu_items_, scale());
        const bool opened = menu.open(wx + x, wy + y, menu_anchored_ ? &anchor : nullptr);
        {
            // Recorded before the loop starts, so the placement can be read while the menu is
            // still up, and a failed opening is recorded too.
            std::lock_guard guard(placement_lock);
            placement = {opened, menu.placed(), menu_anchored_, menu_anchored_ ? anchor : ScreenRect{}};
        }
        if (opened) {
            // Cleared however the loop ends.
            struct Open {
                bool& flag;
                explicit Open(bool& f) : flag(f) { flag = true; }
                ~Open() { flag = false; }
            } open(menu_open_);
            set_focus(menu.id());
            SDL_Event raw;
            for (;;) {
                // The owner destroyed meanwhile (its handle gone) ends the menu.
                if (find_window(handle_) == nullptr || native_ == nullptr) break;
                if (SDL_WaitEvent(&raw) == 0) break;
                if (raw.type == quit_event_type()) {
                    // Handed on to the loop outside.
                    SDL_PushEvent(&raw);
                    // The result is still 0 here, so quitting counts as choosing nothing.
                    break;
                }
                if (raw.type == repaint_event_type()) {
                    // Repaint requests take the usual route, which lets the other windows keep
                    // painting while this loop holds control.
                    dispatch(raw);
                    continue;
                }
                InputEvent ev;
                if (!translate_event(raw, ev)) continue;
                // The menu gets its own events, keyboard events from whichever window they name,
                // and mouse presses anywhere, since a press elsewhere dismisses it. That press is
                // not passed on to the window it hit.
                if (ev.window_id == menu.id() || (ev.kind == InputEvent::Kind::sdl && is_menu_keyboard_event(ev.sdl.type)) ||
                    (ev.kind == InputEvent::Kind::sdl && ev.sdl.type == SDL_MOUSEBUTTONDOWN)) {
                    if (menu.handle(ev, result)) break;
                } else {
                    dispatch_input(ev);
                }
            }
        }
    }
    // The native window may have gone while the loop ran, in which case there is nothing to give
    // the focus back to.
    if (native_ != nullptr) {
        set_focus(native_id_);
        give_keyboard(native_);
    }
    menu_items_.clear();
    return result;
}

int32_t SdlWindow::show_menu_below(const kstv_ui_menu_item* items, int32_t count, const RibbonRect& button) {
    // Leaves before the anchor members are touched, so the menu already open keeps its own.
    if (menu_open_) return 0;
    const bool was_anchored = menu_anchored_;
    const RibbonRect was_anchor = menu_anchor_;
    menu_anchored_ = true;
    menu_anchor_ = button;
    // The anchor travels through the members, not the arguments. The point passed is the button's
    // lower left corner, the same one PopupMenu::open derives from the anchor.
    const int32_t result = show_context_menu(items, count, button.left, button.bottom);
    // Puts back the earlier values, so a later plain context menu opens at its point and not at
    // this button.
    menu_anchored_ = was_anchored;
    menu_anchor_ = was_anchor;
    return result;
}

}  // namespace kestova::ui::internal
