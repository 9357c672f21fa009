#include "runtime_state.hpp"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <exception>
#include <thread>

#include "file_logger.hpp"
#include "kstv_platform/error.hpp"
#include "kstv_platform/folders.hpp"
#include "version.hpp"

namespace kestova::runtime::internal {

namespace {

std::string current_folder() {
    char buf[4096];
    return getcwd(buf, sizeof(buf)) != nullptr ? std::string(buf) : std::string(".");
}

// "<local data>/Kestova/<app>/logs"; the working folder stands in when no data folder is known.
std::string log_folder_for(const std::string& app_name) {
    std::string root = kstv::platform::local_data_dir();
    if (root.empty()) root = current_folder();
    return root + "/Kestova/" + app_name + "/logs";
}

}  // namespace

Runtime& Runtime::instance() {
    static Runtime* runtime = new Runtime();
    return *runtime;
}

kstv_result Runtime::init(const InitRequest& request, kstv_error* error) {
    using kstv::platform::set_error;
    std::lock_guard lock(init_lock_);
    if (is_initialized()) return set_error(error, KSTV_ERR_ALREADY, "kstv_init called twice");
    try {
        const std::string dir = log_folder_for(request.app_name);
        std::string why;
        if (!kstv::platform::create_directories(dir, &why))
            return set_error(error, KSTV_ERR_IO, "cannot create log dir: " + why);

        FileLogger made = make_file_logger(dir, request.app_name);
        made.logger->info("kstv_runtime {} initialised for app '{}'", kVersion, request.app_name);
        if (request.install_crash_handler) made.logger->info("crash handler stub installed (full handler in Sprint 2)");

        pool_ = std::move(made.pool);
        logger_ = std::move(made.logger);
        active_.store(logger_.get());
        initialized_.store(true, std::memory_order_release);
        return kstv::platform::set_ok(error);
    } catch (const std::exception& e) {
        spdlog::drop(kLoggerName);
        const char* what = e.what();
        return set_error(error, KSTV_ERR_FAILURE, (what && *what) ? what : "unknown init failure");
    } catch (...) {
        spdlog::drop(kLoggerName);
        return set_error(error, KSTV_ERR_FAILURE, "unknown init failure");
    }
}

void Runtime::shutdown() {
    std::lock_guard lock(init_lock_);
    if (!is_initialized()) return;
    initialized_.store(false, std::memory_order_release);
    active_.store(nullptr);
    // Logging calls that saw the logger before it was withdrawn finish their line first.
    while (in_flight_.load() != 0) std::this_thread::yield();
    std::shared_ptr<spdlog::logger> logger = std::move(logger_);
    if (logger) {
        logger->info("kstv_runtime shutdown");
        logger->flush();
    }
    spdlog::drop(kLoggerName);
    // The pool's thread writes what is queued and ends: the log is complete on return, and no
    // logging thread is left to hold a lock when the program forks (a message box does).
    pool_.reset();
}

}  // namespace kestova::runtime::internal
