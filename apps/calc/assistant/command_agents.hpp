// The spreadsheet's command agents: the rows it registers at start (command id, trigger phrases
// separated by commas, Spanish description), in their registration order.
#pragma once

#include <span>

namespace kestova::calc {

struct AgentRow {
    const char* command;
    const char* phrases;
    const char* description;
};

// The 138 rows, in registration order.
std::span<const AgentRow> agent_rows();

}  // namespace kestova::calc
