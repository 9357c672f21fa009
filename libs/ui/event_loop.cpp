// SDL video start, the toolkit's event types, event routing and the event loop.
#include "default_log.hpp"

#include <atomic>
#include <deque>
#include <mutex>

#include "guarded.hpp"
#include "kstv_ui_test.h"
#include "ui_events.hpp"
#include "window_registry.hpp"
#include "x11_clipboard.hpp"
#include "x11_errors.hpp"

namespace kestova::ui::internal {

namespace {

// One process-wide record shared by the thread that pumps events and by threads that post them.
// The mutex guards the start of video and the injected queue; started and focus are atomics, so
// they can be read without it.
struct EventState {
    std::mutex lock;  // starting video and the injected queue
    // Set once video runs, after first_type; read without the lock by threads posting events.
    std::atomic<bool> started{false};
    // First of three consecutive SDL event numbers. If SDL hands out 0x8000, quit is 0x8000,
    // repaint 0x8001 and injected 0x8002. It is written once, before started becomes true, so a
    // thread that has seen started can read it without the lock.
    uint32_t first_type = 0;  // quit, repaint, injected
    std::deque<std::pair<uint64_t, InputEvent>> injected;
    std::atomic<uint32_t> focus{0};
};

// The object is allocated once and never deleted, so a thread that still posts while the process
// shuts down finds a live mutex and queue.
EventState& state() {
    static EventState* s = new EventState();
    return *s;
}

// The window id sits in a different union member for each event type, so the type has to pick the
// member. 0 means the event names no window or is of a type not routed here.
uint32_t native_id_of(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: return e.drop.windowID;
    default: return 0;
    }
}

bool is_keyboard(uint32_t type) { return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT; }

}  // namespace

// Starts video on first use and is cheap afterwards: the first check takes no lock, and the
// second, under the lock, stops two threads that both saw false from initialising twice. On
// failure started stays false, so a later call tries again.
bool ensure_video() {
    EventState& s = state();
    if (s.started.load()) return true;
    std::lock_guard guard(s.lock);
    if (s.started.load()) return true;
    // The toolkit decides when to quit: never SDL on its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Without this hint SDL catches SIGINT and SIGTERM itself and turns them into its own quit
    // event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Frames are copied straight into the window surface, never through a GPU renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        default_logger().error("SDL_InitSubSystem failed: {}", SDL_GetError());
        return false;
    }
    install_x_error_handler();
    install_clipboard_event_filter();
    const uint32_t first = SDL_RegisterEvents(3);
    // SDL reports that too few event numbers are left by returning the largest uint32_t, not zero.
    if (first == static_cast<uint32_t>(-1)) {
        default_logger().error("SDL_RegisterEvents failed: {}", SDL_GetError());
        return false;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_StartTextInput();
    s.first_type = first;
    // Must come last: the posting functions take true to mean that first_type is valid and SDL's
    // queue is running.
    s.started.store(true);
    return true;
}

uint32_t quit_event_type() { return state().first_type; }
uint32_t repaint_event_type() { return state().first_type + 1; }
uint32_t injected_event_type() { return state().first_type + 2; }

// Can be called from any thread. Before video runs there is no registered quit number, so the
// request is dropped, not kept for later. The code travels in the event and becomes the result of
// kstv_ui_run_event_loop.
void post_quit(int32_t code) {
    if (!state().started.load()) return;
    SDL_Event e{};
    e.type = quit_event_type();
    e.user.code = code;
    SDL_PushEvent(&e);
}

// The handle, not a window pointer, travels in data1. dispatch looks it up again on arrival, so a
// window that has gone by then is simply not found.
void post_repaint(uint64_t handle) {
    if (!state().started.load()) return;
    SDL_Event e{};
    e.type = repaint_event_type();
    e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
    SDL_PushEvent(&e);
}

void set_focus(uint32_t native_id) { state().focus.store(native_id); }
uint32_t focus() { return state().focus.load(); }

// The event itself waits in our own deque, and SDL's queue carries only a marker, since an
// InputEvent holds C++ members that SDL cannot copy. The entry goes in before the marker, so
// whoever receives the marker finds it. ensure_video takes the same non-recursive mutex and so has
// to run before the lock here.
void push_injected(uint64_t handle, InputEvent event) {
    if (!ensure_video()) return;
    EventState& s = state();
    {
        std::lock_guard guard(s.lock);
        s.injected.emplace_back(handle, std::move(event));
    }
    SDL_Event e{};
    e.type = injected_event_type();
    SDL_PushEvent(&e);
}

// Markers already in SDL's queue stay there; translate_event ignores one that finds the deque
// empty.
void clear_injected() {
    EventState& s = state();
    std::lock_guard guard(s.lock);
    s.injected.clear();
}

// Turns a raw SDL event or an injected marker into an InputEvent, and answers false when no window
// can receive it. A dropped file's string is freed here, so the same raw event must not be
// translated twice.
bool translate_event(const SDL_Event& raw, InputEvent& out) {
    EventState& s = state();
    if (raw.type == injected_event_type()) {
        uint64_t handle = 0;
        {
            std::lock_guard guard(s.lock);
            if (s.injected.empty()) return false;
            handle = s.injected.front().first;
            out = std::move(s.injected.front().second);
            s.injected.pop_front();
        }
        // Handle 0 aims at the window that has the focus. The lookup runs after the lock is
        // released, so the queue is not held while the window registry is searched. An unknown
        // handle gives id 0 and the event is dropped.
        out.window_id = handle == 0 ? focus() : [&] {
            const auto w = find_window(handle);
            return w ? w->native_id() : 0u;
        }();
        return out.window_id != 0;
    }
    out = InputEvent{};
    out.sdl = raw;
    out.mods = static_cast<uint16_t>(SDL_GetModState());
    out.time_ms = raw.common.timestamp;
    out.window_id = native_id_of(raw);
    if (raw.type == SDL_DROPFILE || raw.type == SDL_DROPTEXT) {
        if (raw.drop.file != nullptr) {
            out.paths.emplace_back(raw.drop.file);
            SDL_free(raw.drop.file);
        }
        // The path now lives in out.paths; the copied event must not keep a pointer to the freed
        // string.
        out.sdl.drop.file = nullptr;
    }
    // Key and text events can arrive without a window id; they go to the last window recorded as
    // focused.
    if (out.window_id == 0 && is_keyboard(raw.type)) out.window_id = focus();
    if (raw.type == SDL_WINDOWEVENT && raw.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) set_focus(out.window_id);
    return out.window_id != 0;
}

void dispatch(const SDL_Event& raw) {
    if (raw.type == repaint_event_type()) {
        const auto w = find_window(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(raw.user.data1)));
        if (w) w->repaint_if_invalid();
        return;
    }
    InputEvent event;
    if (translate_event(raw, event)) dispatch_input(event);
}

namespace {
// The modifiers of the event being handled on the UI thread (nested loops of menus and dialogs
// restore the outer one's on return); -1 outside any event.
thread_local int32_t g_event_mods = -1;
}  // namespace

void dispatch_input(const InputEvent& event) {
    const auto w = find_native(event.window_id);
    if (!w) return;
    // Kept on the stack, so a handler that runs a nested loop gets its own modifiers back once the
    // inner event is done.
    const int32_t outer = g_event_mods;
    g_event_mods = event.mods;
    w->handle_event(event);
    g_event_mods = outer;
}

// While an event is handled, this gives the modifiers recorded with it, not the live keyboard, so
// an injected event is seen with its own modifiers even if no key is physically down.
uint16_t current_modifiers() {
    return g_event_mods >= 0 ? static_cast<uint16_t>(g_event_mods) : static_cast<uint16_t>(SDL_GetModState());
}

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API int32_t kstv_ui_key_held(int32_t virtual_key) {
    const uint16_t mods = current_modifiers();
    switch (virtual_key) {
    case 0x10: return (mods & KMOD_SHIFT) != 0 ? 1 : 0;
    case 0x11: return (mods & KMOD_CTRL) != 0 ? 1 : 0;
    case 0x12: return (mods & KMOD_ALT) != 0 ? 1 : 0;
    default: return 0;
    }
}

// Returns the code given to post_quit, and takes the quit event off the queue. 0 also comes back
// when video cannot start or waiting fails. An exception from a handler ends only that event, not
// the loop.
KSTV_API int32_t kstv_ui_run_event_loop(void) {
    if (!ensure_video()) return 0;
    SDL_Event e;
    for (;;) {
        if (SDL_WaitEvent(&e) == 0) return 0;
        if (e.type == quit_event_type()) return e.user.code;
        guarded([&] { dispatch(e); });
    }
}

KSTV_API int32_t kstv_ui_pump_pending(void) {
    if (!ensure_video()) return 0;
    SDL_PumpEvents();
    // Only what is queued now: a paint that requests the next paint waits for the next pass.
    SDL_Event e;
    for (int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); queued > 0; --queued) {
        if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) break;
        // The event was only peeked at, so quit stays queued and an enclosing
        // kstv_ui_run_event_loop still receives it and its code.
        if (e.type == quit_event_type()) return 1;
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) guarded([&] { dispatch(e); });
    }
    return 0;
}

// Handles events until max_ms has passed, even if the queue falls idle earlier, and returns 0; a
// quit event ends it at once with 1 and stays queued. With max_ms at 0 or below it runs at most 64
// rounds of already queued work.
KSTV_API int32_t kstv_ui_test_pump(int32_t max_ms) {
    if (!ensure_video()) return 0;
    const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(max_ms > 0 ? max_ms : 0);
    SDL_Event e;
    // Rounds of what is queued at each round's start, so a paint that requests the next paint
    // (an animation) cannot keep the pump going forever.
    constexpr int kMaxRounds = 64;
    for (int round = 0;;) {
        SDL_PumpEvents();
        int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (queued > 0 && round < kMaxRounds) {
            ++round;
            for (; queued > 0; --queued) {
                if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) break;
                if (e.type == quit_event_type()) return 1;
                if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) guarded([&] { dispatch(e); });
            }
            continue;
        }
        const uint64_t now = SDL_GetTicks64();
        if (now >= deadline) return 0;
        // Passing null waits without removing the event, so the next round counts and handles it.
        // The deadline has been checked first, so the difference cannot wrap below zero.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(deadline - now));
        round = 0;
    }
}
