// The single entry of every command: repeat memory, macro recording, then the command table's
// action. Also the command-menu position.
#include <cmath>

#include "cell_grid.hpp"
#include "command_table.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {
constexpr float kCommandMenuOffset = 80.0f;  // from the grid view's top-left corner, times the scale
}

void CellGrid::request_repaint() const {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

void CellGrid::dispatch(const std::string& command) {
    last_command = command;
    // Remembered before the command runs, known or not, so a replayed macro step repeats too.
    if (!repeating && !command.empty() && !excluded_from_repeat(command)) repeat_command = command;
    if (macro_recording && !macro_playing && !command.empty() && !excluded_from_macro(command))
        macro_steps.push_back(command);
    run_command_action(command);
}

bool CellGrid::run_command_action(const std::string& id) {
    const CommandEntry* entry = find_command(id);
    if (entry == nullptr) return false;  // unknown: no message, no repaint
    entry->run(*this);
    return true;
}

void CellGrid::repeat_last_action() {
    if (repeat_command.empty()) {
        set_status(ui_text(spanish, "nothing_to_repeat"));
        request_repaint();
        return;
    }
    const std::string command = repeat_command;
    repeating = true;
    dispatch(command);
    repeating = false;
    request_repaint();
}

int32_t CellGrid::show_command_menu(const kstv_ui_menu_item* items, int32_t count) {
    if (window == nullptr) return 0;
    const auto x = static_cast<int32_t>(std::trunc(view_x + kCommandMenuOffset * scale));
    const auto y = static_cast<int32_t>(std::trunc(view_y + kCommandMenuOffset * scale));
    return kstv_ui_show_context_menu(window, items, count, x, y);
}

}  // namespace kestova::calc
