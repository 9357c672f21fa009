// The window of a pop-up (a context menu, a drop-down list): borderless, above the other windows
// and out of the task bar, with the back buffer it is painted into.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "back_buffer.hpp"
#include "canvas.hpp"
#include "sdl_window.hpp"

namespace kestova::ui::internal {

class PopupSurface {
public:
    PopupSurface() = default;
    ~PopupSurface() {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    PopupSurface(const PopupSurface&) = delete;
    PopupSurface& operator=(const PopupSurface&) = delete;

    // Makes the window at (x, y), `width` by `height` pixels, and shows and raises it; false when
    // SDL cannot make the window or its buffer.
    bool open(int32_t x, int32_t y, int32_t width, int32_t height) {
        window_ = SDL_CreateWindow("", x, y, width, height,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                       SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU);
        if (window_ == nullptr || !buffer_.size(width, height)) return false;
        id_ = SDL_GetWindowID(window_);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        return true;
    }

    uint32_t id() const { return id_; }
    // A canvas over the buffer for one paint.
    kstv_canvas canvas() const { return kstv_canvas{buffer_.canvas(), 0, -1}; }
    // Copies the painted buffer to the window.
    void present() { present_buffer(window_, buffer_); }

private:
    SDL_Window* window_ = nullptr;
    uint32_t id_ = 0;
    BackBuffer buffer_;
};

}  // namespace kestova::ui::internal
