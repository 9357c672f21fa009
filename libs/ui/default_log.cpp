// The default logger goes to stderr rather than stdout, where programs may write their own output.
#include "default_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

namespace kestova::ui::internal {

spdlog::logger& default_logger() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("", std::move(sink)));
    });
    return *spdlog::default_logger_raw();
}

}  // namespace kestova::ui::internal
