/*
 * Runs the toolkit's open and save choosers and turns their result into a path string. The public
 * wrappers supply filters and a zeroed kstv_error, pass through run_dialog to choose_path, which
 * makes the toolkit call, and then log if the error carries a code. Both a cancel and a failure
 * come back as an empty path, so that code is the only thing that tells them apart.
 */
#include "file_dialogs.hpp"

#include "app_shell/default_log.hpp"

namespace kestova::writer {

namespace {

// Passes `save` a second time as the overwrite question, so every save dialog opened this way asks
// before replacing a file and no open dialog does.
std::string run_dialog(kstv_ui_window* window, bool save, const char* initial, const char* const* filters,
                       int32_t filter_count, const char* extension, kstv_error& err, const char* title = nullptr) {
    return choose_path(window, save, title, initial, filters, filter_count, extension, save, err);
}

}  // namespace

// The options hold the caller's pointers, not copies, so the title, initial path and filter
// strings must stay alive until the dialog returns. `err` should come in zeroed, since nothing
// here clears it and a stale code would make a cancel look like a failure.
std::string choose_path(kstv_ui_window* window, bool save, const char* title, const char* initial,
                        const char* const* filters, int32_t filter_count, const char* extension, bool overwrite_prompt,
                        kstv_error& err) {
    constexpr int32_t kPathCapacity = 1040;
    kstv_ui_file_dialog_options options{};
    options.struct_size = 56;
    options.title = title;
    options.initial_path = initial;
    options.default_extension = extension;
    options.filters = filters;
    options.filter_count = filter_count;
    options.selected_filter = 0;
    options.overwrite_prompt = overwrite_prompt ? 1 : 0;
    char out[kPathCapacity] = "";
    int32_t length = 0;
    const kstv_result r = save ? kstv_ui_save_file_dialog(window, &options, out, kPathCapacity, &length, &err)
                               : kstv_ui_open_file_dialog(window, &options, out, kPathCapacity, &length, &err);
    // Some failures may return a result without filling in the error. Copying the result into the
    // code lets callers test err.code alone.
    if (r != KSTV_OK && err.code == KSTV_OK) err.code = r;
    // A successful result with no length leaves `err` as it is, so the wrappers return an empty
    // path without logging.
    if (r != KSTV_OK || length <= 0) return {};
    return std::string(out, static_cast<size_t>(length));
}

std::string file_dialog(kstv_ui_window* window, bool save, const std::string& default_name) {
    static const char* const kFilters[] = {"Word Document (*.docx)", "*.docx", "All Files (*.*)", "*.*"};
    kstv_error err{};
    // The count is of pairs, not strings: the four strings above make 2 filters. An empty default
    // name is passed as null, meaning no initial path.
    std::string path = run_dialog(window, save, default_name.empty() ? nullptr : default_name.c_str(), kFilters, 2,
                                  "docx", err);
    if (err.code != KSTV_OK) app::default_log().error("file_dialog ({}) failed: {}", save ? "save" : "open", err.message);
    return path;
}

std::string open_dialog_any(kstv_ui_window* window) {
    static const char* const kFilters[] = {"All Documents (*.docx;*.rtf;*.odt;*.doc)",
                                           "*.docx;*.rtf;*.odt;*.doc",
                                           "Word Document (*.docx)",
                                           "*.docx",
                                           "Rich Text Format (*.rtf)",
                                           "*.rtf",
                                           "OpenDocument Text (*.odt)",
                                           "*.odt",
                                           "Word 97-2003 (*.doc)",
                                           "*.doc",
                                           "All Files (*.*)",
                                           "*.*"};
    kstv_error err{};
    // Twelve strings make 6 pairs. A format added to the list needs its own pair, its pattern in
    // the combined first entry, and a higher count here.
    std::string path = run_dialog(window, false, nullptr, kFilters, 6, "docx", err);
    if (err.code != KSTV_OK) app::default_log().error("open_dialog_any failed: {}", err.message);
    return path;
}

// Passes no initial path. `log_name` appears only in the log line, so that a failure can be traced
// to the command that opened the dialog.
std::string open_dialog(kstv_ui_window* window, const char* title, const char* const* filters, int32_t filter_count,
                        const char* extension, const char* log_name) {
    kstv_error err{};
    std::string path = run_dialog(window, false, nullptr, filters, filter_count, extension, err, title);
    if (err.code != KSTV_OK) app::default_log().error("{}: open dialog failed: {}", log_name, err.message);
    return path;
}

// Has no title parameter, so run_dialog's null default applies and the toolkit's own title is
// shown.
std::string save_dialog(kstv_ui_window* window, const std::string& default_name, const char* const* filters,
                        int32_t filter_count, const char* extension, const char* log_name) {
    kstv_error err{};
    std::string path = run_dialog(window, true, default_name.empty() ? nullptr : default_name.c_str(), filters,
                                  filter_count, extension, err);
    if (err.code != KSTV_OK) app::default_log().error("{}: save dialog failed: {}", log_name, err.message);
    return path;
}

}  // namespace kestova::writer
