// The program's start-up and shutdown: runtime, toolkit, UI language, main window, the document
// argument and the switches, the event loop, then shutdown in order. The exit code tells which
// step failed: 1 runtime, 2 toolkit, 3 main window, else the event loop's result.
#pragma once

#include <string>
#include <vector>

#include "app_shell/command_line.hpp"
#include "app_shell/startup.hpp"
#include "kstv_common.h"

namespace kestova::calc {

using app::kExitRuntimeFailed;
using app::kExitUiFailed;
using app::kExitWindowFailed;
using app::StartupHooks;

// Runs the program with its arguments (args[0] the program's name) and returns the exit code.
int run_program(const std::vector<std::string>& args, const StartupHooks& hooks = {});

using app::first_argument;
using app::has_switch;

// The self-test of column widths: sets the third column to 145 and answers the report text.
class CellGrid;
std::string run_colwidth_selftest(CellGrid& grid);

}  // namespace kestova::calc
