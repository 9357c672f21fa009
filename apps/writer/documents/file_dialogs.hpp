// The document commands' file choosers over the toolkit's dialogs; each answers a UTF-8 path, or
// an empty text when the user cancels or the dialog fails (a failure is logged).
#pragma once

#include <string>

#include <cstdint>

#include "kstv_ui.h"

namespace kestova::writer {

// The open (save false) or save chooser with its title (null: the toolkit's), initial path (null:
// none), filters (display name, pattern pairs), default extension and overwrite question. The
// chosen path; "" when cancelled or failed, a failure leaving its code and message in `err`.
std::string choose_path(kstv_ui_window* window, bool save, const char* title, const char* initial,
                        const char* const* filters, int32_t filter_count, const char* extension, bool overwrite_prompt,
                        kstv_error& err);

// The .docx open (save false) or save dialog (save true, overwrite prompt on), started at
// `default_name` (empty: none).
std::string file_dialog(kstv_ui_window* window, bool save, const std::string& default_name);

// The open dialog of every format the program reads.
std::string open_dialog_any(kstv_ui_window* window);

// An open dialog titled `title` (null: the toolkit's) with the given filters (display name,
// pattern pairs; the first selected) and default extension (null: none); a failure is logged as
// "<log_name>: open dialog failed: <message>".
std::string open_dialog(kstv_ui_window* window, const char* title, const char* const* filters, int32_t filter_count,
                        const char* extension, const char* log_name);

// A save dialog with the given filters (display name, pattern pairs) and default extension.
std::string save_dialog(kstv_ui_window* window, const std::string& default_name, const char* const* filters,
                        int32_t filter_count, const char* extension, const char* log_name);

}  // namespace kestova::writer
