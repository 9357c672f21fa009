// The spreadsheet's command agents: the rows it registers at start (command id, trigger phrases
// separated by commas, Spanish description), in their registration order.
#pragma once

#include <span>

namespace kestova::calc {

class CellGrid;

struct AgentRow {
    const char* command;
    const char* phrases;
    const char* description;
};

// The 138 rows, in registration order.
std::span<const AgentRow> agent_rows();

// Keeps the description under the command id (for the macro editor) and registers the agent
// when the grid has a registry.
void register_agent_command(CellGrid& grid, const char* command, const char* phrases, const char* description);

}  // namespace kestova::calc
