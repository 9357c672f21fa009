#include "x11_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace kestova::ui::internal {

namespace {

bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
           info.info.x11.display != nullptr;
}

}  // namespace

void client_screen_origin(SDL_Window* window, int32_t& x, int32_t& y) {
    x = y = 0;
    if (window == nullptr) return;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_SysWMinfo info;
    if (!x11_info(window, info)) return;
    Display* display = info.info.x11.display;
    int tx = 0, ty = 0;
    ::Window child = 0;
    if (XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &tx, &ty, &child)) {
        x = tx;
        y = ty;
    }
}

void give_keyboard(SDL_Window* window) {
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) return;
    SDL_RaiseWindow(window);
    SDL_SysWMinfo info;
    if (!x11_info(window, info)) return;
    // SDL_SetWindowInputFocus sets the X focus too, but only once the server reports the window
    // mapped; the explicit call also covers a window shown a moment ago.
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) && attributes.map_state == IsViewable) {
        XSetInputFocus(display, info.info.x11.window, RevertToParent, CurrentTime);
        XFlush(display);
    }
}

}  // namespace kestova::ui::internal
