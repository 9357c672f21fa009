/*
 * Takes the writer process from allocator settings to exit code. run_writer brings up the runtime
 * and toolkit, gets the first window from the window manager and hands it to the command line's
 * work before the event loop starts. The manager owns that window; the pointer passed around here
 * is only borrowed. A document is opened before the switches run, so the self-tests and
 * deliverables work on whatever that step left in the editor. Shutdown goes in reverse: windows,
 * toolkit, runtime.
 */
#include "program.hpp"

#include <malloc.h>

#include <cstdio>

#include "app_shell/report_file.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "sample_documents.hpp"
#include "self_tests.hpp"
#include "ui_language.hpp"
#include "window_manager.hpp"

namespace kestova::writer {

namespace {

constexpr const char* kTag = "writer";

void log_info(const std::string& text) { kstv_log_info(kTag, text.c_str()); }

// The switches that need the window's editor, then those that take the window itself, in order.
void run_switches(const std::vector<std::string>& args, MainWindow& window) {
    // A window without an editor skips these tests with no log line, while the switches after this
    // block still run.
    if (window.editor) {
        TextEditor& editor = *window.editor;
        if (has_switch(args, "--selftest-load")) {
            const std::string text = selftest_load_format(editor);
            log_info("selftest-load fmt0=" + text);
            app::write_report_file("kstv-loadfmt.txt", text);
        }
        if (has_switch(args, "--selftest-save")) {
            const std::string path = temp_file_path("kstv-rt.docx");
            log_info("selftest-save " + std::string(selftest_save(editor, path) ? "ok " : "FAIL ") + path);
        }
        if (has_switch(args, "--selftest-pdf")) {
            const std::string path = temp_file_path("kstv-rt.pdf");
            log_info("selftest-pdf " + std::string(selftest_pdf(editor, path) ? "ok " : "FAIL ") + path);
        }
        if (has_switch(args, "--selftest-print")) log_info("selftest-print " + selftest_print(editor));
    }
    if (has_switch(args, "--selftest-mouse")) selftest_mouse(window);
    if (has_switch(args, "--selftest-context")) selftest_context(window);
    if (has_switch(args, "--deliverable-cpm")) deliverable_cpm(window);
    if (has_switch(args, "--deliverable-apa")) deliverable_apa(window);
}

}  // namespace

void handle_command_line(const std::vector<std::string>& args, MainWindow& window) {
    const std::string document = first_argument(args);
    if (!document.empty()) {
        // A failure has shown the "Open" message; the empty document stays.
        if (window.open_document(document)) log_info("opened " + document);
        else kstv_log_warn(kTag, ("could not open " + document).c_str());
    }
    run_switches(args, window);
}

std::string temp_file_path(const std::string& name) { return kstv::platform::temp_dir() + "/" + name; }

std::string double_to_text(double value) {
    // The first call only measures; its result leaves out the terminating NUL, hence the extra
    // byte that resize drops again. 1.5 gives "1.500000": n is 8, the buffer 9. A fixed buffer
    // would have to be large, since "%f" writes the biggest doubles with over 300 digits.
    const int n = std::snprintf(nullptr, 0, "%f", value);
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", value);
    text.resize(static_cast<size_t>(n));
    return text;
}

bool set_allocator_thresholds() {
    // Setting either also stops glibc from raising its thresholds after each large free.
    const bool mmap_set = mallopt(M_MMAP_THRESHOLD, 256 << 20) == 1;
    // Both settings are tried before the results are combined, so a refusal of the first does not
    // skip the second.
    const bool trim_set = mallopt(M_TRIM_THRESHOLD, 512 << 20) == 1;
    return mmap_set && trim_set;
}

int run_writer(const std::vector<std::string>& args, const StartupHooks& hooks) {
    // Comes first so that start-up allocations already fall under these settings. The result is
    // ignored: a refused setting does not stop the program.
    set_allocator_thresholds();
    const app::StartupNames names{kTag, "Kestova Writer", "Kestova Writer starting", " - "};
    if (const int failed = app::start_runtime_and_toolkit(names, hooks, app::stderr_message_box); failed != 0)
        return failed;

    const std::string lang = choose_ui_language();
    log_info("language=" + lang);

    WindowManager& manager = WindowManager::instance();
    MainWindow* window = manager.new_window(lang, hooks.resource_dir);
    if (window == nullptr) {
        // The toolkit and the runtime are already up, so this early return has to take both down
        // itself, in the order of the normal exit.
        kstv_log_fatal(kTag, "MainWindow::create failed");
        kstv_ui_shutdown();
        kstv_shutdown();
        return kExitWindowFailed;
    }

    handle_command_line(args, *window);

    // Closing one of several windows destroys it, which posts the quit message: the loop runs
    // again while the manager still holds a window.
    int32_t code = 0;
    // With two windows, closing one ends the loop with 0 while the list holds the other, so it
    // runs again; closing that one empties the list. A non-zero code ends it at once, whatever is
    // open.
    do {
        code = hooks.run_event_loop ? hooks.run_event_loop() : kstv_ui_run_event_loop();
    } while (code == 0 && !manager.windows().empty());
    // Matters when a non-zero code left windows in the list: their objects go while the toolkit
    // and runtime are still up.
    manager.close_all();
    log_info("Kestova Writer exiting cleanly");
    kstv_ui_shutdown();
    kstv_shutdown();
    return code;
}

}  // namespace kestova::writer
