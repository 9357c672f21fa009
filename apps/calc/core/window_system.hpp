// What the view commands need of the system beyond the toolkit: the program's own executable,
// starting another process of it, and the program's top-level windows for tiling. Each entry has
// a real default; tests replace entries with stand-ins.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "app_shell/child_processes.hpp"
#include "app_shell/window_tiling.hpp"
#include "kstv_ui.h"

namespace kestova::calc {

class CellGrid;

using app::ScreenRect;

struct WindowSystem {
    // The running program's own path; "" when it cannot be read. Default: /proc/self/exe.
    std::string (*own_executable)() = nullptr;
    // The visible, unowned top-level windows of this process, in enumeration order. Default:
    // the toolkit's shown windows in creation order (never its dialogs).
    std::vector<kstv_ui_window*> (*top_windows)(const CellGrid& grid) = nullptr;
    // The primary monitor's work area; false when unknown. Default: the toolkit's.
    bool (*work_area)(ScreenRect* area) = nullptr;
    // Restores a maximised window and moves it to the rectangle. Default: kstv_ui_window_move.
    void (*place_window)(kstv_ui_window* window, const ScreenRect& rect) = nullptr;
    // The toolkit's ABI version (full screen needs 4, hiding the ribbon 5). Default: the toolkit's.
    int32_t (*toolkit_abi)() = nullptr;
};

// The process's entries.
WindowSystem& window_system();

// Processes are started through the shell library (argv, no shell, one child list).
using app::start_program;

// The tiles of n windows over the area (the shell library's grid, remainders dropped).
std::vector<ScreenRect> tile_windows(int32_t n, const ScreenRect& area);

}  // namespace kestova::calc
