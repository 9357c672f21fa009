// Text as the dialogs keep it: one char32_t per character, so carets, lengths, limits and
// deletions never split a character. UTF-8 only at the edges.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova::ui::internal {

// The characters of UTF-8 text; ill-formed sequences become U+FFFD. A null text is empty.
std::u32string to_chars(std::string_view utf8);
std::u32string to_chars(const char* utf8);

// UTF-8 of the characters (surrogate and out-of-range values become U+FFFD).
std::string to_utf8(std::u32string_view chars);

// Bytes of one character's UTF-8 form.
std::size_t utf8_size(char32_t c);

// The longest leading run of characters whose UTF-8 form takes at most `max_bytes` bytes.
std::size_t chars_fitting(std::u32string_view chars, std::size_t max_bytes);

// Overwrites the contents before they are released (password buffers).
void wipe(std::u32string& s);
void wipe(std::string& s);

// The text with "&" marks resolved: "&x" shows x (x is the mnemonic), "&&" shows one "&", a
// trailing "&" is dropped.
std::u32string without_mnemonics(std::u32string_view label);

}  // namespace kestova::ui::internal
