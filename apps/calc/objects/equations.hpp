// Equations typed in a linear notation (x_1^2 + sqrt(y)) turned into a display text with Unicode
// superscripts, subscripts, Greek letters and mathematical signs. Pure functions over bytes: any
// byte they do not know passes through unchanged, so the result is as valid UTF-8 as the input.
#pragma once

#include <string>
#include <string_view>

namespace kestova::calc {

// The superscript (subscript) form of 0-9, +, -, (, ), n and i as UTF-8; nullptr for any other
// byte.
const char* superscript_glyph(char c);
const char* subscript_glyph(char c);

// The display text: word tokens (sqrt, alpha, sum, ...) replaced where no ASCII letter touches
// them, sign tokens (<=, ->, ...) anywhere, * and / as × and ⁄, ^ and _ raising or lowering the
// next character or a braced group. A trailing ^ or _ is dropped; an unclosed brace ends the text.
std::string equation_display_text(std::string_view input);

}  // namespace kestova::calc
