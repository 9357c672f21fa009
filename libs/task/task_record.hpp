// The records a submitted task is made of: its cancel token and the task itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kstv_task.h"

// The token handed to task functions as an opaque pointer.
struct kstv_cancel_token {
    std::atomic<uint8_t> cancelled{0};
    std::atomic<float> progress{0.0f};
};

namespace kestova::task::internal {

using CancelToken = ::kstv_cancel_token;

struct Task {
    kstv_task_fn fn = nullptr;
    kstv_task_release_fn release = nullptr;  // frees `user` when fn never runs
    void* user = nullptr;
    std::atomic<int32_t> state{KSTV_TASK_QUEUED};
    std::atomic<int32_t> result_code{0};
    std::atomic<int32_t> handle_refs{1};
    CancelToken token;  // lives with the task: one allocation per submission
    std::atomic<int64_t> started_ns{0};
    int64_t timeout_ms = 0;  // own watchdog limit; 0 uses the scheduler's
    std::mutex done_lock;
    std::condition_variable done_cond;

    bool is_final() const {
        const int32_t s = state.load(std::memory_order_acquire);
        return s == KSTV_TASK_SUCCEEDED || s == KSTV_TASK_CANCELLED || s == KSTV_TASK_FAILED;
    }

    // Stores a final state and wakes every waiter; the store happens before the lock is taken,
    // so a waiter that re-checks under the lock never misses it.
    void finish(int32_t final_state, int32_t result) {
        result_code.store(result, std::memory_order_release);
        state.store(final_state, std::memory_order_release);
        { std::lock_guard lock(done_lock); }
        done_cond.notify_all();
    }

    // Ends a task that never ran: cancelled, and its payload handed to the release function.
    void end_unrun() {
        if (release != nullptr) {
            try {
                release(user);
            } catch (...) {
            }
        }
        finish(KSTV_TASK_CANCELLED, -1);
    }
};

using TaskPtr = std::shared_ptr<Task>;

}  // namespace kestova::task::internal
