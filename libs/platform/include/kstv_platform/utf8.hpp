// UTF-8 helpers shared by the libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kstv::platform {

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a character
// boundary (never inside a multi-byte sequence). Returns its length in bytes.
std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes);

// Appends code point `cp` as UTF-8; a surrogate or a value above U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace kstv::platform
