// The window's back buffer over the SDL window surface, or a buffer of its own.
#include "window_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace kestova::ui::internal {

// Frames are drawn with cairo either straight into SDL's window surface or into a private buffer
// that is converted when presented. The choice is made whenever the buffer is sized: the surface
// has to match in size, need no locking and pass this layout test. size() comes first, then
// canvas() for drawing and present() to show the result; canvas() compares the surface with the
// wrapped one and sizes again if SDL has replaced it.
bool same_layout(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu;
}

WindowBuffer::~WindowBuffer() { release_wrap(); }

void WindowBuffer::release_wrap() {
    // Only the cairo objects are released; the pixels belong to SDL.
    if (context_ != nullptr) cairo_destroy(context_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    context_ = nullptr;
    surface_ = nullptr;
    wrapped_ = nullptr;
    wrapped_pixels_ = nullptr;
}

bool WindowBuffer::wrap(SDL_Surface* s) {
    if (SDL_MUSTLOCK(s) || !same_layout(s->format) || s->pixels == nullptr) return false;
    // Both pointers are compared because SDL may keep the surface but give it new pixels, which
    // would leave cairo drawing into freed memory.
    if (s == wrapped_ && s->pixels == wrapped_pixels_ && context_ != nullptr) return true;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(s->pixels),
                                                                   CAIRO_FORMAT_ARGB32, s->w, s->h, s->pitch);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* context = cairo_create(surface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        // cairo_create answers an error object rather than null, so it has to be destroyed even on
        // failure.
        cairo_destroy(context);
        cairo_surface_destroy(surface);
        return false;
    }
    const bool fresh = s != wrapped_;
    // The old wrapping goes only after the new one is complete, so a failure above leaves it
    // usable.
    release_wrap();
    surface_ = surface;
    context_ = context;
    wrapped_ = s;
    wrapped_pixels_ = s->pixels;
    // A new window surface starts transparent black, as a new buffer does.
    if (fresh) std::memset(s->pixels, 0, static_cast<std::size_t>(s->pitch) * s->h);
    return true;
}

bool WindowBuffer::size(SDL_Window* window, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || window == nullptr) return false;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s != nullptr && s->w == width && s->h == height && wrap(s)) {
        using_own_ = false;
        width_ = width;
        height_ = height;
        return true;
    }
    if (!own_.size(width, height)) return false;
    // Follows the successful sizing, so that a failure keeps the previous buffer.
    release_wrap();
    using_own_ = true;
    width_ = width;
    height_ = height;
    return true;
}

cairo_t* WindowBuffer::canvas(SDL_Window* window) {
    if (using_own_) return own_.canvas();
    if (context_ == nullptr || window == nullptr) return nullptr;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s != wrapped_ || (s != nullptr && s->pixels != wrapped_pixels_)) {
        // SDL replaced the surface (a resize it made itself): follow it.
        if (s == nullptr || !size(window, s->w, s->h)) return nullptr;
        return using_own_ ? own_.canvas() : context_;
    }
    return context_;
}

bool WindowBuffer::present(SDL_Window* window) {
    if (window == nullptr) return false;
    if (!using_own_) {
        if (surface_ == nullptr) return false;
        // Finishes any drawing cairo still holds back before SDL reads the pixels.
        cairo_surface_flush(surface_);
        return SDL_UpdateWindowSurface(window) == 0;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const uint8_t* src = own_.pixels();
    if (surface == nullptr || src == nullptr) return false;
    // The two sizes can differ after a resize, so only the common part is copied: a buffer 800
    // wide on a surface 780 wide copies 780 columns.
    const int32_t w = std::min(surface->w, own_.width());
    const int32_t h = std::min(surface->h, own_.height());
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, src, static_cast<int>(own_.row_bytes()), surface->format->format,
                      surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurface(window) == 0;
}

}  // namespace kestova::ui::internal
