/*
 * Brings up the runtime and then the toolkit, and separately the task scheduler. A failed step is
 * reported through a message-box function chosen by the caller, and the returned number can serve
 * as the exit code. The two box functions here fit that role, the SDL one falling back to the
 * standard-error one.
 */
#include "startup.hpp"

#include <SDL.h>

#include <cstdio>

#include "kstv_runtime.h"
#include "kstv_task.h"
#include "kstv_ui.h"

namespace kestova::app {

void stderr_message_box(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

void system_message_box(const std::string& caption, const std::string& text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) != 0)
        stderr_message_box(caption, text);
}

int start_runtime_and_toolkit(const StartupNames& names, const StartupHooks& hooks, const MessageBoxFn& fallback_box) {
    // An empty std::function tests false, so the hook replaces the fallback only when it is set.
    const MessageBoxFn& box = hooks.message_box ? hooks.message_box : fallback_box;
    kstv_error err{};
    kstv_init_options runtime{};
    runtime.app_name = names.app;
    runtime.abi_version = KSTV_RUNTIME_ABI_VERSION;
    runtime.install_crash_handler = 1;
    if (kstv_init(&runtime, &err) != KSTV_OK) {
        box(names.title + names.separator + "runtime init failed", err.message);
        return kExitRuntimeFailed;
    }
    kstv_log_info(names.app, names.starting_line.c_str());

    kstv_ui_options ui{};
    ui.abi_version = KSTV_UI_ABI_VERSION;
    ui.reserved = 0;
    const kstv_result ui_result = hooks.init_ui ? hooks.init_ui(&err) : kstv_ui_init(&ui, &err);
    if (ui_result != KSTV_OK) {
        // The fatal line is logged while the runtime is still up; the box, which may wait for the
        // user, comes only after the shutdown.
        kstv_log_fatal(names.app, err.message);
        kstv_shutdown();
        box(names.title + names.separator + "UI init failed", err.message);
        return kExitUiFailed;
    }
    return 0;
}

void start_task_scheduler() {
    if (kstv_task_scheduler_is_initialized() != 0) return;
    kstv_task_scheduler_options options{};
    options.abi_version = KSTV_TASK_ABI_VERSION;
    options.worker_count = 0;
    options.watchdog_ms = 30000;
    kstv_task_scheduler_init(&options, nullptr);
}

}  // namespace kestova::app
