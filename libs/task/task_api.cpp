// The exported C functions of kstv_task.
#include <chrono>
#include <string>

#include "handle_table.hpp"
#include "kstv_platform/error.hpp"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "scheduler.hpp"

using kestova::task::internal::HandleTable;
using kestova::task::internal::Scheduler;
using kestova::task::internal::TaskPtr;
using kstv::platform::set_error;

namespace {

// The handle is a number from the table carried in a pointer type: it is converted back, never
// dereferenced.
uint64_t handle_value(const kstv_task* task) { return reinterpret_cast<uint64_t>(task); }

// The result shares ownership, so the task outlives a release of its handle on another thread
// while the caller works. Empty means the handle is not live.
TaskPtr lookup(const kstv_task* task) {
    if (task == nullptr) return nullptr;
    return HandleTable::instance().find(handle_value(task));
}

}  // namespace

KSTV_API kstv_result kstv_task_scheduler_init(const kstv_task_scheduler_options* options, kstv_error* error) {
    if (options == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "options is NULL");
    // Checked before the other fields are read, since a host built against another ABI may lay
    // them out differently.
    if (options->abi_version != KSTV_TASK_ABI_VERSION)
        return set_error(error, KSTV_ERR_ABI_MISMATCH,
                         "task ABI host=" + std::to_string(options->abi_version) +
                             " dll=" + std::to_string(KSTV_TASK_ABI_VERSION));
    if (kstv_is_initialized() == 0)
        return set_error(error, KSTV_ERR_NOT_INITIALIZED, "kstv_runtime must be initialised first");
    // Starting a thread can throw std::system_error, which must not cross the C boundary.
    try {
        if (!Scheduler::instance().start(options->worker_count, options->watchdog_ms))
            return set_error(error, KSTV_ERR_ALREADY, "scheduler already running");
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, std::string("scheduler start failed: ") + e.what());
    }
    return kstv::platform::set_ok(error);
}

KSTV_API void kstv_task_scheduler_shutdown(void) {
    // A worker cannot join itself; from inside a task this is a no-op.
    if (Scheduler::on_worker_thread()) return;
    // Stop joins the workers and cancels queued tasks first, so the handles are dropped only once
    // the tasks have ended.
    Scheduler::instance().stop();
    HandleTable::instance().clear();
}

KSTV_API int32_t kstv_task_scheduler_is_initialized(void) { return Scheduler::instance().running() ? 1 : 0; }

KSTV_API int32_t kstv_task_scheduler_worker_count(void) { return Scheduler::instance().worker_count(); }

KSTV_API kstv_result kstv_task_submit(kstv_task_fn fn, void* user, kstv_task_priority priority, int32_t timeout_ms,
                                      kstv_task** out_handle, kstv_error* error) {
    // Without a release function, freeing the payload of a task that never runs stays with the
    // caller.
    return kstv_task_submit_v2(fn, nullptr, user, priority, timeout_ms, out_handle, error);
}

KSTV_API kstv_result kstv_task_submit_v2(kstv_task_fn fn, kstv_task_release_fn release, void* user,
                                         kstv_task_priority priority, int32_t timeout_ms, kstv_task** out_handle,
                                         kstv_error* error) {
    if (fn == nullptr || out_handle == nullptr)
        return set_error(error, KSTV_ERR_INVALID_ARG, "fn or out_handle is NULL");
    Scheduler& scheduler = Scheduler::instance();
    if (!scheduler.running()) return set_error(error, KSTV_ERR_NOT_INITIALIZED, "scheduler not running");
    try {
        TaskPtr task = scheduler.submit(fn, release, user, priority, timeout_ms);
        // The scheduler may stop between the check above and submit, which then returns null.
        if (!task) return set_error(error, KSTV_ERR_FAILURE, "submit failed");
        *out_handle = reinterpret_cast<kstv_task*>(HandleTable::instance().insert(std::move(task)));
        return KSTV_OK;
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, std::string("submit failed: ") + e.what());
    }
}

// A timeout of zero or less waits until the task is final. A positive one can run out and return a
// state that is not: with 50 and a task still queued, KSTV_TASK_QUEUED. A handle that is not live
// reads as cancelled.
KSTV_API kstv_task_state kstv_task_wait(kstv_task* handle, int32_t timeout_ms) {
    const TaskPtr task = lookup(handle);
    if (!task) return KSTV_TASK_CANCELLED;
    std::unique_lock lock(task->done_lock);
    const auto done = [&] { return task->is_final(); };
    if (timeout_ms > 0) task->done_cond.wait_for(lock, std::chrono::milliseconds(timeout_ms), done);
    else task->done_cond.wait(lock, done);
    return task->state.load();
}

// Only raises the flag and leaves the state alone; a running function learns of it by polling
// kstv_cancel_token_is_cancelled.
KSTV_API void kstv_task_cancel(kstv_task* handle) {
    if (const TaskPtr task = lookup(handle)) task->token.cancelled.store(1);
}

KSTV_API kstv_task_state kstv_task_get_state(kstv_task* handle) {
    const TaskPtr task = lookup(handle);
    return task ? task->state.load() : KSTV_TASK_CANCELLED;
}

KSTV_API float kstv_task_get_progress(kstv_task* handle) {
    const TaskPtr task = lookup(handle);
    return task ? task->token.progress.load() : 0.0f;
}

// Task::finish stores the code before the state, so seeing a final state guarantees the code is
// visible. A task that never ran also gives -1, the same as a handle that is not live.
KSTV_API int32_t kstv_task_get_result_code(kstv_task* handle) {
    const TaskPtr task = lookup(handle);
    // The result is published with the final state; until then it reads 0.
    return task ? (task->is_final() ? task->result_code.load() : 0) : -1;
}

KSTV_API void kstv_task_retain(kstv_task* handle) {
    if (const TaskPtr task = lookup(handle)) task->handle_refs.fetch_add(1);
}

KSTV_API void kstv_task_release(kstv_task* handle) {
    const TaskPtr task = lookup(handle);
    if (!task) return;
    // fetch_sub returns the old count. After a submit and one retain the count is 2: the first
    // release sees 2 and keeps the entry, the second sees 1 and erases it.
    if (task->handle_refs.fetch_sub(1) == 1) HandleTable::instance().erase(handle_value(handle));
}

// Stores progress clamped to 0..1: 1.5 becomes 1 and -0.2 becomes 0.
KSTV_API void kstv_task_report_progress(kstv_cancel_token* token, float value) {
    if (token == nullptr) return;
    if (!(value >= 0.0f)) value = 0.0f;  // NaN reads as 0 too
    if (value > 1.0f) value = 1.0f;
    token->progress.store(value);
}

// A null token reads as not cancelled.
KSTV_API int32_t kstv_cancel_token_is_cancelled(const kstv_cancel_token* token) {
    return token != nullptr && token->cancelled.load() != 0 ? 1 : 0;
}

KSTV_API int32_t kstv_task_abi_version(void) { return KSTV_TASK_ABI_VERSION; }
