// The modal run shared by every dialog: registration, the owner's disabling, the nested loop
// that serves every toolkit window, and the hand-over of a quit to the loop outside.
#include <algorithm>
#include <mutex>

#include "../window_registry.hpp"
#include "../x11_window.hpp"
#include "dialog_window.hpp"

namespace kestova::ui::internal {

namespace {

// Runs a dialog modally inside the caller's stack frame. run_modal registers the dialog, disables
// its owner, shows it and repeats run_loop_step until the dialog is done, its window is gone or a
// quit arrives; then it undoes these steps and gives the keyboard back. The list of disabled
// window ids is shared by all dialogs, and the loop consults it to drop input for blocked windows
// while they keep repainting. A quit event ends the inner loop and is posted again for the loop
// outside.
struct DisabledWindows {
    std::mutex lock;
    std::vector<uint32_t> ids;
};

DisabledWindows& disabled() {
    // Allocated on first use and not deleted, so the lock and the list remain valid while other
    // static objects are destroyed at exit.
    static DisabledWindows* d = new DisabledWindows();
    return *d;
}

// Disables the window; false when it already was (the dialog then leaves it so).
bool disable(uint32_t id) {
    DisabledWindows& d = disabled();
    std::lock_guard guard(d.lock);
    // The search and the insertion share one lock, so if two callers disable the same window, one
    // of them gets true and becomes the one to enable it again.
    if (std::find(d.ids.begin(), d.ids.end(), id) != d.ids.end()) return false;
    d.ids.push_back(id);
    return true;
}

void enable(uint32_t id) {
    DisabledWindows& d = disabled();
    std::lock_guard guard(d.lock);
    d.ids.erase(std::remove(d.ids.begin(), d.ids.end(), id), d.ids.end());
}

// The function and its user pointer are guarded together, so a reader cannot pair one hook with
// the user data of another.
struct Hook {
    std::mutex lock;
    DialogHook fn = nullptr;
    void* user = nullptr;
};

Hook& hook() {
    static Hook* h = new Hook();
    return *h;
}

}  // namespace

// Tells which events a disabled window must not receive. Other window events, such as size
// changes, still get through.
bool is_input_event(const InputEvent& ev) {
    if (ev.kind == InputEvent::Kind::drop) return true;
    if (ev.kind != InputEvent::Kind::sdl) return false;
    switch (ev.sdl.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL: case SDL_DROPBEGIN: case SDL_DROPFILE: case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: return true;
    // Closing counts as input, so a blocked owner cannot be closed while its dialog is up.
    case SDL_WINDOWEVENT: return ev.sdl.window.event == SDL_WINDOWEVENT_CLOSE;
    default: return false;
    }
}

namespace {

void unregister_dialog(uint64_t handle) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Once erased, the handle no longer resolves through find_window. The dialog object lives on
    // through the caller's shared pointer, which is needed to read its result.
    r.windows.erase(handle);
}

}  // namespace

bool window_disabled(uint32_t native_id) {
    DisabledWindows& d = disabled();
    std::lock_guard guard(d.lock);
    return std::find(d.ids.begin(), d.ids.end(), native_id) != d.ids.end();
}

// The hook serves one dialog: run_modal takes it out when it shows the next one. Setting it again
// before then replaces the earlier one.
void set_dialog_hook(DialogHook fn, void* user) {
    Hook& h = hook();
    std::lock_guard guard(h.lock);
    h.fn = fn;
    h.user = user;
}

// One turn of the loop; false when the loop ends.
bool run_loop_step(DialogWindow& d, bool& quit, int32_t& code) {
    // The dialog may have been removed from the registry or lost its native window while an event
    // was handled; either way it ends as not accepted.
    if (find_window(d.handle()) == nullptr || d.native_id() == 0) {
        d.finish(false);
        return false;
    }
    uint64_t now = SDL_GetTicks64();
    if (d.blinking() && now >= d.next_blink_) {
        d.blink();
        // Counted from now rather than from the missed time, so after a long stall the caret
        // toggles once instead of catching up.
        d.next_blink_ = now + kCaretBlinkMs;
    }
    // Sleeps until the next blink is due, but no longer than one blink interval. If the due time
    // has passed, as when nothing blinks, the full interval is used, so the subtraction cannot
    // wrap.
    const uint64_t wait = d.next_blink_ > now ? std::min<uint64_t>(d.next_blink_ - now, kCaretBlinkMs) : kCaretBlinkMs;
    SDL_Event e;
    // A timeout is a normal turn: returning true lets run_modal check done again and the next turn
    // handle the caret.
    if (SDL_WaitEventTimeout(&e, static_cast<int>(wait)) == 0) return true;
    if (e.type == quit_event_type()) {
        quit = true;
        code = e.user.code;
        d.finish(false);
        return false;
    }
    // Handled ahead of the disabled check, so the owner goes on repainting behind the dialog.
    if (e.type == repaint_event_type()) {
        dispatch(e);
        return true;
    }
    InputEvent ev;
    if (!translate_event(e, ev)) return true;
    // The dialog's prefilter sees a key before normal dispatch, and true consumes it. The message
    // box closes on Enter and Escape this way, even though a button has the focus.
    if (ev.kind == InputEvent::Kind::sdl && ev.sdl.type == SDL_KEYDOWN && d.prefilter(key_input(ev.sdl.key, ev.mods)))
        return true;
    if (window_disabled(ev.window_id) && is_input_event(ev)) return true;
    dispatch_input(ev);
    return true;
}

// Returns 0 if a quit ended the run and 1 otherwise. Whether the user accepted is not in this
// value; callers ask the dialog itself.
int32_t run_modal(const std::shared_ptr<DialogWindow>& dialog, const OwnerInfo& owner) {
    Registry& r = registry();
    const uint64_t handle = r.next_handle.fetch_add(1);
    dialog->set_handle(handle);
    {
        std::lock_guard guard(r.lock);
        // Must come before the loop, because run_loop_step ends the dialog when its handle is not
        // registered.
        r.windows.emplace(handle, dialog);
    }
    // Read before show, which may move the focus to the dialog.
    const uint32_t previous_focus = focus();
    // True if this call did the disabling. A second dialog over the same owner gets false and
    // leaves the owner blocked until the first one ends.
    const bool disabled_here = owner.known && owner.native_id != 0 && disable(owner.native_id);
    dialog->show();
    {
        DialogHook fn = nullptr;
        void* user = nullptr;
        {
            Hook& h = hook();
            std::lock_guard guard(h.lock);
            // Swapping with null takes the hook out, so it fires once. The call comes after the
            // lock is released, so the hook may itself call set_dialog_hook without a deadlock.
            std::swap(fn, h.fn);
            std::swap(user, h.user);
        }
        if (fn != nullptr) fn(handle_of(handle), dialog->class_name().c_str(), dialog->title().c_str(), user);
    }
    bool quit = false;
    int32_t code = 0;
    while (!dialog->done())
        if (!run_loop_step(*dialog, quit, code)) break;
    unregister_dialog(handle);
    dialog->destroy_native();
    // Comes before the focus is handed back, so the owner already accepts input when the keyboard
    // returns to it.
    if (disabled_here) enable(owner.native_id);
    // The keyboard goes back where it was, else to the owner, if either still exists.
    std::shared_ptr<WindowBackend> back = find_native(previous_focus);
    if (back == nullptr && owner.known) back = find_window(owner.handle);
    if (back != nullptr && back->native_id() != 0) {
        set_focus(back->native_id());
        if (auto* native = static_cast<SDL_Window*>(back->native_handle())) give_keyboard(native);
    }
    // Posted after all cleanup. If the loop outside belongs to another dialog, that one ends in
    // the same way and passes the quit on.
    if (quit) post_quit(code);
    return quit ? 0 : 1;
}

}  // namespace kestova::ui::internal
