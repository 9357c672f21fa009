// Save, Save As, Save as Template, Close, Open, Reload, New Window and Printer Setup.
#include <filesystem>

#include "app_shell/child_processes.hpp"
#include "file_support.hpp"
#include "kstv_platform/folders.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

constexpr int32_t kPathCapacity = 1040;

// The program beside the running executable; "" when it is not there.
std::string executable_path() {
    // With the error code given, a path that cannot be examined counts as absent instead of
    // throwing.
    const std::string exe = kstv::platform::executable_dir() + "/Kestova-Slides";
    std::error_code ec;
    return std::filesystem::is_regular_file(exe, ec) ? exe : std::string();
}

}  // namespace

void MainWindow::save_document() {
    if (window == nullptr) return;
    // A deck read in part never goes over its original without the user naming the file.
    if (file_path.empty() || save_as_next) {
        save_as();
        return;
    }
    dirty = false;
    export_pptx(file_path, true);
    slides_log().info("slides: saved {}", file_path);
}

// Asks for a path and makes it the document's own, so later saves go there without asking. If the
// dialog fails or gives no path, the path and both flags stay as they were.
void MainWindow::save_as() {
    if (window == nullptr) return;
    const char* filters[] = {tr("filter.presentation"), "*.pptx", tr("all_files"), "*.*"};
    // The filter count is in name-and-pattern pairs, so 2 stands for four strings; it must change
    // along with the array.
    kstv_ui_file_dialog_options options{sizeof(kstv_ui_file_dialog_options), tr("filedialog.save_presentation_as"), nullptr, "pptx",
                                        filters, 2, 0, 1};
    char chosen[kPathCapacity] = {};
    int32_t length = 0;
    kstv_error err{};
    const kstv_result r = kstv_ui_save_file_dialog(window, &options, chosen, kPathCapacity, &length, &err);
    if (r != KSTV_OK) {
        slides_log().error("slides: save pptx dialog failed: {} ({})", err.message, static_cast<int>(r));
        return;
    }
    if (length <= 0) return;
    file_path.assign(chosen, static_cast<size_t>(length));
    // The user has now named the file, so save_document may write straight to it.
    save_as_next = false;
    dirty = false;
    export_pptx(file_path, true);
}

// Writes a copy into the templates folder. The document's own path and its dirty flag are not
// touched, so it still counts as unsaved if it was.
void MainWindow::save_as_template() {
    if (window == nullptr || deck.slides.empty()) return;
    char name[512] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(window, tr("save_as_template"), tr("template_name"), tr("my_template"), name,
                            sizeof name, &length) != KSTV_OK ||
        length <= 0)
        return;
    const std::string folder = templates_folder();
    std::string why;
    // The folder has to exist before the export; if it cannot be made, the user is told and
    // nothing is written.
    if (!kstv::platform::create_directories(folder, &why)) {
        slides_log().error("slides: create templates dir failed: {}", why);
        message(tr("template"), tr("templates_folder_not_created"));
        return;
    }
    const std::string target =
        folder + "/" + sanitize_template_name(std::string(name, static_cast<size_t>(length))) + ".pptx";
    const std::shared_ptr<SaveOutcome> outcome = export_pptx(target, false);
    // The result is read only after the wait, so the message that follows reports a finished
    // export.
    outcome->wait();
    if (outcome->result != KSTV_OK) {
        show_save_failure(target);
        return;
    }
    slides_log().info("slides: saved template {}", target);
    message(tr("template"), tr_fill("template_saved", {{"target", target}}));
}

bool MainWindow::close_document() {
    // The window's own close question: Save goes on only once the deck is safely written.
    if (window == nullptr || !app::confirm_close(window, close_guard)) return false;
    // Reached only when the close question allows it; a refusal leaves the deck as it is.
    new_presentation();
    save_as_next = false;
    slides_log().info("slides: document closed (reset to blank)");
    return true;
}

void MainWindow::open_file_dialog() {
    if (window == nullptr) return;
    const char* filters[] = {tr("filter.presentation"), "*.pptx", tr("filter.legacy_presentation"), "*.ppt",
                             tr("all_files"), "*.*"};
    kstv_ui_file_dialog_options options{sizeof(kstv_ui_file_dialog_options), tr("filedialog.open_presentation"), nullptr, nullptr,
                                        filters, 3, 0, 0};
    char chosen[kPathCapacity] = {};
    int32_t length = 0;
    kstv_error err{};
    const kstv_result r = kstv_ui_open_file_dialog(window, &options, chosen, kPathCapacity, &length, &err);
    if (r != KSTV_OK) {
        slides_log().error("slides: open pptx dialog failed: {} ({})", err.message, static_cast<int>(r));
        return;
    }
    // The dialog ended without a file, so the present deck stays open.
    if (length < 1) return;
    open_presentation_file(std::string(chosen, static_cast<size_t>(length)));
}

// True only when the file was opened again. A document that was never saved has nothing to read
// back, and any answer but the first item keeps the changes.
bool MainWindow::reload_from_disk() {
    if (window == nullptr) return false;
    if (file_path.empty()) {
        message(tr("reload"), tr("not_saved_yet"));
        return false;
    }
    const char* items[] = {tr("yes_reload"), tr("no_keep_changes")};
    if (kstv_ui_list_dialog(window, tr("discard_changes_and_reload"), items, 2, 0,
                            nullptr) != 0)
        return false;
    // A copy, so the argument stays whole even if opening changes `file_path`.
    const std::string path = file_path;
    // A file that cannot be read again says why in the open's own message.
    return open_presentation_file(path);
}

// Starts a separate process, with `new_window_program` taking precedence over the executable found
// beside this one. The document's path, when it has one, is the only argument, so the new window
// gets what is on disk and not unsaved edits.
void MainWindow::new_window() {
    const std::string exe = new_window_program.empty() ? executable_path() : new_window_program;
    if (exe.empty()) {
        message(tr("new_window"), tr("program_not_found"));
        return;
    }
    std::vector<std::string> args;
    if (!file_path.empty()) args.push_back(file_path);
    if (app::start_program(exe, args) <= 0)
        message(tr("new_window"), tr("new_window_failed"));
}

void MainWindow::configure_printer() {
    if (window == nullptr) return;
    const std::vector<PrintDestination> dests = list_print_destinations();
    // Item 0 is the system default and the destinations follow from 1, so the dialog's index can
    // be used on `names` directly.
    std::vector<std::string> names{tr("system_default_printer")};
    for (const PrintDestination& d : dests) names.push_back(d.name);
    // These pointers lead into the strings of `names`, which must therefore be complete before
    // this loop and unchanged until the dialog returns.
    std::vector<const char*> items;
    for (const std::string& n : names) items.push_back(n.c_str());
    const int32_t choice = kstv_ui_list_dialog(window, tr("printer_setup"), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    if (choice < 0) return;
    // An empty name stands for the system default, both here and in the lookup below.
    printer_name = choice == 0 ? std::string() : names[static_cast<size_t>(choice)];
    // The properties box: the chosen destination, or the default one.
    const PrintDestination* shown = nullptr;
    // The loop runs to the end, so the last match is shown; if nothing matches, for example when
    // no destination is marked as default, no properties box appears.
    for (const PrintDestination& d : dests)
        if (printer_name.empty() ? d.is_default : d.name == printer_name) shown = &d;
    if (shown != nullptr) {
        std::string text = shown->name;
        for (const auto& [key, value] : shown->options) text += "\n" + key + ": " + value;
        if (shown->options.empty()) text += std::string("\n") + tr("no_options");
        kstv_ui_message_box(window, tr("printer_properties"), text.c_str());
    }
    slides_log().info("slides: printer set to '{}'", printer_name.empty() ? "(system default)" : printer_name);
}

}  // namespace kestova::slides
