// Virtual-key codes of the toolkit's key events that the editor and the slideshow handle.
#pragma once

#include <cstdint>

namespace kestova::slides {

inline constexpr int32_t kVkBack = 0x08, kVkTab = 0x09, kVkEnter = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20,
                         kVkPageUp = 0x21, kVkPageDown = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25,
                         kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E, kVkF3 = 0x72,
                         kVkF5 = 0x74, kVkEquals = 0xBB;

}  // namespace kestova::slides
