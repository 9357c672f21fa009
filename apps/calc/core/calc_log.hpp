// The program's lines that go to the logging library's default logger rather than the runtime's
// daily file (UI-string files, window creation). They are written to standard error, so standard
// output stays free for tools that drive the program.
#pragma once

#include <spdlog/spdlog.h>

namespace kestova::calc {

spdlog::logger& calc_default_log();

}  // namespace kestova::calc
