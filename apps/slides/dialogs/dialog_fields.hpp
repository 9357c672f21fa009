// Reading and filling the fields of the program's forms: numbers typed with "." whatever the
// locale, texts cut on a character boundary, and which fields the user actually edited.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace slides {

// The number at the start of `text` read in the "C" locale, clamped to [lo, hi]. No number, or
// a value that is not finite ("nan", "inf", "1e999"), reads as 0 before clamping.
double field_number(std::string_view text, double lo, double hi);

// `text` cut to at most `max_bytes` bytes, never inside a character.
std::string cut_text(std::string_view text, std::size_t max_bytes);

// Copies `text` cut on a character boundary into a form's buffer of `capacity` bytes, with its
// terminating zero (what a form field's prefill needs).
void fill_field(char* buffer, std::size_t capacity, std::string_view text);

// True when a form returned `edited` for a field that was filled with `shown`: only fields the
// user changed are stored, so a value shown rounded ("%.0f") is kept when confirmed unchanged.
bool field_edited(const char* edited, std::string_view shown);

}  // namespace slides
