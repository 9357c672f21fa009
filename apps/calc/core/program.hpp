// The program's start-up and shutdown: runtime, toolkit, UI language, main window, the document
// argument and the switches, the event loop, then shutdown in order. The exit code tells which
// step failed: 1 runtime, 2 toolkit, 3 main window, else the event loop's result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app_shell/command_line.hpp"
#include "kstv_common.h"

namespace kestova::calc {

inline constexpr int kExitRuntimeFailed = 1;
inline constexpr int kExitUiFailed = 2;
inline constexpr int kExitWindowFailed = 3;

// Replaceable steps, for tests; empty members use the real calls.
struct StartupHooks {
    std::function<kstv_result(kstv_error*)> init_ui;  // kstv_ui_init
    std::function<int32_t()> run_event_loop;          // kstv_ui_run_event_loop
    // A start-up failure's message box; without a window it is written to standard error.
    std::function<void(const std::string& caption, const std::string& text)> message_box;
    std::string resource_dir;  // folder of i18n/ and icons/; empty: the executable's folder
};

// Runs the program with its arguments (args[0] the program's name) and returns the exit code.
int run_program(const std::vector<std::string>& args, const StartupHooks& hooks = {});

using app::first_argument;
using app::has_switch;

// The self-test of column widths: sets the third column to 145 and answers the report text.
class CellGrid;
std::string run_colwidth_selftest(CellGrid& grid);

}  // namespace kestova::calc
