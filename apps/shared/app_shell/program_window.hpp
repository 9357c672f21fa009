// The start every document program's MainWindow::create shares: the resource folder, the ribbon
// tab captions in the UI language, the window with its icon folder and ribbon, and the task
// scheduler. What follows (the document object, the callbacks, the ribbon groups) is the program's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_ui.h"
#include "ribbon_builder.hpp"
#include "ui_language.hpp"

namespace kestova::app {

struct ProgramWindowSpec {
    const char* title;         // the window's caption ("Kestova Calc")
    std::string language;      // "es" or "en"
    std::string resource_dir;  // the parent of i18n/ and icons/; "" for the executable's folder
    // The program's tab captions for a language, from its UI-string file or built in.
    RibbonTabs (*load_tabs)(const std::string& language, const std::string& resource_dir);
    int32_t initial_tab = 1;
};

// The window made, and the resource folder it was made from.
struct ProgramWindow {
    kstv_ui_window* window = nullptr;
    std::string resource_dir;  // resolved: the given folder, or the executable's
};

// Loads the captions into `captions` (the loader's log line goes to `ribbon.tabs_log_line`),
// makes the window, 1280 by 800 logical pixels and centred, with the icons of
// `resource_dir`/icons and the ribbon attached (`caption_ptrs` point into `captions` and must
// live as long as the window), records the captions in `ribbon.tabs` and starts the task
// scheduler unless it runs already. A null window when the window or its ribbon could not be
// made: nothing is left open, and the toolkit's message is logged.
ProgramWindow open_program_window(const ProgramWindowSpec& spec, std::vector<std::string>& captions,
                                  std::vector<const char*>& caption_ptrs, RibbonRecord& ribbon);

// The input handlers of a document window, all called with one user pointer.
struct WindowHandlers {
    kstv_paint_fn paint = nullptr;
    kstv_char_fn chars = nullptr;
    kstv_key_fn key = nullptr;
    kstv_mouse_fn mouse = nullptr;
    kstv_scroll_fn scroll = nullptr;
    kstv_context_fn context = nullptr;        // null: left as it is
    kstv_drop_files_fn drop_files = nullptr;  // null: left as it is
};

// Sets each handler on `window` with `user`; the first failure's result, else KSTV_OK.
kstv_result set_window_handlers(kstv_ui_window* window, const WindowHandlers& handlers, void* user);

}  // namespace kestova::app
