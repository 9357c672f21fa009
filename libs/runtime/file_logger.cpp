/*
 * Builds the logger in dependency order: the thread pool, the file sink, then the async logger
 * that joins them, which is registered last. The caller must keep the returned pool alive, because
 * the logger cannot queue lines without it.
 */
#include "file_logger.hpp"

#include <spdlog/async.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

namespace kestova::runtime::internal {

namespace {

constexpr std::size_t kQueueSize = 8192;
// A single thread writes the lines in the order they were queued.
constexpr std::size_t kLoggingThreads = 1;
constexpr uint16_t kFilesKept = 14;
constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%n] [%s:%#] %v";

}  // namespace

FileLogger make_file_logger(const std::string& log_dir, const std::string& app_name) {
    auto pool = std::make_shared<spdlog::details::thread_pool>(kQueueSize, kLoggingThreads);
    // Registering a name that is already taken throws, so a logger left from an earlier run is
    // removed first.
    spdlog::drop(kLoggerName);

    auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(
        log_dir + "/" + app_name + ".log", /*rotation_hour=*/0, /*rotation_minute=*/0,
        /*truncate=*/false, kFilesKept);
    // Callers never block: a full queue drops its oldest line.
    auto logger = std::make_shared<spdlog::async_logger>(
        kLoggerName, std::move(sink), pool, spdlog::async_overflow_policy::overrun_oldest);
    logger->set_pattern(kPattern, spdlog::pattern_time_type::local);
    logger->set_level(spdlog::level::info);
    // Lines below warn may stay in the file buffer until a later flush, such as the one in
    // Runtime::shutdown.
    logger->flush_on(spdlog::level::warn);
    spdlog::register_logger(logger);
    return FileLogger{std::move(pool), std::move(logger)};
}

}  // namespace kestova::runtime::internal
