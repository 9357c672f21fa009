// The event side of the toolkit: starting SDL video, the toolkit's own event types, the keyboard
// focus, and turning SDL events (real or queued by the test seam) into per-window input events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::ui::internal {

// One event for one window. Real SDL events carry SDL's modifier state and timestamp; injected
// ones their own.
struct InputEvent {
    enum class Kind { sdl, drop, dpi, resize };
    Kind kind = Kind::sdl;
    SDL_Event sdl{};
    uint32_t window_id = 0;  // native window the event is for
    uint16_t mods = 0;       // SDL_Keymod bits held
    uint32_t time_ms = 0;
    std::vector<std::string> paths;  // drop
    int32_t x = 0, y = 0;            // drop point, or the new size of a resize
    int32_t value = 0;               // dpi
};

// Starts SDL video once per process (with SDL's quit-on-last-window and signal handlers off) and
// registers the toolkit's event types. A failure is logged naming the SDL call and tried again
// next time. UI thread.
bool ensure_video();

uint32_t quit_event_type();
uint32_t repaint_event_type();
uint32_t injected_event_type();

// Posts the quit message with its code (kstv_ui_run_event_loop answers it).
void post_quit(int32_t code);
// Posts a repaint for the window with this handle value; any thread.
void post_repaint(uint64_t handle);

// The native window that has the keyboard focus as far as the toolkit knows (0 for none).
void set_focus(uint32_t native_id);
uint32_t focus();

// An injected event: queued behind everything already queued. handle 0 means "the focused window
// when handled".
void push_injected(uint64_t handle, InputEvent event);

// Turns a raw event into an input event; false for events that belong to no window (the
// toolkit's quit and repaint events among them).
bool translate_event(const SDL_Event& raw, InputEvent& out);

// Handles one raw event other than quit: repaints, window events and input, routed to their
// window outside the registry lock.
void dispatch(const SDL_Event& raw);

// Hands a translated event to its window outside the registry lock.
void dispatch_input(const InputEvent& event);

// The modifier keys held as of the event being handled (SDL's state outside one).
uint16_t current_modifiers();

// Forgets queued injections (toolkit shutdown).
void clear_injected();

}  // namespace kestova::ui::internal
