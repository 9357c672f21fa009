// The program's start-up and shutdown: runtime, toolkit, UI language, main window, the document
// argument and the switches, the event loop, then shutdown in order. The exit code tells which
// step failed: 1 runtime, 2 toolkit, 3 main window; 0 or 10 after the self-test; else the event
// loop's result.
#pragma once

#include <string>
#include <vector>

#include "app_shell/command_line.hpp"
#include "app_shell/startup.hpp"

namespace kestova::slides {

using app::kExitRuntimeFailed;
using app::kExitUiFailed;
using app::kExitWindowFailed;
using app::StartupHooks;
inline constexpr int kExitSelftestFailed = 10;

// The self-test report's file name in the temporary folder.
inline constexpr const char* kSelftestReport = "kstv-slides-selftest.txt";

// Runs the program with its arguments (args[0] the program's name) and returns the exit code.
// The boxes of failed start-up steps default to the system's message box, else standard error.
int slides_main(const std::vector<std::string>& args, const StartupHooks& hooks = {});

// Whether a self-test report passed: no ";ok=0" and at least one "ok=1".
bool selftest_passed(const std::string& report);

}  // namespace kestova::slides
