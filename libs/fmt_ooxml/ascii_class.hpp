// ASCII character classes of the readers (locale-free).
#pragma once

namespace kestova::ooxml {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace kestova::ooxml
