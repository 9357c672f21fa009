// The question before a document with unsaved changes goes (Save / Don't Save / Cancel), and the
// close callback of a program's main window that asks it: the title-bar button, the window
// manager's close request and Alt+F4 all reach that callback, and a program's own Close command
// asks through confirm_close too.
#pragma once

#include <functional>

#include "kstv_ui.h"

namespace kestova::app {

enum class UnsavedChoice { save, discard, cancel };

// Save, Don't Save and Cancel in a list dialog titled `title` on `window`; Escape, a closed
// dialog or no window answer cancel.
UnsavedChoice ask_unsaved_changes(kstv_ui_window* window, const char* title, bool spanish);

// What closing a document needs of its program. Every member but the titles must be set.
struct CloseGuard {
    std::function<bool()> modified;  // unsaved changes exist
    std::function<bool()> save;      // saves the document in its own way; true once it is saved
    std::function<void()> close;     // closes the window (install_close_question only)
    std::function<bool()> spanish;   // the question's language, read each time it is asked
    const char* title_en = "Close: unsaved changes";
    const char* title_es = "Cerrar: hay cambios sin guardar";
    kstv_ui_window* window = nullptr;  // set by install_close_question
};

// Whether the document may go: it has no unsaved changes, the user chose Don't Save, or chose Save
// and the save went through. A cancelled question or a save that did not happen (a chooser
// cancelled, a write that failed) keep it.
bool confirm_close(kstv_ui_window* window, const CloseGuard& guard);

// Sets the window's close callback: confirm_close on that window, then guard.close. The guard
// must outlive the window's callbacks. The toolkit's result (a window it does not know:
// KSTV_ERR_NOT_FOUND).
kstv_result install_close_question(kstv_ui_window* window, CloseGuard* guard);

}  // namespace kestova::app
