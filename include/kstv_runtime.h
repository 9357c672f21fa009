/*
 * kstv_runtime.h: process initialisation and logging.
 *
 * Every program calls kstv_init first, with its application name, and kstv_shutdown last.
 * Between the two the process has a daily log file under the user's local data folder,
 * "Kestova/<app>/logs/<app>_YYYY-MM-DD.log", written by one background thread; any thread may
 * log through kstv_log and its per-level variants without waiting for the disk.
 */
#ifndef KSTV_RUNTIME_H
#define KSTV_RUNTIME_H

#include "kstv_common.h"

#define KSTV_RUNTIME_ABI_VERSION 1

/* ---- Initialisation ------------------------------------------------------------------------ */

/* Read during kstv_init only. */
typedef struct kstv_init_options {
    const char* app_name;          /* 1 to 63 bytes; names the log folder and file */
    int32_t abi_version;           /* KSTV_RUNTIME_ABI_VERSION */
    int32_t install_crash_handler; /* non-zero only logs that the handler is a stub */
} kstv_init_options;

/* Initialises the process: checks the ABI version, creates the log folder and starts the
 * asynchronous file logger. Returns KSTV_OK, or 2 (bad options), 4 (log folder cannot be created),
 * 7 (already initialised; the running logger is kept), 9 (ABI mismatch), 1 (any other failure).
 * Writes success into `error` too. */
KSTV_API kstv_result kstv_init(const kstv_init_options* options, kstv_error* error);

/* Logs "kstv_runtime shutdown", flushes and drops the logger. Does nothing when not initialised. */
KSTV_API void kstv_shutdown(void);

/* 1 between a successful kstv_init and kstv_shutdown, else 0. Takes no lock. */
KSTV_API int32_t kstv_is_initialized(void);

/* ---- Logging -------------------------------------------------------------------------------
 * Levels: 0 trace, 1 debug, 2 info, 3 warn, 4 error, 5 fatal; any other value is info. Only info
 * and above reach the file; warnings and above flush it. The line's text is "[tag] message", or
 * the message alone when the tag is null or empty. Logging never fails and never blocks: before
 * kstv_init, after kstv_shutdown or with a null message the line is dropped, and a full queue
 * (8192 lines) drops its oldest line.
 */
KSTV_API void kstv_log(int32_t level, const char* tag, const char* message);
KSTV_API void kstv_log_trace(const char* tag, const char* message);
KSTV_API void kstv_log_debug(const char* tag, const char* message);
KSTV_API void kstv_log_info(const char* tag, const char* message);
KSTV_API void kstv_log_warn(const char* tag, const char* message);
KSTV_API void kstv_log_error(const char* tag, const char* message);
/* Writes a critical line; does not end the process. */
KSTV_API void kstv_log_fatal(const char* tag, const char* message);

/* ---- Versions ------------------------------------------------------------------------------ */

/* The static text "0.1.0"; never freed by the caller. */
KSTV_API const char* kstv_version_string(void);

/* KSTV_RUNTIME_ABI_VERSION. */
KSTV_API int32_t kstv_runtime_abi_version(void);

#endif /* KSTV_RUNTIME_H */
