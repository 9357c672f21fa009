// SdlWindow: native window creation and destruction, size, DPI and close requests.
#include "sdl_window.hpp"

#include <spdlog/fmt/fmt.h>

#include "kstv_runtime.h"
#include "monitors.hpp"
#include "ui_scale.hpp"
#include "x11_clipboard.hpp"

namespace kestova::ui::internal {

namespace {

// Runs the life of one SDL window: creation, showing, resizing, repaint requests and closing.
// create() sizes and centres the window hidden, then sets up clipboard, DPI and back buffer;
// show() makes it visible and paints. Later changes go through invalidate(), which posts at most
// one pending repaint. Closing and destruction meet in destroy_native().
void log_error(const std::string& message) { kstv_log_error("kstv_ui", message.c_str()); }

}  // namespace

SdlWindow::~SdlWindow() { destroy_native(); }

bool SdlWindow::create(const CreateParams& params) {
    if (!ensure_video()) {
        log_error(fmt::format("SDL_CreateWindow failed: {}", "video not started"));
        return false;
    }
    theme_ = theme_for(params.dark);
    dark_ = params.dark;

    const int32_t sys_dpi = system_dpi();
    // Sizes in params are for 96 DPI: a width of 800 at 144 DPI becomes 1200 pixels.
    const int32_t client_w = static_cast<int32_t>(static_cast<float>(params.width) * sys_dpi / 96.0f);
    const int32_t client_h = static_cast<int32_t>(static_cast<float>(params.height) * sys_dpi / 96.0f);
    const ScreenRect work = primary_work_area();
    // The window manager draws the frame outside the client area, so outer size = client size.
    int32_t outer_w = client_w, outer_h = client_h;
    // Only a size beyond the work area shrinks: on a 1920 wide area 2400 becomes 1824, while 1900
    // stays. Centring comes after this, so it uses the final size (x offset 48 for 1824).
    if (outer_w > work.width) outer_w = static_cast<int32_t>(work.width * 0.95);
    if (outer_h > work.height) outer_h = static_cast<int32_t>(work.height * 0.95);
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    if (params.centered) {
        x = work.x + (work.width - outer_w) / 2;
        y = work.y + (work.height - outer_h) / 2;
    }
    title_ = params.title;
    native_ = SDL_CreateWindow(title_.c_str(), x, y, outer_w, outer_h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (native_ == nullptr) {
        log_error(fmt::format("SDL_CreateWindow failed: {}", SDL_GetError()));
        return false;
    }
    native_id_ = SDL_GetWindowID(native_);
    attach_x11_clipboard(native_);
    // Must come before the invalidate() below, which does nothing while this flag is false.
    native_alive_.store(true);
    dpi_ = query_dpi();
    ui_scale_ = load_ui_scale();
    int w = 0, h = 0;
    // The size SDL reports is stored, since it can differ from the one asked for.
    SDL_GetWindowSize(native_, &w, &h);
    if (w > 0 && h > 0) {
        client_width_ = w;
        client_height_ = h;
        if (!buffer_.size(native_, w, h)) kstv_log_error("kstv_ui", "skia surface resize failed");
        invalidate();
    }
    kstv_log_info("kstv_ui", fmt::format("window created hwnd={} dpi={} {}x{}", static_cast<void*>(native_), dpi_,
                                         client_width_, client_height_)
                                 .c_str());
    return true;
}

void SdlWindow::show() {
    if (native_ == nullptr) return;
    SDL_ShowWindow(native_);
    set_focus(native_id_);
    // Paints directly instead of waiting for a posted repaint event.
    paint();
}

bool SdlWindow::hide() {
    if (native_ == nullptr) return false;
    SDL_HideWindow(native_);
    // Input meant for "the focused window" must not reach a hidden one.
    if (focus() == native_id_) set_focus(0);
    return true;
}

bool SdlWindow::outer_rect(ScreenRect& out) const {
    if (native_ == nullptr) return false;
    SDL_GetWindowPosition(native_, &out.x, &out.y);
    SDL_GetWindowSize(native_, &out.width, &out.height);
    return true;
}

void SdlWindow::destroy_native() {
    // Makes a second call harmless: after on_close() the destructor comes here again and must not
    // post another quit.
    if (native_ == nullptr) return;
    // Cleared before the window goes, so that native_id() gives 0 and invalidate() posts nothing
    // from here on.
    native_alive_.store(false);
    if (focus() == native_id_) set_focus(0);
    SDL_DestroyWindow(native_);
    native_ = nullptr;
    post_quit(0);
}

void SdlWindow::invalidate() {
    if (!native_alive_.load()) return;
    // Requests merge: only the one that finds the flag clear posts an event.
    if (!invalid_.exchange(true)) post_repaint(handle_);
}

void SdlWindow::repaint_if_invalid() {
    if (invalid_.load() && native_ != nullptr) paint();
}

void SdlWindow::set_chrome_visible(bool visible) {
    chrome_visible_ = visible;
    invalidate();
}

int32_t SdlWindow::query_dpi() const {
    return display_dpi(native_ != nullptr ? SDL_GetWindowDisplayIndex(native_) : 0);
}

void SdlWindow::on_size(int32_t width, int32_t height) {
    // A zero size (minimised) keeps the stored size and the buffer.
    if (width <= 0 || height <= 0) return;
    client_width_ = width;
    client_height_ = height;
    // A failed resize is logged and the new client size stays stored.
    if (!buffer_.size(native_, width, height)) kstv_log_error("kstv_ui", "skia surface resize failed");
    invalidate();
}

void SdlWindow::on_close() {
    // A registered callback takes over the decision: the window stays open unless the callback
    // closes it.
    if (close_cb_.fn != nullptr) {
        close_cb_.fn(close_cb_.user);
        return;
    }
    // Set ahead of the destruction, so should_close() is already true when the quit is posted.
    close_requested_.exchange(true);
    destroy_native();
}

}  // namespace kestova::ui::internal
