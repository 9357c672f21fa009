// The paint of a window: background, ribbon band, the program's content, then one copy of the
// whole frame to the window.
#include "default_log.hpp"

#include <cstring>

#include "canvas.hpp"
#include "sdl_window.hpp"

namespace kestova::ui::internal {

void SdlWindow::paint() {
    invalid_.store(false);
    if (native_ == nullptr) return;
    cairo_t* cr = buffer_.canvas(native_);
    if (cr == nullptr) return;
    ++paint_count_;
    kstv_canvas canvas{cr, 0, -1};
    // Everything the frame does to the matrix and clip, saved or not, ends with the frame, so the
    // next background and band are drawn unshifted and unclipped.
    cairo_save(cr);
    begin_background(&canvas, client_width_, client_height_, theme_.window_background);
    const float s = scale();
    if (chrome_visible_) ribbon_.paint(&canvas, theme_, client_width_, s);
    if (paint_cb_.fn != nullptr) {
        const int32_t top = ribbon_height();
        const int32_t height = client_height_ - top;
        if (height > 0) {
            paint_cb_.fn(&canvas, 0, top, client_width_, height, s, paint_cb_.user);
            if (canvas.open_saves != 0)
                default_logger().warn("kstv_ui: paint callback left {} unbalanced canvas save(s)", canvas.open_saves);
            restore_open_saves(&canvas);
        }
    }
    settle_background(&canvas);
    cairo_restore(cr);
    if (native_ != nullptr) present();
}

void SdlWindow::present() {
    if (buffer_.present(native_)) presented_ = true;
}

bool present_buffer(SDL_Window* window, BackBuffer& buffer) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const uint8_t* src = buffer.pixels();
    if (surface == nullptr || src == nullptr) return false;
    const int32_t w = std::min(surface->w, buffer.width());
    const int32_t h = std::min(surface->h, buffer.height());
    const int64_t src_pitch = buffer.row_bytes();
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    if (same_layout(surface->format)) {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<int64_t>(surface->pitch) * y, src + src_pitch * y,
                        static_cast<std::size_t>(w) * 4);
    } else {
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, src, static_cast<int>(src_pitch), surface->format->format,
                          dst, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurface(window) == 0;
}

}  // namespace kestova::ui::internal
