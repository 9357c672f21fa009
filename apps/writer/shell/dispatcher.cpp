// The single entry of every command id: the macro recorder first, then the core ids, then the
// command table. Unknown ids do nothing; the operations repaint what they change.
#include "app_shell/default_log.hpp"
#include "command_actions.hpp"
#include "main_window.hpp"

namespace kestova::writer {

void MainWindow::on_command(const char* command) {
    if (!editor) return;
    const std::string id = command != nullptr ? command : "";
    // Recorded before it runs and whether or not anything knows it.
    if (macros.is_recording() && !is_macro_command(id)) macros.record_step(id);
    if (const CommandEntry* core = find_core_command(id)) {
        run_entry(*core, *this);
        return;
    }
    run_table_command(id, *this);
}

void MainWindow::show_not_available(const std::string& id) {
    app::default_log().info("Not available yet: {}", id);
    if (!editor) return;
    editor->remote_status = std::string(editor->tr("Not available yet: ", "A\xC3\xBAn no disponible: ")) + id;
    editor->repaint();
}

}  // namespace kestova::writer
