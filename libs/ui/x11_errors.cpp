#include "x11_errors.hpp"

#include <SDL.h>
#include <X11/Xlib.h>
#include <spdlog/fmt/fmt.h>

#include <atomic>
#include <cstring>

#include "kstv_runtime.h"

namespace kestova::ui::internal {

namespace {

std::atomic<uint64_t> errors_seen{0};

// A burst of errors (one per event of a vanished window) is logged in full only at first.
constexpr uint64_t kLoggedInFull = 50;

// Called by Xlib inside its own calls: it may not make requests, only look up the error's text.
int on_x_error(Display* display, XErrorEvent* event) {
    const uint64_t n = errors_seen.fetch_add(1) + 1;
    if (n > kLoggedInFull && n % 1000 != 0) return 0;
    char text[160] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    const std::string line = fmt::format("X error {} ignored: {} (request {}.{}, resource 0x{:x}, serial {})", n, text,
                                         static_cast<int>(event->request_code), static_cast<int>(event->minor_code),
                                         static_cast<unsigned long>(event->resourceid), event->serial);
    kstv_log_warn("kstv_ui", line.c_str());
    return 0;
}

}  // namespace

void install_x_error_handler() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    XSetErrorHandler(on_x_error);
}

}  // namespace kestova::ui::internal
