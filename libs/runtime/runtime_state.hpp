// The process's runtime state: initialisation lock, initialised flag and the active logger.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "kstv_common.h"

namespace spdlog {
class logger;
namespace details { class thread_pool; }
}  // namespace spdlog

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

    // Calls fn(logger) when a logger is active. Takes no lock: the call is counted, and
    // shutdown waits for counted calls to leave before it destroys the logger.
    template <class Fn>
    void with_logger(Fn&& fn) {
        in_flight_.fetch_add(1);
        if (spdlog::logger* logger = active_.load()) fn(*logger);
        in_flight_.fetch_sub(1);
    }

private:
    std::mutex init_lock_;
    std::atomic<bool> initialized_{false};
    std::shared_ptr<spdlog::details::thread_pool> pool_;  // the logging thread, guarded by init_lock_
    std::shared_ptr<spdlog::logger> logger_;              // owner, guarded by init_lock_
    std::atomic<spdlog::logger*> active_{nullptr};
    std::atomic<int> in_flight_{0};
};

}  // namespace kestova::runtime::internal
