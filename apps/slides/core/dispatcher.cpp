// The command callback: every named action enters here.
#include "command_table.hpp"
#include "main_window.hpp"

namespace kestova::slides {

void MainWindow::on_command(const char* command) {
    const std::string id = command != nullptr ? command : "";
    if (macro_recording && !macro_playing) macro_capture_command(id);
    const CommandEntry* entry = find_command(id);
    if (entry == nullptr) return;  // unknown: no message, no log line
    entry->handler(*this, entry->argument);
}

}  // namespace kestova::slides
