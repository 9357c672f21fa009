#include "window_system.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <mutex>

#include "cell_grid.hpp"

extern char** environ;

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

std::mutex& children_mutex() {
    static std::mutex m;
    return m;
}

std::vector<pid_t>& children() {
    static std::vector<pid_t> list;
    return list;
}

// The processes started earlier that have ended, waited for so none stays a zombie.
void reap_children() {
    std::vector<pid_t>& list = children();
    std::erase_if(list, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

WindowSystem& window_system() {
    static WindowSystem system{&proc_self_exe, &shown_windows, &primary_work_area, &move_window,
                               &kstv_ui_abi_version};
    return system;
}

pid_t start_program(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(path);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::lock_guard lock(children_mutex());
    reap_children();
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    children().push_back(pid);
    return pid;
}

std::vector<ScreenRect> tile_windows(int32_t n, const ScreenRect& area) {
    std::vector<ScreenRect> tiles;
    if (n <= 0) return tiles;
    const auto columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int32_t rows = (n + columns - 1) / columns;
    const int32_t w = area.width / columns, h = area.height / rows;
    for (int32_t i = 0; i < n; ++i)
        tiles.push_back({area.x + (i % columns) * w, area.y + (i / columns) * h, w, h});
    return tiles;
}

}  // namespace kestova::calc
