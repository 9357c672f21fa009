// The single entry of every command id: the macro recorder first, then the core ids, then the
// command table. Unknown ids do nothing; the operations repaint what they change.
#include "command_actions.hpp"
#include "main_window.hpp"

namespace kestova::writer {

void MainWindow::on_command(const char* command) {
    if (!editor) return;
    const std::string id = command != nullptr ? command : "";
    // Recorded before it runs and whether or not anything knows it.
    if (macros.is_recording() && !is_macro_command(id)) macros.record_step(id);
    if (const CommandEntry* core = find_core_command(id)) {
        core->run(*this);
        return;
    }
    run_table_command(id, *this);
}

}  // namespace kestova::writer
