// Complex numbers as texts such as 3+4i or -2.5j: the reader, the two writers and the division.
//
// Numbers inside the text are read with "." as the decimal point whatever the process locale.
#pragma once

#include <string>

#include "value.hpp"

namespace kestova::compute::internal {

struct ComplexParts {
    double real = 0.0;
    double imag = 0.0;
    char suffix = 'i';  // the text's final 'i' or 'j'; 'i' without an imaginary part
};

// Reads a complex text: every white-space character is dropped, the real and imaginary parts
// split at the last sign that does not follow e/E, lower-case i/j only. The empty text is 0.
// False for anything else (then `out` is meaningless).
bool parse_complex(const std::string& text, ComplexParts& out);

// The text of a + bi with the given suffix: the real part alone (still a text) when b is 0,
// "i" for 0 + 1i, "3-i" for 3 - 1i, numbers by number_to_text.
Value format_complex(double a, double b, char suffix);

// format_complex after snapping each part to the integer within max(|r|, 1) * 1e-11 of it, which
// hides the noise of trigonometric and exponential results.
Value format_complex_text(double a, double b, char suffix);

// (a + bi) / (c + di); false when c * c + d * d is exactly 0.
bool complex_divide(double a, double b, double c, double d, double& re, double& im);

}  // namespace kestova::compute::internal
