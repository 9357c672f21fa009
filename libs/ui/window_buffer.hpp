// A window's back buffer. When the window surface SDL keeps for the window has the back buffer's
// pixel layout (32-bit, blue-green-red bytes with alpha or padding on top, which is what X11 and
// the offscreen driver give), the frame is drawn straight into it and presenting is the single
// SDL_UpdateWindowSurface that copies it to the window. Otherwise the frame is drawn into a
// buffer of its own and converted into the window surface at present.
#pragma once

#include <SDL.h>
#include <cairo.h>

#include <cstdint>

#include "back_buffer.hpp"

namespace kestova::ui::internal {

class WindowBuffer {
public:
    WindowBuffer() = default;
    ~WindowBuffer();
    WindowBuffer(const WindowBuffer&) = delete;
    WindowBuffer& operator=(const WindowBuffer&) = delete;

    // Makes the buffer width x height for the window. Keeps the pixels when nothing changed;
    // answers false (the old buffer stays) for a side below 1 or when no buffer can be made.
    bool size(SDL_Window* window, int32_t width, int32_t height);

    // The drawing context, checked against the window surface first (SDL replaces the surface
    // after a resize); null before the first successful sizing.
    cairo_t* canvas(SDL_Window* window);

    // Copies the frame to the window; false when the window has no surface.
    bool present(SDL_Window* window);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    bool wrap(SDL_Surface* surface);
    void release_wrap();

    // Drawing straight into the window surface.
    SDL_Surface* wrapped_ = nullptr;
    void* wrapped_pixels_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* context_ = nullptr;
    // The buffer of its own, for window surfaces of another layout.
    BackBuffer own_;
    bool using_own_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// Window surfaces whose pixels have the back buffer's byte layout.
bool same_layout(const SDL_PixelFormat* format);

}  // namespace kestova::ui::internal
