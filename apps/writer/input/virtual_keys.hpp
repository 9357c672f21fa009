// Windows virtual-key codes of the key events the editor and its table cells handle.
#pragma once

#include <cstdint>

namespace kestova::writer {

enum Key : int32_t {
    kBack = 8, kTab = 9, kReturn = 13, kEscape = 27, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
    kDown = 40, kDelete = 46, kF3 = 114
};

}  // namespace kestova::writer
