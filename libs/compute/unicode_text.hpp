// Unicode letters and case in formula text, through utf8proc: which characters stand in a name,
// and the case mapping and case-blind order that reach every letter, not only ASCII. Text that is
// not well-formed UTF-8 keeps its bytes: a byte that starts no character is copied, never mapped.
#pragma once

#include <cstddef>
#include <cstdint>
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
// A hash that texts equal under compare_case_blind share (FNV-1a over the lower-cased text; an
// ASCII text hashes as its lower-cased bytes).
uint64_t hash_case_blind(std::string_view s);
// The keys compare_case_blind orders a text by, one per character: its lower-case code point, a
// stray byte as 0x110000 plus the byte.
std::u32string case_blind_keys(std::string_view s);

// Title case for the first letter of each word, lower case for the others: a letter follows a
// letter (combining marks between them) in the same word; anything else starts a new one.
std::string unicode_proper(std::string_view s);

}  // namespace kestova::compute::internal
