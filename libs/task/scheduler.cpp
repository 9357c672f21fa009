/*
 * Runs submitted tasks on worker threads fed by three priority queues, while an optional watchdog
 * cancels tasks that run past their limit. submit queues a task, a worker fetches it through
 * take_work, and run_task calls it and records how it ended. Cancelling only sets the task's
 * token, so a running function has to check it. Stopping clears running_ first to refuse new work,
 * then ends the threads, then ends what is still queued.
 */
#include "scheduler.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "kstv_platform/system_info.hpp"
#include "kstv_runtime.h"

namespace kestova::task::internal {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWatchdogPeriod = std::chrono::milliseconds(250);
// How long unloading the library waits for running tasks before leaving them behind.
constexpr auto kUnloadWait = std::chrono::seconds(2);

// One flag per thread, set by worker_loop, so on_worker_thread answers for the calling thread
// without a lock.
thread_local bool tls_on_worker = false;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Leaves one processor free but keeps at least two workers: 8 processors give 7, and 1 to 3 give
// 2.
int default_worker_count() { return std::max(2, kstv::platform::processor_count() - 1); }

}  // namespace

Scheduler& Scheduler::instance() {
    static Scheduler* scheduler = new Scheduler();
    return *scheduler;
}

bool Scheduler::on_worker_thread() { return tls_on_worker; }

bool Scheduler::start(int worker_count, int watchdog_ms) {
    std::lock_guard life(lifecycle_lock_);
    if (running_.exchange(true)) return false;
    stopping_.store(false);
    const int count = worker_count > 0 ? worker_count : default_worker_count();
    // -1 starts no watchdog and leaves the stored default alone, 0 selects 30000 ms, and a
    // positive value is used as given.
    if (watchdog_ms != -1) default_timeout_ms_.store(watchdog_ms == 0 ? 30000 : watchdog_ms);
    {
        std::lock_guard lock(exit_lock_);
        // Sized before the first thread starts, because each worker writes its own slot on the way
        // out.
        worker_exited_.assign(static_cast<std::size_t>(count), false);
    }
    workers_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this, i] { worker_loop(static_cast<std::size_t>(i)); });
    worker_count_.store(count);
    if (watchdog_ms != -1) watchdog_ = std::thread([this] { watchdog_loop(); });

    const std::string line = "scheduler started workers=" + std::to_string(count) +
                             " watchdog=" + std::to_string(default_timeout_ms_.load()) + "ms";
    kstv_log_info("kstv_task", line.c_str());
    return true;
}

TaskPtr Scheduler::submit(kstv_task_fn fn, kstv_task_release_fn release, void* user, int32_t priority,
                          int32_t timeout_ms) {
    if (!running()) return nullptr;
    auto task = std::make_shared<Task>();
    task->fn = fn;
    task->release = release;
    task->user = user;
    task->timeout_ms = timeout_ms > 0 ? timeout_ms : 0;
    {
        std::lock_guard lock(queue_lock_);
        // Checked again under the lock: stop empties the queues under it, so nothing queued
        // after that point could be left without an end.
        if (!running()) return nullptr;
        auto& queue = priority == KSTV_TASK_PRIORITY_HIGH  ? high_
                      : priority == KSTV_TASK_PRIORITY_LOW ? low_
                                                           : normal_;
        queue.push_back(task);
    }
    work_cond_.notify_one();
    return task;
}

// Blocks until there is work or the scheduler is stopping. Priority is strict: a low task is taken
// only when the high and normal queues are empty. Null means stopping with nothing queued.
TaskPtr Scheduler::take_work() {
    std::unique_lock lock(queue_lock_);
    work_cond_.wait(lock, [this] { return stopping_.load() || !high_.empty() || !normal_.empty() || !low_.empty(); });
    for (auto* queue : {&high_, &normal_, &low_}) {
        if (!queue->empty()) {
            TaskPtr task = std::move(queue->front());
            queue->pop_front();
            return task;
        }
    }
    return nullptr;
}

void Scheduler::run_task(const TaskPtr& task) {
    if (task->token.cancelled.load()) {
        task->end_unrun();
        return;
    }
    // Stored before the state, since the watchdog reads started_ns only after it sees RUNNING; the
    // other order could measure from an unset time.
    task->started_ns.store(now_ns());
    task->state.store(KSTV_TASK_RUNNING);
    {
        std::lock_guard lock(running_lock_);
        running_list_.push_back(task);
        std::erase_if(running_list_, [](const std::weak_ptr<Task>& w) { return w.expired(); });
    }
    try {
        const int32_t r = task->fn(&task->token, task->user);
        // Cancellation outranks the result: a function that returns 0 after its token was set
        // still ends as CANCELLED, with r passed on unchanged.
        const int32_t final_state = task->token.cancelled.load() ? KSTV_TASK_CANCELLED
                                    : r == 0                      ? KSTV_TASK_SUCCEEDED
                                                                  : KSTV_TASK_FAILED;
        task->finish(final_state, r);
    } catch (const std::exception& e) {
        spdlog::error("task threw: {}", e.what());
        task->finish(KSTV_TASK_FAILED, -1);
    } catch (...) {
        spdlog::error("task threw unknown exception");
        task->finish(KSTV_TASK_FAILED, -1);
    }
}

void Scheduler::worker_loop(std::size_t index) {
    tls_on_worker = true;
    for (;;) {
        // After a stop, a worker leaves here even with tasks still queued; cancel_queued ends
        // those.
        if (!running_.load() && stopping_.load()) break;
        TaskPtr task = take_work();
        if (!task) {
            if (stopping_.load()) break;
            continue;
        }
        run_task(task);
    }
    {
        std::lock_guard lock(exit_lock_);
        if (index < worker_exited_.size()) worker_exited_[index] = true;
    }
    exit_cond_.notify_all();
}

void Scheduler::watchdog_loop() {
    for (;;) {
        {
            std::unique_lock lock(watchdog_lock_);
            if (watchdog_cond_.wait_for(lock, kWatchdogPeriod, [this] { return stopping_.load(); })) return;
        }
        if (!running_.load()) return;
        const int64_t now = now_ns();
        std::lock_guard lock(running_lock_);
        for (const auto& weak : running_list_) {
            const TaskPtr task = weak.lock();
            if (!task || task->state.load() != KSTV_TASK_RUNNING) continue;
            const int64_t limit_ms = task->timeout_ms > 0 ? task->timeout_ms : default_timeout_ms_.load();
            // limit_ms is 64 bits wide, so 30000 ms becomes 30,000,000,000 ns without overflow.
            // The exchange makes the warning appear once per task, and not at all if the token was
            // already set.
            if (now - task->started_ns.load() > limit_ms * 1000000 && task->token.cancelled.exchange(1) == 0)
                spdlog::warn("watchdog cancelled task: {}ms exceeded", limit_ms);
        }
    }
}

void Scheduler::cancel_queued() {
    // Taken out under the lock and ended outside it: a release function may submit or cancel.
    std::deque<TaskPtr> dropped;
    {
        std::lock_guard lock(queue_lock_);
        for (auto* queue : {&high_, &normal_, &low_}) {
            for (auto& task : *queue) dropped.push_back(std::move(task));
            queue->clear();
        }
    }
    for (const auto& task : dropped) task->end_unrun();
}

void Scheduler::join_threads(bool bounded) {
    {
        std::lock_guard lock(queue_lock_);
        // Set under queue_lock_ so that a worker cannot test the wait condition, miss the flag and
        // then sleep through the notify.
        stopping_.store(true);
    }
    work_cond_.notify_all();
    {
        // Taking and releasing this lock gives the watchdog the same guarantee: it is either
        // already waiting or will see the flag.
        std::lock_guard lock(watchdog_lock_);
    }
    watchdog_cond_.notify_all();

    // An unbounded stop treats each worker as exited, so the join below waits for as long as its
    // current task runs.
    std::vector<bool> exited(workers_.size(), true);
    if (bounded) {
        std::unique_lock lock(exit_lock_);
        exit_cond_.wait_for(lock, kUnloadWait, [this] {
            return std::all_of(worker_exited_.begin(), worker_exited_.end(), [](bool b) { return b; });
        });
        exited = worker_exited_;
    }
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        if (!workers_[i].joinable()) continue;
        // A thread cannot join itself, so a worker that calls stop is detached.
        if (exited[i] && workers_[i].get_id() != std::this_thread::get_id()) workers_[i].join();
        else workers_[i].detach();  // left running on purpose; this object is never freed
    }
    workers_.clear();
    worker_count_.store(0);
    if (watchdog_.joinable()) watchdog_.join();
}

void Scheduler::stop() {
    std::lock_guard life(lifecycle_lock_);
    if (!running_.exchange(false)) return;
    join_threads(/*bounded=*/false);
    cancel_queued();
}

void Scheduler::stop_at_unload() {
    // Does not wait for the lock: if another thread is inside start or stop, unloading goes on
    // without stopping anything here.
    std::unique_lock life(lifecycle_lock_, std::try_to_lock);
    if (!life.owns_lock() || !running_.exchange(false)) return;
    {
        std::lock_guard lock(running_lock_);
        // Asks running tasks to end early, so that more of them can finish within the bounded
        // wait.
        for (const auto& weak : running_list_)
            if (const TaskPtr task = weak.lock()) task->token.cancelled.store(1);
    }
    join_threads(/*bounded=*/true);
    cancel_queued();
}

namespace {

// Stops the scheduler when the library is unloaded (normally at process exit).
struct UnloadGuard {
    ~UnloadGuard() { Scheduler::instance().stop_at_unload(); }
} unload_guard;

}  // namespace

}  // namespace kestova::task::internal
