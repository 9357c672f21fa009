// The logging library's default logger, for the programs' lines that do not go to the runtime's
// daily file (UI-string files, window creation, window arrangement). It writes to standard error,
// so standard output stays free for tools that drive a program.
#pragma once

#include <spdlog/spdlog.h>

namespace kestova::app {

// Installs the standard-error logger as the default one on first use and answers it.
spdlog::logger& default_log();

}  // namespace kestova::app
