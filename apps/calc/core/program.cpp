#include "program.hpp"

#include <cstdio>
#include <memory>

#include "app_shell/report_file.hpp"
#include "cell_grid.hpp"
#include "cpm_deliverable.hpp"
#include "kstv_runtime.h"
#include "main_window.hpp"
#include "print_seam.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr const char* kTag = "calc";

void log_info(const std::string& text) { kstv_log_info(kTag, text.c_str()); }

}  // namespace

std::string run_colwidth_selftest(CellGrid& grid) {
    const float width = grid.store_column_width(2, 145.0f);
    char number[64];
    std::snprintf(number, sizeof number, "%f", static_cast<double>(width));
    return std::string("colwidth: ") + (width == 145.0f ? "ok " : "FAIL ") + number;
}

int run_program(const std::vector<std::string>& args, const StartupHooks& hooks) {
    const app::StartupNames names{kTag, "Kestova Calc", "Kestova Calc starting (Sprint 9)"};
    if (const int failed = app::start_runtime_and_toolkit(names, hooks, app::stderr_message_box); failed != 0)
        return failed;

    const std::string lang = choose_ui_language();
    log_info("language=" + lang);

    install_assistant_services();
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
    // A file that does not open shows why, as from the Open command.
    if (!document.empty() && document.rfind("--", 0) != 0 && grid.open_path(document)) log_info("opened " + document);
    if (has_switch(args, "--selftest-colwidth")) {
        const std::string report = run_colwidth_selftest(grid);
        log_info("selftest report: " + report);
        // A file that cannot be written leaves the report in the log only.
        app::write_report_file("kstv-calc-selftest.txt", report);
    }
    if (has_switch(args, "--deliverable-cpm")) {
        // The sample and its report go to the user's private temporary folder.
        const std::string folder = private_temp_folder();
        if (folder.empty()) kstv_log_warn(kTag, "--deliverable-cpm: the private temporary folder is refused");
        else run_cpm_deliverable(grid, folder + "/kstv-calc-cpm.xlsx");
    }
    if (has_switch(args, "--deliverable-apa")) {
        // The active sheet, professionally formatted, in the user's private temporary folder.
        const std::string folder = private_temp_folder();
        const std::string path = folder.empty() ? std::string() : folder + "/Pro_Sheet.xlsx";
        if (!path.empty() && grid.export_pro_sheet(path) && make_file_private(path)) log_info("pro sheet -> " + path);
        else log_info("pro sheet export failed");
    }

    const int32_t code = hooks.run_event_loop ? hooks.run_event_loop() : kstv_ui_run_event_loop();
    grid.finish_saves(true);  // a save in flight is written before the scheduler stops
    log_info("Kestova Calc exiting cleanly");
    kstv_ui_shutdown();
    kstv_shutdown();
    main_window.reset();
    return code;
}

}  // namespace kestova::calc
