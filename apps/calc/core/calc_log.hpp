// The program's lines that go to the logging library's default logger rather than the runtime's
// daily file (UI-string files, window creation): the shell library's standard-error logger.
#pragma once

#include <spdlog/spdlog.h>

namespace kestova::calc {

spdlog::logger& calc_default_log();

}  // namespace kestova::calc
