// Sizes and colours the grid, its objects and the mouse handling share.
#pragma once

#include <cstdint>

namespace kestova::calc {

inline constexpr float kPointsToPixels = 96.0f / 72.0f;
inline constexpr float kMinColWidth = 12.0f, kMaxColWidth = 2000.0f;
inline constexpr float kRowHeaderWidth = 42.0f, kColHeaderHeight = 22.0f;

inline constexpr uint32_t kWhite = 0xFFFFFFFF;
// Selection frames, handles and the active header marks.
inline constexpr uint32_t kAccent = 0xFF137E43, kSelection = kAccent;
// The delete handle of a selected object.
inline constexpr uint32_t kDeleteHandle = 0xFFE04F4F;

}  // namespace kestova::calc
