// The four macro commands of a window: record (start or stop), run, edit as text, and the macro
// menu with delete. Each does nothing while a macro plays or without a toolkit window.
#pragma once

namespace kestova::writer {

class MainWindow;

void macro_record(MainWindow& window);  // "macro.record"
void macro_run(MainWindow& window);     // "macro.run"
void macro_edit(MainWindow& window);    // "macro.edit"
void macros_menu(MainWindow& window);   // "tool.macros"

}  // namespace kestova::writer
