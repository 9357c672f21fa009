// When a second press counts as a double click: one rule for windows, dialogs and lists.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace kestova::ui::internal {

// A second press within this time (kstv_ui_double_click_ms) and this far from the first on each
// axis is a double click.
inline constexpr uint32_t kDoubleClickMs = 500;
inline constexpr int32_t kDoubleClickHalfSide = 2;

// Whether a press at (x, y) at time_ms completes a double click begun at the earlier press.
inline bool is_double_click(uint32_t first_ms, int32_t first_x, int32_t first_y, uint32_t time_ms, int32_t x,
                            int32_t y) {
    return time_ms - first_ms <= kDoubleClickMs && std::abs(x - first_x) <= kDoubleClickHalfSide &&
           std::abs(y - first_y) <= kDoubleClickHalfSide;
}

}  // namespace kestova::ui::internal
