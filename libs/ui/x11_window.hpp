// What the toolkit asks of the X server directly, beside SDL: a window's real place on the
// screen and the keyboard focus. Under other video drivers both fall back to SDL's answers.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace kestova::ui::internal {

// The screen position of the window's client origin. With a reparenting window manager SDL's own
// position can lag behind or name the frame; the X server's translation does not.
void client_screen_origin(SDL_Window* window, int32_t& x, int32_t& y);

// Raises the window and gives it the keyboard. Without a window manager nobody else hands the
// focus back when a dialog or menu window goes away, so it is set on the X server itself.
void give_keyboard(SDL_Window* window);

}  // namespace kestova::ui::internal
