/*
 * Starts the runtime, then the UI toolkit, then the launcher window, runs the event loop, and
 * takes them down in the opposite order. A step that fails shuts down only what had started before
 * it and returns its own exit code. A hook that is set replaces the real call at its step. The
 * launcher object is destroyed last, after both libraries have shut down.
 */
#include "program.hpp"

#include <cstdio>
#include <memory>

#include "app_shell/ui_language.hpp"
#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "launcher.hpp"

namespace kestova::shell {

namespace {

constexpr const char* kTag = "shell";

void stderr_message_box(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace

int run_program(const StartupHooks& hooks) {
    // An empty hook tests false, so failures then go to standard error.
    const auto message_box = hooks.message_box ? hooks.message_box : stderr_message_box;
    kstv_error err{};
    kstv_init_options runtime{};
    runtime.app_name = kTag;
    runtime.abi_version = KSTV_RUNTIME_ABI_VERSION;
    runtime.install_crash_handler = 1;
    if (kstv_init(&runtime, &err) != KSTV_OK) {
        message_box("Kestova Office \xE2\x80\x94 runtime init failed", err.message);
        return kExitRuntimeFailed;
    }
    kstv_log_info(kTag, "Kestova Office launcher starting");
    kstv_ui_options ui{};
    ui.abi_version = KSTV_UI_ABI_VERSION;
    ui.reserved = 0;
    // Cleared so that a message reported below cannot be a leftover of the first call.
    err = kstv_error{};
    if ((hooks.init_ui ? hooks.init_ui(&err) : kstv_ui_init(&ui, &err)) != KSTV_OK) {
        kstv_log_fatal(kTag, err.message);
        kstv_shutdown();
        message_box("Kestova Office \xE2\x80\x94 UI init failed", err.message);
        return kExitUiFailed;
    }
    const std::string lang = app::choose_ui_language();
    auto launcher = std::make_unique<Launcher>();
    const bool created = hooks.create ? hooks.create(*launcher, lang) : launcher->create(lang);
    if (!created) {
        kstv_log_fatal(kTag, "Launcher::create failed");
        kstv_ui_shutdown();
        kstv_shutdown();
        launcher.reset();
        return kExitWindowFailed;
    }
    const int32_t code = hooks.run_event_loop ? hooks.run_event_loop(*launcher) : kstv_ui_run_event_loop();
    launcher->shutdown();
    kstv_log_info(kTag, "Kestova Office launcher exiting cleanly");
    kstv_ui_shutdown();
    kstv_shutdown();
    // Released by hand, since the end of the scope would hide that the order matters.
    launcher.reset();
    return code;
}

}  // namespace kestova::shell
