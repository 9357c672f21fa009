// The program's start-up and shutdown: runtime, toolkit, UI language, the first editor window, the
// document argument and the switches, the event loop (run again while editor windows remain),
// then shutdown in order. The exit code tells which step failed: 1 runtime, 2 toolkit, 3 first
// window, else the event loop's result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app_shell/command_line.hpp"
#include "kstv_common.h"

namespace kestova::writer {

inline constexpr int kExitRuntimeFailed = 1;
inline constexpr int kExitUiFailed = 2;
inline constexpr int kExitWindowFailed = 3;

// Replaceable steps, for tests; empty members use the real calls.
struct StartupHooks {
    std::function<kstv_result(kstv_error*)> init_ui;  // kstv_ui_init
    std::function<int32_t()> run_event_loop;          // kstv_ui_run_event_loop
    // A start-up failure's message box; the default writes it to standard error.
    std::function<void(const std::string& caption, const std::string& text)> message_box;
    std::string resource_dir;  // folder of i18n/ and icons/; empty: the executable's folder
};

// Runs the program with its arguments (args[0] the program's name) and returns the exit code.
int run_writer(const std::vector<std::string>& args, const StartupHooks& hooks = {});

class MainWindow;

// The command line's work on the first window: the first argument opened as a document (whatever
// it looks like, so a switch given first is tried too), then each switch present, once, in order.
void handle_command_line(const std::vector<std::string>& args, MainWindow& window);

using app::first_argument;
using app::has_switch;

// The temporary folder followed by "/" and the name.
std::string temp_file_path(const std::string& name);

// The number as "%f" writes it (six decimals).
std::string double_to_text(double value);

}  // namespace kestova::writer
