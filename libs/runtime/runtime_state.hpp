// The process's runtime state: initialisation lock, initialised flag and the active logger.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "kstv_common.h"

namespace spdlog { class logger; }

namespace kestova::runtime::internal {

struct InitRequest {
    std::string app_name;
    bool install_crash_handler = false;
};

class Runtime {
public:
    // The process-wide instance. Never destroyed, so threads still running during process
    // exit never reach a destroyed runtime.
    static Runtime& instance();

    kstv_result init(const InitRequest& request, kstv_error* error);
    void shutdown();
    bool is_initialized() const { return initialized_.load(std::memory_order_acquire); }

    // The logger while initialised, else null; safe to call from any thread during shutdown.
    std::shared_ptr<spdlog::logger> logger() const { return logger_.load(std::memory_order_acquire); }

private:
    std::mutex init_lock_;
    std::atomic<bool> initialized_{false};
    std::atomic<std::shared_ptr<spdlog::logger>> logger_;
};

}  // namespace kestova::runtime::internal
