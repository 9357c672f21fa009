#include "program.hpp"

#include <cstdio>

#include "app_shell/report_file.hpp"
#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr const char* kTag = "calc";

void stderr_message_box(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

void log_info(const std::string& text) { kstv_log_info(kTag, text.c_str()); }

}  // namespace

std::string run_colwidth_selftest(CellGrid& grid) {
    const float width = grid.store_column_width(2, 145.0f);
    char number[64];
    std::snprintf(number, sizeof number, "%f", static_cast<double>(width));
    return std::string("colwidth: ") + (width == 145.0f ? "ok " : "FAIL ") + number;
}

int run_program(const std::vector<std::string>& args, const StartupHooks& hooks) {
    const auto message_box = hooks.message_box ? hooks.message_box : stderr_message_box;
    kstv_error err{};
    kstv_init_options runtime{};
    runtime.app_name = "calc";
    runtime.abi_version = KSTV_RUNTIME_ABI_VERSION;
    runtime.install_crash_handler = 1;
    if (kstv_init(&runtime, &err) != KSTV_OK) {
        message_box("Kestova Calc \xE2\x80\x94 runtime init failed", err.message);
        return kExitRuntimeFailed;
    }
    log_info("Kestova Calc starting (Sprint 9)");

    kstv_ui_options ui{};
    ui.abi_version = KSTV_UI_ABI_VERSION;
    ui.reserved = 0;
    const kstv_result ui_result = hooks.init_ui ? hooks.init_ui(&err) : kstv_ui_init(&ui, &err);
    if (ui_result != KSTV_OK) {
        kstv_log_fatal(kTag, err.message);
        kstv_shutdown();
        message_box("Kestova Calc \xE2\x80\x94 UI init failed", err.message);
        return kExitUiFailed;
    }

    const std::string lang = choose_ui_language();
    log_info("language=" + lang);

    auto main_window = std::make_unique<MainWindow>();
    const bool demo = has_switch(args, "--demo");
    if (!main_window->create(lang, demo, hooks.resource_dir)) {
        kstv_log_fatal(kTag, "MainWindow::create failed");
        kstv_ui_shutdown();
        kstv_shutdown();
        main_window.reset();
        return kExitWindowFailed;
    }
    CellGrid& grid = *main_window->grid;

    const std::string document = first_argument(args);
    if (!document.empty() && document.rfind("--", 0) != 0) {
        if (grid.open_path(document)) log_info("opened " + document);
        else kstv_log_warn(kTag, ("could not open " + document).c_str());
    }
    if (has_switch(args, "--selftest-colwidth")) {
        const std::string report = run_colwidth_selftest(grid);
        log_info("selftest report: " + report);
        // A file that cannot be written leaves the report in the log only.
        app::write_report_file("kstv-calc-selftest.txt", report);
    }
    // "--deliverable-cpm" and "--deliverable-apa" come with their workbook generators.

    const int32_t code = hooks.run_event_loop ? hooks.run_event_loop() : kstv_ui_run_event_loop();
    grid.finish_saves(true);  // a save in flight is written before the scheduler stops
    log_info("Kestova Calc exiting cleanly");
    kstv_ui_shutdown();
    kstv_shutdown();
    main_window.reset();
    return code;
}

}  // namespace kestova::calc
