// Small helpers of the text, conversion, date and information functions: whole numbers from
// argument doubles, characters and code points of UTF-8 text, reading a text argument, column
// letters, Thai number words, Roman digits, splitting at a delimiter and the case argument of
// the regular-expression functions. None keeps state.
//
// Characters are what utf8_chars cuts: a lead byte 110xxxxx, 1110xxxx or 11110xxx starts a
// character of 2, 3 or 4 bytes; any other byte (ASCII, a stray continuation byte, 0xF8..0xFF),
// and every byte of a sequence the text cuts short, is a character of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine.hpp"

namespace kestova::compute::internal {

// Truncation toward zero; NaN or a value outside the width gives the width's smallest integer.
int32_t whole_number_32(double x);
int64_t whole_number_64(double x);

// A count or start that must stay positive: truncation toward zero, a positive value beyond 32
// bits saturating to 2147483647 (so a huge count means "all"); NaN and values below -2^31 give
// -2147483648.
int32_t saturated_count(double x);

// Code point of one character as utf8_chars cuts it (continuation bytes not examined).
uint32_t code_point(const std::string& ch);

// UTF-8 of a code point below 0x110000.
std::string utf8_encode(uint32_t cp);

// A text argument: argument i evaluated; an error is returned in err (result false); anything
// else through Value::to_text.
bool text_arg(Engine& e, const Args& args, size_t i, std::string& out, Value& err);

// x in fixed notation with exactly `decimals` digits after the point (none when 0), "." as the
// point whatever the locale, no length limit; -0 is written as 0. x must be finite.
std::string fixed_notation(double x, int32_t decimals);

// "," inserted every three digits into the integer part of a fixed-notation text (after an
// optional leading "-", up to the first "." or the end).
std::string group_thousands(const std::string& fixed);

// round(x * 10^d) / 10^d, halves away from zero. Left as it is when |x * 10^d| is 2^52 or more
// or not finite (no decimals of such a number remain to round); 0 when 10^d underflows.
double round_to_decimals(double x, int32_t d);

// Thai words of a number; "ศูนย์" for 0.
std::string thai_number_words(uint64_t n);
// Thai words of 0..999999; empty for 0.
std::string thai_words_below_million(uint32_t n);

// 1, 5, 10, 50, 100, 500, 1000 for I V X L C D M (upper case only), else -1.
int32_t roman_digit_value(char c);

// Pieces of text between exact occurrences of the delimiter (one more than the occurrences);
// an empty delimiter gives the whole text.
std::vector<std::string> split_by_delimiter(const std::string& text, const std::string& delimiter);

// The case argument at `position` (zero-based): absent leaves the flag; a number sets it when
// not 0 (NaN included); a failed read returns its error (otherwise the empty Value).
Value regex_case_arg(Engine& e, const Args& args, size_t position, bool& ignore_case);

}  // namespace kestova::compute::internal
