// The first two steps every program's start-up shares: the runtime, then the UI toolkit, each
// failure shown in a message box and answered by its exit code (1 runtime, 2 toolkit). A program
// whose main window cannot be made ends with 3 after shutting both down again.
#pragma once

#include <functional>
#include <string>

#include "kstv_common.h"

namespace kestova::app {

inline constexpr int kExitRuntimeFailed = 1;
inline constexpr int kExitUiFailed = 2;
inline constexpr int kExitWindowFailed = 3;

using MessageBoxFn = std::function<void(const std::string& caption, const std::string& text)>;

// Replaceable steps, for tests; empty members use the real calls.
struct StartupHooks {
    std::function<kstv_result(kstv_error*)> init_ui;  // kstv_ui_init
    std::function<int32_t()> run_event_loop;          // kstv_ui_run_event_loop
    // A start-up failure's message box; empty: the program's own default.
    MessageBoxFn message_box;
    std::string resource_dir;  // folder of i18n/ and icons/; empty: the executable's folder
};

// What a program names in the shared steps.
struct StartupNames {
    const char* app;            // runtime application name and log tag ("calc", "slides")
    std::string title;          // caption start of the boxes ("Kestova Calc")
    std::string starting_line;  // info line logged once the runtime is up
    std::string separator = " \xE2\x80\x94 ";  // between title and failure in the captions
};

// Starts the runtime (crash handler on) and logs the starting line, then the toolkit with
// `hooks.init_ui` or kstv_ui_init. 0 when both are up. A runtime failure shows
// "<title><separator>runtime init failed" with the error's message and answers 1; a toolkit
// failure logs the message at fatal level, shuts the runtime down, shows
// "<title><separator>UI init failed" and answers 2. The box is `hooks.message_box`, else
// `fallback_box`.
int start_runtime_and_toolkit(const StartupNames& names, const StartupHooks& hooks, const MessageBoxFn& fallback_box);

// Starts the task scheduler unless it runs already: a worker per core and the 30 s watchdog the
// programs' background jobs share.
void start_task_scheduler();

// Writes "caption: text" and a line end to standard error.
void stderr_message_box(const std::string& caption, const std::string& text);

// The system's message box without an owner (SDL's simple box, which needs no SDL_Init), else
// standard error when no box can be shown.
void system_message_box(const std::string& caption, const std::string& text);

}  // namespace kestova::app
