#include "window_system.hpp"

#include <unistd.h>

#include "cell_grid.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kWindowPathCapacity = 4096;

std::string proc_self_exe() {
    std::string path(kWindowPathCapacity, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // A result that fills the buffer may be cut: taken as a failure, like a full module-name buffer.
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

std::vector<kstv_ui_window*> shown_windows(const CellGrid&) {
    // Asked again when a window appeared between the count and the copy.
    std::vector<kstv_ui_window*> windows;
    for (int32_t n = kstv_ui_list_windows(nullptr, 0); n > 0;) {
        windows.resize(static_cast<size_t>(n));
        const int32_t now = kstv_ui_list_windows(windows.data(), n);
        if (now <= n) {
            windows.resize(static_cast<size_t>(now));
            break;
        }
        n = now;
    }
    return windows;
}

bool primary_work_area(ScreenRect* area) {
    return kstv_ui_monitor_work_area(0, &area->x, &area->y, &area->width, &area->height) == KSTV_OK;
}

void move_window(kstv_ui_window* window, const ScreenRect& rect) {
    kstv_ui_window_move(window, rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

WindowSystem& window_system() {
    static WindowSystem system{&proc_self_exe, &shown_windows, &primary_work_area, &move_window,
                               &kstv_ui_abi_version};
    return system;
}

std::vector<ScreenRect> tile_windows(int32_t n, const ScreenRect& area) { return app::tile_windows(n, area, false); }

}  // namespace kestova::calc
