/*
 * Keeps the list of editor windows and tiles the shown ones. A window joins the list only after
 * create succeeded and leaves it before its toolkit window is destroyed, so code that walks
 * windows() during either step does not meet it. Tiling starts from the toolkit's own list and
 * keeps the handles that the manager's windows also hold.
 */
#include "window_manager.hpp"

#include <algorithm>

#include "app_shell/default_log.hpp"
#include "app_shell/window_tiling.hpp"

namespace kestova::writer {

namespace {

constexpr int32_t kFallbackWidth = 1280, kFallbackHeight = 800;

// The toolkit's shown top-level windows (never its dialogs) that are editor windows of the list.
std::vector<kstv_ui_window*> tileable_windows() {
    std::vector<kstv_ui_window*> shown;
    // If two windows are counted and a third appears before the copy, now is 3 and the loop
    // retries with room for three. If one closes instead, now is 1 and the vector shrinks to it.
    for (int32_t n = kstv_ui_list_windows(nullptr, 0); n > 0;) {
        shown.resize(static_cast<size_t>(n));
        const int32_t now = kstv_ui_list_windows(shown.data(), n);
        if (now <= n) {
            shown.resize(static_cast<size_t>(now));
            break;
        }
        n = now;  // a window appeared between the count and the copy
    }
    const auto& own = WindowManager::instance().windows();
    std::erase_if(shown, [&](kstv_ui_window* w) {
        return std::none_of(own.begin(), own.end(), [&](const auto& m) { return m->window == w; });
    });
    return shown;
}

}  // namespace

WindowManager& WindowManager::instance() {
    static WindowManager manager;
    return manager;
}

MainWindow* WindowManager::new_window(const std::string& lang, const std::string& resource_dir) {
    auto window = std::make_unique<MainWindow>();
    if (!window->create(lang, resource_dir)) {
        app::default_log().error("WindowManager::new_window: create failed");
        return nullptr;
    }
    // The list may reallocate as it grows, but that moves only the owning pointers, so a
    // MainWindow keeps its address until it is closed.
    windows_.push_back(std::move(window));
    app::default_log().info("WindowManager: opened window ({} total)", windows_.size());
    return windows_.back().get();
}

bool WindowManager::close_window(MainWindow* window) {
    const auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; });
    if (it == windows_.end()) return false;
    // Holding the object here keeps it alive through the toolkit calls below; it is destroyed on
    // return, so a caller running inside that window must not touch its members afterwards.
    std::unique_ptr<MainWindow> closing = std::move(*it);
    windows_.erase(it);
    // Destroying the toolkit window posts the quit message; the program's loop runs again while
    // windows remain.
    if (closing->window != nullptr) kstv_ui_destroy_window(closing->window);
    closing->window = nullptr;
    if (closing->editor) closing->editor->window = nullptr;
    app::default_log().info("WindowManager: closed window ({} left)", windows_.size());
    return true;
}

void WindowManager::close_all() {
    // Resetting one by one fixes the order, oldest first, which clear() alone does not promise.
    for (auto& window : windows_) window.reset();
    windows_.clear();
}

int32_t arrange_windows() {
    const std::vector<kstv_ui_window*> windows = tileable_windows();
    const auto n = static_cast<int32_t>(windows.size());
    if (n <= 1) return n;
    app::ScreenRect area{0, 0, kFallbackWidth, kFallbackHeight};
    // The whole area is set again on failure, since the call may have filled some of the fields.
    if (kstv_ui_monitor_work_area(kstv_ui_window_monitor(windows[0]), &area.x, &area.y, &area.width, &area.height) !=
        KSTV_OK)
        area = {0, 0, kFallbackWidth, kFallbackHeight};
    const std::vector<app::ScreenRect> tiles = app::tile_windows(n, area, true);
    for (int32_t i = 0; i < n; ++i)
        kstv_ui_window_move(windows[static_cast<size_t>(i)], tiles[static_cast<size_t>(i)].x,
                            tiles[static_cast<size_t>(i)].y, tiles[static_cast<size_t>(i)].width,
                            tiles[static_cast<size_t>(i)].height);
    // The smallest column count whose square reaches n, used only for the log line: 5 windows give
    // 3 columns and (5 + 2) / 3 = 2 rows.
    int32_t columns = 1;
    while (columns * columns < n) ++columns;
    app::default_log().info("arrange_windows: tiled {} window(s) into {}x{}", n, columns, (n + columns - 1) / columns);
    return n;
}

}  // namespace kestova::writer
