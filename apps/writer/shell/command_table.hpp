// The word processor's command ids and their actions: the 121 core ids the dispatcher compares
// itself, then the 204 entries of the command table. An id in neither list does nothing at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestova::writer {

class MainWindow;

struct CommandEntry {
    const char* id;
    void (*run)(MainWindow& window);
};

// The core ids in comparison order, with their actions.
const std::vector<CommandEntry>& core_commands();

// The command table, in table order; no id of it is a core id.
const std::vector<CommandEntry>& command_table();

// The entry of an id (compared exactly) in the core list or the table, or nullptr.
const CommandEntry* find_core_command(std::string_view id);
const CommandEntry* find_command(std::string_view id);

// Runs the action of the id's table entry and answers true; false when the table has no such id.
bool run_table_command(const std::string& id, MainWindow& window);

// The four macro commands, which are never recorded into a macro.
bool is_macro_command(std::string_view id);

// False for the macro commands; true for any other core or table id; false for anything else.
// The macro editor checks its steps with it.
bool is_recordable_command(std::string_view id);

}  // namespace kestova::writer
