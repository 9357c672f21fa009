/*
 * Makes a standard-error logger spdlog's default, once per process even when several threads ask
 * first, and hands out a reference to it.
 */
#include "app_shell/default_log.hpp"

#include <mutex>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace kestova::app {

spdlog::logger& default_log() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("", std::move(sink)));
    });
    return *spdlog::default_logger_raw();
}

}  // namespace kestova::app
