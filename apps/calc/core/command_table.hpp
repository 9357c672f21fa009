// The spreadsheet's command ids and their actions: every id the ribbon, the keyboard, macros and
// the assistant can send. An id that is not in the table does nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestova::calc {

class CellGrid;

struct CommandEntry {
    const char* id;
    void (*run)(CellGrid& grid);
};

// Every entry, grouped by area; ids are unique.
const std::vector<CommandEntry>& command_table();

// The entry of an id (compared exactly), or nullptr.
const CommandEntry* find_command(std::string_view id);

// Ids that never become the repeat command, and ids never appended to a recorded macro.
bool excluded_from_repeat(std::string_view id);
bool excluded_from_macro(std::string_view id);

// The ids a macro step may hold: every id of the table (compared byte for byte) except the three
// macro commands themselves.
bool is_command_id(const std::string& id);

}  // namespace kestova::calc
