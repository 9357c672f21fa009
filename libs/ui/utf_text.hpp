// UTF-8 checks and conversions of the window code (titles, typed text, clipboard, menu labels).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova::ui::internal {

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool valid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD (one per maximal bad subpart).
std::string sanitize_utf8(std::string_view text);

// The text's UTF-16 code units (ill-formed sequences become U+FFFD).
std::u16string to_utf16(std::string_view text);

// Byte length of the longest prefix of well-formed `text` that takes at most `units` UTF-16 units.
std::size_t utf16_prefix_bytes(std::string_view text, std::size_t units);

}  // namespace kestova::ui::internal
