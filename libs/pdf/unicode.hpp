// UTF-8 decoding and encoding shared by the writer and the text extractor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kstv::pdf {

constexpr std::uint32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `pos` and advances `pos` past it. A stray continuation byte, a
// truncated sequence or a lead byte 11111xxx gives U+FFFD and advances one byte. Overlong forms
// decode to their value; surrogates and values above U+10FFFF give U+FFFD (they have no valid
// UTF-8 or UTF-16 form), advancing past the whole sequence.
std::uint32_t decode_utf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `cp`; surrogates and values above U+10FFFF become U+FFFD, so the
// result is always valid UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace kstv::pdf
