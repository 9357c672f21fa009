// The CLIPBOARD selection of the X server, owned and read through Xlib on SDL's display with a
// window of its own that SDL does not know. Requests for it arrive as SDL's window-system events
// (taken by an event filter, whichever loop pumps) or inside this file's own waits, which serve
// them too, so a program reading its own clipboard or handing it to a clipboard manager never
// waits on itself. Every wait has a time limit. Under other video drivers nothing here is active.
#pragma once

#include <SDL.h>

#include <vector>

#include "clipboard_formats.hpp"
#include "kstv_ui.h"

namespace kestova::ui::internal {

// Takes SDL's window-system events for the clipboard; set once as video starts (setting an event
// filter discards the events queued before it).
void install_clipboard_event_filter();

// Starts the X clipboard on the display of this window, once; later calls do nothing. Call on the
// UI thread after the window is made.
void attach_x11_clipboard(SDL_Window* window);

// Whether the clipboard goes through the X server.
bool x11_clipboard_active();

// Takes the selection with this content. 1 when the server would not give it.
kstv_result x11_clipboard_put(ClipboardContent content);

// The content this program still owns, NULL once another program took the selection.
const ClipboardContent* x11_clipboard_owned();

// Reads the item of `format` from the selection's owner (this program's own content without a
// round trip). KSTV_OK with the bytes, KSTV_ERR_NOT_FOUND when the owner has none (or there is no
// owner), KSTV_ERR_FAILURE when the owner does not answer in time or sends more than the limit.
// What a size query reads is kept for the next read of the same format from the same owner
// within a moment, which takes it instead of asking again.
kstv_result x11_clipboard_read(const char* format, std::vector<uint8_t>& out, bool size_query);

// At exit: hands the content this program owns to the clipboard manager, when one runs, so it
// stays on the clipboard. Waits a few seconds at most.
void x11_clipboard_hand_over();

}  // namespace kestova::ui::internal
