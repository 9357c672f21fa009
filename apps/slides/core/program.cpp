/*
 * Starts the runtime and toolkit first, then builds one MainWindow and drives it through the
 * document argument, the switches and the event loop. The window is created after start-up has
 * succeeded, and each later exit shuts down the toolkit, then the runtime, and only then destroys
 * the window object. The self-test switch ends the run before the event loop, with an exit code
 * read from the text of its own report.
 */
#include "program.hpp"

#include <memory>

#include "app_shell/report_file.hpp"
#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

constexpr const char* kTag = "slides";

void log_info(const std::string& text) { kstv_log_info(kTag, text.c_str()); }

}  // namespace

bool selftest_passed(const std::string& report) {
    // One failed check outweighs any number of passed ones: a report with ";ok=1" from the first
    // check and ";ok=0" from the second stops here. The size test costs nothing, as ";ok=0" is
    // five characters long.
    if (report.size() > 4 && report.find(";ok=0") != std::string::npos) return false;
    return report.size() >= 4 && report.find("ok=1") != std::string::npos;
}

int slides_main(const std::vector<std::string>& args, const StartupHooks& hooks) {
    const app::StartupNames names{kTag, "Kestova Slides", "Kestova Slides starting"};
    if (const int failed = app::start_runtime_and_toolkit(names, hooks, app::system_message_box); failed != 0)
        return failed;

    const std::string lang = choose_ui_language();
    log_info("language=" + lang);
    auto main_window = std::make_unique<MainWindow>();
    const bool demo = app::has_switch(args, "--demo");
    if (!main_window->create(lang, demo, hooks.resource_dir)) {
        kstv_log_fatal(kTag, "MainWindow::create failed");
        kstv_ui_shutdown();
        kstv_shutdown();
        main_window.reset();
        return kExitWindowFailed;
    }

    const std::string document = app::first_argument(args);
    // Position 0 is the only place rfind may match, so this tests for a leading "--" and keeps a
    // switch from being opened as a file. A document that cannot be opened is logged, and the
    // program goes on with the window it has.
    if (!document.empty() && document.rfind("--", 0) != 0) {
        if (!main_window->open_presentation_file(document))
            kstv_log_warn(kTag, ("could not open " + document).c_str());
    }
    if (app::has_switch(args, "--selftest-slides")) {
        const std::string report = "new: " + main_window->selftest_new() + "move: " + main_window->selftest_move();
        log_info("selftest report:\n" + report);
        // The name is fixed in the shared temporary folder: the report goes to an exclusive sibling
        // renamed over it, so a planted link is replaced, never written through.
        app::write_report_file(kSelftestReport, report);
        const bool passed = selftest_passed(report);
        kstv_ui_shutdown();
        kstv_shutdown();
        main_window.reset();
        return passed ? 0 : kExitSelftestFailed;
    }
    if (app::has_switch(args, "--deliverable-cpm"))
        log_info("deliverable-cpm: " + main_window->build_cpm_deliverable());

    // A loop supplied through the hooks replaces the toolkit's own, and its result becomes the
    // exit code in the same way.
    const int32_t code = hooks.run_event_loop ? hooks.run_event_loop() : kstv_ui_run_event_loop();
    main_window->finish_saves(true);  // files in flight are written before the scheduler stops
    main_window->finish_pdf_exports(true);
    log_info("Kestova Slides exiting cleanly");
    kstv_ui_shutdown();
    kstv_shutdown();
    main_window.reset();
    return code;
}

}  // namespace kestova::slides
