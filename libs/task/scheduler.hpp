// The process-wide scheduler: three priority queues, worker threads and the watchdog.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "task_record.hpp"

namespace kestova::task::internal {

class Scheduler {
public:
    // The process's scheduler, created on first use and never freed: at library unload a worker
    // that does not return in time is left running, and it must never reach freed memory.
    static Scheduler& instance();

    // Starts worker_count workers (0 or less: max(2, processors - 1)) and, unless watchdog_ms
    // is -1, the watchdog. False when already running.
    bool start(int worker_count, int watchdog_ms);

    // Waits for running tasks, joins every thread and cancels the tasks still queued.
    void stop();

    // Library unload: asks every running task to stop, waits a bounded time, then detaches any
    // worker still running and leaves this object allocated.
    void stop_at_unload();

    // The new task, or null when not running.
    TaskPtr submit(kstv_task_fn fn, kstv_task_release_fn release, void* user, int32_t priority, int32_t timeout_ms);

    bool running() const { return running_.load(std::memory_order_acquire); }
    int worker_count() const { return worker_count_.load(std::memory_order_acquire); }

    // True on a worker thread of this scheduler.
    static bool on_worker_thread();

private:
    Scheduler() = default;

    void worker_loop(std::size_t index);
    void watchdog_loop();
    TaskPtr take_work();
    void run_task(const TaskPtr& task);
    void cancel_queued();
    void join_threads(bool bounded);

    std::mutex lifecycle_lock_;  // serialises start and stop
    std::vector<std::thread> workers_;
    std::thread watchdog_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> worker_count_{0};
    std::atomic<int64_t> default_timeout_ms_{30000};

    std::mutex queue_lock_;
    std::condition_variable work_cond_;
    std::deque<TaskPtr> high_, normal_, low_;

    std::mutex running_lock_;
    std::vector<std::weak_ptr<Task>> running_list_;

    std::mutex watchdog_lock_;  // lets stop wake the watchdog from its sleep
    std::condition_variable watchdog_cond_;

    std::mutex exit_lock_;  // workers report their end here
    std::condition_variable exit_cond_;
    std::vector<bool> worker_exited_;
};

}  // namespace kestova::task::internal
