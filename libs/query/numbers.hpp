// Number reading and writing of the query library, and its character classes. Everything here is
// C-locale and ASCII whatever locale the host process has set: query texts are byte strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::query {

// ---- Character classes (the POSIX "C" locale) ----
inline bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_alnum(unsigned char c) { return is_alpha(c) || is_digit(c); }
inline bool is_xdigit(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline char lower_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline char upper_byte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// ---- Reading ----

// The strict number test of cells: optional blanks (spaces and tabs), then a decimal number as
// `strtod` reads it (no hexadecimal, no inf or nan), then only blanks. Infinite results are not
// numbers; an underflow to zero or a denormal is.
std::optional<double> parse_number_strict(std::string_view text);

// The strict test first; failing that, blanks removed and "," and "." read as thousands and
// decimal separators ("1.234,5", "2,500", "1 234").
std::optional<double> parse_number_lenient(std::string_view text);


// ---- Writing ----

// The text of every computed number: integral values of magnitude below 9.2e18 as decimal
// integers (minus zero as 0), anything else as the shortest text that reads back to the same
// double (std::to_chars without a precision: "123456789.03", "1e+20", "1e-04").
std::string query_number_text(double x);
void append_number_text(std::string& out, double x);

// printf "%.17g", the text of a number in a row key.
std::string number_text_17g(double x);

// printf "%.*f" with `digits` places (0 to 15).
std::string fixed_number_text(double x, int digits);

// The decimal text of an integer.
std::string integer_text(int64_t value);

// A text rewritten by query_number_text when it is a strict number, else unchanged.
std::string canonical_number_text(const std::string& text);

// Truncates toward zero to int32; NaN, infinities and values outside int32 give INT32_MIN.
int32_t truncate_to_int32(double x);

}  // namespace kestova::query
