// The exported test seam: injected input, DPI and monitor replacements, window facts and frame
// capture.
#include <cstring>
#include <string_view>

#include "clipboard.hpp"
#include "dialogs/dialog_text.hpp"
#include "dialogs/dialog_window.hpp"
#include "guarded.hpp"
#include "kstv_platform/utf8.hpp"
#include "kstv_ui_test.h"
#include "monitors.hpp"
#include "sdl_window.hpp"
#include "window_registry.hpp"

using namespace kestova::ui::internal;

namespace {

// Lets tests drive windows and read their state through plain C calls. The input calls fill an
// InputEvent and pass it here, to be queued under the window's handle value; they return nothing,
// so a test sees the effect only by querying afterwards. The queries look the handle up in the
// window registry and hold a shared pointer while they read, telling SdlWindow from DialogWindow
// by dynamic cast. Both capture calls share read_frame, which needs a window that has presented a
// frame. System DPI and monitor overrides bypass the event queue.
void inject(kstv_ui_window* window, InputEvent ev) {
    guarded([&] { push_injected(handle_value(window), std::move(ev)); });
}

// Stamps the event with the current tick count; a caller that needs an exact time overwrites
// time_ms afterwards.
InputEvent sdl_event(uint32_t type, uint16_t mods) {
    InputEvent ev;
    ev.sdl.type = type;
    ev.mods = mods;
    ev.time_ms = SDL_GetTicks();
    return ev;
}

InputEvent window_event(uint8_t what) {
    InputEvent ev = sdl_event(SDL_WINDOWEVENT, 0);
    ev.sdl.window.event = what;
    return ev;
}

// The SdlWindow of a handle, shared for use outside the lock.
std::shared_ptr<SdlWindow> sdl_window_of(kstv_ui_window* window) {
    // Null both for an unknown handle and for a window of another type, so callers that also serve
    // dialogs try DialogWindow next.
    return std::dynamic_pointer_cast<SdlWindow>(find_window(handle_value(window)));
}

// The window surface as opaque BGRA rows.
kstv_result read_frame(kstv_ui_window* window, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    // Stays null for a window that has presented nothing yet. That ends in
    // KSTV_ERR_NOT_INITIALIZED, while a handle that is neither kind of window gives
    // KSTV_ERR_NOT_FOUND.
    SDL_Window* native = nullptr;
    if (const auto w = sdl_window_of(window)) {
        if (w->presented()) native = w->sdl_window();
    } else if (const auto d = std::dynamic_pointer_cast<DialogWindow>(find_window(handle_value(window)))) {
        if (d->presented()) native = d->sdl_window();
    } else {
        return KSTV_ERR_NOT_FOUND;
    }
    if (native == nullptr) return KSTV_ERR_NOT_INITIALIZED;
    // Fetched anew for each capture, because SDL invalidates the old surface when the window is
    // resized.
    SDL_Surface* surface = SDL_GetWindowSurface(native);
    if (surface == nullptr) return KSTV_ERR_NOT_INITIALIZED;
    *width = surface->w;
    *height = surface->h;
    // Null pixels asks for the size alone and skips the conversion.
    if (pixels == nullptr) return KSTV_OK;
    pixels->resize(static_cast<std::size_t>(surface->w) * surface->h);
    // The source pitch may include padding at the row ends; the output rows are packed at 4 bytes
    // a pixel.
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, pixels->data(), surface->w * 4) != 0)
        return KSTV_ERR_FAILURE;
    // Forces alpha to full whatever the surface held: 0x00102030 becomes 0xFF102030. Frames then
    // compare by colour alone.
    for (uint32_t& p : *pixels) p |= 0xFF000000u;
    return KSTV_OK;
}

// A dialog's facts: its whole frame (title bar included) is its client area.
kstv_result dialog_info(kstv_ui_window* window, kstv_ui_test_window_state* info) {
    const auto d = std::dynamic_pointer_cast<DialogWindow>(find_window(handle_value(window)));
    if (d == nullptr) return KSTV_ERR_NOT_FOUND;
    *info = kstv_ui_test_window_state{};
    // One byte of the title field is held back: the struct was zeroed just above, so that byte
    // ends the string.
    const std::size_t n = kstv::platform::utf8_prefix_length(d->title(), sizeof(info->title) - 1);
    std::memcpy(info->title, d->title().data(), n);
    if (SDL_Window* native = d->sdl_window(); native != nullptr) {
        SDL_GetWindowPosition(native, &info->x, &info->y);
        SDL_GetWindowSize(native, &info->width, &info->height);
        info->native_exists = 1;
        info->visible = (SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN) != 0 ? 1 : 0;
    }
    // Without a native window the frame fields were never filled, so the client size is 0 as well.
    info->client_width = info->width;
    info->client_height = info->height;
    info->dpi = d->window_dpi();
    info->ui_scale = 1.0f;
    info->scale = d->style().scale;
    info->borderless = 1;
    info->paint_count = d->paint_count();
    return KSTV_OK;
}

}  // namespace

KSTV_API void kstv_ui_test_on_next_dialog(kstv_ui_test_dialog_fn fn, void* user) { set_dialog_hook(fn, user); }

KSTV_API kstv_result kstv_ui_test_dialog_text(kstv_ui_window* dialog, char* out, size_t capacity, size_t* length) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        const auto d = std::dynamic_pointer_cast<DialogWindow>(find_window(handle_value(dialog)));
        if (d == nullptr) return KSTV_ERR_NOT_FOUND;
        const std::string text = to_utf8(d->label_texts());
        // The full length, taken before the copy is cut to capacity, so a caller can tell that its
        // buffer was too small.
        if (length != nullptr) *length = text.size();
        kstv::platform::copy_text_cut(out, capacity, text);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_ui_test_ribbon_texts(kstv_ui_window* window, int32_t tab, char* out, size_t capacity,
                                               size_t* length) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        const std::shared_ptr<WindowBackend> w = find_window(handle_value(window));
        if (w == nullptr) return KSTV_ERR_NOT_FOUND;
        const Ribbon& ribbon = w->ribbon();
        // Checked before the index is used below. The tab captions and the corner label don't
        // depend on tab; it only selects whose groups are listed.
        if (tab < 0 || static_cast<std::size_t>(tab) >= ribbon.tab_groups.size()) return KSTV_ERR_INVALID_ARG;
        std::string text;
        // Empty strings add no line, so line numbers don't match item positions: an item with
        // label "Save" and no text adds just "Save".
        const auto line = [&text](const std::string& s) {
            if (!s.empty()) text += s + "\n";
        };
        for (const auto& caption : ribbon.tab_captions) line(caption);
        line(ribbon.corner_label);
        for (const auto& group : ribbon.tab_groups[static_cast<std::size_t>(tab)]) {
            line(group.caption);
            for (const auto& item : group.items) {
                line(item.label);
                line(item.text);
            }
        }
        if (length != nullptr) *length = text.size();
        kstv::platform::copy_text_cut(out, capacity, text);
        return KSTV_OK;
    });
}

KSTV_API void kstv_ui_test_mouse_button(kstv_ui_window* window, int32_t button, int32_t down, int32_t x, int32_t y,
                                        uint16_t modifiers, uint32_t time_ms) {
    InputEvent ev = sdl_event(down != 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, modifiers);
    ev.sdl.button.button = static_cast<uint8_t>(button);
    ev.sdl.button.state = down != 0 ? SDL_PRESSED : SDL_RELEASED;
    ev.sdl.button.clicks = 1;
    ev.sdl.button.x = x;
    ev.sdl.button.y = y;
    // Replaces the stamp from sdl_event, so a test can set the exact gap between two presses,
    // which matters for double clicks. The click count above is fixed at 1.
    ev.time_ms = time_ms;
    inject(window, std::move(ev));
}

KSTV_API void kstv_ui_test_mouse_move(kstv_ui_window* window, int32_t x, int32_t y, uint32_t buttons,
                                      uint16_t modifiers) {
    InputEvent ev = sdl_event(SDL_MOUSEMOTION, modifiers);
    ev.sdl.motion.x = x;
    ev.sdl.motion.y = y;
    // A mask of the buttons held during the move, in SDL's motion state format.
    ev.sdl.motion.state = buttons;
    inject(window, std::move(ev));
}

KSTV_API void kstv_ui_test_mouse_leave(kstv_ui_window* window) { inject(window, window_event(SDL_WINDOWEVENT_LEAVE)); }

KSTV_API void kstv_ui_test_key(kstv_ui_window* window, int32_t keycode, int32_t down, uint16_t modifiers,
                               int32_t repeat) {
    InputEvent ev = sdl_event(down != 0 ? SDL_KEYDOWN : SDL_KEYUP, modifiers);
    ev.sdl.key.state = down != 0 ? SDL_PRESSED : SDL_RELEASED;
    ev.sdl.key.repeat = repeat != 0 ? 1 : 0;
    ev.sdl.key.keysym.sym = keycode;
    // Derived from the key code through SDL's current keyboard layout, so both codes in the event
    // agree.
    ev.sdl.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    ev.sdl.key.keysym.mod = modifiers;
    inject(window, std::move(ev));
}

KSTV_API void kstv_ui_test_text(kstv_ui_window* window, const char* text, uint16_t modifiers) {
    if (text == nullptr) return;
    // An event holds 31 bytes: a longer text arrives as several, as an input method sends it.
    for (std::string_view rest(text); !rest.empty();) {
        InputEvent ev = sdl_event(SDL_TEXTINPUT, modifiers);
        // Cuts between whole characters: 40 ASCII bytes go as 31 and 9, while sixteen 2-byte
        // characters go as fifteen (30 bytes) and one.
        std::size_t n = kstv::platform::utf8_prefix_length(rest, sizeof(ev.sdl.text.text) - 1);
        // Without this step the prefix removed below would be empty and the loop would never end.
        if (n == 0) n = 1;  // a byte that starts no whole character still goes, alone
        std::memcpy(ev.sdl.text.text, rest.data(), n);
        ev.sdl.text.text[n] = '\0';
        inject(window, std::move(ev));
        rest.remove_prefix(n);
    }
}

KSTV_API void kstv_ui_test_wheel(kstv_ui_window* window, int32_t dx, int32_t dy, int32_t flipped, int32_t x,
                                 int32_t y, uint16_t modifiers) {
    InputEvent ev = sdl_event(SDL_MOUSEWHEEL, modifiers);
    // Deltas count 120 to a notch. The precise fields keep fractions while the integer ones cut
    // towards zero: 60 gives 0.5 and 0, and -180 gives -1.5 and -1.
    ev.sdl.wheel.preciseX = static_cast<float>(dx) / 120.0f;
    ev.sdl.wheel.preciseY = static_cast<float>(dy) / 120.0f;
    ev.sdl.wheel.x = dx / 120;
    ev.sdl.wheel.y = dy / 120;
    ev.sdl.wheel.direction = flipped != 0 ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    ev.sdl.wheel.mouseX = x;
    ev.sdl.wheel.mouseY = y;
    inject(window, std::move(ev));
}

KSTV_API void kstv_ui_test_drop(kstv_ui_window* window, const char* const* paths, int32_t count, int32_t x,
                                int32_t y) {
    guarded([&] {
        InputEvent ev;
        ev.kind = InputEvent::Kind::drop;
        // A null path becomes an empty string, so the number of entries still equals count. A null
        // array gives a drop without files.
        for (int32_t i = 0; paths != nullptr && i < count; ++i) ev.paths.emplace_back(paths[i] != nullptr ? paths[i] : "");
        ev.x = x;
        ev.y = y;
        inject(window, std::move(ev));
    });
}

KSTV_API void kstv_ui_test_close(kstv_ui_window* window) { inject(window, window_event(SDL_WINDOWEVENT_CLOSE)); }

// Sends the size as an event of its own kind, with width in x and height in y; the native window
// is not resized here.
KSTV_API void kstv_ui_test_resize(kstv_ui_window* window, int32_t width, int32_t height) {
    InputEvent ev;
    ev.kind = InputEvent::Kind::resize;
    ev.x = width;
    ev.y = height;
    inject(window, std::move(ev));
}

// Addresses one window through its event queue, unlike the system DPI override below, which takes
// effect without an event.
KSTV_API void kstv_ui_test_set_dpi(kstv_ui_window* window, int32_t dpi) {
    InputEvent ev;
    ev.kind = InputEvent::Kind::dpi;
    ev.value = dpi;
    inject(window, std::move(ev));
}

KSTV_API void kstv_ui_test_set_system_dpi(int32_t dpi) { set_system_dpi_override(dpi); }

KSTV_API void kstv_ui_test_set_monitors(const kstv_ui_test_monitor* monitors, int32_t count) {
    guarded([&] {
        // A null array or a count of zero or less passes nullptr on, instead of an override with
        // an empty monitor list.
        if (monitors == nullptr || count <= 0) {
            set_monitor_override(nullptr);
            return;
        }
        std::vector<MonitorRecord> list;
        for (int32_t i = 0; i < count; ++i) {
            const kstv_ui_test_monitor& m = monitors[i];
            // The order is full bounds, work area, primary flag.
            list.push_back({{m.x, m.y, m.width, m.height}, {m.work_x, m.work_y, m.work_width, m.work_height}, m.primary != 0});
        }
        // The list is local to this block, so the pointer is valid only during the call.
        set_monitor_override(&list);
    });
}

KSTV_API kstv_result kstv_ui_test_set_clipboard(const kstv_ui_clipboard_item* items, int32_t count) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&] { return replace_clipboard(items, count, true); });
}

KSTV_API kstv_result kstv_ui_test_window_info(kstv_ui_window* window, kstv_ui_test_window_state* info) {
    if (info == nullptr) return KSTV_ERR_INVALID_ARG;
    const auto w = sdl_window_of(window);
    // Covers dialogs and unknown handles alike; the latter come back as KSTV_ERR_NOT_FOUND.
    if (w == nullptr) return dialog_info(window, info);
    *info = kstv_ui_test_window_state{};
    const std::size_t n = kstv::platform::utf8_prefix_length(w->title(), sizeof(info->title) - 1);
    std::memcpy(info->title, w->title().data(), n);
    // Position and outer size need the native window and stay 0 once it is destroyed. The client
    // size below comes from stored members, so it still shows the last known value.
    if (SDL_Window* native = w->sdl_window(); native != nullptr) {
        SDL_GetWindowPosition(native, &info->x, &info->y);
        SDL_GetWindowSize(native, &info->width, &info->height);
        info->native_exists = 1;
    }
    info->client_width = w->client_width();
    info->client_height = w->client_height();
    info->dpi = w->dpi();
    info->ui_scale = w->ui_scale();
    info->scale = w->scale();
    info->borderless = w->borderless() ? 1 : 0;
    info->visible = w->visible() ? 1 : 0;
    info->paint_count = w->paint_count();
    return KSTV_OK;
}

KSTV_API int32_t kstv_ui_test_window_exists(kstv_ui_window* window) {
    // Tests for a registry entry, not a native window; native_exists in the window info tells
    // about the latter.
    return guarded<int32_t>(0, [&] { return find_window(handle_value(window)) != nullptr ? 1 : 0; });
}

KSTV_API kstv_result kstv_ui_test_last_menu(kstv_ui_test_menu_place* out) {
    if (out == nullptr) return KSTV_ERR_INVALID_ARG;
    const MenuPlacement p = last_menu_placement();
    // Until a popup menu has opened, out is left unwritten.
    if (!p.opened) return 6;
    *out = {p.menu.x, p.menu.y, p.menu.width, p.menu.height, p.anchored ? 1 : 0,
            p.anchor.x, p.anchor.y, p.anchor.width, p.anchor.height};
    return KSTV_OK;
}

KSTV_API kstv_result kstv_ui_test_capture_pixels(kstv_ui_window* window, uint32_t* out, size_t capacity,
                                                 int32_t* width, int32_t* height) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> pixels;
        // With a null out only the size is fetched, so a caller can ask first, allocate and then
        // call again.
        const kstv_result r = read_frame(window, out != nullptr ? &pixels : nullptr, &w, &h);
        if (r != KSTV_OK) return r;
        if (width != nullptr) *width = w;
        if (height != nullptr) *height = h;
        if (out == nullptr) return KSTV_OK;
        // Capacity counts pixels, not bytes: a 640 x 480 frame needs 307200. Width and height are
        // already written here, so a refused caller still learns the size it needs.
        if (capacity < pixels.size()) return KSTV_ERR_INVALID_ARG;
        std::memcpy(out, pixels.data(), pixels.size() * 4);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_ui_test_capture_png(kstv_ui_window* window, const char* path) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        if (path == nullptr) return KSTV_ERR_INVALID_ARG;
        int32_t w = 0, h = 0;
        std::vector<uint32_t> pixels;
        const kstv_result r = read_frame(window, &pixels, &w, &h);
        if (r != KSTV_OK) return r;
        // The stride is in bytes and matches the packed rows of read_frame: 2560 for a width of
        // 640.
        return kstv_ui_image_save_png(path, pixels.data(), w, h, w * 4);
    });
}
