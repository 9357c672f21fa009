// The asynchronous daily-file logger behind kstv_log.
#pragma once

#include <memory>
#include <string>

namespace spdlog {
class logger;
namespace details { class thread_pool; }
}  // namespace spdlog

namespace kestova::runtime::internal {

// Name of the logger in the logging library's registry.
inline constexpr const char* kLoggerName = "kestova";

// The async logger and the pool whose one thread writes its lines. The logger holds the pool
// weakly: destroying the pool writes what is queued and ends the thread.
struct FileLogger {
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::logger> logger;
};

// Creates and registers the async logger writing "<log_dir>/<app>.log" (daily files
// "<app>_YYYY-MM-DD.log", 14 kept). Throws on failure.
FileLogger make_file_logger(const std::string& log_dir, const std::string& app_name);

}  // namespace kestova::runtime::internal
