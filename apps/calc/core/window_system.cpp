#include "window_system.hpp"

#include <unistd.h>

#include "cell_grid.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kPathCapacity = 4096;

std::string proc_self_exe() {
    std::string path(kPathCapacity, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // A result that fills the buffer may be cut: taken as a failure, like a full module-name buffer.
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

std::vector<kstv_ui_window*> main_window_only(const CellGrid& grid) {
    if (grid.window == nullptr) return {};
    return {grid.window};
}

bool first_monitor(ScreenRect* area) {
    return kstv_ui_monitor_rect(0, &area->x, &area->y, &area->width, &area->height, nullptr) == KSTV_OK;
}

void leave_in_place(kstv_ui_window*, const ScreenRect&) {}

}  // namespace

WindowSystem& window_system() {
    static WindowSystem system{&proc_self_exe, &main_window_only, &first_monitor, &leave_in_place,
                               &kstv_ui_abi_version};
    return system;
}

std::vector<ScreenRect> tile_windows(int32_t n, const ScreenRect& area) { return app::tile_windows(n, area, false); }

}  // namespace kestova::calc
