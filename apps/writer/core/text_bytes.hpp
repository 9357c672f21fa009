// Byte-level helpers over UTF-8 paragraph text: encoding a code point, stepping over characters,
// counting words, the letter test and the one-character case changers of the Latin-1 table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::writer::text_bytes {

// Writes 1 to 4 bytes for the code point and returns their count. A surrogate or a value above
// U+10FFFF is written as U+FFFD (three bytes), so the output is always valid UTF-8.
int32_t utf8_from_code_point(uint32_t code_point, char out[4]);
std::string utf8_of(uint32_t code_point);

// The length of the character whose lead byte is at `pos` (1 for ASCII and stray bytes, 2, 3 or
// 4 by the lead byte), cut to the bytes left; 0 outside the text.
size_t char_length_at(const std::string& text, size_t pos);

// The start of the character before `pos`: one byte back, then back over continuation bytes,
// never below 0.
size_t previous_char_start(const std::string& text, size_t pos);

// `pos` moved back while it points at a continuation byte.
size_t char_start_at_or_before(const std::string& text, size_t pos);

inline bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The characters of the text: every byte but UTF-8 continuation bytes, so "café" is 4.
int32_t count_code_points(std::string_view text);

// The number of maximal runs of bytes other than space, tab, line feed and carriage return.
int32_t count_words(const std::string& text);

// True for bytes of 0x80 and above and for the ASCII letters.
bool is_word_letter_at(const std::string& text, size_t index);

// Change the case of the one character at `position` in place (ASCII letters and the Latin-1
// letters C3 80..9E / A0..BE without the multiplication and division signs) and advance past it
// by sequence_length of its first byte. toggle_char_at swaps the case.
void lower_char_at(std::string& text, size_t& position);
void upper_char_at(std::string& text, size_t& position);
void toggle_char_at(std::string& text, size_t& position);

// The bytes a walk steps over for the sequence its first byte announces: 1 below 0xC0 (ASCII and
// stray continuation bytes), 2 up to 0xDF, 3 up to 0xEF, else 4; not cut to the text.
size_t sequence_length(unsigned char lead);

char char_lower(char c);
std::string to_lower_copy(const std::string& text);  // ASCII lower-case
bool starts_with_ci(const std::string& text, const std::string& lower_prefix);

}  // namespace kestova::writer::text_bytes
