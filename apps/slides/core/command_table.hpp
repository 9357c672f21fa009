// The presentation program's command ids and their handlers: every id the ribbon, the macro
// player and the deck builders send, each once, with a fixed argument for handlers that share a
// routine. Ids are compared exactly (byte for byte, case-sensitive); an id that is not in the
// table does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::slides {

class MainWindow;

struct CommandEntry {
    const char* id;
    void (*handler)(MainWindow& window, int32_t argument);
    int32_t argument;
};

// Every entry (372), grouped by area.
const std::vector<CommandEntry>& command_table();

// The entry of an id, or nullptr.
const CommandEntry* find_command(std::string_view id);

// The eight macro-control ids (record, run, edit and their other spellings).
bool is_macro_command(std::string_view id);

// The table's ids without the macro-control ones (364), sorted in byte order; what the macro
// editor accepts.
const std::vector<std::string>& known_commands();
bool is_known_command(std::string_view id);

}  // namespace kestova::slides
