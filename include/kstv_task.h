/*
 * kstv_task.h: background tasks on worker threads.
 *
 * One process-wide scheduler runs submitted task functions on a fixed set of worker threads,
 * taking work from three first-in first-out queues (high, normal, low) in strict priority order.
 * A watchdog thread wakes every 250 ms and asks a task that has run past its limit to stop by
 * setting its cancel token; task functions poll the token and stop on their own.
 *
 * A task is reached through a reference-counted handle. Handle values are never reused within
 * the process, so a released handle stays unknown for good: it reads as cancelled (state 3),
 * progress 0 and result -1, and kstv_task_wait returns 3 at once.
 *
 * The runtime (kstv_init) must be initialised before the scheduler.
 */
#ifndef KSTV_TASK_H
#define KSTV_TASK_H

#include "kstv_common.h"

#define KSTV_TASK_ABI_VERSION 1

/* ---- Types --------------------------------------------------------------------------------- */

typedef struct kstv_task kstv_task;                 /* opaque handle */
typedef struct kstv_cancel_token kstv_cancel_token; /* a task's cancel flag and progress */

/* Runs on a worker with no library lock held. 0 means succeeded; any other value failed and is
 * kept as the result code. A task whose token is set when it returns ends cancelled; one that
 * throws ends failed with -1. */
typedef int32_t (*kstv_task_fn)(kstv_cancel_token* token, void* user);

/* Frees what a task's `user` pointer owns when the task function never runs. Called exactly once,
 * on a worker or on the thread that shuts the scheduler down, for a task that ends without
 * running: cancelled while still queued, or dropped by kstv_task_scheduler_shutdown (or the
 * library unloading) before a worker reached it. A task function that runs owns `user` itself
 * and the release is not called. It must not block on other tasks. */
typedef void (*kstv_task_release_fn)(void* user);

typedef int32_t kstv_task_state;
#define KSTV_TASK_QUEUED    0
#define KSTV_TASK_RUNNING   1
#define KSTV_TASK_SUCCEEDED 2
#define KSTV_TASK_CANCELLED 3
#define KSTV_TASK_FAILED    4

typedef int32_t kstv_task_priority;
#define KSTV_TASK_PRIORITY_LOW    0
#define KSTV_TASK_PRIORITY_NORMAL 1 /* any value other than 0 and 2 */
#define KSTV_TASK_PRIORITY_HIGH   2

/* Read during kstv_task_scheduler_init only. */
typedef struct kstv_task_scheduler_options {
    int32_t abi_version;  /* KSTV_TASK_ABI_VERSION */
    int32_t worker_count; /* 0 or less: the larger of 2 and the processor count minus 1 */
    int32_t watchdog_ms;  /* default limit per task; -1 no watchdog; 0 gives 30000 */
} kstv_task_scheduler_options;

/* ---- The scheduler ------------------------------------------------------------------------- */

/* Starts the workers and the watchdog. Returns 0, or 2 (null options), 9 (ABI mismatch),
 * 6 (runtime not initialised), 7 (already running). Writes `error` in every outcome. */
KSTV_API kstv_result kstv_task_scheduler_init(const kstv_task_scheduler_options* options, kstv_error* error);

/* Waits for running tasks to return, ends queued ones cancelled (result -1, their release
 * functions called) and forgets every handle. Called from inside a task it returns at once and
 * changes nothing. */
KSTV_API void kstv_task_scheduler_shutdown(void);

/* 1 while the scheduler runs, else 0. */
KSTV_API int32_t kstv_task_scheduler_is_initialized(void);

/* Number of worker threads; 0 when not running. */
KSTV_API int32_t kstv_task_scheduler_worker_count(void);

/* ---- Tasks --------------------------------------------------------------------------------- */

/* Queues fn(token, user). timeout_ms above 0 is the task's own watchdog limit, else the
 * scheduler's applies. On success the caller owns one reference to *out_handle and must release
 * it; `error` is left untouched. Returns 0, or 2 (null fn or out_handle), 6 (scheduler not
 * running), 1 (the scheduler stopped during the call). Same as kstv_task_submit_v2 with no
 * release function: a payload of a task cancelled before it runs is the caller's to free. */
KSTV_API kstv_result kstv_task_submit(kstv_task_fn fn, void* user, kstv_task_priority priority,
                                      int32_t timeout_ms, kstv_task** out_handle, kstv_error* error);

/* As kstv_task_submit, with `release` (may be NULL) called once with `user` if the task ends
 * without running (see kstv_task_release_fn). When the submit itself fails, nothing was queued
 * and `release` is not called: `user` is still the caller's. */
KSTV_API kstv_result kstv_task_submit_v2(kstv_task_fn fn, kstv_task_release_fn release, void* user,
                                         kstv_task_priority priority, int32_t timeout_ms,
                                         kstv_task** out_handle, kstv_error* error);

/* Waits until the task has ended, or at most timeout_ms when it is above 0. Returns the state
 * then: final (2, 3, 4), or 0 or 1 after a time-out. 3 at once for an unknown handle. */
KSTV_API kstv_task_state kstv_task_wait(kstv_task* task, int32_t timeout_ms);

/* Asks the task to stop: a queued task never runs (its release function is called when a worker
 * reaches it), a running one stops when it polls its token. */
KSTV_API void kstv_task_cancel(kstv_task* task);

/* The task's state, last reported progress (0 to 1) and result code (0 until it ends). */
KSTV_API kstv_task_state kstv_task_get_state(kstv_task* task);
KSTV_API float kstv_task_get_progress(kstv_task* task);
KSTV_API int32_t kstv_task_get_result_code(kstv_task* task);

/* Adds and drops a reference; the release that drops the last one makes the handle unknown
 * (the task itself runs on to its end). Unknown handles are ignored. */
KSTV_API void kstv_task_retain(kstv_task* task);
KSTV_API void kstv_task_release(kstv_task* task);

/* ---- Inside a task function ---------------------------------------------------------------- */

/* Stores the progress, clamped to 0..1. Ignores a null token. */
KSTV_API void kstv_task_report_progress(kstv_cancel_token* token, float value);

/* 1 when cancellation was asked (kstv_task_cancel, the watchdog, or the library unloading). */
KSTV_API int32_t kstv_cancel_token_is_cancelled(const kstv_cancel_token* token);

/* KSTV_TASK_ABI_VERSION. */
KSTV_API int32_t kstv_task_abi_version(void);

#endif /* KSTV_TASK_H */
