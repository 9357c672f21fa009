// The exported C functions of kstv_runtime: argument checks, then the internal Runtime.
#include <spdlog/spdlog.h>

#include <cstring>
#include <string>

#include "kstv_platform/error.hpp"
#include "kstv_runtime.h"
#include "runtime_state.hpp"
#include "version.hpp"

using kestova::runtime::internal::Runtime;
using kstv::platform::set_error;

namespace {

// Counted in bytes, as strlen does, without the terminating zero.
constexpr std::size_t kMaxAppName = 63;

// Levels outside 0 to 5 are logged as info rather than dropped: 9 and -1 both give info.
spdlog::level::level_enum to_spdlog_level(int32_t level) {
    switch (level) {
        case 0: return spdlog::level::trace;
        case 1: return spdlog::level::debug;
        case 2: return spdlog::level::info;
        case 3: return spdlog::level::warn;
        case 4: return spdlog::level::err;
        case 5: return spdlog::level::critical;
        default: return spdlog::level::info;
    }
}

}  // namespace

KSTV_API kstv_result kstv_init(const kstv_init_options* options, kstv_error* error) {
    if (options == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "options is NULL");
    // Compared before the other fields are read, because a host built against another version may
    // lay them out differently.
    if (options->abi_version != KSTV_RUNTIME_ABI_VERSION)
        return set_error(error, KSTV_ERR_ABI_MISMATCH,
                         "ABI mismatch: host=" + std::to_string(options->abi_version) +
                             " dll=" + std::to_string(KSTV_RUNTIME_ABI_VERSION));
    // The name becomes both a folder and a log file name, so it cannot be empty.
    if (options->app_name == nullptr || options->app_name[0] == '\0')
        return set_error(error, KSTV_ERR_INVALID_ARG, "app_name is required");
    if (std::strlen(options->app_name) > kMaxAppName)
        return set_error(error, KSTV_ERR_INVALID_ARG, "app_name too long (max 63)");
    return Runtime::instance().init({options->app_name, options->install_crash_handler != 0}, error);
}

// Does nothing when the runtime is not initialised, so a repeated call is harmless.
KSTV_API void kstv_shutdown(void) { Runtime::instance().shutdown(); }

KSTV_API int32_t kstv_is_initialized(void) { return Runtime::instance().is_initialized() ? 1 : 0; }

KSTV_API void kstv_log(int32_t level, const char* tag, const char* message) {
    if (message == nullptr) return;
    Runtime& runtime = Runtime::instance();
    // A cheap early exit only. A shutdown may still come right after it, and with_logger covers
    // that by counting the call and loading the logger itself.
    if (!runtime.is_initialized()) return;
    const auto lvl = to_spdlog_level(level);
    runtime.with_logger([&](spdlog::logger& logger) {
        // make_file_logger sets the level to info, so trace and debug lines end here before any
        // formatting.
        if (!logger.should_log(lvl)) return;
        // The catch must stay inside the callback: an exception leaving it would skip the
        // decrement in with_logger, and shutdown would wait forever for the count to reach 0.
        try {
            // The message is passed as an argument and not as the format, so braces in it are
            // printed as they are. Tag "net" and message "up" give "[net] up"; a null or empty tag
            // leaves out the brackets.
            if (tag != nullptr && tag[0] != '\0') logger.log(lvl, "[{}] {}", tag, message);
            else logger.log(lvl, "{}", message);
        } catch (...) {
            // Logging never fails the caller.
        }
    });
}

KSTV_API void kstv_log_trace(const char* tag, const char* message) { kstv_log(0, tag, message); }
KSTV_API void kstv_log_debug(const char* tag, const char* message) { kstv_log(1, tag, message); }
KSTV_API void kstv_log_info(const char* tag, const char* message) { kstv_log(2, tag, message); }
KSTV_API void kstv_log_warn(const char* tag, const char* message) { kstv_log(3, tag, message); }
KSTV_API void kstv_log_error(const char* tag, const char* message) { kstv_log(4, tag, message); }
// Only writes a line at the critical level; it does not end the process.
KSTV_API void kstv_log_fatal(const char* tag, const char* message) { kstv_log(5, tag, message); }

// Points to static text, which the caller must not free.
KSTV_API const char* kstv_version_string(void) { return kestova::runtime::internal::kVersion; }

KSTV_API int32_t kstv_runtime_abi_version(void) { return KSTV_RUNTIME_ABI_VERSION; }
