// Windows-1252, the 8-bit text of legacy documents: bytes 0x80 to 0x9F hold the typographic
// marks and a few letters; the rest of the upper half is Latin-1.
#pragma once

#include <array>
#include <cstdint>

namespace kestova::writer {

// The code point of a Windows-1252 byte; the five bytes the code page leaves unassigned give
// their own value (a C1 control, which text readers drop).
inline uint32_t windows_1252(uint8_t byte) {
    static constexpr std::array<uint16_t, 32> kHigh = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

}  // namespace kestova::writer
