// Full screen, placement on a monitor and plain moves. Full screen and full-monitor placement make
// the window borderless over a rectangle and share the saved frame (position, size, border), so
// either way back restores it; a plain move leaves that state alone.
#include "monitors.hpp"
#include "sdl_window.hpp"

namespace kestova::ui::internal {

void SdlWindow::save_frame() {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(native_, &x, &y);
    SDL_GetWindowSize(native_, &w, &h);
    saved_rect_ = {x, y, w, h};
    saved_bordered_ = (SDL_GetWindowFlags(native_) & SDL_WINDOW_BORDERLESS) == 0;
    saved_valid_ = true;
}

// Moves and sizes the window, then takes the new size at once (as the size message would).
void SdlWindow::move_to(const ScreenRect& r) {
    SDL_SetWindowPosition(native_, r.x, r.y);
    SDL_SetWindowSize(native_, r.width, r.height);
    int w = 0, h = 0;
    SDL_GetWindowSize(native_, &w, &h);
    on_size(w, h);
}

bool SdlWindow::place(int32_t x, int32_t y, int32_t width, int32_t height, bool full) {
    if (native_ == nullptr) return false;
    if (full) {
        if (!borderless_) save_frame();
        SDL_SetWindowBordered(native_, SDL_FALSE);
        move_to({x, y, width, height});
        SDL_RaiseWindow(native_);
        borderless_ = true;
    } else {
        if (borderless_) {
            // The frame comes back; the saved position is dropped, not applied.
            SDL_SetWindowBordered(native_, saved_bordered_ ? SDL_TRUE : SDL_FALSE);
            saved_valid_ = false;
            borderless_ = false;
        }
        move_to({x, y, width, height});
    }
    invalidate();
    return true;
}

bool SdlWindow::move(const ScreenRect& r) {
    if (native_ == nullptr) return false;
    // A maximised window ignores a new position and size until it is restored.
    if ((SDL_GetWindowFlags(native_) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(native_);
    move_to(r);
    return true;
}

bool SdlWindow::set_fullscreen(bool on) {
    if (native_ == nullptr) return false;
    if (on == borderless_) return true;
    if (on) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(native_, &x, &y);
        SDL_GetWindowSize(native_, &w, &h);
        MonitorRecord monitor;
        if (!nearest_monitor({x, y, w, h}, monitor)) return false;
        save_frame();
        SDL_SetWindowBordered(native_, SDL_FALSE);
        move_to(monitor.whole);
        SDL_RaiseWindow(native_);
        borderless_ = true;
    } else {
        SDL_SetWindowBordered(native_, saved_bordered_ ? SDL_TRUE : SDL_FALSE);
        if (saved_valid_) move_to(saved_rect_);
        saved_valid_ = false;
        borderless_ = false;
    }
    invalidate();
    return true;
}

}  // namespace kestova::ui::internal
