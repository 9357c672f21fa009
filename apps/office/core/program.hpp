// The launcher's start-up and shutdown: runtime, toolkit, UI language, the launcher window, the
// event loop, then shutdown in order. The exit code tells which step failed: 1 runtime, 2 toolkit,
// 3 window, else the event loop's result.
#pragma once

#include <functional>
#include <string>

#include "kstv_common.h"

namespace kestova::shell {

inline constexpr int kExitRuntimeFailed = 1;
inline constexpr int kExitUiFailed = 2;
inline constexpr int kExitWindowFailed = 3;

class Launcher;

// Replaceable steps, for tests; empty members use the real calls.
struct StartupHooks {
    std::function<kstv_result(kstv_error*)> init_ui;      // kstv_ui_init
    std::function<bool(Launcher&, const std::string&)> create;  // Launcher::create
    std::function<int32_t(Launcher&)> run_event_loop;      // kstv_ui_run_event_loop
    // A start-up failure's message box: the toolkit's when it runs, else standard error.
    std::function<void(const std::string& caption, const std::string& text)> message_box;
};

int run_program(const StartupHooks& hooks = {});

}  // namespace kestova::shell
