// The exported toolkit and window calls: initialisation, creation, the window operations and the
// callback setters, each looking its window up in the registry.
#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <vector>

#include "double_click.hpp"
#include "guarded.hpp"
#include "kstv_platform/error.hpp"
#include "kstv_runtime.h"
#include "monitors.hpp"
#include "sdl_window.hpp"
#include "ui_events.hpp"
#include "utf_text.hpp"
#include "window_registry.hpp"
#include "x11_clipboard.hpp"

using namespace kestova::ui::internal;
using kstv::platform::set_error;

namespace {

// The host reaches windows through opaque handles, each standing for a 64-bit number that keys a
// map of shared WindowBackend objects in the registry. Calls on a window look it up by that
// number, forward to a virtual method and turn the outcome into a status code or a plain value.
// kstv_ui_init has to succeed before a window can be created, and kstv_ui_shutdown empties the map
// and allows a new init. The registry's lock guards the map, while the initialised flag and the
// handle counter are also used without it.
constexpr int32_t kAbiVersion = 10;
// Version 10 only added calls, so a host built for version 9 still finds everything it uses.
constexpr int32_t kOldestHostAbi = 9;
// The defaults apply to each side on its own when the host passes zero or less: a request for 0 x
// 600 makes a 1280 x 600 window.
constexpr int32_t kDefaultWidth = 1280;
constexpr int32_t kDefaultHeight = 800;

// Removes the window from the registry; its native window goes now unless its popup menu runs,
// in which case the menu's own reference keeps it until the menu returns.
std::shared_ptr<WindowBackend> unregister(uint64_t handle) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.windows.find(handle);
    // A handle that was already removed ends here, so destroying a window twice does nothing the
    // second time.
    if (it == r.windows.end()) return nullptr;
    // The pointer is moved out before the erase, so the object survives losing its map entry. The
    // returned reference outlives the guard, so if it is the last one, the object's destructor
    // runs after the lock is released.
    std::shared_ptr<WindowBackend> w = std::move(it->second);
    r.windows.erase(it);
    if (!w->menu_open()) w->destroy_native();
    return w;
}

// Runs `action` on a top-level window (never a dialog) and answers what it answers; 5 when the
// handle names no top-level window.
template <class Action>
kstv_result with_top_level(kstv_ui_window* window, Action&& action) {
    // A missing window and a dialog both leave this value in place, so the caller can't tell them
    // apart. The answer of with_window itself is not needed for that reason.
    kstv_result result = KSTV_ERR_NOT_FOUND;
    with_window(window, [&](WindowBackend& w) {
        if (w.top_level()) result = action(w);
    });
    return result;
}

// A monitor's whole rectangle or work area into the outputs given.
kstv_result monitor_area(int32_t index, bool work_area, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                         int32_t* primary) {
    ScreenRect r;
    bool is_primary = false;
    const int32_t result = monitor_by_index(index, work_area, r, is_primary);
    // The outputs are written only after this test, so a bad index leaves the caller's variables
    // as they were.
    if (result != KSTV_OK) return result;
    if (x != nullptr) *x = r.x;
    if (y != nullptr) *y = r.y;
    if (width != nullptr) *width = r.width;
    if (height != nullptr) *height = r.height;
    if (primary != nullptr) *primary = is_primary ? 1 : 0;
    return KSTV_OK;
}

// Fn is deduced from both the setter and the callback, so pairing a setter with a callback of
// another type does not compile.
template <class Fn>
kstv_result set_callback(kstv_ui_window* window, void (WindowBackend::*setter)(Fn, void*), Fn fn, void* user) {
    return with_window(window, [&](WindowBackend& w) { (w.*setter)(fn, user); }) ? KSTV_OK : KSTV_ERR_NOT_FOUND;
}

}  // namespace

KSTV_API int32_t kstv_ui_abi_version(void) { return kAbiVersion; }

KSTV_API kstv_result kstv_ui_init(const kstv_ui_options* options, kstv_error* err) {
    if (options == nullptr) return set_error(err, KSTV_ERR_INVALID_ARG, "options is NULL");
    // Both ends are inclusive: hosts built for 9 or 10 pass, 8 and 11 are refused. This comes
    // before any state is touched.
    if (options->abi_version < kOldestHostAbi || options->abi_version > kAbiVersion)
        return set_error(err, KSTV_ERR_ABI_MISMATCH,
                         fmt::format("UI ABI mismatch host={} dll={}", options->abi_version, kAbiVersion));
    if (kstv_is_initialized() == 0)
        return set_error(err, KSTV_ERR_NOT_INITIALIZED, "kstv_runtime must be initialised first");
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Tested under the lock, so when two threads initialise at once, one does the work and the
    // other gets KSTV_ERR_ALREADY. A repeated call is reported as an error, not as a quiet
    // success.
    if (r.initialised.load()) return set_error(err, KSTV_ERR_ALREADY, "kstv_ui_init called twice");
    // Without a window system no window can be made: refused here, so a program can tell it apart
    // from a window that failed.
    if (!ensure_video()) return set_error(err, KSTV_ERR_FAILURE, std::string("window system unavailable: ") + SDL_GetError());
    // Set only after the window system came up, so a failed init leaves the toolkit uninitialised
    // and the host may try again.
    r.initialised.store(true);
    kstv_log_info("kstv_ui", "kstv_ui initialised");
    return KSTV_OK;
}

KSTV_API void kstv_ui_shutdown(void) {
    guarded([&] {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        // Shutting down without an init, or a second time, has no effect.
        if (!r.initialised.load()) return;
        // Runs while the native windows still exist; the loop below destroys them.
        x11_clipboard_hand_over();
        // The windows move to a local map so that the registry no longer lists them while they are
        // torn down.
        auto windows = std::move(r.windows);
        // A moved-from map has no guaranteed content, so it is emptied explicitly.
        r.windows.clear();
        // A window whose menu is running keeps its native window here, as in unregister, and the
        // menu's reference carries the object past the clear below.
        for (auto& [handle, w] : windows)
            if (!w->menu_open()) w->destroy_native();
        // Drops the registry's former references; objects that nobody else holds are destroyed
        // now, still under the lock.
        windows.clear();
        clear_injected();
        // From here kstv_ui_init is accepted again. The handle counter is not reset by this call,
        // so later windows continue the numbering and an old handle does not come to name a new
        // window.
        r.initialised.store(false);
        kstv_log_info("kstv_ui", "kstv_ui shutdown");
    });
}

KSTV_API int32_t kstv_ui_is_initialized(void) { return registry().initialised.load() ? 1 : 0; }

KSTV_API kstv_result kstv_ui_create_window(const kstv_ui_window_options* options, kstv_ui_window** out,
                                           kstv_error* err) {
    // The output handle is written only once the window is registered, so on failure the caller's
    // variable keeps its old value.
    if (options == nullptr || out == nullptr) return set_error(err, KSTV_ERR_INVALID_ARG, "options/out_handle is NULL");
    Registry& r = registry();
    if (!r.initialised.load()) return set_error(err, KSTV_ERR_NOT_INITIALIZED, "kstv_ui not initialised");
    try {
        CreateParams params;
        // Three cases: a null title gets the default, a well-formed one is used as given (even
        // when empty), and an ill-formed one leaves the title empty instead of failing the call.
        if (options->title == nullptr) params.title = "Kestova";
        else if (valid_utf8(options->title)) params.title = options->title;
        params.width = options->width > 0 ? options->width : kDefaultWidth;
        params.height = options->height > 0 ? options->height : kDefaultHeight;
        params.dark = options->dark != 0;
        params.centered = options->centered != 0;
        // The number is taken before the window exists, so a failed creation leaves a gap in the
        // sequence and its number is not handed out again.
        const uint64_t handle = r.next_handle.fetch_add(1);
        auto window = std::make_shared<SdlWindow>(handle);
        // Native creation runs without the registry lock, and the window can't be looked up until
        // it is complete. On failure the local pointer is the one that releases the half-made
        // object.
        if (!window->create(params)) return set_error(err, KSTV_ERR_FAILURE, "window backend create failed");
        std::lock_guard guard(r.lock);
        // Ownership passes to the registry here; the host holds only a handle, never a reference.
        r.windows.emplace(handle, std::move(window));
        *out = handle_of(handle);
        return kstv::platform::set_ok(err);
    } catch (const std::exception& e) {
        // An exception must not cross the C interface, so a failed allocation, for example,
        // arrives as a status code with its text.
        return set_error(err, KSTV_ERR_FAILURE, e.what());
    }
}

KSTV_API void kstv_ui_destroy_window(kstv_ui_window* window) {
    guarded([&] {
        // The object itself may outlive the call while an event handler or its menu still runs.
        unregister(handle_value(window));
    });
}

KSTV_API kstv_result kstv_ui_show_window(kstv_ui_window* window) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        // Works on dialogs too, since the lookup is not limited to top-level windows as it is for
        // hiding.
        return with_window(window, [](WindowBackend& w) { w.show(); }) ? KSTV_OK : KSTV_ERR_NOT_FOUND;
    });
}

KSTV_API kstv_result kstv_ui_hide_window(kstv_ui_window* window) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        // Two failures stay apart: not found for an unknown handle or a dialog, failure when the
        // window itself could not be hidden.
        return with_top_level(window, [](WindowBackend& w) { return w.hide() ? KSTV_OK : KSTV_ERR_FAILURE; });
    });
}

KSTV_API int32_t kstv_ui_list_windows(kstv_ui_window** out, int32_t capacity) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // Only handles are collected under the lock. Sorting and writing to the host's array
        // happen after it is released.
        std::vector<uint64_t> shown;
        {
            Registry& r = registry();
            std::lock_guard guard(r.lock);
            for (const auto& [handle, w] : r.windows)
                if (w->top_level() && w->visible()) shown.push_back(handle);
        }
        // Handles come from a counter, so their order is the creation order.
        std::sort(shown.begin(), shown.end());
        const auto count = static_cast<int32_t>(std::min<std::size_t>(shown.size(), INT32_MAX));
        // The answer is the number of shown windows, not the number written: with five windows and
        // a capacity of 3, three handles are written and 5 is returned. A host can therefore pass
        // a null array first to learn the size. A negative capacity writes nothing.
        if (out != nullptr)
            for (int32_t i = 0; i < std::min(capacity, count); ++i) out[i] = handle_of(shown[i]);
        return count;
    });
}

KSTV_API kstv_ui_window* kstv_ui_find_window(const char* title) {
    return guarded<kstv_ui_window*>(nullptr, [&]() -> kstv_ui_window* {
        if (title == nullptr) return nullptr;
        // Zero means that no match has been found yet.
        uint64_t first = 0;
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        // When several windows share a title the lowest handle wins, which is the oldest window:
        // of handles 7 and 4 the answer is 4, whatever order the map yields them in. Hidden
        // windows count, but those whose native window is gone do not. The comparison is exact,
        // including case.
        for (const auto& [handle, w] : r.windows)
            if (w->top_level() && w->native_id() != 0 && w->title() == title && (first == 0 || handle < first))
                first = handle;
        return first != 0 ? handle_of(first) : nullptr;
    });
}

KSTV_API void kstv_ui_invalidate(kstv_ui_window* window) {
    with_window(window, [](WindowBackend& w) { w.invalidate(); });
}

KSTV_API void kstv_ui_request_repaint(kstv_ui_window* window) { kstv_ui_invalidate(window); }

KSTV_API int32_t kstv_ui_window_should_close(kstv_ui_window* window) {
    // An unknown or already destroyed handle keeps this 1, so a host loop that polls until the
    // window should close ends instead of running forever.
    int32_t answer = 1;
    with_window(window, [&](WindowBackend& w) { answer = w.should_close() ? 1 : 0; });
    return answer;
}

KSTV_API kstv_result kstv_ui_set_chrome_visible(kstv_ui_window* window, int32_t visible) {
    return with_window(window, [&](WindowBackend& w) { w.set_chrome_visible(visible != 0); }) ? KSTV_OK
                                                                                             : KSTV_ERR_NOT_FOUND;
}

KSTV_API kstv_result kstv_ui_set_paint_callback(kstv_ui_window* window, kstv_paint_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_paint_callback, fn, user);
}
KSTV_API kstv_result kstv_ui_set_char_callback(kstv_ui_window* window, kstv_char_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_char_callback, fn, user);
}
KSTV_API kstv_result kstv_ui_set_key_callback(kstv_ui_window* window, kstv_key_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_key_callback, fn, user);
}
KSTV_API kstv_result kstv_ui_set_command_callback(kstv_ui_window* window, kstv_command_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_command_callback, fn, user);
}
KSTV_API kstv_result kstv_ui_set_mouse_callback(kstv_ui_window* window, kstv_mouse_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_mouse_callback, fn, user);
}
KSTV_API kstv_result kstv_ui_set_context_callback(kstv_ui_window* window, kstv_context_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_context_callback, fn, user);
}
KSTV_API kstv_result kstv_ui_set_scroll_callback(kstv_ui_window* window, kstv_scroll_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_scroll_callback, fn, user);
}
// A backend that does not override this setter inherits an empty body, so KSTV_OK here means that
// the window was found, not that drops will be delivered. The same holds for the close callback
// below.
KSTV_API kstv_result kstv_ui_set_drop_files_callback(kstv_ui_window* window, kstv_drop_files_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_drop_files_callback, fn, user);
}
KSTV_API kstv_result kstv_ui_set_close_callback(kstv_ui_window* window, kstv_close_fn fn, void* user) {
    return set_callback(window, &WindowBackend::set_close_callback, fn, user);
}

KSTV_API int32_t kstv_ui_monitor_count(void) {
    return guarded<int32_t>(1, [&]() -> int32_t {
        const int32_t n = static_cast<int32_t>(monitor_list().size());
        // An empty monitor list still answers 1, so the host never sees a count of zero.
        return n > 0 ? n : 1;
    });
}

KSTV_API kstv_result kstv_ui_monitor_rect(int32_t index, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                          int32_t* primary) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&] { return monitor_area(index, false, x, y, width, height, primary); });
}

KSTV_API kstv_result kstv_ui_monitor_work_area(int32_t index, int32_t* x, int32_t* y, int32_t* width,
                                               int32_t* height) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&] { return monitor_area(index, true, x, y, width, height, nullptr); });
}

KSTV_API int32_t kstv_ui_window_monitor(kstv_ui_window* window) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        ScreenRect frame;
        bool known = false;
        // The status is ignored because `known` covers every failure: an unknown handle, a dialog
        // and a missing native window all leave it false, and the call then answers 0, the same
        // value as for the first monitor.
        with_top_level(window, [&](WindowBackend& w) {
            known = w.outer_rect(frame);
            return KSTV_OK;
        });
        if (!known) return 0;
        // The window belongs to the monitor under its centre. A frame at x 1800 that is 400 wide
        // has its centre at 2000, so it counts as being on the right-hand one of two 1920-wide
        // monitors side by side. The sums are made in 64 bits so that extreme positions can't
        // overflow.
        return monitor_at(frame.x + static_cast<int64_t>(frame.width) / 2, frame.y + static_cast<int64_t>(frame.height) / 2);
    });
}

KSTV_API kstv_result kstv_ui_window_move(kstv_ui_window* window, int32_t x, int32_t y, int32_t width,
                                         int32_t height) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        // Sizes are checked before the lookup, so a bad size is reported as such even when the
        // handle is unknown too.
        if (width < 1 || height < 1) return KSTV_ERR_INVALID_ARG;
        return with_top_level(window, [&](WindowBackend& w) {
            return w.move({x, y, width, height}) ? KSTV_OK : KSTV_ERR_FAILURE;
        });
    });
}

KSTV_API int32_t kstv_ui_double_click_ms(void) { return static_cast<int32_t>(kDoubleClickMs); }

KSTV_API kstv_result kstv_ui_window_place(kstv_ui_window* window, int32_t monitor, int32_t full_monitor) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        // The monitor is resolved before the window is looked up.
        ScreenRect r;
        bool primary = false;
        // A zero full_monitor asks for the work area, any other value for the whole rectangle. A
        // bad index returns its own error even if the handle is bad as well.
        const int32_t found = monitor_by_index(monitor, full_monitor == 0, r, primary);
        if (found != KSTV_OK) return found;
        bool placed = false;
        // The lookup's answer and `placed` are kept apart to tell a missing window from one that
        // refused. Dialogs are not filtered out here, but a backend without its own place()
        // answers false.
        if (!with_window(window, [&](WindowBackend& w) { placed = w.place(r.x, r.y, r.width, r.height, full_monitor != 0); }))
            return KSTV_ERR_NOT_FOUND;
        return placed ? KSTV_OK : KSTV_ERR_FAILURE;
    });
}

KSTV_API kstv_result kstv_ui_set_fullscreen(kstv_ui_window* window, int32_t on) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        bool done = false;
        if (!with_window(window, [&](WindowBackend& w) { done = w.set_fullscreen(on != 0); })) return KSTV_ERR_NOT_FOUND;
        return done ? KSTV_OK : KSTV_ERR_FAILURE;
    });
}

KSTV_API int32_t kstv_ui_show_context_menu(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count,
                                           int32_t x, int32_t y) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // Taken under the lock, run without it: the menu has its own loop.
        const std::shared_ptr<WindowBackend> w = find_window(handle_value(window));
        // Zero is also what an unknown window answers, so the host sees it as nothing chosen.
        if (w == nullptr) return 0;
        // The local shared pointer keeps the object alive if the window is destroyed from inside
        // the menu's loop.
        return w->show_context_menu(items, count, x, y);
    });
}

KSTV_API int32_t kstv_ui_show_menu_below(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count,
                                         int32_t left, int32_t top, int32_t width, int32_t height) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (width < 0 || height < 0) return 0;
        const std::shared_ptr<WindowBackend> w = find_window(handle_value(window));
        if (w == nullptr) return 0;
        // The menu code wants edges, not sizes: left 10 with width 80 gives a right edge of 90. A
        // zero width or height is accepted and gives an empty rectangle.
        const RibbonRect button{left, top, left + width, top + height};
        return w->show_menu_below(items, count, button);
    });
}
