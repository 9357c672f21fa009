// The lexical rules the two per-row languages share: string and number literals and [column]
// references, read from a position in the expression text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::query {

// With `pos` on the opening quote: the literal up to the closing quote (two quotes stand for
// one; no other escapes). False, with `pos` unchanged, when the text ends first.
bool read_string_literal(std::string_view text, size_t& pos, std::string& out);

// With `pos` on a digit or '.': digits, an optional fraction and an optional exponent (every run
// may be empty), converted as strtod does in the C locale ("1e" is 1, "." is 0).
double read_number_literal(std::string_view text, size_t& pos);

// With `pos` on '[': the name up to the next ']', trimmed of white space. False, with `pos`
// unchanged, when no ']' follows.
bool read_column_name(std::string_view text, size_t& pos, std::string& name);

// The first column whose header equals `name` exactly, or -1.
int32_t find_header(const std::vector<std::string>& headers, const std::string& name);

}  // namespace kestova::query
