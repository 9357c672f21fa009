// Unicode letters and case in formula text, through utf8proc: which characters stand in a name,
// and the case mapping and case-blind order that reach every letter, not only ASCII. Text that is
// not well-formed UTF-8 keeps its bytes: a byte that starts no character is copied, never mapped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova::compute::internal {

// The well-formed UTF-8 character at s[i]: its length (1 to 4) and code point; 0 when the bytes
// there start none.
size_t utf8_decode(std::string_view s, size_t i, char32_t& cp);

// A letter of any script (general category L).
bool is_unicode_letter(char32_t cp);
// What may follow the first character of a name: letters, combining marks and digits of any script.
bool is_unicode_name_part(char32_t cp);

// Every letter mapped to its lower (upper) case, one character for one.
std::string unicode_lower(std::string_view s);
std::string unicode_upper(std::string_view s);

// Case-blind order of two texts: -1, 0 or 1, character by character after lower-casing, then the
// shorter first.
int compare_case_blind(std::string_view a, std::string_view b);

}  // namespace kestova::compute::internal
