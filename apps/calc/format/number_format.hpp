// Number-format kinds and custom number-format codes applied to a cell's value.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::calc {

// The value under a NumberFormatKind with `decimals` (clamped into 0..30): 1 fixed-point,
// 2 "$"/"-$" with grouped digits, 3 percent, 4 grouped, 5 m/d/yyyy and 6 d-Mon for serials of 1 and
// more (fixed-point below 1 or past 9999-12-31), any other kind "%.6f". Non-finite: "#NUM!".
std::string format_number(double value, int32_t kind, int32_t decimals);

// The value under a custom code: sections ";" (positive;negative;zero), "quoted" literals, \x
// escapes, 0 # ? placeholders, "," grouping, "." and "%", a scientific exponent ("0.00E+00"). A
// code with date or time letters goes to the engine's date formatter. An empty code gives two
// decimals; non-finite values "#NUM!".
std::string format_custom(double value, const std::string& code);

}  // namespace kestova::calc
