// The criterion language of the Standard and Advanced Filters: an optional comparison operator
// and an operand, compared as numbers when both sides are numbers and as ASCII-lowered texts
// otherwise; without an operator a text must begin with the operand, or match it as a whole when
// the operand holds the wildcards "*" and "?".
#pragma once

#include <string>

namespace kestova::calc {

// The text without spaces and tabs at both ends.
std::string trim_criterion(const std::string& text);

// Whether a cell showing `display` (numeric with value x when `numeric`) meets the criterion.
// An empty criterion matches every cell; "=" alone matches empty cells, "<>" alone filled ones.
bool advanced_criterion_match(const std::string& criterion, const std::string& display, bool numeric, double x);

// The whole of `text` against `pattern`: "*" any run of bytes (also none), "?" one byte, every
// other byte itself. Linear in the product of the lengths at worst, never exponential.
bool wildcard_match(const std::string& text, const std::string& pattern);

}  // namespace kestova::calc
