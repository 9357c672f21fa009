// Heap payloads handed to tasks as their user pointer, owned by exactly one side: the task
// function takes its payload with take_payload; a task that ends without running (cancelled while
// queued, or dropped when the scheduler stops) frees it through the release function that
// submit_payload hands the scheduler; a refused submit frees it at once.
#pragma once

#include <memory>

#include "kstv_task.h"

namespace kestova::assistant {

// The payload behind a task's user pointer, now the task function's.
template <class Payload>
std::unique_ptr<Payload> take_payload(void* user) {
    return std::unique_ptr<Payload>(static_cast<Payload*>(user));
}

// The release function of a task whose payload is a `Payload`.
template <class Payload>
void release_payload(void* user) {
    delete static_cast<Payload*>(user);
}

// Queues run(token, payload); the scheduler's result code. The payload is the task's from here
// on, whatever the outcome.
template <class Payload>
kstv_result submit_payload(kstv_task_fn run, std::unique_ptr<Payload> payload, kstv_task_priority priority,
                           int32_t timeout_ms, kstv_task** task, kstv_error* error) {
    Payload* raw = payload.release();
    const kstv_result result = kstv_task_submit_v2(run, &release_payload<Payload>, raw, priority, timeout_ms, task, error);
    if (result != KSTV_OK) delete raw;
    return result;
}

// Queues run(token, payload) and lets go of the handle; when it cannot be queued (no scheduler),
// runs it here with no token. True when it was queued.
template <class Payload>
bool submit_or_run(kstv_task_fn run, std::unique_ptr<Payload> payload, kstv_task_priority priority,
                   int32_t timeout_ms) {
    if (kstv_task_scheduler_is_initialized() != 0) {
        Payload* raw = payload.release();
        kstv_task* task = nullptr;
        if (kstv_task_submit_v2(run, &release_payload<Payload>, raw, priority, timeout_ms, &task, nullptr) == KSTV_OK) {
            kstv_task_release(task);
            return true;
        }
        payload.reset(raw);  // not queued: still ours
    }
    run(nullptr, payload.release());
    return false;
}

}  // namespace kestova::assistant
