// The program's start-up and shutdown: runtime, toolkit, UI language, the first editor window, the
// document argument and the switches, the event loop (run again while editor windows remain),
// then shutdown in order. The exit code tells which step failed: 1 runtime, 2 toolkit, 3 first
// window, else the event loop's result.
#pragma once

#include <string>
#include <vector>

#include "app_shell/command_line.hpp"
#include "app_shell/startup.hpp"

namespace kestova::writer {

using app::kExitRuntimeFailed;
using app::kExitUiFailed;
using app::kExitWindowFailed;
using app::StartupHooks;

// The allocator thresholds the program runs with, set once at start-up (run_writer does): freed
// memory up to 512 MiB stays with the process and blocks below 256 MiB come from the heap, so the
// buffers of one document load are reused by the next instead of being handed back to the system
// and faulted in again. False when the allocator refused a setting (a sanitizer's allocator does).
bool set_allocator_thresholds();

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
