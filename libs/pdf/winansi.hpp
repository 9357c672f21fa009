// The WinAnsi (Windows code page 1252) encoding of the writer's text and of extracted fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kstv::pdf {

// One byte per code point of the UTF-8 `text`: Latin-1 as is, U+0080 to U+009F as "?", the 27
// code-page-1252 characters above U+00FF as their byte, everything else (malformed bytes
// included, one per byte) as "?".
std::string to_winansi(std::string_view text);

// True when every character of the UTF-8 `text` has a WinAnsi byte (malformed bytes have none).
bool is_winansi(std::string_view text);

// The code point of a WinAnsi byte: 0x80 to 0x9F as in code page 1252 (its five unassigned
// bytes keep their value), every other byte as in Latin-1.
std::uint32_t winansi_to_unicode(unsigned char byte);

}  // namespace kstv::pdf
