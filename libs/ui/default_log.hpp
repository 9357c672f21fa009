// The logging library's default logger as the toolkit uses it: lines that never reach the
// runtime's daily file, written to stderr.
#pragma once

#include <spdlog/spdlog.h>

namespace kestova::ui::internal {

spdlog::logger& default_logger();

}  // namespace kestova::ui::internal
