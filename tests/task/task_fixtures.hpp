// Task functions and a gate that tests use to hold a worker busy.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kstv_task.h"

namespace kstv::test {

// A task blocks on the gate until the test opens it.
class Gate {
public:
    void open() {
        { std::lock_guard lock(mutex_); open_ = true; }
        cond_.notify_all();
    }
    void wait_open() {
        std::unique_lock lock(mutex_);
        cond_.wait(lock, [&] { return open_; });
    }
    void mark_entered() { entered_.store(true); }
    bool entered() const { return entered_.load(); }

    static int32_t hold(kstv_cancel_token*, void* user) {
        auto* gate = static_cast<Gate*>(user);
        gate->mark_entered();
        gate->wait_open();
        return 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool open_ = false;
    std::atomic<bool> entered_{false};
};

// Appends its label to a shared list when it runs.
struct RunRecorder {
    std::mutex mutex;
    std::vector<std::string> order;

    struct Entry {
        RunRecorder* recorder;
        std::string label;
    };
    static int32_t record(kstv_cancel_token*, void* user) {
        auto* entry = static_cast<Entry*>(user);
        std::lock_guard lock(entry->recorder->mutex);
        entry->recorder->order.push_back(entry->label);
        return 0;
    }
};

// Polls its token every millisecond until cancelled; returns 0.
inline int32_t until_cancelled(kstv_cancel_token* token, void*) {
    while (!kstv_cancel_token_is_cancelled(token)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

// Sleeps the number of milliseconds at `user` (an int) and returns 0.
inline int32_t sleep_ms(kstv_cancel_token*, void* user) {
    std::this_thread::sleep_for(std::chrono::milliseconds(*static_cast<int*>(user)));
    return 0;
}

inline int32_t return_value(kstv_cancel_token*, void* user) { return *static_cast<int32_t*>(user); }

inline int32_t throws_runtime_error(kstv_cancel_token*, void*) { throw std::runtime_error("disk on fire"); }
inline int32_t throws_int(kstv_cancel_token*, void*) { throw 42; }

inline kstv_task* submit(kstv_task_fn fn, void* user, int32_t priority = KSTV_TASK_PRIORITY_NORMAL,
                         int32_t timeout_ms = 0) {
    kstv_task* handle = nullptr;
    if (kstv_task_submit(fn, user, priority, timeout_ms, &handle, nullptr) != 0) return nullptr;
    return handle;
}

}  // namespace kstv::test
