// The asynchronous daily-file logger behind kstv_log.
#pragma once

#include <memory>
#include <string>

namespace spdlog { class logger; }

namespace kestova::runtime::internal {

// Name of the logger in the logging library's registry.
inline constexpr const char* kLoggerName = "kestova";

// Creates and registers the async logger writing "<log_dir>/<app>.log" (daily files
// "<app>_YYYY-MM-DD.log", 14 kept). Throws on failure.
std::shared_ptr<spdlog::logger> make_file_logger(const std::string& log_dir, const std::string& app_name);

}  // namespace kestova::runtime::internal
