// WindowManager: the process's owner of every editor window, oldest first. Windows come from the
// program start and from "view.newwindow"; a window the user closes leaves the list at once, so
// the event loop runs on while any window remains, and close_all destroys the rest at exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "main_window.hpp"

namespace kestova::writer {

class WindowManager {
public:
    static WindowManager& instance();

    // A new, shown window in the language, owned by the list; nullptr when it could not be built.
    MainWindow* new_window(const std::string& lang, const std::string& resource_dir = {});

    // Destroys the toolkit window and the window object and drops it from the list; false (and
    // nothing done) for a window the list does not hold.
    bool close_window(MainWindow* window);

    // Destroys every window object in list order and empties the list; toolkit windows still
    // registered stay until kstv_ui_shutdown.
    void close_all();

    const std::vector<std::unique_ptr<MainWindow>>& windows() const { return windows_; }

private:
    std::vector<std::unique_ptr<MainWindow>> windows_;
};

// Tiles the program's shown editor windows over the work area of the first one's monitor
// (1280 x 800 at the origin when it cannot be read), the last column and row taking what the
// divisions leave; answers how many windows it found, and moves nothing for one or none.
int32_t arrange_windows();

}  // namespace kestova::writer
