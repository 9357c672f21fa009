// The numbered text operations of kstv_ai_text_op.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::ai {

// The result of operation `op` (0 to 13) over the text; nothing for an unknown operation.
// Operation 0 may run the shared local model.
std::optional<std::string> compute_text_op(int32_t op, std::string_view text);

}  // namespace kestova::ai
