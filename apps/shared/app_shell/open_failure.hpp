// What the programs tell the user when a document cannot be opened: the reason a path names no
// file a program can read, and the "Open" message that carries it. The program keeps the
// document it has.
#pragma once

#include <string>

#include "kstv_ui.h"

namespace kestova::app {

// Why `path` cannot be read as a document, in the UI language: it does not exist, is a folder,
// is no regular file (a device or a pipe, which would block a read), cannot be read, or, unless
// `allow_empty`, holds no byte. "" when it names a readable regular file. Looks at the path only
// through stat and an open that never blocks.
std::string file_open_problem(const std::string& path, bool spanish, bool allow_empty);

// "Could not open PATH: REASON." / "No se pudo abrir PATH: REASON."
std::string open_failure_text(const std::string& path, const std::string& reason, bool spanish);

// Shows open_failure_text in a message box titled "Open" / "Abrir" on `window` (none without a
// window) and returns the text.
std::string show_open_failure(kstv_ui_window* window, bool spanish, const std::string& path, const std::string& reason);

}  // namespace kestova::app
